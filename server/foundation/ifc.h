// Fixed-width field codec and the request header of every message.
//
// A message after its 100-byte envelope is fixed-width text: the 2255-character header below,
// then the request code's own fields, each at its width. Texts are left-aligned and
// blank-filled, numbers decimal and zero-filled on the left ("%0*d").
//
// Request header (offsets from the first header character):
//   off  width  field              kind
//     0     10  service            text  request code, as "C0101"
//    10     10  action             text  sub-function of the request
//    20      5  library            text  library code; selects the storage pool
//    25      3  con_lng            text  language code of the client
//    28     10  user_name          text
//    38     10  user_password      text
//    48      2  error_code         num   message number of the reply (0 = none)
//    50      4  error_control_id   num   control number of the reply's message
//    54      1  error_alpha        text  message type letter
//    55    200  error_text         text  message text of the reply
//   255   2000  message_text       text  free text; carries the message parameters
//  2255         end (the old form used by the generic input/output codes ends at 255)
//
// Message parameters inside message_text: ' PARM<n>="<value>"', n counting from 1; in a
// value read back, two double quotes in a row stand for one.
//
// Calling form of every field operation: a counter and a cursor, both by reference.
//   reading: counter = characters not yet read; lowered by what the operation consumes
//   writing: counter = characters written so far; raised by the width
// The cursor moves by the same amount as the counter. Readers never fail: short input reads
// as empty texts and zero numbers. Writers assume the caller's buffer has room for the width.
#pragma once

#include <cstdint>
#include <cstdio>

// Widths of the header fields on the wire.
constexpr int IFC_W_SERVICE = 10;
constexpr int IFC_W_ACTION = 10;
constexpr int IFC_W_LIBRARY = 5;
constexpr int IFC_W_CON_LNG = 3;
constexpr int IFC_W_USER_NAME = 10;
constexpr int IFC_W_USER_PASSWORD = 10;
constexpr int IFC_W_ERROR_CODE = 2;
// The error_code of a reply whose message number needs more than the field's two digits (the
// number itself goes into error_control_id): a cut number would read as another message, as
// 211 read as 21 or 201 as the warning 20.
constexpr int IFC_ERROR_CODE_LONG = 98;
constexpr int IFC_W_ERROR_CONTROL_ID = 4;
constexpr int IFC_W_ERROR_ALPHA = 1;
constexpr int IFC_W_ERROR_TEXT = 200;
constexpr int IFC_W_MESSAGE_TEXT = 2000;

// Header lengths: full form and the old form without message_text.
constexpr int IFC_HDR_LEN = 2255;
constexpr int IFC_OLDHDR_LEN = 255;

// Widest numeric field; wider numeric fields consume only this many characters.
constexpr int IFC_MAX_NUMWIDTH = 20;

// Longest value IFC_GetMesgParm returns (without its terminator).
constexpr int IFC_MAX_PARMLEN = 200;

// Result of the number writers: the value needed more characters than the field has. The
// field still holds the first width characters of the value's decimal form (peers read that
// form), and one log line names the value and the width.
constexpr int IFC_OVERFLOW = -1;

// The request header in memory: each text one longer than its width, terminated.
struct MessageHeader {
    char service[IFC_W_SERVICE + 1];
    char action[IFC_W_ACTION + 1];
    char library[IFC_W_LIBRARY + 1];
    char con_lng[IFC_W_CON_LNG + 1];
    char user_name[IFC_W_USER_NAME + 1];
    char user_password[IFC_W_USER_PASSWORD + 1];
    int32_t error_code;
    int32_t error_control_id;
    char error_alpha[IFC_W_ERROR_ALPHA + 1];
    char error_text[IFC_W_ERROR_TEXT + 1];
    char message_text[IFC_W_MESSAGE_TEXT + 1];
};

// ---- Field readers (counter = characters not yet read) ----

/// The length of text[0..n) without its trailing blanks (0 for a negative n).
int32_t IFC_TrimmedLength(const char *text, int32_t n);

/// Copies the next min(width, unread) characters into target (room for width + 1), terminates
/// them and removes trailing blanks; a field of blanks becomes the empty text.
void IFC_GetString(int32_t &unread, const char *&cursor, int width, char *target);
/// IFC_GetString, then converts the text in place from UTF-8 to Latin-1 (0x80 = euro sign);
/// when no memory is left for the working copy the text stays as read.
void IFC_GetUtfString(int32_t &unread, const char *&cursor, int width, char *target);
/// Numeric field: 0 and nothing consumed when fewer than width characters are unread; else
/// min(width, 20) characters are consumed and read as a decimal (leading white space, a sign,
/// digits up to the first other character, ending early at a zero byte; no digits give 0).
/// A value beyond the 32-bit range reads as the nearest 32-bit value.
void IFC_GetInt(int32_t &unread, const char *&cursor, int width, int32_t &target);
/// The same as IFC_GetInt (the value is a signed 32-bit long on the wire's side).
void IFC_GetLong(int32_t &unread, const char *&cursor, int width, int32_t &target);
/// The same as IFC_GetInt, the value then cut to 16 bits.
void IFC_GetShort(int32_t &unread, const char *&cursor, int width, int16_t &target);
/// Moves past min(count, unread) characters.
void IFC_GetSkip(int32_t &unread, const char *&cursor, int count);
/// Allocates width + 1 bytes (MEM_Alloc; the caller frees them with MEM_Free) into *buffer and
/// copies min(width, unread) characters, ending early at a zero byte, terminated; consumes
/// min(width, unread). When the allocation fails *buffer is null and nothing is consumed.
void IFC_GetBuff(int32_t &unread, const char *&cursor, int width, char **buffer);

// Readers over a writable cursor, for callers that read from their own buffer.
inline void IFC_GetString(int32_t &n, char *&c, int w, char *t) {
    const char *p = c; IFC_GetString(n, p, w, t); c += p - c;
}
inline void IFC_GetUtfString(int32_t &n, char *&c, int w, char *t) {
    const char *p = c; IFC_GetUtfString(n, p, w, t); c += p - c;
}
inline void IFC_GetInt(int32_t &n, char *&c, int w, int32_t &t) {
    const char *p = c; IFC_GetInt(n, p, w, t); c += p - c;
}
inline void IFC_GetLong(int32_t &n, char *&c, int w, int32_t &t) {
    const char *p = c; IFC_GetLong(n, p, w, t); c += p - c;
}
inline void IFC_GetShort(int32_t &n, char *&c, int w, int16_t &t) {
    const char *p = c; IFC_GetShort(n, p, w, t); c += p - c;
}
inline void IFC_GetSkip(int32_t &n, char *&c, int count) {
    const char *p = c; IFC_GetSkip(n, p, count); c += p - c;
}
inline void IFC_GetBuff(int32_t &n, char *&c, int w, char **b) {
    const char *p = c; IFC_GetBuff(n, p, w, b); c += p - c;
}

// ---- Bounded writing ----
//
// A write window bounds every field writer below (and every writer built on them: the header,
// the codec engine and its hooks) by the end of the target buffer. The owner of the target
// opens it with the target's capacity before writing. While it is open, a writer whose field
// would pass the end writes nothing, moves nothing and marks the window overrun; every writer
// into the target after that writes nothing either. A writer whose cursor lies outside the
// target (a message built in another buffer meanwhile) is not affected. Without an open window
// the writers are bounded only by their widths.

struct IfcWindow {
    char *start;  // first byte of the target
    char *end;    // first byte behind the target
    bool open;    // false: no window, the writers are unbounded
    bool overrun; // a writer was refused
};

/// Keeps the window in *window from now on (the request context's; null: a window of the
/// module's own), so that a suspended request takes its window along.
void IFC_BindWindow(IfcWindow *window);
/// Opens a window of capacity bytes from start (a negative capacity counts as 0); returns the
/// window it replaces, for IFC_CloseWindow.
IfcWindow IFC_OpenWindow(char *start, int32_t capacity);
/// Puts back the window that IFC_OpenWindow returned; true when the closed window overran.
bool IFC_CloseWindow(IfcWindow previous);
/// Whether n more bytes fit at cursor; false (and the window overrun) when the cursor lies in
/// the window's target and they do not, or when the window overran already. True without a
/// window and for a cursor outside the target.
bool IFC_Room(const char *cursor, int64_t n);

// ---- Field writers (counter = characters written so far) ----

/// Writes the first min(length, width) characters of text (null = empty), then blanks up to
/// the width; always exactly width characters, no terminator. Every writer below writes
/// nothing when its field does not fit the open window (the number writers then answer
/// IFC_OVERFLOW).
void IFC_PutString(int32_t &written, char *&cursor, int width, const char *text);
/// Converts the Latin-1 text to UTF-8 (0x80 = euro sign) and writes that as IFC_PutString does;
/// the width counts bytes, so a longer UTF-8 form is cut at the width. When the conversion
/// yields nothing the text is written unconverted.
void IFC_PutUtfString(int32_t &written, char *&cursor, int width, const char *text);
/// Decimal by "%0*d" (zero-filled, a minus sign first); exactly width characters. A value that
/// needs more characters keeps its first width characters and gives IFC_OVERFLOW (and a log
/// line); else 0.
int IFC_PutInt(int32_t &written, char *&cursor, int width, int32_t value);
/// The same as IFC_PutInt ("%0*ld" of a 32-bit long).
int IFC_PutLong(int32_t &written, char *&cursor, int width, int32_t value);
/// The same as IFC_PutInt for a 16-bit value.
int IFC_PutShort(int32_t &written, char *&cursor, int width, int16_t value);
/// Writes count copies of byte.
void IFC_PutFill(int32_t &written, char *&cursor, int count, char byte);
/// A null source writes nothing and moves nothing; otherwise copies at most width bytes,
/// stopping at the first zero byte, and fills the rest of the width with zero bytes.
void IFC_PutBuff(int32_t &written, char *&cursor, int width, const char *bytes);

// ---- Header ----

/// Empties every text and sets error_code and error_control_id to 0.
void IFC_IniHdr(MessageHeader *header);

/// How IFC_IsAction compares a request's action with a word.
enum IfcActionMatch {
    IFC_ACTION_PREFIX, // the action begins with the word ("LIST5" is "LIST")
    IFC_ACTION_WORD,   // the word, then the end or a blank ("ADD-C" is not "ADD")
    IFC_ACTION_EXACT,  // the word, then blanks only
};
/// Whether the action (a request header's, terminated) is word, compared as how says.
bool IFC_IsAction(const char *action, const char *word, IfcActionMatch how = IFC_ACTION_PREFIX);
/// Writes all eleven fields (2255 characters); message_text unconverted. 0, or IFC_OVERFLOW
/// when error_code or error_control_id did not fit its width (written cut, as the field form
/// gives).
int IFC_PutHdr(int32_t &written, char *&cursor, const MessageHeader *header);
/// Server side, reading a request: the six identity texts, error_alpha and message_text (from
/// UTF-8); error_code, error_control_id and error_text are skipped and keep what the structure
/// held, so callers clear it first.
void IFC_GetHdr(int32_t &unread, const char *&cursor, MessageHeader *header);
/// Client side, reading a reply: all eleven fields, texts as they stand.
void IFC_ClientGetHdr(int32_t &unread, const char *&cursor, MessageHeader *header);
/// As IFC_ClientGetHdr, but error_text and message_text from UTF-8 (self-check replies).
void IFC_ClientGetUtfHdr(int32_t &unread, const char *&cursor, MessageHeader *header);
/// Old form (255 characters): the first ten fields as IFC_PutHdr writes them.
int IFC_OldPutHdr(int32_t &written, char *&cursor, const MessageHeader *header);
/// Old form, server side: IFC_GetHdr without message_text.
void IFC_OldGetHdr(int32_t &unread, const char *&cursor, MessageHeader *header);
/// Old form, client side: IFC_ClientGetHdr without message_text.
void IFC_OldClientGetHdr(int32_t &unread, const char *&cursor, MessageHeader *header);

inline void IFC_GetHdr(int32_t &n, char *&c, MessageHeader *h) {
    const char *p = c; IFC_GetHdr(n, p, h); c += p - c;
}
inline void IFC_ClientGetHdr(int32_t &n, char *&c, MessageHeader *h) {
    const char *p = c; IFC_ClientGetHdr(n, p, h); c += p - c;
}
inline void IFC_ClientGetUtfHdr(int32_t &n, char *&c, MessageHeader *h) {
    const char *p = c; IFC_ClientGetUtfHdr(n, p, h); c += p - c;
}
inline void IFC_OldGetHdr(int32_t &n, char *&c, MessageHeader *h) {
    const char *p = c; IFC_OldGetHdr(n, p, h); c += p - c;
}
inline void IFC_OldClientGetHdr(int32_t &n, char *&c, MessageHeader *h) {
    const char *p = c; IFC_OldClientGetHdr(n, p, h); c += p - c;
}

/// Trace print to standard output: an empty line, then one line per field; the password is
/// always shown as ten asterisks.
void IFC_DispHdr(const MessageHeader *header);
/// The same trace print handed to out in one piece.
void IFC_DispHdrTo(const MessageHeader *header, void (*out)(const char *text, size_t length));
/// Console entry for trying requests by hand: clears the header, then prompts for and reads
/// one word per identity field (cut to its width); service and library are upper-cased. The
/// streams default to standard input and output.
void IFC_TestHdr(MessageHeader *header, FILE *in = stdin, FILE *out = stdout);

// ---- Message parameters ----

/// Appends ' PARM<index+1>="<value>"' to message_text; nothing when value is null or empty,
/// when that parameter is already there, or when the result would pass 2000 characters.
void IFC_AddMesgParm(MessageHeader *header, int index, const char *value);
/// The value of parameter index + 1, or null when it is missing or not quoted. The value lives
/// in a buffer of the codec until the next call: at most 200 characters, two double quotes
/// in a row read as one, a character below 32 or the text's end also ends it.
const char *IFC_GetMesgParm(const MessageHeader *header, int index);
