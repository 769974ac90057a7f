// Codec engine: runs a request code's row descriptor to read, write, trace and clear its message
// structure.
//
// Every request code is described by a table in server/codecs/tables/*.tab (language in
// tables/README.md); the build turns each table into a message structure and a CodecDesc, and
// the code's named operations (IFC_GetC0101 ...) call the four engine operations below.
//
// Message on the wire, after the 100-byte envelope:
//   header  2255 characters (255 for the old form), MessageHeader
//   body    the descriptor's rows in order, each exactly its width, no separators;
//           a data area of width "rest" runs to the end of the message
//
// Calling form, as for the field primitives: a counter and a cursor by reference; reading
// lowers the counter by what was consumed, writing raises it by what was written.
//
// The engine uses only the field primitives and the memory and list helpers of the
// foundation, so the client programs can link it as well.
#pragma once

#include <cstddef>
#include <cstdint>

#include "server/codecs/fixed.h"
#include "server/foundation/ifc.h"
#include "server/foundation/mem.h"

// Row kinds.
enum CodecKind : uint8_t {
    CK_TEXT,   // char[width + 1]
    CK_UTF,    // char[width + 1], UTF-8 on the wire, Latin-1 in memory
    CK_NUM,    // int32_t, decimal zero-padded
    CK_MONEY,  // double, absolute value x 10^dec as a number without sign
    CK_FILL,   // the fill character over the width; nothing stored
    CK_SKIP,   // read past, never written
    CK_CONST,  // a constant text; read past
    CK_DATA,   // DataBuffer: width 0 = its used length (the rest), else exactly width
    CK_IDLIST, // IdList written as one number per entry, at most max entries
    CK_SLOTS,  // IdList read from a fixed block of slots, zero slots dropped
    CK_Z00,    // Z00Record flat-record part
    CK_CALL,   // a hand-written step
    CK_FIX,    // the code's fixed-field table
    CK_GROUP,  // a repeated group; the next nrows rows are its entry
};

// What a row does in each operation; one mode per front-end flag value.
enum CodecMode : uint8_t {
    CDC_NONE = 0,  // nothing
    CDC_READ = 1,  // read the value
    CDC_SKIP = 2,  // read past the width
    CDC_WRITE = 1, // write the value
    CDC_BLANK = 2, // write blanks over the width
};

// Row flags.
enum : uint8_t {
    CDC_F_SECRET = 1,    // trace prints ten asterisks
    CDC_F_NODISP = 2,    // not in the trace
    CDC_F_NOCLEAR = 4,   // clear leaves the value
    CDC_F_SPARSE = 8,    // data: width blanks when the area is empty, else its used length
    CDC_F_KEEP1 = 16,    // lists: the write with flag 1 keeps the list
    CDC_F_READALLOC = 32, // lists: allocated by the read, not by the clear
    CDC_F_STEPWRITTEN = 64 // a hand-written step writes the value in the serving side's place
};

// Code flags.
enum : uint8_t {
    CDC_C_NOLENG = 2,   // data areas print no length line
    CDC_C_FIXCLEAR = 4, // clear also empties the fixed-field rows
};

// Header forms.
enum CodecHeader : uint8_t { CDC_HDR_STD, CDC_HDR_UTF, CDC_HDR_OLD };

// Operation passed to a hand-written step.
enum CodecOp : int { CDC_OP_GET = 0, CDC_OP_PUT = 1, CDC_OP_DISP = 2, CDC_OP_INI = 3 };

// Hand-written step: (operation, counter, cursor, message, flag); a negative result ends a read.
using CodecHook = int (*)(int op, int32_t &counter, char *&cursor, void *msg, int flag);

// One row of a descriptor. Invariants (CDC_CheckDesc): kind one of CodecKind, every mode 0
// to 2, width, count, cap and max not negative; money rows 0 to 9 decimals in a nonzero
// width; fill and constant rows their characters (aux); call rows their hook; slot rows cap
// at least count; a group is followed by its nrows (at least 1) entry rows within the table,
// holds at least the entries always on the wire, and its value rows step by a stride.
struct CodecRow {
    uint8_t kind;       // CodecKind
    uint8_t r0, r1;     // read mode with flag 0 and 1
    uint8_t w0, w1;     // write mode with flag 0 and 1
    uint8_t flags;      // CDC_F_
    const char *label;  // trace label; in groups a printf form with the entry index
    int32_t width;      // characters on the wire (data: 0 = used length)
    int32_t count;      // slots: slot count; group: entries always on the wire (0: counted)
    int32_t cap;        // data: initial capacity; lists: capacity; group: entries held
    int32_t max;        // data: longest read; idlist: most entries written; group: most counted
    int32_t dec;        // money: decimals
    int32_t err;        // slots: result when the list cannot be allocated
    size_t offset;      // member offset in the message structure
    size_t stride;      // distance between entries of a group member
    ptrdiff_t countoff; // group: offset of the count member, -1 for none
    int32_t nrows;      // group: rows of one entry
    const char *aux;    // fill character or constant text
    CodecHook hook;     // call rows
    const char *name;   // member name (group: the entry structure's name), null for none
};

// Trace visibility of one fixed-field row (tables with a CK_FIX row).
struct CodecFixInfo {
    const char *label;
    size_t offset; // member offset, to find the row in a structure other than the static one
    int show;      // 1 when the trace prints it
    int secret;    // 1: the request log masks it and the trace prints asterisks
};

// A request code's descriptor. Invariants (CDC_CheckDesc): a code, nrows rows (none without
// a row array), a known header form, nfix fixed fields (none without a table); every row as
// CodecRow states.
struct CodecDesc {
    const char *code;     // "C0101"
    const CodecRow *rows; // body rows in wire order, groups followed by their entry rows
    int32_t nrows;        // all rows, entry rows included
    uint8_t header;       // CodecHeader
    int32_t dispcol;      // column where trace values start (label, blank, dots)
    uint8_t flags;        // CDC_C_
    FixedField *fix;      // fixed-field table or null
    const CodecFixInfo *fixinfo;
    const void *fixbase; // the static structure that fix points into
    int32_t nfix;
    uint8_t frontflag; // 1: the operations take the front-end flag, a front end writes with 1
};

/// Reads the header and the body rows meant for the flag; 0, or the negative result of a
/// list that could not be allocated or of a hand-written step (reading stops there).
int CDC_Get(int32_t &remaining, char *&cursor, const CodecDesc &desc, void *msg, int flag);
/// Reads a message as the serving side writes it (its flag-0 write modes): the front end's header,
/// then every row that write (or a hand-written step in its place, CDC_F_STEPWRITTEN) puts a
/// value in, read past where it puts blanks; hand-written steps read with flag. For programs that show any reply by its fields. Results
/// as CDC_Get.
int CDC_GetWritten(int32_t &remaining, char *&cursor, const CodecDesc &desc, void *msg, int flag);
/// A message that does not fit its target: the same number as the request service's answer
/// to a reply that is too long.
constexpr int CDC_E_TOOLONG = -100;
/// A descriptor whose field table breaks its invariants (CDC_CheckDesc).
constexpr int CDC_E_TABLE = -101;

/// Checks a descriptor's field table against the invariants stated at CodecRow and
/// CodecDesc: 0 sound, else CDC_E_TABLE with the first fault in why (size bytes). O(rows).
int CDC_CheckDesc(const CodecDesc &desc, char *why, size_t size);
/// CDC_CheckDesc as a message structure is set up or read: with KV_CHECKS a fault aborts
/// naming the table; the release build trusts the generated tables.
void CDC_Checked(const CodecDesc &desc);

/// Writes the header and the body rows meant for the flag, then releases the data areas and
/// lists written (also when refused). Over-long values are cut to their widths. Bounded by the
/// open write window (server/foundation/ifc.h): 0, or CDC_E_TOOLONG when the message did not
/// fit it; the fields that did not fit are not written, nothing lies past the window's end.
int CDC_Put(int32_t &length, char *&cursor, const CodecDesc &desc, void *msg, int flag);
/// Writes a message as the serving side reads it (its flag-0 read modes): the header, then the
/// value of every row that read takes, filler where it reads past (fill and constant rows their
/// own characters, other rows blanks), a data area to the end that the receiver takes itself as
/// a front end writes it; hand-written steps write with flag. The request of a front end for a
/// code whose operations take no front-end flag. Results, releases and window as CDC_Put.
int CDC_PutAsRead(int32_t &length, char *&cursor, const CodecDesc &desc, void *msg, int flag);
/// The same within a target that may hold capacity characters in all (length included): opens
/// the window from cursor for capacity - length characters and closes it again.
int CDC_Put(int32_t &length, char *&cursor, const CodecDesc &desc, void *msg, int flag,
            int32_t capacity);
/// Trace print to standard output: header block, then one line per shown body field.
void CDC_Disp(const CodecDesc &desc, const void *msg);
/// Clears header and body; sets up data areas and lists with their capacities (releasing
/// storage left from an earlier use, so the structure must start zero-initialised).
void CDC_Ini(const CodecDesc &desc, void *msg);
/// Frees the data areas, lists and flat-record parts of every row (the entries of groups too),
/// leaving them empty: what a write did not release already. The areas of hand-written steps
/// stay theirs (their write releases them).
void CDC_Release(const CodecDesc &desc, void *msg);

/// A message that belongs to one request or one call: zero-initialised when made, and its rows'
/// areas released when it goes (CDC_Release). Used as the message itself:
///     CodecOwned<C0441Message> loanMsg(CDC_DescC0441);
template <class Message> class CodecOwned : public Message {
public:
    explicit CodecOwned(const CodecDesc &desc) : Message{}, desc_(desc) {}
    ~CodecOwned() { CDC_Release(desc_, static_cast<Message *>(this)); }
    CodecOwned(const CodecOwned &) = delete;
    CodecOwned &operator=(const CodecOwned &) = delete;

private:
    const CodecDesc &desc_;
};

/// The body only, top-level rows first..last (indexes of the generated <code>_ROW_ names,
/// inclusive), for hand-written operations.
int CDC_GetRows(int32_t &remaining, char *&cursor, const CodecDesc &desc, void *msg, int flag,
                int first, int last);
/// 0, or CDC_E_TOOLONG as CDC_Put.
int CDC_PutRows(int32_t &length, char *&cursor, const CodecDesc &desc, void *msg, int flag,
                int first, int last);
void CDC_DispRows(const CodecDesc &desc, const void *msg, int first, int last);

/// One trace line: label, a blank, dots up to column col, then value and a line feed.
void CDC_DispLine(const char *label, const char *value, int col = 20);
/// Reads up to max characters (stopping at the end of the data) as text into buffer: trailing
/// blanks dropped, terminated, used length = the text's length.
void CDC_GetDataText(int32_t &remaining, char *&cursor, DataBuffer *buffer, int32_t max);
