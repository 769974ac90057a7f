// What every client request class shares: its result record, the process-wide registry that
// deletes the request singletons at exit, the record beside its wire buffer, the send cycle
// and the splitting of a reply's list.
//
// A request record is the code's message structure (the codec tables Server runs) beside a wire
// buffer of the client's size for the code. The whole buffer is sent; the reply comes back into
// it as far as it reaches, the rest still holding the packed request, and the whole buffer is
// read back:
//   Reset   buffer blanks, message cleared, service = the code
//   Pack    the codec engine's front-end write (flag 1), bounded by the buffer
//   Unpack  the codec engine's front-end read (flag 1) over the whole buffer
//
// Send cycle: Reset (unless the operation sends back what the record holds), header (action,
// library, language, user and password of the login), the operation's fields, Pack, the call,
// Unpack (a request whose fields do not fit the buffer is not sent: kRequestTooLong); a
// negative call status becomes error_code; the reply is taken only when error_code
// is 0; the result carries the header's error fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/codecs/codec.h"

class LibraryDirectory;

/// The result of a request whose fields do not fit its record: it is not sent.
constexpr int32_t kRequestTooLong = -99;

/// The outcome of one request call. error_code 0 success, positive the reply header's code
/// (Server puts the first two digits of a message above 99 here and the whole number in
/// error_control_id), negative the transport status.
struct RequestResult {
    int32_t error_code = 0;
    int32_t error_control_id = 0;
    char error_alpha[2] = {};
    char error_text[201] = {};
    char message_text[2001] = {};
};

/// The result a screen copied last, for the framework's error display.
extern RequestResult LastRequestResult;

/// The deleters of the request singletons, run once at program exit in the order added.
class RequestRegistry {
public:
    using Deleter = void (*)();
    static void Add(Deleter deleter);
    /// Runs every deleter in the order added and empties the table.
    static void DeleteAll();
    static int Count();
};

/// One process-wide object per request class: created at first use, deleted by the registry.
template <class T>
class RequestSingleton {
public:
    static T *Instance() {
        if (instance_ == nullptr) {
            instance_ = new T;
            RequestRegistry::Add(&RequestSingleton::DeleteInstance);
        }
        return instance_;
    }
    static void DeleteInstance() {
        delete instance_;
        instance_ = nullptr;
    }
    static bool Exists() { return instance_ != nullptr; }

private:
    static inline T *instance_ = nullptr;
};

/// The server call every request passes. Filled at start-up with the library directory's
/// ServerCall; 1 and the reply in buffer, or a negative transport status.
using RequestServerCall = int (*)(const std::string &library, char *buffer, int32_t &length,
                                  int32_t size, bool cache);
/// The directory the default call goes through (none: -11, the library is unknown).
void SetRequestDirectory(LibraryDirectory *directory);
/// The directory the requests use (null before the start-up sets one).
LibraryDirectory *RequestDirectory();
/// Replaces the call (null: back to the directory's); tests play recorded replies through it.
void SetRequestServerCall(RequestServerCall call);
/// The session's current language code for the request headers ("ENG" until set).
void SetRequestLanguage(const std::string &code);
const std::string &RequestLanguage();

/// A request record: the unpacked message beside the wire buffer.
class RequestRecordBase {
public:
    RequestRecordBase(const CodecDesc &desc, const char *code, int32_t size);
    virtual ~RequestRecordBase() = default;
    RequestRecordBase(const RequestRecordBase &) = delete;
    RequestRecordBase &operator=(const RequestRecordBase &) = delete;

    void Reset();
    /// 0, or CDC_E_TOOLONG when the fields did not fit the buffer (nothing written past it).
    virtual int Pack();
    virtual int Unpack();

    MessageHeader &Header() { return *static_cast<MessageHeader *>(message_); }
    char *Wire() { return wire_.data(); }
    int32_t Size() const { return static_cast<int32_t>(wire_.size()); }
    const CodecDesc &Desc() const { return desc_; }

protected:
    void SetMessage(void *message) { message_ = message; }
    /// Frees the data areas and lists of the message (its destructor's last step).
    void Release();

private:
    const CodecDesc &desc_;
    const char *code_;
    std::vector<char> wire_;
    void *message_ = nullptr;
};

template <class Message>
class RequestRecord : public RequestRecordBase {
public:
    RequestRecord(const CodecDesc &desc, const char *code, int32_t size)
        : RequestRecordBase(desc, code, size), message_(std::make_unique<Message>()) {
        SetMessage(message_.get());
        Reset();
    }
    ~RequestRecord() override { Release(); }
    Message &Msg() { return *message_; }
    const Message &Msg() const { return *message_; }

private:
    std::unique_ptr<Message> message_;
};

/// The base of every request class: the result of its latest call.
class RequestBase {
public:
    RequestBase() = default;
    virtual ~RequestBase() = default;
    RequestBase(const RequestBase &) = delete;
    RequestBase &operator=(const RequestBase &) = delete;
    const RequestResult &Result() const { return result_; }

    /// Stores the four values (message_text empty) and copies the result into out.
    RequestResult SetResult(RequestResult &out, int32_t errorCode, int32_t errorControlId,
                            const char *errorAlpha, const char *errorText);
    RequestResult SetResultWithText(RequestResult &out, int32_t errorCode,
                                    int32_t errorControlId, const char *errorAlpha,
                                    const char *errorText, const char *messageText);

protected:
    /// The header of the send cycle: action, library, language, user and password.
    static void FillHeader(RequestRecordBase &record, const char *action,
                           const std::string &library);
    /// Pack, the call to the library's server, Unpack; a negative status becomes error_code.
    /// A request that does not fit its record is not sent: error_code kRequestTooLong with
    /// the text "request too long". Returns the record's error_code.
    static int32_t Exchange(RequestRecordBase &record, const std::string &library, bool cache);
    /// The same, with the length the call left in the buffer: the reply's, or after a failure
    /// the request's.
    static int32_t Exchange(RequestRecordBase &record, const std::string &library, bool cache,
                            int32_t &received);
    /// SetResult from the record's header.
    RequestResult ResultOf(RequestResult &out, RequestRecordBase &record);

    RequestResult result_;
};

/// The base of the paged line-list requests.
class RequestWithParams : public RequestBase {
public:
    static constexpr int kLines = 50;
    /// Clears the first count line pointers (at most kLines), sets the line count to count and
    /// error_code to 0, and copies the result into out. Subclasses fetch a page after it.
    virtual RequestResult ClearParams(RequestResult &out, int32_t firstLine, int32_t count);
    /// The paged line source of a screen-line list: rows firstLine (counting from 1) on, at
    /// most count of them, into lines; line_count the rows delivered, second_count the rows of
    /// the whole list. The base only clears (ClearParams); a list class fetches a page.
    virtual RequestResult FetchRows(RequestResult &out, int32_t firstLine, int32_t count);

    char *first_line = nullptr;
    char *lines[kLines] = {};
    int32_t line_count = 0;
    int32_t second_count = 0;
};

/// Splits a list in place: entries of a four-digit length that counts its own digits (with
/// countsDigits false: the text alone, as Server's print-directory lines), then the text.
/// Walks at most count entries and room pointers; stops at the end of the text, at a length
/// that is not four digits and at a self-counting length below 4; a NUL ends every entry's
/// text (the last one's at where the walk stopped, within length). text must have room for
/// length + 1 characters. Returns the entries kept.
int32_t SplitList(char *text, int32_t length, int32_t count, char **rows, int32_t room,
                  bool countsDigits = true);
/// SplitList of a heading and up to count rows: the first entry into *first (nullptr when
/// there is none), the next ones into rows (at most room); the number of rows.
int32_t SplitListWithFirst(char *text, int32_t length, char **first, int32_t count, char **rows,
                           int32_t room);
/// SplitList over a reply's list field; 0 when the field holds nothing.
int32_t SplitListField(DataBuffer &list, int32_t count, char **rows, int32_t room);

/// At most width characters of text into a field of width + 1, NUL-ended.
void SetRequestField(char *field, size_t width, const std::string &text);
/// The header's result fields of the last reply, which a send without a reset would carry back.
void ClearReplyErrors(RequestRecordBase &record);

/// How WriteDefaultsFile ended.
enum class DefaultsWrite { kWritten, kCannotOpen, kCannotWrite };
/// A form's defaults file: the first size characters of the record packed with ten asterisks
/// as its password (they stay in the header), written beside path (".part", only the user may
/// read it), synced and renamed over path, so that a failed write leaves the last defaults
/// whole.
DefaultsWrite WriteDefaultsFile(const std::string &path, RequestRecordBase &record, size_t size);
/// A defaults file read: at most limit bytes into bytes (a form that takes one size asks for
/// one more, so that a longer file shows), their count, or -1 when it cannot be opened; with
/// followLink false a file behind a symbolic link is not opened.
long ReadDefaultsFile(const std::string &path, size_t limit, std::vector<char> &bytes, bool followLink = true);
