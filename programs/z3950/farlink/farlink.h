// Farlink, the Z39.50 gateway: a daemon of the request protocol on Server's frame (listener,
// select loop over its own connection table, framing, envelope, compression, encryption, IP
// filter, request log, idle close, daily shutdown) with its own dispatch table. Its rows run
// Server's handlers against the gateway's own configuration, dictionaries and set files, or
// the gateway's handlers, which answer from remote Z39.50 targets.
//
// The dispatch lives in namespace farlink: Server's core, whose frame pieces the gateway
// links, has its own table and dispatch of the same names.
#pragma once

#include <cstdint>

#include "server/core/req.h"

namespace farlink {

/// The dispatch table: 29 rows and an end row with an empty code. A row without handler
/// answers 99 (its handler is still to come).
extern const ServiceEntry ServTab[];
extern const int ServTabRows;

/// Serves one request record (header first) in place; always 0. Unknown codes, a failed
/// system set-up and a refused per-request set-up are answered with the header alone.
int REQU_Service(int32_t &length, char *record);
/// One-time system set-up from the main configuration; [Limits] MaxSets clamped to 999.
int REQ_SysInit();
/// Per-request set-up: pool and file of the library code (flags 3, nothing opened), the
/// application id, the user check, the default sublibrary, the row's permission. 0 or a
/// negative message number.
int REQ_GenInit(int32_t length, const char *record, uint16_t flags, uint16_t permission);
/// Writes a handler result into the header at the start of record: a negative n takes message
/// |n| of "Common"; a positive n (999: the target's or the converter's failure) keeps the
/// error text the handler wrote; 0 changes nothing.
void REQ_Message(char *record, int result);
/// The message filler of REQ_Message on a header in memory.
void put_hdrmessage(const char *module, MessageHeader *header, int result);

/// The shutdown: every target session ends first, then the storage, the shutdown job entry
/// ("SHUTDOWN"), the batch messages, the system tables, the connections, the configuration.
void FARLINK_Shutdown();
/// The whole program: farlink.cfg, the listener, the loop, the shutdown. 0 after an orderly
/// shutdown, 1 when the start fails.
int FARLINK_Main();

} // namespace farlink

/// The largest set number of the gateway: entry numbers (set x 1000000 + position) fit nine
/// digits.
constexpr int32_t FARLINK_MAX_SETS = 999;
