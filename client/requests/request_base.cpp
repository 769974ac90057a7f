/*
 * Carries a request record to the server and back: the message is packed into a fixed-size wire
 * buffer, handed to the server call, unpacked from the same buffer, and its header copied into a
 * result. The directory, the server call and the language are shared settings read at each send,
 * so a change applies from the next request on. The rest supports that cycle: a registry that
 * deletes the request singletons, functions that split reply lists in place, and the reading and
 * writing of defaults files.
 */
#include "client/requests/request_base.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "server/codecs/message_parts.h"
#include "server/foundation/lst.h"

RequestResult LastRequestResult;

namespace {

// The table is built on first use, so a deleter can be added while other static objects are still
// being constructed.
std::vector<RequestRegistry::Deleter> &deleters() {
    static std::vector<RequestRegistry::Deleter> table;
    return table;
}

// Held but never deleted here; the directory must outlive the requests that go through it.
LibraryDirectory *requestDirectory = nullptr;
RequestServerCall requestCall = nullptr;
std::string requestLanguage = "ENG";

// The server call used when none has been set. Without a directory it reports kCallNoLibrary and
// leaves buffer and length untouched.
int directoryCall(const std::string &library, char *buffer, int32_t &length, int32_t size,
                  bool cache) {
    if (requestDirectory == nullptr) return kCallNoLibrary;
    return requestDirectory->ServerCall(library, buffer, length, size, cache);
}

// Copies at most width characters of text into a field of width + 1.
void setField(char *field, size_t width, const char *text) {
    // The precision stops the copy at width and the result is always terminated: with width 3,
    // "ENGL" is stored as "ENG". A null text empties the field.
    std::snprintf(field, width + 1, "%.*s", static_cast<int>(width), text != nullptr ? text : "");
}

void copyResult(RequestResult &to, int32_t code, int32_t control, const char *alpha,
                const char *text, const char *message) {
    to.error_code = code;
    to.error_control_id = control;
    setField(to.error_alpha, sizeof to.error_alpha - 1, alpha);
    setField(to.error_text, sizeof to.error_text - 1, text);
    setField(to.message_text, sizeof to.message_text - 1, message);
}

} // namespace

// ---- Registry ----

void RequestRegistry::Add(Deleter deleter) { deleters().push_back(deleter); }

// The size is read again on each pass and entries are reached by index, because an added deleter
// may move the vector's storage and would break an iterator. The table is emptied last, so a
// second call does nothing.
void RequestRegistry::DeleteAll() {
    // A deleter that creates another singleton appends it; it is deleted in its turn.
    for (size_t i = 0; i < deleters().size(); ++i)
        deleters()[i]();
    deleters().clear();
}

int RequestRegistry::Count() { return static_cast<int>(deleters().size()); }

// ---- Settings of the send cycle ----

void SetRequestDirectory(LibraryDirectory *directory) { requestDirectory = directory; }
LibraryDirectory *RequestDirectory() { return requestDirectory; }
void SetRequestServerCall(RequestServerCall call) { requestCall = call; }
// Cut to three characters; a shorter or empty code is kept as it is.
void SetRequestLanguage(const std::string &code) { requestLanguage = code.substr(0, 3); }
const std::string &RequestLanguage() { return requestLanguage; }

// ---- Records ----

RequestRecordBase::RequestRecordBase(const CodecDesc &desc, const char *code, int32_t size)
    : desc_(desc), code_(code), wire_(static_cast<size_t>(size), ' ') {}

// Blanks the wire as well as the message. The service code is set here because FillHeader does not
// write it.
void RequestRecordBase::Reset() {
    std::fill(wire_.begin(), wire_.end(), ' ');
    CDC_Ini(desc_, message_);
    setField(Header().service, IFC_W_SERVICE, code_);
}

// A non-zero return makes Exchange refuse to send the record.
int RequestRecordBase::Pack() {
    int32_t length = 0;
    char *cursor = wire_.data();
    return CDC_Put(length, cursor, desc_, message_, 1, Size());
}

// The codec is given the full record size, not the number of bytes the server call reported.
int RequestRecordBase::Unpack() {
    int32_t remaining = Size();
    char *cursor = wire_.data();
    return CDC_Get(remaining, cursor, desc_, message_, 1);
}

// Frees the areas the message owns by walking its descriptor rows, so it must run while the
// message still exists. Setting message_ to null makes a second call harmless.
void RequestRecordBase::Release() {
    if (message_ == nullptr) return;
    for (int i = 0; i < desc_.nrows; ++i) {
        const CodecRow &r = desc_.rows[i];
        char *at = static_cast<char *>(message_) + r.offset;
        if (r.kind == CK_DATA)
            MEM_DataFree(reinterpret_cast<DataBuffer *>(at));
        else if (r.kind == CK_Z00)
            MEM_DataFree(&reinterpret_cast<Z00Record *>(at)->doc_data);
        else if (r.kind == CK_IDLIST || r.kind == CK_SLOTS)
            LST_Free(reinterpret_cast<IdList *>(at));
        else if (r.kind == CK_GROUP)
            i += r.nrows; // entry rows hold no areas in the client's codes
    }
    message_ = nullptr;
}

// ---- Base ----

RequestResult RequestBase::SetResult(RequestResult &out, int32_t errorCode,
                                     int32_t errorControlId, const char *errorAlpha,
                                     const char *errorText) {
    return SetResultWithText(out, errorCode, errorControlId, errorAlpha, errorText, "");
}

// The result is kept in result_ as well as handed out, so the object remembers its latest outcome.
RequestResult RequestBase::SetResultWithText(RequestResult &out, int32_t errorCode,
                                             int32_t errorControlId, const char *errorAlpha,
                                             const char *errorText, const char *messageText) {
    copyResult(result_, errorCode, errorControlId, errorAlpha, errorText, messageText);
    out = result_;
    return out;
}

// Call it after Reset. The login and language are read here, at each send, and every text is cut
// to its field's width.
void RequestBase::FillHeader(RequestRecordBase &record, const char *action,
                             const std::string &library) {
    MessageHeader &h = record.Header();
    const LoginState &login = CurrentLogin();
    setField(h.action, IFC_W_ACTION, action);
    setField(h.library, IFC_W_LIBRARY, library.c_str());
    setField(h.con_lng, IFC_W_CON_LNG, RequestLanguage().c_str());
    setField(h.user_name, IFC_W_USER_NAME, login.userName.c_str());
    setField(h.user_password, IFC_W_USER_PASSWORD, login.password.c_str());
}

int32_t RequestBase::Exchange(RequestRecordBase &record, const std::string &library, bool cache) {
    int32_t received = 0;
    return Exchange(record, library, cache, received);
}

// Returns the header's error code, which callers take as success when it is 0. The reply
// overwrites the request in the same record, so fields needed again must be filled in again.
int32_t RequestBase::Exchange(RequestRecordBase &record, const std::string &library, bool cache,
                              int32_t &received) {
    int32_t length = record.Size();
    if (record.Pack() != 0) {
        // Sent cut, the request would ask for something else: it is not sent at all.
        MessageHeader &h = record.Header();
        h.error_code = kRequestTooLong;
        h.error_control_id = 0;
        std::snprintf(h.error_text, sizeof h.error_text, "%s", "request too long");
        received = 0;
        return h.error_code;
    }
    RequestServerCall call = requestCall != nullptr ? requestCall : directoryCall;
    // The call gets the wire buffer for both directions; length goes in as the full record size
    // and comes back as the size received.
    int status = call(library, record.Wire(), length, record.Size(), cache);
    record.Unpack();
    // Set after Unpack, which would otherwise overwrite it with the header's own code. A status of
    // 0 or more leaves the server's error code standing.
    if (status < 0) record.Header().error_code = status;
    // Kept within the buffer whatever the call reported: -1 becomes 0, and a length above the
    // record size becomes that size.
    received = std::clamp(length, 0, record.Size());
    return record.Header().error_code;
}

RequestResult RequestBase::ResultOf(RequestResult &out, RequestRecordBase &record) {
    const MessageHeader &h = record.Header();
    return SetResult(out, h.error_code, h.error_control_id, h.error_alpha, h.error_text);
}

// ---- Paged lists ----

RequestResult RequestWithParams::ClearParams(RequestResult &out, int32_t, int32_t count) {
    // At most kLines entries exist, so a larger count is cut and a negative one becomes 0. Only
    // the error code of the kept result is cleared; its other fields stay.
    int32_t n = std::clamp(count, 0, kLines);
    for (int32_t i = 0; i < n; ++i)
        lines[i] = nullptr;
    line_count = n;
    result_.error_code = 0;
    out = result_;
    return out;
}

// Fetches nothing itself: it hands out count null lines with error code 0.
RequestResult RequestWithParams::FetchRows(RequestResult &out, int32_t firstLine, int32_t count) {
    return ClearParams(out, firstLine, count);
}

// ---- Lists ----

int32_t SplitList(char *text, int32_t length, int32_t count, char **rows, int32_t room,
                  bool countsDigits) {
    // An entry is a 4-digit length followed by its text. When the length counts its own digits,
    // "0007abc0006de" gives "abc" and "de": the second prefix starts at 7, and its first digit is
    // overwritten to end "abc". The rows point into text, which must therefore outlive them.
    int32_t at = 0, kept = 0;
    while (kept < count && kept < room && at + 4 <= length) {
        int32_t entry = 0;
        bool digits = true;
        for (int k = 0; k < 4; ++k) {
            char c = text[at + k];
            if (c < '0' || c > '9') digits = false;
            entry = entry * 10 + (c - '0');
        }
        // Afterwards entry is the full step to the next prefix in both forms: "0003abc" becomes 7,
        // as "0007abc" already is.
        if (!countsDigits) entry += 4;
        // A length below 4 would not step past its own prefix, and 0 would read the same place
        // again. The entries before it are kept.
        if (!digits || entry < 4) break;
        text[at] = '\0'; // ends the entry before
        rows[kept++] = text + at + 4;
        // An entry that claims more than is left is cut at length, which also ends the loop.
        at = std::min(at + entry, length);
    }
    // Ends the last entry. After a full split at equals length, so the buffer needs one byte
    // beyond it.
    text[at] = '\0';
    return kept;
}

// The first entry is split off as a separate text and count covers only the rows after it. With
// count 2, up to 3 entries are read and at most 2 are returned. A return of 0 can mean no list or
// a first entry alone; only in the second case is *first set.
int32_t SplitListWithFirst(char *text, int32_t length, char **first, int32_t count, char **rows,
                           int32_t room) {
    *first = nullptr;
    if (text == nullptr || length <= 0 || room < 0) return 0;
    std::vector<char *> all(static_cast<size_t>(room) + 1, nullptr);
    int32_t n = SplitList(text, length, std::max(count, 0) + 1, all.data(), room + 1);
    if (n == 0) return 0;
    *first = all[0];
    for (int32_t i = 1; i < n; ++i)
        rows[i - 1] = all[static_cast<size_t>(i)];
    return n - 1;
}

int32_t SplitListField(DataBuffer &list, int32_t count, char **rows, int32_t room) {
    if (list.data == nullptr) return 0;
    return SplitList(list.data, static_cast<int32_t>(list.length), count, rows, room);
}

void SetRequestField(char *field, size_t width, const std::string &text) {
    setField(field, width, text.c_str());
}

// Only the outcome fields are emptied; the action, library and login in the header stay.
void ClearReplyErrors(RequestRecordBase &record) {
    MessageHeader &h = record.Header();
    h.error_code = 0;
    h.error_control_id = 0;
    h.error_alpha[0] = '\0';
    h.error_text[0] = '\0';
    h.message_text[0] = '\0';
}

// Returns -1 only if the file cannot be opened, otherwise the number of bytes read, at most limit.
// Without followLink a path whose last part is a symbolic link fails to open.
long ReadDefaultsFile(const std::string &path, size_t limit, std::vector<char> &bytes, bool followLink) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    bytes.assign(limit, '\0');
    size_t got = 0;
    // One read may deliver less than asked, so it repeats until the buffer is full, the file ends
    // or an error stops it; an interrupted read is tried again.
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    return long(got);
}

// Writes beside the target and renames at the end, so path holds either its former content or the
// complete new one. size counts from the start of the wire buffer and must not exceed the record's
// size.
DefaultsWrite WriteDefaultsFile(const std::string &path, RequestRecordBase &record, size_t size) {
    const std::string part = path + ".part";
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return DefaultsWrite::kCannotOpen;
    MessageHeader &h = record.Header();
    // Masked before Pack so that the password does not reach the file. The record itself keeps the
    // mask until FillHeader writes the login again.
    std::snprintf(h.user_password, sizeof h.user_password, "%s", "**********");
    const bool packed = record.Pack() == 0;
    size_t put = 0;
    while (packed && put < size) {
        ssize_t n = ::write(fd, record.Wire() + put, size - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        put += size_t(n);
    }
    // The data is forced to disk before the rename, so the new name cannot come to stand for a
    // file not yet written out. A failed Pack writes nothing and so falls short of size.
    const bool whole = put == size && ::fsync(fd) == 0;
    ::close(fd);
    if (!whole || std::rename(part.c_str(), path.c_str()) != 0) {
        ::unlink(part.c_str());
        return DefaultsWrite::kCannotWrite;
    }
    return DefaultsWrite::kWritten;
}
