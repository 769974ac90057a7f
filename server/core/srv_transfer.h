// File transfer on the request connection: a frame whose body begins "FTP" (fetch), "FTX"
// (fetch and take away) or "FTZ" (store) is a transfer command, answered with a 10-byte
// status token without a frame and followed by raw data.
//
//   command  body                                               token
//   fetch    "FTP" or "FTX" + path                              "-" or "+" and 9 digits: the
//                                                               number of data bytes that follow
//   store    "FTZ" + flag (1) + size (9 digits) + path (<=255)  "OK" + 8 blanks, then the
//                                                               client sends size bytes
//   either   "OPEN      " cannot be opened or compressed, "SIZE      " empty file (fetch),
//            "PATH      " path or client refused
//
// A fetched file of more than 50,000 bytes is sent gzip-compressed ("+"); data moves in pieces
// of at most 200,000 bytes. File bodies travel unencrypted: the clients' transfer has no
// encryption.
//
// A transfer never holds up the loop: compression runs in slices, one per pass; pieces of a
// fetch go out as the socket takes them; a store takes what each read brings. The connection
// serves no other frame until its transfer ends.
//
// A transfer is served only on a connection on which a request passed its user check; the IP
// filter takes the application id of that request. Paths are resolved with their symbolic
// links and must lie inside a permitted directory of section Directories (Print, Temp,
// ClientVersion, BorPict, GUIService with "%s" replaced by each language code of section
// Messages), resolved the same way; a ".." component, more than 255 characters or a NUL byte
// is refused. No store goes into ClientVersion or over a record lock file (".lck") in Temp,
// and no transfer touches a file holding secrets (user tables, key files, web session stores
// and the files their sessions name; server/foundation/secret.h).
// A store is written to a temporary file beside its target and renamed over it once every byte
// arrived, so a broken-off store leaves the old file whole.
#pragma once

#include <cstdint>
#include <string>

struct ConnectionSlot;
struct SlotIo;

// Pieces of data and the compression threshold.
constexpr int32_t SRV_FTP_PIECE = 200000;
constexpr int64_t SRV_FTP_PLAIN_MAX = 50000;
constexpr int SRV_FTP_PATH_MAX = 255;

/// Starts the fetch command in the slot's buffer: 0 when the file is being sent (or was),
/// -3 when a status token told the client that nothing follows, another value when the
/// connection failed.
int SRV_SendFile(ConnectionSlot *slot);
/// Starts the store command in the slot's buffer, with the same results.
int SRV_RecvFile(ConnectionSlot *slot);
/// Deletes a file with its diagnostic lines; 0 or -3.
int SRV_RemoveFile(int slotNumber, const char *path);

/// The resolved path when path may be fetched (store false) or stored (store true), else an
/// empty text. A store's target need not exist; its folder must.
std::string SRV_PermittedPath(const std::string &path, bool store);

/// The slot's user check passed for user: the slot keeps the user and the application id of
/// the request being served until it closes. 0; -1 (the connection closes after the reply)
/// when it was let in past its address's MaxPerAddress for a front end and user is none.
int SRV_NoteUserCheck(const char *user);
/// The check that passed was a marked front end's: the slot keeps the user until it closes,
/// and its address counts as a front end's host for ten minutes.
void SRV_NoteFrontEnd(const char *user);
/// Whether a marked front end passed a check from address within ten minutes before now.
bool SRV_FrontEndHost(const char *address, int64_t now);
/// The marked front end that passed a check on the connection being served, or null.
const char *SRV_FrontEndConnection();

// ---- For the request cycle and the loop (srv_message.cpp, srv_loop.cpp) ----

/// A transfer is under way on the slot.
bool SRV_TransferBusy(ConnectionSlot *slot);
/// Whether the connection closes once the slot's transfer under way ended.
void SRV_TransferCloseAfter(ConnectionSlot *slot, bool closeAfter);

enum class SrvTransferPhase { NONE, COMPRESSING, SENDING, RECEIVING };

/// What the slot's transfer does now.
SrvTransferPhase SRV_TransferPhase(const SlotIo &io);
/// One slice of compression; 0 still compressing, 1 done (the token and the first piece are in
/// the output, or a refusal token), -1 close the connection.
int SRV_TransferCompress(ConnectionSlot *slot, SlotIo &io);
/// The output of a sending transfer has gone out: 1 the next piece is in the output, 0 no
/// transfer sends any more (the transfer ended, or none sends), -1 close the connection.
int SRV_TransferRefill(ConnectionSlot *slot, SlotIo &io, int64_t now);
/// Reads what the socket holds of a store's data; true while the slot stays open.
bool SRV_TransferRead(ConnectionSlot *slot, SlotIo &io, int64_t now);
/// When the store last received bytes (ms of the monotonic clock).
int64_t SRV_TransferProgress(const SlotIo &io);
