// Definition-file parser: line reader, statement and parameter scanner, value readers, labels
// and symbols, and the reading loop of a dictionary.
#include "server/dictionary/gen_parse.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "server/foundation/bio.h"
#include "server/foundation/mem.h"

// Reads keyword definition files line by line and turns them into numbered statements and
// parameters for a handler. One static state holds the open file, the current line and the label
// and symbol lists, and positions passed to the callers point into that line buffer. GEN_NextDef
// finds a statement, GEN_NextPar steps through its parameters, and a value reader must run before
// the next step, which may overwrite the line. Labels and symbolic references pile up across files
// in one arena, so GEN_InitSymb must come before the first of them and GEN_LabResolve after the
// last file. GEN_ReadFiles drives the loop but leaves both of those calls to its caller.
const char *const GEN_Keywords[GEN_KEYWORD_COUNT] = {
    "POOL=",    "FILE=",     "TAG=",     "SUB=",      "INDEX=",    "TERM=",     "TYPE=",
    "INDIC=",   "VIRT=",     "MAX=",     "DELIM=",    "LINK=",     "SOURCE=",   "FILL=",
    "MAXLEN=",  "MINLEN=",   "ALIGN=",   "STOP=",     "INDEXLEN=", "INDEXDAT=", "DATALEN=",
    "ITEMLEN=", "MAIN=",     "FORM=",    "NOEX=",     "LENG=",     "TEXT=",     "TRANSL=",
    "PATH=",    "INDEXBUF=", "DATABUF=", "APPL=",     "VERSION=",  "MAXSET=",   "MAXLIST=",
    "LONG=",    "DEFIN=",    "NUMBER=",  "DFORM=",    "SUBSORT=",  "LIST=",     "FULL=",
    "SORT=",    "FAM=",      "COLUMNS=", "CNT=",      "COLUMN=",   "ALPHA=",    "FONT=",
    "COLOR=",   "WIDTH=",    "HEAD=",    "LOG=",      "CMPFLD=",   "CMPIND=",   "CMPINDM=",
    "NAME=",    "CMPLEN=",   "INDDEL=",  "BEFORE=",   "AFTER=",    "COMPARE=",  "INDPOS=",
    "INDTEXT=", "INDTAB=",   "INDMAIN=", "PRINT=",    "PRINTFM=",  "FIND=",     "SCAN=",
    "DESTTAG=", "REFTAG=",   "DESTREC=", "LANG=",     "UPDATE=",   "PAGEHEAD=", "PAGEFOOT=",
    "RECHEAD=", "RECFOOT=",  "COMMAND=", "RECFORM=",  "FONT2=",    "COLOR2=",   "DIRECT=",
    "SORT2=",   "ITEMS=",    "ORDER=",   "DATEFORM=", "TIMEFORM=", "SEQU=",     "SEQTAG=",
    "LINKTAG=", "INFO=",     "SCRIPT=",  "DOUBLE=",   "FOUND=",    "NOTFND=",   "START=",
    "EXIST=",   "LOCATE=",   "NAMI=",    "INDIC1=",   "INDIC2=",   "TAB=",      "ACCDIS=",
    "ACCINS=",  "ACCUPD=",   "ACCDEL=",  "AUTONUM=",  "CODE=",     "BACK=",     "MARGIN=",
    "LAYOUT=",  "OFFSET=",   "ATTRIB=",  "SUPPL=",    "COUNT=",    "ACTION=",   "INCREM=",
    "KEY=",     "LAYOUTH=",  "SUBLIB=",  "PERIOD=",   "REPORT=",   "FORWARD=",  "SIGN=",
    "PREFIX=",  "USERPERM=", "TARNEL=",  "SUPPRESS=", "LIMIT=",    "CASCADE=",  "SETUP=",
    "FILTER=",  "PRECISE=",  "XTAG=",    "STYLE=",    "TABNO=",    "USERTAB=",  "NFINDIC=",
    "CHARS=",   "SUBDELIM=", "SUBLINK=", "PUBLISH=",  "FACET=",    "PROC=",     "SHELF=",
    "REFFORM=",
};

namespace {

// The process-wide reading state.
struct ReadingState {
    BioFile file;
    bool file_open = false;
    char name[GEN_FILE_NAME_MAX + 1] = {};
    // Counts comment lines too, so it matches the position in the file as read.
    long line_no = 0;
    char line[GEN_LINE_MAX + 1] = {}; // current line as read, with its line feed
    bool test_mode = false;
    // The statement being read: set by GEN_NextDef, ended when GEN_NextPar returns -1.
    bool in_statement = false;
    // Last line that belongs to the statement, for the error report: once the statement has
    // ended, the current line already is the next one.
    char stmt_line[GEN_LINE_MAX + 1] = {};
    long stmt_line_no = 0;
    // Labels and symbols.
    BlockArena *arena = nullptr;
    // Head and tail of each list are kept so that appending needs no walk; the entries live in the
    // arena and go when it is freed.
    GenLabel *labels = nullptr;
    GenLabel *last_label = nullptr;
    GenSymbol *symbols = nullptr;
    GenSymbol *last_symbol = nullptr;
};

ReadingState reading;

// Where plain char is signed, bytes from 128 up would compare as negative and pass for control
// characters, which end a line here.
inline unsigned char uc(char c) {
    return static_cast<unsigned char>(c);
}

// Arena pieces rounded to 8 bytes so that entries holding pointers stay aligned.
void *arena_piece(BlockArena *arena, size_t size) {
    // Without an arena the result is null, which the callers report as GEN_NO_MEMORY; so a label
    // read before GEN_InitSymb fails cleanly.
    if (!arena) return nullptr;
    // Rounds up to a multiple of 8: a size of 2 takes 8 bytes, 12 takes 16.
    return MEM_BlkAddr(arena, (size + 7) & ~static_cast<size_t>(7));
}

// Reads the next line that is not a comment; false at the end of the file (line emptied).
bool read_line() {
    while (reading.file_open) {
        if (BIO_GetLine(&reading.file, reading.line, sizeof reading.line) != 0) break;
        ++reading.line_no;
        // Comments are dropped here, below the statement scanner, so a comment between two
        // continuation lines does not end the statement.
        if (reading.line[0] != '*') return true;
    }
    // GEN_NextDef tests the current line before it reads another, so a line left here at the end
    // of the file would be found as a statement again.
    reading.line[0] = '\0';
    return false;
}

// Number of the keyword at p, or -1.
int match_keyword(const char *p) {
    // The index is the keyword number, so the table must keep the order of GenKeyword: "FILE=" at
    // index 1 is GEN_KW_FILE.
    for (int k = 0; k < GEN_KEYWORD_COUNT; ++k) {
        const char *kw = GEN_Keywords[k];
        size_t n = std::strlen(kw);
        if (std::strncmp(p, kw, n) == 0) return k;
    }
    return -1;
}

// Called for the first line of a statement and again for each continuation line, so the copy moves
// along with the statement.
void note_statement_line() {
    std::memcpy(reading.stmt_line, reading.line, sizeof reading.line);
    reading.stmt_line_no = reading.line_no;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// ---- Reading state ----

int GEN_TestMode(int on) {
    reading.test_mode = on != 0;
    return on;
}

// Clears the state of the previous file before the name is checked, so a failed open leaves no old
// line behind. Labels and symbols are kept, which lets a reference in one file name a label in
// another.
int GEN_OpenFile(const char *name) {
    GEN_CloseFile(0);
    reading.line_no = 0;
    reading.line[0] = '\0';
    reading.stmt_line[0] = '\0';
    reading.stmt_line_no = 0;
    reading.in_statement = false;
    reading.name[0] = '\0';
    if (!name || !*name || std::strlen(name) > static_cast<size_t>(GEN_FILE_NAME_MAX)) return -1;
    std::strcpy(reading.name, name);
    BIO_Init(&reading.file);
    if (BIO_Open(&reading.file, name, 'I', 'T') != 0) return -1;
    reading.file_open = true;
    return 0;
}

// Hands value back unchanged so that a caller can close and return a result in one expression.
// Calling it with no file open is harmless, and the line number stays readable until the next
// open.
int GEN_CloseFile(int value) {
    if (reading.file_open) {
        BIO_Close(&reading.file);
        reading.file_open = false;
    }
    reading.in_statement = false;
    return value;
}

long GEN_LineNumber() {
    return reading.line_no;
}

// ---- Labels and symbols ----

int GEN_InitSymb() {
    // Frees what an earlier run left, then empties the lists, whose pointers would otherwise lead
    // into released memory.
    MEM_BlkFree(&reading.arena);
    reading.labels = reading.last_label = nullptr;
    reading.symbols = reading.last_symbol = nullptr;
    reading.arena = MEM_BlkInit();
    return reading.arena ? 0 : GEN_NO_MEMORY;
}

int GEN_FreeSymb(int value) {
    MEM_BlkFree(&reading.arena);
    reading.labels = reading.last_label = nullptr;
    reading.symbols = reading.last_symbol = nullptr;
    return value;
}

// ---- Statements and parameters ----

int GEN_NextDef(const char **pos) {
    // A statement whose parameters were not all read is passed over first.
    if (reading.in_statement) {
        // A null position means that the caller has none yet, so the skipping starts at the
        // beginning of the line.
        const char *p = *pos ? *pos : reading.line;
        while (GEN_NextPar(&p) >= 0) {
        }
    }
    // The current line is examined before a new one is read, because GEN_NextPar had to read the
    // line after a statement to see that the statement was over.
    for (;;) {
        unsigned char c = uc(reading.line[0]);
        if (c == '(') {
            *pos = reading.line + 1;
            reading.in_statement = true;
            note_statement_line();
            return GEN_LABEL;
        }
        // Lines that begin with a blank, a tab or a control character cannot start a statement, so
        // the keyword search is spared for them.
        if (c >= 33 && c <= 127 && c != '*') {
            int k = match_keyword(reading.line);
            if (k >= 0) {
                *pos = reading.line + std::strlen(GEN_Keywords[k]);
                reading.in_statement = true;
                note_statement_line();
                return k;
            }
        }
        if (!read_line()) return GEN_END;
    }
}

// Moves from the value at *pos to the next known keyword, across continuation lines if needed. At
// the end *pos is left as it was and the flag is cleared, so further calls return GEN_END without
// reading on.
int GEN_NextPar(const char **pos) {
    if (!reading.in_statement) return GEN_END;
    const char *p = *pos;
    for (;;) {
        // The rest of the current value, then one comma.
        while (uc(*p) > 31 && *p != ',')
            ++p;
        // A comma is not required at the end of a line: "TAG=1" followed by an indented "MAX=5"
        // continues the statement just as "TAG=1," does.
        if (*p == ',') ++p;
        if (uc(*p) < 32) {
            // End of the line: the statement goes on only on a line that begins with a blank
            // or a tab.
            if (!read_line() || (reading.line[0] != ' ' && reading.line[0] != '\t')) {
                reading.in_statement = false;
                return GEN_END;
            }
            note_statement_line();
            p = reading.line + 1;
            while (*p == ' ' || *p == '\t')
                ++p;
            // A continuation line with nothing but blanks is passed over, and the next line
            // decides whether the statement goes on.
            if (uc(*p) < 32) continue;
        }
        // When nothing matches, the loop skips to the next comma, so an unknown parameter is
        // dropped without a report.
        int k = match_keyword(p);
        if (k >= 0) {
            *pos = p + std::strlen(GEN_Keywords[k]);
            return k;
        }
    }
}

// ---- Value readers ----

char *GEN_GetName(char *dest, const char *pos, int max, char stop) {
    // A comma or a colon ends the name even inside quotes. Longer names are cut at max characters,
    // and a doubled quote counts as one: 'it''s' gives the four characters it's.
    const char *p = pos;
    bool quoted = *p == '\'';
    if (quoted) ++p;
    int n = 0;
    while (n < max) {
        char c = *p;
        if (uc(c) < 32 || c == ',' || c == ':' || (stop && c == stop)) break;
        if (!quoted && c == ' ') break;
        if (quoted && c == '\'') {
            if (p[1] != '\'') break;
            ++p; // two quotes stand for one
        }
        dest[n++] = c;
        ++p;
    }
    dest[n] = '\0';
    return dest;
}

char *GEN_GetPath(char *dest, const char *pos, int max) {
    // Unlike GEN_GetName, this gives quotes and colons no meaning and copies them as they stand.
    int n = 0;
    while (n < max && uc(pos[n]) > ' ' && pos[n] != ',') {
        dest[n] = pos[n];
        ++n;
    }
    dest[n] = '\0';
    return dest;
}

namespace {

// Walks a text value; with out null only counts. Returns the number of bytes.
size_t scan_text(const char *pos, char *out) {
    // GEN_GetText runs this twice, first to measure and then to write, so both passes must take
    // the same decisions; out may affect nothing but the store. Inside quotes commas and blanks
    // belong to the text, and a missing closing quote ends it at the line end.
    const char *p = pos;
    bool quoted = *p == '\'';
    if (quoted) ++p;
    size_t n = 0;
    for (;;) {
        char c = *p;
        if (uc(c) < 32) break;
        if (!quoted && (c == ',' || c == ' ')) break;
        if (quoted && c == '\'') {
            if (p[1] != '\'') break;
            ++p;
        } else if (c == '#') {
            // "#" and up to three digits stand for that byte; "#" alone for a zero byte.
            unsigned v = 0;
            int digits = 0;
            // Stopping after three digits lets a digit follow a coded byte: "#0101" gives byte 10
            // and then the character 1.
            while (digits < 3 && is_digit(p[1])) {
                v = v * 10 + static_cast<unsigned>(p[1] - '0');
                ++p;
                ++digits;
            }
            // Larger codes wrap modulo 256, so "#300" gives 44.
            c = static_cast<char>(v & 0xFF);
        }
        if (out) out[n] = c;
        ++n;
        ++p;
    }
    return n;
}

} // namespace

int GEN_GetText(const char *pos, char **result, BlockArena *arena) {
    *result = nullptr;
    // An empty value followed by a comma does not come here; it goes through the scan below and
    // gives an empty string.
    if (uc(*pos) < 32) {
        // An empty value as the last one on its line.
        char *t = static_cast<char *>(arena_piece(arena, 2));
        if (!t) return GEN_NO_MEMORY;
        t[0] = '\n';
        t[1] = '\0';
        *result = t;
        return 0;
    }
    size_t n = scan_text(pos, nullptr);
    char *t = static_cast<char *>(arena_piece(arena, n + 1));
    if (!t) return GEN_NO_MEMORY;
    scan_text(pos, t);
    t[n] = '\0';
    *result = t;
    return 0;
}

uint16_t GEN_GetNumber(const char *pos) {
    const char *p = pos;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    uint32_t v = 0;
    while (is_digit(*p)) {
        // Once past the limit the value stops growing, so it never exceeds 655359 and cannot
        // overflow, however many digits follow: "70000" ends as 65535.
        if (v <= 65535) v = v * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    if (negative) return 0;
    return static_cast<uint16_t>(v > 65535 ? 65535 : v);
}

uint8_t GEN_GetByte(const char *pos) {
    const char *p = pos;
    if (*p == '\'') ++p;
    if (*p != '#') return static_cast<uint8_t>(*p);
    unsigned v = 0;
    // Index 0 is the "#" itself, so digits are read from p[1] to p[3]; "#" without digits gives 0.
    for (int i = 1; i <= 3 && is_digit(p[i]); ++i)
        v = v * 10 + static_cast<unsigned>(p[i] - '0');
    return static_cast<uint8_t>(v & 0xFF);
}

uint8_t GEN_GetPerm(const char *pos) {
    if (*pos == '0') return 0;
    if (std::strncmp(pos, "ALL", 3) == 0) return 0xFF;
    uint8_t mask = 0;
    const char *p = pos;
    for (;;) {
        while (*p == ' ' || *p == '+')
            ++p;
        if (!is_digit(*p)) break; // a comma, a control character or anything else ends the list
        unsigned n = 0;
        while (is_digit(*p)) {
            // The cap keeps a long run of digits from overflowing; the number stays far above 8
            // and is then ignored.
            if (n < 1000) n = n * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        // Number n sets bit n-1, so "1+3" gives 1 + 4 = 5. Numbers outside 1 to 8 are skipped and
        // the list goes on.
        if (n >= 1 && n <= 8) mask = static_cast<uint8_t>(mask | (1u << (n - 1)));
    }
    return mask;
}

uint8_t GEN_GetDef(const char *pos, const GenWord *table) {
    const GenWord *w = table;
    // The first word that the text begins with wins, so a longer word must stand before its own
    // beginning: with "A" ahead of "AB", the text "AB" gives the result of "A".
    for (; w->word[0]; ++w) {
        // A word of 12 characters fills its array without a terminator, so the length is bounded
        // by the array size.
        size_t n = strnlen(w->word, sizeof w->word);
        if (std::strncmp(pos, w->word, n) == 0) return w->result;
    }
    return w->result;
}

// The target stays null until GEN_InsLabel sets it, normally when the first entry after the label
// is linked.
int GEN_GetLabel(const char *pos) {
    void *piece = arena_piece(reading.arena, sizeof(GenLabel));
    if (!piece) return GEN_NO_MEMORY;
    GenLabel *label = new (piece) GenLabel{};
    GEN_GetName(label->name, pos, GEN_LABEL_NAME_MAX, ')');
    if (reading.last_label)
        reading.last_label->next = label;
    else
        reading.labels = label;
    reading.last_label = label;
    return 0;
}

void *GEN_InsLabel(void *entry) {
    // A second call before another label is read replaces the target, which is why
    // GEN_LinkLabelled calls it only for the entry that starts a list.
    if (reading.last_label) reading.last_label->target = entry;
    return entry;
}

// Keeps the owner's address, not its value, so for a label reference the owner must stay in place
// until GEN_LabResolve has written to it.
int GEN_GetSymb(int kind, const char *pos, void *owner) {
    size_t n = 0;
    while (uc(pos[n]) > ' ' && pos[n] != ',')
        ++n;
    void *piece = arena_piece(reading.arena, sizeof(GenSymbol));
    char *name = static_cast<char *>(arena_piece(reading.arena, n + 1));
    if (!piece || !name) return GEN_NO_MEMORY;
    // The name is copied because pos points into the line buffer, which the next read overwrites.
    std::memcpy(name, pos, n);
    name[n] = '\0';
    GenSymbol *symbol = new (piece) GenSymbol{};
    symbol->owner = owner;
    // A kind out of range is stored as 0, which GEN_LabResolve passes over.
    symbol->kind = kind >= 1 && kind <= GEN_SYMB_MAX_KIND ? kind : 0;
    symbol->name = name;
    if (reading.last_symbol)
        reading.last_symbol->next = symbol;
    else
        reading.symbols = symbol;
    reading.last_symbol = symbol;
    return 0;
}

const GenSymbol *GEN_SymbolTab() {
    return reading.symbols;
}

int GEN_LabResolve() {
    int rc = 0;
    for (GenSymbol *s = reading.symbols; s; s = s->next) {
        if (s->kind != GEN_SYMB_LABEL) continue;
        // The search starts at the first label read, so among labels of the same name the earliest
        // wins.
        GenLabel *label = reading.labels;
        while (label && std::strcmp(label->name, s->name) != 0)
            label = label->next;
        if (label) {
            // The owner is a list head of some entry type; its first word takes the target.
            std::memcpy(s->owner, &label->target, sizeof(void *));
            continue;
        }
        // Outside test mode the first missing label ends the work, leaving later references unset;
        // in test mode all are tried and each missing one is printed.
        if (!reading.test_mode) return GEN_LABEL_UNDEFINED;
        std::printf("\nLABEL %s NOT DEFINED", s->name);
        rc = GEN_LABEL_UNDEFINED;
    }
    if (reading.test_mode) {
        // Each label that repeats an earlier one's name is reported once.
        for (GenLabel *label = reading.labels; label; label = label->next) {
            // Stops before the label itself, so it is not compared with itself. Three labels of
            // one name give two messages, and repeats do not change the result.
            for (GenLabel *earlier = reading.labels; earlier != label; earlier = earlier->next) {
                if (std::strcmp(earlier->name, label->name) == 0) {
                    std::printf("\nLABEL %s AMBIGUOUS", label->name);
                    break;
                }
            }
        }
        std::fflush(stdout);
    }
    return rc;
}

int GEN_PrtError(int code) {
    if (!reading.test_mode) return 1;
    long code_abs = code < 0 ? -static_cast<long>(code) : code;
    std::printf("\nERROR-%ld IN %s LINE %ld:\n %s", code_abs, reading.name, reading.stmt_line_no, reading.stmt_line);
    std::fflush(stdout);
    return code == GEN_NO_MEMORY ? 1 : 0;
}

// ---- Reading a dictionary ----

int GEN_ReadFiles(const char *const files[], const GenReader *reader) {
    int count = 0;
    while (files[count] && files[count][0])
        ++count;
    // Files are opened in reverse list order, so labels and symbols of the last file named come
    // first in their lists.
    for (int i = count - 1; i >= 0; --i) {
        if (GEN_OpenFile(files[i]) != 0) return GEN_CloseFile(reader->open_error);
        if (reader->file_start) reader->file_start(reader->context);
        int last = 0;
        const char *pos = nullptr;
        for (int k; (k = GEN_NextDef(&pos)) != GEN_END;) {
            last = reader->statement(k, &pos, reader->context);
            if (last != 0) {
                // Outside test mode any error stops here; in test mode only GEN_NO_MEMORY does,
                // and other errors are printed and reading goes on.
                if (GEN_PrtError(last) != 0) return GEN_CloseFile(last);
            }
            // Whatever the handler left unread of its statement is skipped.
            while (GEN_NextPar(&pos) >= 0) {
            }
        }
        GEN_CloseFile(0);
        // Reached with an error only in test mode, when the file's final statement failed; the
        // files still to come are then not read.
        if (last != 0) return last;
    }
    return 0;
}
