// Definition-file parser shared by the data dictionary and the application dictionary.
//
// Definition file syntax (one physical line is at most 99 characters; a longer line is read
// as several lines, each counted for the line number):
//
//   * comment             a line whose first character is "*", anywhere
//   (LABEL)               label statement: "(" and a name of at most 11 characters, ")"
//   KEY=value,KEY=value   statement: a keyword of the table below at the start of the line,
//       KEY=value,...     continued on lines that begin with a blank or a tab
//
// Parameters are separated by a comma with no blank after it; every parameter is a keyword
// immediately followed by its value, which runs to the next comma or the end of the line. A
// parameter that matches no keyword (also one written after ", ") is skipped up to the next
// comma; a line that starts with anything but a keyword or "(" is skipped. Keywords are matched
// with case, in table order; each ends with "=", so none is the start of another.
//
// Statement and parameter numbers are positions in the keyword table (GEN_KW_*); a label
// statement has the number GEN_LABEL. Which keywords a dictionary accepts, and where, is the
// dictionary's business.
//
// The parser keeps one process-wide reading state (one file, one set of labels and symbols):
// one dictionary is read at a time.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

struct BlockArena;

/// Number of keywords in the table.
constexpr int GEN_KEYWORD_COUNT = 148;
/// Number that GEN_NextDef returns for a label statement.
constexpr int GEN_LABEL = 199;
/// GEN_NextDef / GEN_NextPar: end of the file or of the statement.
constexpr int GEN_END = -1;

/// Longest physical line that is read at once.
constexpr int GEN_LINE_MAX = 99;
/// Longest definition file name that the reading state holds.
constexpr int GEN_FILE_NAME_MAX = 103;
/// Longest label name.
constexpr int GEN_LABEL_NAME_MAX = 11;
/// Symbol kinds: 1 is a label reference; 2 to 21 belong to the dictionary that creates them.
constexpr int GEN_SYMB_LABEL = 1;
constexpr int GEN_SYMB_MAX_KIND = 21;

// Results of the parser.
constexpr int GEN_NO_MEMORY = -141;       // memory short; always stops the reading
constexpr int GEN_LABEL_UNDEFINED = -146; // a label reference names no label

// Keyword numbers, in table order.
enum GenKeyword : int {
    GEN_KW_POOL = 0,
    GEN_KW_FILE = 1,
    GEN_KW_TAG = 2,
    GEN_KW_SUB = 3,
    GEN_KW_INDEX = 4,
    GEN_KW_TERM = 5,
    GEN_KW_TYPE = 6,
    GEN_KW_INDIC = 7,
    GEN_KW_VIRT = 8,
    GEN_KW_MAX = 9,
    GEN_KW_DELIM = 10,
    GEN_KW_LINK = 11,
    GEN_KW_SOURCE = 12,
    GEN_KW_FILL = 13,
    GEN_KW_MAXLEN = 14,
    GEN_KW_MINLEN = 15,
    GEN_KW_ALIGN = 16,
    GEN_KW_STOP = 17,
    GEN_KW_INDEXLEN = 18,
    GEN_KW_INDEXDAT = 19,
    GEN_KW_DATALEN = 20,
    GEN_KW_ITEMLEN = 21,
    GEN_KW_MAIN = 22,
    GEN_KW_FORM = 23,
    GEN_KW_NOEX = 24,
    GEN_KW_LENG = 25,
    GEN_KW_TEXT = 26,
    GEN_KW_TRANSL = 27,
    GEN_KW_PATH = 28,
    GEN_KW_INDEXBUF = 29,
    GEN_KW_DATABUF = 30,
    GEN_KW_APPL = 31,
    GEN_KW_VERSION = 32,
    GEN_KW_MAXSET = 33,
    GEN_KW_MAXLIST = 34,
    GEN_KW_LONG = 35,
    GEN_KW_DEFIN = 36,
    GEN_KW_NUMBER = 37,
    GEN_KW_DFORM = 38,
    GEN_KW_SUBSORT = 39,
    GEN_KW_LIST = 40,
    GEN_KW_FULL = 41,
    GEN_KW_SORT = 42,
    GEN_KW_FAM = 43,
    GEN_KW_COLUMNS = 44,
    GEN_KW_CNT = 45,
    GEN_KW_COLUMN = 46,
    GEN_KW_ALPHA = 47,
    GEN_KW_FONT = 48,
    GEN_KW_COLOR = 49,
    GEN_KW_WIDTH = 50,
    GEN_KW_HEAD = 51,
    GEN_KW_LOG = 52,
    GEN_KW_CMPFLD = 53,
    GEN_KW_CMPIND = 54,
    GEN_KW_CMPINDM = 55,
    GEN_KW_NAME = 56,
    GEN_KW_CMPLEN = 57,
    GEN_KW_INDDEL = 58,
    GEN_KW_BEFORE = 59,
    GEN_KW_AFTER = 60,
    GEN_KW_COMPARE = 61,
    GEN_KW_INDPOS = 62,
    GEN_KW_INDTEXT = 63,
    GEN_KW_INDTAB = 64,
    GEN_KW_INDMAIN = 65,
    GEN_KW_PRINT = 66,
    GEN_KW_PRINTFM = 67,
    GEN_KW_FIND = 68,
    GEN_KW_SCAN = 69,
    GEN_KW_DESTTAG = 70,
    GEN_KW_REFTAG = 71,
    GEN_KW_DESTREC = 72,
    GEN_KW_LANG = 73,
    GEN_KW_UPDATE = 74,
    GEN_KW_PAGEHEAD = 75,
    GEN_KW_PAGEFOOT = 76,
    GEN_KW_RECHEAD = 77,
    GEN_KW_RECFOOT = 78,
    GEN_KW_COMMAND = 79,
    GEN_KW_RECFORM = 80,
    GEN_KW_FONT2 = 81,
    GEN_KW_COLOR2 = 82,
    GEN_KW_DIRECT = 83,
    GEN_KW_SORT2 = 84,
    GEN_KW_ITEMS = 85,
    GEN_KW_ORDER = 86,
    GEN_KW_DATEFORM = 87,
    GEN_KW_TIMEFORM = 88,
    GEN_KW_SEQU = 89,
    GEN_KW_SEQTAG = 90,
    GEN_KW_LINKTAG = 91,
    GEN_KW_INFO = 92,
    GEN_KW_SCRIPT = 93,
    GEN_KW_DOUBLE = 94,
    GEN_KW_FOUND = 95,
    GEN_KW_NOTFND = 96,
    GEN_KW_START = 97,
    GEN_KW_EXIST = 98,
    GEN_KW_LOCATE = 99,
    GEN_KW_NAMI = 100,
    GEN_KW_INDIC1 = 101,
    GEN_KW_INDIC2 = 102,
    GEN_KW_TAB = 103,
    GEN_KW_ACCDIS = 104,
    GEN_KW_ACCINS = 105,
    GEN_KW_ACCUPD = 106,
    GEN_KW_ACCDEL = 107,
    GEN_KW_AUTONUM = 108,
    GEN_KW_CODE = 109,
    GEN_KW_BACK = 110,
    GEN_KW_MARGIN = 111,
    GEN_KW_LAYOUT = 112,
    GEN_KW_OFFSET = 113,
    GEN_KW_ATTRIB = 114,
    GEN_KW_SUPPL = 115,
    GEN_KW_COUNT = 116,
    GEN_KW_ACTION = 117,
    GEN_KW_INCREM = 118,
    GEN_KW_KEY = 119,
    GEN_KW_LAYOUTH = 120,
    GEN_KW_SUBLIB = 121,
    GEN_KW_PERIOD = 122,
    GEN_KW_REPORT = 123,
    GEN_KW_FORWARD = 124,
    GEN_KW_SIGN = 125,
    GEN_KW_PREFIX = 126,
    GEN_KW_USERPERM = 127,
    GEN_KW_TARNEL = 128,
    GEN_KW_SUPPRESS = 129,
    GEN_KW_LIMIT = 130,
    GEN_KW_CASCADE = 131,
    GEN_KW_SETUP = 132,
    GEN_KW_FILTER = 133,
    GEN_KW_PRECISE = 134,
    GEN_KW_XTAG = 135,
    GEN_KW_STYLE = 136,
    GEN_KW_TABNO = 137,
    GEN_KW_USERTAB = 138,
    GEN_KW_NFINDIC = 139,
    GEN_KW_CHARS = 140,
    GEN_KW_SUBDELIM = 141,
    GEN_KW_SUBLINK = 142,
    GEN_KW_PUBLISH = 143,
    GEN_KW_FACET = 144,
    GEN_KW_PROC = 145,
    GEN_KW_SHELF = 146,
    GEN_KW_REFFORM = 147,
};

/// The keyword table ("POOL=", "FILE=", ...), GEN_KEYWORD_COUNT entries.
extern const char *const GEN_Keywords[GEN_KEYWORD_COUNT];

/// A word table entry for GEN_GetDef: a word of up to 12 characters, zero-padded, and its
/// result byte. A table ends with an entry whose word is empty; its result is the default.
struct GenWord {
    char word[12];
    uint8_t result;
};
static_assert(sizeof(GenWord) == 13, "word table entries are 13 bytes");

/// A label read from a definition file; labels form a list in reading order.
struct GenLabel {
    GenLabel *next;
    void *target; // the first entry of the labelled list, none until set
    char name[GEN_LABEL_NAME_MAX + 1];
};

/// A symbolic reference, resolved when all files are read; a list in creation order.
struct GenSymbol {
    GenSymbol *next;
    void *owner; // the place the reference fills (for kind 1: a list head pointer)
    int kind;    // 1 to 21, or 0 when created with another kind
    char *name;  // the value text up to the first blank, control character or comma
};

/// Handler of one statement: number of the statement (0 to 147 or GEN_LABEL) and the reading
/// position behind its keyword; reads its parameters with GEN_NextPar. 0 or an error code.
using GenStatementHandler = int (*)(int number, const char **pos, void *context);
/// Called before each definition file is read.
using GenFileHook = void (*)(void *context);

/// How GEN_ReadFiles reads one dictionary.
struct GenReader {
    GenStatementHandler statement;
    GenFileHook file_start; // may be null
    void *context;
    int open_error; // result when a file cannot be opened
};

// ---- Reading state ----

/// Switches test mode on (non-zero) or off; returns on.
int GEN_TestMode(int on);
/// Remembers the name, sets the line number to 0, empties the current line and opens the file
/// for reading; 0, or -1 when the name is missing, longer than GEN_FILE_NAME_MAX or unreadable.
int GEN_OpenFile(const char *name);
/// Closes the file; returns value.
int GEN_CloseFile(int value);
/// Current line number of the open file (0 after opening).
long GEN_LineNumber();

// ---- Labels and symbols ----

/// Creates the memory pool of labels and symbols and empties both lists; 0 or -141.
int GEN_InitSymb();
/// Releases all labels and symbols; returns value.
int GEN_FreeSymb(int value);

// ---- Statements and parameters ----

/// Number of the next statement (0 to 147), GEN_LABEL for a label statement, or -1 at the end
/// of the file; *pos is set behind the keyword, for a label behind the "(".
int GEN_NextDef(const char **pos);
/// Number of the next parameter of the current statement with *pos behind its keyword, or -1
/// when the statement has no more parameters (the line that follows it stays current).
int GEN_NextPar(const char **pos);

// ---- Value readers ----

/// Copies a name of at most max characters into dest (max + 1 bytes) and returns dest. A value
/// in single quotes may hold blanks ('' is one quote); a name ends at a control character, a
/// comma, a colon or stop, an unquoted one also at a blank.
char *GEN_GetName(char *dest, const char *pos, int max, char stop);
/// Copies characters above the blank other than a comma, at most max; returns dest.
char *GEN_GetPath(char *dest, const char *pos, int max);
/// Reads a text into new memory of arena: quoted or up to a comma or blank, "#" and up to three
/// digits for a byte, an empty last value of a line for a line feed; 0, or -141.
int GEN_GetText(const char *pos, char **result, BlockArena *arena);
/// The leading decimal number (optional blanks and sign); 0 without digits. Values outside
/// 0 to 65535 are held at the nearest end of that range.
uint16_t GEN_GetNumber(const char *pos);
/// Behind a leading number (optional blanks, sign, digits): the position after a ":" that
/// follows it, or none ("n:m" pairs).
const char *GEN_AfterNumber(const char *pos);
/// One byte: a character, or "#" and up to three decimal digits (modulo 256); one leading
/// single quote is skipped.
uint8_t GEN_GetByte(const char *pos);
/// A permission mask: "0" none, "ALL" 255, else numbers 1 to 8 joined by blanks or "+" each
/// adding bit n-1; the list ends at a comma, a control character or any other character.
uint8_t GEN_GetPerm(const char *pos);
/// The result byte of the first table word that the text at pos begins with, else the
/// table's default.
uint8_t GEN_GetDef(const char *pos, const GenWord *table);
/// Appends a label whose name ends at ")" (at most 11 characters); 0 or -141.
int GEN_GetLabel(const char *pos);
/// Makes entry the target of the most recently read label (nothing without one); returns entry.
void *GEN_InsLabel(void *entry);
/// Appends entry to a labelled list whose last entry is last: the entry that starts a list
/// becomes the target of the latest label, so a label should be followed by entries of one
/// kind only.
template <class T> void GEN_LinkLabelled(T *entry, T *&last) {
    if (last)
        last->next = entry;
    else
        GEN_InsLabel(entry);
    last = entry;
}
/// Appends a symbol of kind for owner, named by the value text at pos; 0 or -141.
int GEN_GetSymb(int kind, const char *pos, void *owner);
/// The first symbol, in creation order.
const GenSymbol *GEN_SymbolTab();
/// Sets every kind-1 symbol's owner (a list head) to its label's target; 0, or -146 when a
/// label is missing. Test mode prints missing and repeated labels.
int GEN_LabResolve();
/// Reports an error: in test mode prints it and returns 1 for -141 and 0 otherwise; outside
/// test mode prints nothing and returns 1 (1 means stop reading).
int GEN_PrtError(int code);

// ---- Reading a dictionary ----

/// Reads the named files (list ended by a null or empty entry) from the last to the first,
/// handing each statement to reader->statement and each error to GEN_PrtError. Returns 0, the
/// error that stopped the reading, or the error of a file's last statement.
int GEN_ReadFiles(const char *const files[], const GenReader *reader);

// ---- Parameter tables ----
//
// A statement's parameters are a table of rows keyword -> reader; the reader stores the value
// in a member of the entry the statement makes (the entry's defaults are set before). The
// first row is the statement's own keyword: it also reads the value behind the statement
// keyword. Readers of one member are made from the templates below, e.g.
// {GEN_KW_MAXLEN, GEN_ParNumber<&Entry::max_len>}.

/// One statement a dictionary accepts: its keyword and its reader (see GenStatementHandler).
struct GenStatement {
    int keyword;
    int (*read)(const char **pos);
};

/// Reads statement number by the row of table that names it; unknown when no row does.
inline int GEN_ReadStatement(int number, const char **pos, std::span<const GenStatement> table,
                             int unknown) {
    for (const GenStatement &row : table)
        if (row.keyword == number) return row.read(pos);
    return unknown;
}

/// One parameter of a statement: its keyword and the reader that stores its value in entry;
/// the reader's result is 0 or an error code.
template <class T> struct GenParam {
    int keyword;
    int (*read)(T &entry, const char *value);
};

/// The entry type and member type of a member pointer.
template <class M> struct GenMemberOf;
template <class C, class F> struct GenMemberOf<F C::*> {
    using Entry = C;
    using Field = F;
};
template <auto M> using GenEntryOf = typename GenMemberOf<decltype(M)>::Entry;
template <auto M> using GenFieldOf = typename GenMemberOf<decltype(M)>::Field;

/// Reads the parameters of a statement into entry: the value behind the statement keyword by
/// the first row, each following parameter by its row; a parameter that no row names gives
/// unknown. Stops at the first non-zero result and returns it, else 0.
template <class T>
int GEN_ReadParams(const char **pos, T &entry,
                   std::type_identity_t<std::span<const GenParam<T>>> table, int unknown) {
    int rc = table[0].read(entry, *pos);
    for (int keyword; rc == 0 && (keyword = GEN_NextPar(pos)) >= 0;) {
        rc = unknown;
        for (const GenParam<T> &row : table)
            if (row.keyword == keyword) {
                rc = row.read(entry, *pos);
                break;
            }
    }
    return rc;
}

/// A number (GEN_GetNumber).
template <auto M> int GEN_ParNumber(GenEntryOf<M> &entry, const char *value) {
    entry.*M = GEN_GetNumber(value);
    return 0;
}
/// A byte (GEN_GetByte).
template <auto M> int GEN_ParByte(GenEntryOf<M> &entry, const char *value) {
    entry.*M = GEN_GetByte(value);
    return 0;
}
/// A permission mask (GEN_GetPerm).
template <auto M> int GEN_ParPerm(GenEntryOf<M> &entry, const char *value) {
    entry.*M = GEN_GetPerm(value);
    return 0;
}
/// A name of at most Max characters into a character array member (GEN_GetName, no stop).
template <auto M, int Max> int GEN_ParName(GenEntryOf<M> &entry, const char *value) {
    GEN_GetName(entry.*M, value, Max, 0);
    return 0;
}
/// A symbolic reference of Kind whose owner is the member (GEN_GetSymb); GEN_SYMB_LABEL for a
/// list head that a label names.
template <int Kind, auto M> int GEN_ParSymbol(GenEntryOf<M> &entry, const char *value) {
    return GEN_GetSymb(Kind, value, &(entry.*M));
}
/// A list head that a label names.
template <auto M> int GEN_ParLabel(GenEntryOf<M> &entry, const char *value) {
    return GEN_ParSymbol<GEN_SYMB_LABEL, M>(entry, value);
}
/// The result byte of the word table, its default for any other word.
template <auto M, const GenWord *Table> int GEN_ParWord(GenEntryOf<M> &entry, const char *value) {
    entry.*M = static_cast<GenFieldOf<M>>(GEN_GetDef(value, Table));
    return 0;
}
/// "n:m" gives n and m; "n" gives n and leaves the second.
template <auto M, auto M2> int GEN_ParPair(GenEntryOf<M> &entry, const char *value) {
    entry.*M = GEN_GetNumber(value);
    if (const char *second = GEN_AfterNumber(value)) entry.*M2 = GEN_GetNumber(second);
    return 0;
}
/// "n:m" gives n and m; "m" alone gives 0 and m (a file and a number in it).
template <auto M, auto M2> int GEN_ParFileAndNumber(GenEntryOf<M> &entry, const char *value) {
    const char *second = GEN_AfterNumber(value);
    entry.*M = second ? GEN_GetNumber(value) : 0;
    entry.*M2 = GEN_GetNumber(second ? second : value);
    return 0;
}
/// A parameter that is accepted and ignored.
template <class T> int GEN_ParIgnore(T &, const char *) {
    return 0;
}
