// Consortium trigger: items and holdings of sublibraries that a consortium shares are
// reported to the consortium's server through an upload queue file, which the consortium
// batch jobs send later.
//
// Upload queue: an exchange queue file (server/foundation/exm.h) of 94-character slots; each
// entry is the 69-character written form of a consortium message (server/codecs/message_parts.h).
//
// Configuration:
//   (Files)   MessUpload      path of the queue file; empty: the trigger is off
//   (Consort) Sublib_<letter> repeated: shared sublibraries of the pool of that first letter
//             Sublib          repeated: shared sublibraries of every pool
//             ExcludeItem     repeated: KEYWORD=value,... (COLLECTION 105, MATERIAL A87,
//                             ITEMSTATUS A95, PROCSTATUS A97); all named values equal: excluded
//             ExcludeHolding  repeated: [!]field reference[=value]: present (or beginning with
//                             the value) excludes; "!" inverts
//             TIT, LOK        library code put into messages about items, holdings
//             Local_<letter>  consortium name of a pool (first two characters are used)
#pragma once

#include <cstdint>

struct DataDictFile;
struct Record;
struct Z105Message;

constexpr int CONS_E_CREATE = -456;  // the queue file was missing and cannot be created
constexpr int CONS_E_WRITE = -407;   // the message cannot be appended
constexpr int CONS_W_NOT_QUEUED = 1; // after a store: the message failed, the store stands
constexpr int CONS_SLOT_LEN = 94;
// Size of the result buffers of CONS_RemoteName and CONS_LocalName.
constexpr int CONS_NAME_SIZE = 6;

/// Queues the message about rec of file when one is due: 0 when queued or none was due;
/// -456 or -407 on failure.
int CONS_Trigger(DataDictFile *file, Record *rec);
/// The trigger after a record was inserted, updated or deleted. The change is made by then, so a
/// failure must not turn the store into a failure (a retry would store it twice): it is
/// logged and answered with the warning CONS_W_NOT_QUEUED; otherwise 0.
int CONS_TriggerStored(DataDictFile *file, Record *rec);
/// remote_library of msg from section: the value of the key made of the last three
/// characters of a 5-character local_library; empty otherwise or when there is none.
int CONS_RemoteLibrary(Z105Message *msg, const char *section);
/// The consortium-wide form of a local library code ([Consort] Local_x); static buffer.
const char *CONS_RemoteName(const char *code);
/// The local form of a consortium-wide library code, or code itself when no key matches.
const char *CONS_LocalName(const char *code);
