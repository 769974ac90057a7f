// The request cycle: one received frame turned into one sent frame (layout in srv.h).
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "server/frame/ios.h"
#include "server/core/srv_internal.h"
#include "server/core/srv_settings.h"
#include "server/core/srv_transfer.h"
#include "server/frame/svc.h"
#include "server/foundation/compress.h"
#include "server/foundation/crypt.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"
#include "server/foundation/par.h"

// Turns one request frame into one reply frame on a connection slot. A frame's head yields version
// and length; the body is then decrypted, decompressed, served in place, compressed, encrypted and
// queued behind a new head. File transfers branch off before decoding, and refused clients get an
// error record through the same encoding path. Both buffers here are shared by all slots, so they
// hold one request at a time.
char SRV_payloadBuffer[SRV_BUFCAP];
// Holds the compressed form in both directions: after decryption on the way in, before encryption
// on the way out.
char SRV_workBuffer[SRV_BUFCAP];

namespace {

// Copies at most max characters of text[0..len) and removes trailing blanks.
void takeField(char *target, const char *text, int len, int max) {
    if (len > max) len = max;
    if (len < 0) len = 0;
    std::memcpy(target, text, static_cast<size_t>(len));
    target[len] = 0;
    for (int i = len - 1; i >= 0 && target[i] == ' '; --i)
        target[i] = 0;
}

// The date text of the diagnostic lines (DAT_Sysdate), made once per second, and its length.
size_t dateLength = 0;
// Also sets dateLength, which is valid only after a call. The returned pointer is to a static
// buffer that a later call in a new second overwrites.
const char *dateText() {
    static time_t made = -1;
    static char text[32];
    time_t now = DAT_Now();
    if (now != made) {
        std::snprintf(text, sizeof text, "%s", DAT_Sysdate(nullptr));
        dateLength = std::strlen(text);
        made = now;
    }
    return text;
}

// The characters of a literal, without its terminator, at p; the end.
template <size_t N>
char *put(char *p, const char (&text)[N]) {
    std::memcpy(p, text, N - 1);
    return p + N - 1;
}
// Writes no terminator and needs 24 free bytes at p, enough for any 64-bit value with its sign.
char *put(char *p, long value) {
    return std::to_chars(p, p + 24, value).ptr;
}

// "%s Server%s [%d] Read %d (%d) Bytes, Total %ld Bytes (%ld)\n" and its Wrote twin (wrote
// set), put together without a format and with the lengths of the fixed parts known: two
// lines of every request.
void trafficLine(bool wrote, int slotNumber, int32_t length, int32_t expanded, uint32_t total,
                 uint32_t totalExpanded) {
    if (!SRV_RequestSettings().trace_requests) return;
    char text[200]; // at most 31 + 26 + 5 * 11 + 21 characters
    // Must run before dateLength is read in the next line.
    const char *date = dateText();
    std::memcpy(text, date, dateLength);
    char *p = put(text + dateLength, " Server");
    if (SRV.mode == 1)
        p = put(p, "CRY");
    else if (SRV.mode == 2)
        p = put(p, "DES");
    p = put(put(p, " ["), static_cast<long>(slotNumber));
    p = wrote ? put(p, "] Wrote ") : put(p, "] Read ");
    p = put(put(put(p, static_cast<long>(length)), " ("), static_cast<long>(expanded));
    p = put(put(put(p, ") Bytes, Total "), static_cast<long>(total)), " Bytes (");
    p = put(put(p, static_cast<long>(totalExpanded)), ")\n");
    SvcLine line;
    line.add(text, static_cast<size_t>(p - text));
    line.out(SVC_TRAFFIC);
}

} // namespace

// Splits a head such as "5.0   000123" into version "5.0" and length 123. Returns -1 for a length
// position that is not a digit, blanks included, or for a length above SRV_BUFSIZE; a negative
// length cannot arise.
int SRV_ParseFrameHead(const char *head, char version[SRV_VERSION_MAX + 1], int32_t &length) {
    takeField(version, head, SRV_VERSION_MAX, SRV_VERSION_MAX);
    length = 0;
    for (int i = 6; i < SRV_HEAD_LEN; ++i) {
        if (head[i] < '0' || head[i] > '9') return -1;
        length = length * 10 + (head[i] - '0');
    }
    return length > SRV_BUFSIZE ? -1 : 0;
}

// Sends the client's own version text back in the head. The body is queued only if the head was,
// so a body never goes out without its length.
int SRV_SendFrame(ConnectionSlot *slot) {
    slot->state = SRV_WRITING;
    // "%-6.6s%06d": the version blank-padded, the length in six digits.
    char head[SRV_HEAD_LEN];
    size_t version = strnlen(slot->client_version, 6);
    std::memcpy(head, slot->client_version, version);
    std::memset(head + version, ' ', 6 - version);
    int32_t rest = slot->length; // at most SRV_BUFSIZE + SRV_BUFROOM: six digits
    // Fills the digits from the right, leaving leading zeros: 345 becomes "000345".
    for (int i = SRV_HEAD_LEN - 1; i >= 6; --i, rest /= 10)
        head[i] = static_cast<char>('0' + rest % 10);
    int rc = SRV_QueueOutput(slot, head, SRV_HEAD_LEN);
    if (rc == 0) rc = SRV_QueueOutput(slot, slot->buffer, slot->length);
    if (rc != 0)
        SVC_Printf(SVC_ERROR, "%s Server [%d] Socket write error: %s\n", DAT_Sysdate(nullptr),
                   slot->slot_number, IOS_ErrorMessage(1));
    return rc;
}

// Returns 0 when the version is accepted and 1 when not. "no_ver" passes whatever the settings
// list; with an empty list it is the only one that does.
int SRV_CheckVersion(ConnectionSlot *slot) {
    if (std::strcmp(slot->client_version, "no_ver") == 0) return 0;
    for (const std::string &value : SRV_RequestSettings().versions)
        if (std::strncmp(slot->client_version, value.c_str(), SRV_VERSION_MAX) == 0) return 0;
    return 1;
}

// Searches backwards from position 99 for the last two semicolons. With them at 80 and 90, the
// session id is positions 91 to 99 and the application id 81 to 89. Fields whose semicolon is not
// found, or a payload under 100 bytes, leave the slot's values unchanged.
void SRV_ReadEnvelope(ConnectionSlot *slot) {
    const char *p = slot->buffer;
    if (slot->length <= 99) return;
    int last = 99;
    while (last > 0 && p[last] != ';')
        --last;
    if (p[last] != ';') return;
    takeField(slot->session_id, p + last + 1, 99 - last, SRV_TEXT_MAX);
    int before = last - 1;
    while (before > 0 && p[before] != ';')
        --before;
    if (before >= 0 && p[before] == ';')
        takeField(slot->application_id, p + before + 1, last - before - 1, SRV_TEXT_MAX);
}

// Builds the error record over the request in the payload buffer, with a fixed reply length
// whatever the request's size. A short envelope is padded with blanks first, so no bytes of an
// earlier request show through.
void SRV_ErrorReply(ConnectionSlot *slot, const char *line) {
    char *record = slot->buffer + SRV_ENVELOPE_LEN;
    if (slot->length < SRV_ENVELOPE_LEN)
        std::memset(slot->buffer + slot->length, ' ',
                    static_cast<size_t>(SRV_ENVELOPE_LEN - slot->length));
    MessageHeader header;
    IFC_IniHdr(&header);
    // Only header bytes that really arrived are parsed; the rest keep the values set by
    // IFC_IniHdr.
    int32_t unread = slot->length - SRV_ENVELOPE_LEN;
    if (unread < 0) unread = 0;
    if (unread > IFC_HDR_LEN) unread = IFC_HDR_LEN;
    const char *in = record;
    IFC_GetHdr(unread, in, &header);
    header.error_code = 9;
    std::snprintf(header.error_text, sizeof header.error_text, "%s", line);
    int32_t written = 0;
    char *out = record;
    IFC_PutHdr(written, out, &header);
    slot->length = SRV_ERROR_REPLY_LEN;
}

// Returns the expanded length, or -1 on failure; 0 is a valid, empty result. rawLength gets the
// size after decryption but before decompression.
int32_t SRV_DecodeBody(const char *body, int32_t length, int mode, const char *key, char *work,
                       char *payload, int32_t &rawLength) {
    rawLength = 0;
    int32_t decrypted = 0;
    if (ENC_Decrypt(body, length, work, decrypted, mode, key, SRV_BUFSIZE) != 0) return -1;
    if (decrypted < 0 || decrypted > SRV_BUFSIZE) return -1;
    rawLength = decrypted;
    int32_t expanded = CPR_Decompress(work, decrypted, payload, 0, 3, SRV_BUFSIZE);
    return expanded < 0 ? -1 : expanded;
}

// The reverse of SRV_DecodeBody. The payload is read completely into work before body is written,
// so both may be the same buffer, as in SRV_HandleMessage. Payloads shorter than SRV_COMPRESS_MIN
// are stored uncompressed.
int32_t SRV_EncodeBody(const char *payload, int32_t length, int mode, const char *key, char *work,
                       char *body, int32_t &rawLength) {
    rawLength = 0;
    if (length < 0 || length > SRV_BUFSIZE) return -1;
    int32_t compressed = length < SRV_COMPRESS_MIN ? CPR_Store(payload, length, work, 3)
                                                   : CPR_Compress(payload, length, work, 3);
    if (compressed < 0) return -1;
    rawLength = compressed;
    int32_t encrypted = 0;
    if (ENC_Encrypt(work, compressed, body, encrypted, mode, key, SRV_BUFCAP) != 0) return -1;
    return encrypted;
}

// Returns 0 to keep the connection, 1 to end it and -7 when the slot has no socket.
int SRV_HandleMessage(ConnectionSlot *slot) {
    if (slot->socket < 0) return -7;
    // The date text of the lines of this cycle.
    const char *date = dateText();
    if (slot->length <= 9) {
        SVC_Printf(SVC_ERROR, "%s Server [%d] Received Error in Protocol, Exiting\n", date,
                   slot->slot_number);
        return 1;
    }
    // FTP and FTX fetch a file, FTZ stores one (the frame holds more than 9 bytes).
    const char *kind = slot->buffer;
    // Tested on the frame as received; the length check above guarantees these three bytes.
    bool transfer = kind[0] == 'F' && kind[1] == 'T' &&
                    (kind[2] == 'P' || kind[2] == 'X' || kind[2] == 'Z');
    bool fetch = transfer && kind[2] != 'Z';
    if (transfer) {
        int rc = fetch ? SRV_SendFile(slot) : SRV_RecvFile(slot);
        // The settings are named from the server's side: a client's fetch is a send here.
        bool closeAfter = fetch ? SRV.settings.close_after_ftp_send != 0
                                : SRV.settings.close_after_ftp_recv != 0;
        if (rc == 0 && SRV_TransferBusy(slot)) {
            SRV_TransferCloseAfter(slot, closeAfter); // decided when the transfer ends
            return 0;
        }
        // A result of -3 does not end the connection by itself; other failures do.
        return closeAfter || (rc != 0 && rc != -3) ? 1 : 0;
    }

    // Checked now but acted on after decoding, because the refusal reuses the request's header.
    int unsupported = SRV_CheckVersion(slot);

    int32_t raw = 0;
    // The body is decoded from where the frame lies into the payload area, where the request
    // is served and its reply made.
    int32_t expanded = SRV_DecodeBody(slot->buffer, slot->length, SRV.mode, SRV.des_key,
                                      SRV_workBuffer, SRV_payloadBuffer, raw);
    slot->buffer = SRV_payloadBuffer;
    if (expanded < 0) {
        SVC_Printf(SVC_ERROR, "%s Server [%d] can not decrypt message, Exiting\n", date,
                   slot->slot_number);
        return 1;
    }
    slot->length = expanded;
    slot->read_raw += static_cast<uint32_t>(raw);
    slot->read_expanded += static_cast<uint32_t>(expanded);
    trafficLine(false, slot->slot_number, raw, expanded, slot->read_raw, slot->read_expanded);

    // Must precede IOS_CheckIP, which takes the application id read here.
    if (!unsupported) SRV_ReadEnvelope(slot);
    int refused = IOS_CheckIP(slot->client_address, slot->application_id);
    if (unsupported || refused) {
        char line[SVC_LINE_SIZE];
        if (unsupported)
            std::snprintf(line, sizeof line,
                          "%s Server [%d] does not support client version '%.6s'\n", date,
                          slot->slot_number, slot->client_version);
        else
            std::snprintf(line, sizeof line,
                          "%s Server [%d] Denying Access to Client Address %s - rejecting\n", date,
                          slot->slot_number, slot->client_address);
        SRV_ErrorReply(slot, line);
        SVC_MsgOut(line, SVC_ERROR);
    } else {
        SRV_Server(&slot->length, slot->buffer);
        if (SRV_CycleDeferred()) return 0; // no reply until its user check is verified
    }

    // Kept because slot->length is about to become the encoded length, while the counters need the
    // expanded one.
    int32_t payloadLength = slot->length;
    int32_t compressed = 0;
    int32_t body = SRV_EncodeBody(slot->buffer, payloadLength, SRV.mode, SRV.des_key,
                                  SRV_workBuffer, slot->buffer, compressed);
    if (body < 0) {
        SVC_Printf(SVC_ERROR, "%s Server [%d] can not encrypt message, Exiting\n",
                   DAT_Sysdate(nullptr), slot->slot_number);
        return 1;
    }
    slot->length = body;
    if (SRV_SendFrame(slot) != 0) return 1;
    // Totals grow only once the frame has been queued.
    slot->written_raw += static_cast<uint32_t>(compressed);
    slot->written_expanded += static_cast<uint32_t>(payloadLength);
    trafficLine(true, slot->slot_number, compressed, payloadLength, slot->written_raw,
                slot->written_expanded);
    return 0;
}
