// Parameter tables: code-table and sublibrary-table lines over the storage engine (key and
// data layouts in tab.h).
#include "server/dictionary/tab.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/str.h"

namespace {

constexpr int TAB_DATA_MAX = 2 + TAB_TEXT_MAX + 2 + TAB_TEXT_MAX; // 484
// Exactly as wide as the sublibrary field, so it fills the field without blanks. SUP_GetSeq hands
// it back as the sublibrary of such a line, and the same text passed in again names the same lines
// as null does.
constexpr const char *ALL_SUBLIBS = "#####";

// A key in a buffer as long as the longest index key, blank-filled: a file whose keys are
// longer than the layout reads blanks behind it.
struct Key {
    uint8_t bytes[DBM_MAX_KEY];
    Key() { std::memset(bytes, ' ', sizeof bytes); }
    // The datum points into this object and copies nothing, so it must not outlive the Key.
    // seqStep relies on that: the key of the line it finds lands in bytes.
    DbmDatum datum() { return DbmDatum{DBM_MAX_KEY, bytes}; }
};

// The reading position of one family.
struct Family {
    // Cursor and key belong together: a step that reads on passes both back to the engine as the
    // last step left them.
    DbmCursor cursor{0, 0};
    Key key;
};

// One position per family, whatever the pool and file. TAB_GetSeq, TAB_DelTable and the two
// lookups through tabScan all move gTab, so a TAB_GetSeq loop that calls one of the others loses
// its place; TAB_GetLine and the writing calls use a key of their own.
Family gTab;
Family gSup;

struct TableName {
    const char *name;
    const char *code;
};

// Each code must have exactly three characters: supKey copies it whole into a three-byte field and
// tableName compares three bytes. A name must stay below SUP_TABLE_NAME_SIZE, or SUP_GetSeq
// returns it cut and it no longer matches here.
const TableName kTables[] = {
    {"Opening", "OPN"},    {"Weekdays", "WDY"},       {"Limit", "LIM"},
    {"Permission", "PRM"}, {"ItemPermission", "IPM"}, {"BorrPermission", "BPM"},
    {"Period", "PRD"},     {"ItemPeriod", "IPD"},     {"BorrPeriod", "BPD"},
    {"ItemFines", "IFI"},  {"BorrFines", "BFI"},      {"Reminder", "REM"},
    {"Address", "ADR"},    {"Sublib", "SUB"},
};

const char *tableCode(const char *name) {
    if (name == nullptr) return "";
    for (const TableName &t : kTables)
        if (STR_CmpNoCase(t.name, name) == 0) return t.code;
    return "";
}

// The code points into a key and has no terminator, hence the comparison by length. Unlike the
// name in tableCode, it must match in case.
const char *tableName(const uint8_t *code) {
    for (const TableName &t : kTables)
        if (std::memcmp(t.code, code, 3) == 0) return t.name;
    return "";
}

// Copies text into a blank-filled field of width; false when it is longer.
bool putPart(uint8_t *field, size_t width, const char *text) {
    // Null leaves the field as it is, which is blank in a fresh Key. TAB_DelTable depends on this
    // to change only the table number of a key it has found.
    if (text == nullptr) return true;
    size_t n = std::strlen(text);
    // Refused, not cut: a shortened part would name a different line.
    if (n > width) return false;
    std::memcpy(field, text, n);
    return true;
}

// A field of width without trailing blanks into out (width + 1 bytes).
void getPart(const uint8_t *field, size_t width, char *out) {
    if (out == nullptr) return;
    std::memcpy(out, field, width);
    out[width] = '\0';
    STR_ElimBlanc(out, "T");
}

bool tabKey(Key *k, uint16_t table, const char *code, const char *lineKey) {
    // Four digits would not fit: 1000 would be cut to "100" and reach the lines of table 100.
    if (table > 999) return false;
    char digits[4];
    std::snprintf(digits, sizeof digits, "%03u", static_cast<unsigned>(table));
    std::memcpy(k->bytes, digits, 3);
    // Table 7, code "ENG" and line key "A" give "007ENGA" and blanks. When a part is refused the
    // key may be half filled, so callers must drop it on false.
    return putPart(k->bytes + 3, 3, code) && putPart(k->bytes + 6, 10, lineKey);
}

bool supKey(Key *k, const char *sublib, const char *table, const char *lineKey) {
    // Null and empty differ here: null becomes the mark for all sublibraries, while an empty text
    // copies nothing and leaves the field blank.
    if (!putPart(k->bytes, 5, sublib != nullptr ? sublib : ALL_SUBLIBS)) return false;
    std::memcpy(k->bytes + 5, "   ", 3);
    // Sublibrary "MAIN", table "Limit" and line key "01" give "MAIN LIM01" and blanks. An unknown
    // table name has an empty code, so the blanks set just before stay and no error is raised.
    std::memcpy(k->bytes + 5, tableCode(table), std::strlen(tableCode(table)));
    return putPart(k->bytes + 8, 10, lineKey);
}

bool given(const char *text) {
    return text != nullptr && text[0] != '\0';
}

// Text and info into the code-table data form; returns its length.
uint32_t tabData(uint8_t *data, const char *text, const char *info) {
    size_t n = text != nullptr ? std::strlen(text) : 0;
    size_t m = info != nullptr ? std::strlen(info) : 0;
    // Cutting by bytes keeps the result within TAB_DATA_MAX but may split a UTF-8 character at the
    // end; tabSplit drops such a remnant from the text when the line is read.
    if (n > TAB_TEXT_MAX) n = TAB_TEXT_MAX;
    if (m > TAB_TEXT_MAX) m = TAB_TEXT_MAX;
    MEM_PutHW(data, static_cast<int32_t>(n));
    if (n > 0) std::memcpy(data + 2, text, n);
    MEM_PutHW(data + 2 + n, static_cast<int32_t>(m));
    if (m > 0) std::memcpy(data + 4 + n, info, m);
    // Two length fields and both contents: text "abc" with info "x" takes 4 + 3 + 1 = 8 bytes.
    return static_cast<uint32_t>(4 + n + m);
}

void clear(char *text) {
    if (text != nullptr) text[0] = '\0';
}

// Text and info out of the code-table data form; the text cut back to a whole character.
void tabSplit(const uint8_t *data, uint32_t length, char *text, char *info) {
    // Both outputs are emptied first, so data too short for a part gives an empty text for it.
    clear(text);
    clear(info);
    if (length < 2) return;
    // The cast keeps a length with its top bit set from becoming negative; the limits that follow
    // then hold it to the buffer and to the bytes present.
    uint32_t n = static_cast<uint16_t>(MEM_GetHW(data));
    if (n > TAB_TEXT_MAX) n = TAB_TEXT_MAX;
    if (n > length - 2) n = length - 2;
    if (text != nullptr) {
        std::memcpy(text, data + 2, n);
        text[n] = '\0';
        UTF_CutString(text);
    }
    // Data that ends before the second length field has no info. The info is located by n, not by
    // the length of the text after UTF_CutString has shortened it.
    if (length < 4 + n) return;
    uint32_t m = static_cast<uint16_t>(MEM_GetHW(data + 2 + n));
    if (m > TAB_TEXT_MAX) m = TAB_TEXT_MAX;
    if (m > length - 4 - n) m = length - 4 - n;
    if (info != nullptr) {
        std::memcpy(info, data + 4 + n, m);
        info[m] = '\0';
    }
}

// Common end of every change. Deleting is the default branch, so any letter but I, U and L
// deletes; it ignores the value, which is why the delete callers pass null data.
int change(char op, const char *pool, int file, Key *k, const uint8_t *data, uint32_t length) {
    DbmDatum key = k->datum();
    DbmDatum value{length, const_cast<uint8_t *>(data)};
    switch (op) {
    case 'I':
        return DBM_Insert(pool, file, &key, &value);
    case 'U':
        return DBM_Update(pool, file, &key, &value);
    case 'L':
        return DBM_Load(pool, file, &key, &value);
    default:
        return DBM_Delete(pool, file, &key);
    }
}

int tabWrite(char op, const char *pool, int file, uint16_t table, const char *code,
             const char *lineKey, const char *text, const char *info) {
    // Tested before the key, so a call with nothing to store returns 0 even when its key would be
    // refused. An update with both empty leaves the stored line unchanged; removing it takes
    // TAB_DelLine.
    if (!given(text) && !given(info)) return 0;
    Key k;
    if (!tabKey(&k, table, code, lineKey)) return TAB_E_KEY;
    uint8_t data[TAB_DATA_MAX];
    return change(op, pool, file, &k, data, tabData(data, text, info));
}

int supWrite(char op, const char *pool, int file, const char *sublib, const char *table,
             const char *lineKey, const char *text) {
    if (!given(text)) return 0;
    Key k;
    if (!supKey(&k, sublib, table, lineKey)) return TAB_E_KEY;
    // The text goes to the engine at its full length without the terminator; the limit of
    // SUP_TEXT_MAX is applied only on reading.
    return change(op, pool, file, &k, reinterpret_cast<const uint8_t *>(text),
                  static_cast<uint32_t>(std::strlen(text)));
}

// One step of a family's sequence: "SET" positions at start (already in the family's key),
// any other mode reads on. 0 with the family's key and data; 1 at the end; an error.
int seqStep(Family *f, const char *mode, const char *pool, int file, uint8_t *data,
            uint32_t *length) {
    // On entry *length is the size of data, on return the number of bytes read, 0 unless a line
    // was found. The key datum refers to the family's key, so each step replaces it with the key
    // of the line found.
    DbmDatum key = f->key.datum();
    DbmDatum value{*length, data};
    DbmContinuation cont{0, 0, 0};
    int rc = mode != nullptr && std::strcmp(mode, "SET") == 0
                 ? DBM_Set(pool, file, &key, &f->cursor, &value, &cont)
                 : DBM_Get(pool, file, &key, &f->cursor, &value, &cont);
    if (rc == DBM_MORE) rc = 0; // the part that fits is the line
    *length = rc == 0 ? value.length : 0;
    // Positive results all become 1, so callers need to tell apart only found, end and a negative
    // storage error.
    return rc > 0 ? 1 : rc;
}

int tabSeq(const char *mode, const char *pool, int file, char *text, char *info) {
    uint8_t data[TAB_DATA_MAX];
    uint32_t length = sizeof data;
    int rc = seqStep(&gTab, mode, pool, file, data, &length);
    if (rc == 0) {
        tabSplit(data, length, text, info);
    } else {
        clear(text);
        clear(info);
    }
    return rc;
}

// The digits are copied out because the code follows them without a terminator, and its characters
// could be digits too.
uint16_t keyTable(const uint8_t *key) {
    char digits[4] = {static_cast<char>(key[0]), static_cast<char>(key[1]),
                      static_cast<char>(key[2]), '\0'};
    return static_cast<uint16_t>(std::atoi(digits));
}

// Walks the lines of (table, code) from their start; pick returns true to stop.
template <class Pick>
void tabScan(const char *pool, int file, uint16_t table, const char *code, Pick pick) {
    // Starts from blanks because tabKey leaves a null part untouched, and the key still holds the
    // line read last.
    gTab.key = Key();
    if (!tabKey(&gTab.key, table, code, nullptr)) return;
    // Kept aside because each step overwrites the family's key with the one it found.
    uint8_t wanted[3];
    std::memcpy(wanted, gTab.key.bytes + 3, 3);
    char text[TAB_TEXT_SIZE], info[TAB_TEXT_SIZE], lineKey[TAB_LINE_KEY_SIZE];
    int rc = tabSeq("SET", pool, file, text, info);
    // Runs to the end of the table, not of the code. For table 5 and code "ENG" it starts at
    // "005ENG", passes over lines such as "005FRE" and stops at the first line of another table.
    // Lines with a blank line key are never given to pick.
    while (rc == 0 && keyTable(gTab.key.bytes) == table) {
        getPart(gTab.key.bytes + 6, 10, lineKey);
        if (std::memcmp(gTab.key.bytes + 3, wanted, 3) == 0 && lineKey[0] != '\0' &&
            pick(text, info, lineKey))
            return;
        rc = tabSeq("GET", pool, file, text, info);
    }
}

} // namespace

// ---- Code tables ----

int TAB_PutLine(const char *pool, int file, uint16_t table, const char *code, const char *key,
                const char *text, const char *info) {
    return tabWrite('I', pool, file, table, code, key, text, info);
}

int TAB_UpdLine(const char *pool, int file, uint16_t table, const char *code, const char *key,
                const char *text, const char *info) {
    return tabWrite('U', pool, file, table, code, key, text, info);
}

int TAB_LoadLine(const char *pool, int file, uint16_t table, const char *code, const char *key,
                 const char *text, const char *info) {
    return tabWrite('L', pool, file, table, code, key, text, info);
}

int TAB_DelLine(const char *pool, int file, uint16_t table, const char *code, const char *key) {
    // A null or empty code or key stands for the blank field, not for all lines: at most the one
    // line with that exact key goes.
    Key k;
    if (!tabKey(&k, table, code, key)) return TAB_E_KEY;
    return change('D', pool, file, &k, nullptr, 0);
}

int TAB_GetLine(const char *pool, int file, uint16_t table, const char *code, const char *key,
                char *text, char *info) {
    // Emptied before the key is built, so that a refused key also leaves empty texts.
    clear(text);
    clear(info);
    Key k;
    if (!tabKey(&k, table, code, key)) return 0;
    uint8_t data[TAB_DATA_MAX];
    DbmDatum keyDatum = k.datum();
    DbmDatum value{sizeof data, data};
    DbmContinuation cont{0, 0, 0};
    int rc = DBM_Read(pool, file, &keyDatum, &value, &cont);
    // A line longer than the buffer still counts as found, and the part that fits is split. With
    // any other result the texts stay empty and the caller gets 0.
    if (rc == DBM_OK || rc == DBM_MORE) tabSplit(data, value.length, text, info);
    return 0;
}

int TAB_GetSeq(const char *mode, const char *pool, int file, uint16_t *table, char *code, char *key,
               char *text, char *info) {
    bool set = mode != nullptr && std::strcmp(mode, "SET") == 0;
    // Only "SET" takes table and code as input. Other modes ignore what the caller passes in and
    // continue from the family's position.
    if (set) {
        gTab.key = Key();
        if (!tabKey(&gTab.key, table != nullptr ? *table : 0, code, nullptr)) {
            clear(text);
            clear(info);
            return TAB_E_KEY;
        }
    }
    int rc = tabSeq(mode, pool, file, text, info);
    // At the end or on an error the caller's table, code and key keep their former values; only
    // the texts have been emptied.
    if (rc != 0) return rc;
    if (table != nullptr) *table = keyTable(gTab.key.bytes);
    getPart(gTab.key.bytes + 3, 3, code);
    getPart(gTab.key.bytes + 6, 10, key);
    return 0;
}

int TAB_DelTable(const char *pool, int file, uint16_t table) {
    if (table > 999) return TAB_E_KEY;
    // Each round positions afresh at the start of the table, so no reading position has to survive
    // a deletion. The next remaining line is then always the first one found.
    for (;;) {
        gTab.key = Key();
        tabKey(&gTab.key, table, nullptr, nullptr);
        int rc = tabSeq("SET", pool, file, nullptr, nullptr);
        if (rc != 0) return rc > 0 ? 0 : rc;
        // The found line's code and key under this table's number: when the line belongs to
        // a following table, no such line exists and the loop ends.
        Key victim = gTab.key;
        // Only the three digits change. If deleting table 5 finds "006ENGA", the victim is
        // "005ENGA"; it cannot exist, since it would have sorted before the line found, and the
        // delete reports no line.
        tabKey(&victim, table, nullptr, nullptr);
        rc = change('D', pool, file, &victim, nullptr, 0);
        if (rc != 0) return rc > 0 ? 0 : rc;
    }
}

char *TAB_GetTextFromInfo(const char *pool, int file, uint16_t table, const char *code,
                          const char *info, char *text) {
    if (text == nullptr) return nullptr;
    text[0] = '\0';
    // Table 0 can be written and read by key, but this lookup treats it as no table.
    if (file == 0 || table == 0 || info == nullptr) return text;
    tabScan(pool, file, table, code, [&](const char *t, const char *i, const char *) {
        // Lines without info are passed over, so an empty info argument matches nothing instead of
        // the first line that lacks one.
        if (i[0] == '\0' || STR_CmpNoCase(i, info) != 0) return false;
        std::snprintf(text, TAB_TEXT_SIZE, "%s", t);
        return true;
    });
    return text;
}

char *TAB_GetNameFromText(const char *pool, int file, uint16_t table, const char *code,
                          const char *text, char *key) {
    if (key == nullptr) return nullptr;
    key[0] = '\0';
    if (file == 0 || table == 0 || text == nullptr) return key;
    // The mirror of TAB_GetTextFromInfo: it compares the text and returns the line key. Lines
    // without a text never match.
    tabScan(pool, file, table, code, [&](const char *t, const char *, const char *k) {
        if (t[0] == '\0' || STR_CmpNoCase(t, text) != 0) return false;
        std::snprintf(key, TAB_LINE_KEY_SIZE, "%s", k);
        return true;
    });
    return key;
}

// ---- Sublibrary tables ----

int SUP_PutLine(const char *pool, int file, const char *sublib, const char *table, const char *key,
                const char *text) {
    return supWrite('I', pool, file, sublib, table, key, text);
}

int SUP_UpdLine(const char *pool, int file, const char *sublib, const char *table, const char *key,
                const char *text) {
    return supWrite('U', pool, file, sublib, table, key, text);
}

int SUP_LoadLine(const char *pool, int file, const char *sublib, const char *table, const char *key,
                 const char *text) {
    return supWrite('L', pool, file, sublib, table, key, text);
}

int SUP_DelLine(const char *pool, int file, const char *sublib, const char *table,
                const char *key) {
    Key k;
    // A null sublibrary addresses the line kept for all sublibraries, not that line in every
    // sublibrary.
    if (!supKey(&k, sublib, table, key)) return TAB_E_KEY;
    return change('D', pool, file, &k, nullptr, 0);
}

int SUP_GetLine(const char *pool, int file, const char *sublib, const char *table, const char *key,
                char *text) {
    if (text == nullptr) return 0;
    text[0] = '\0';
    Key k;
    if (!supKey(&k, sublib, table, key)) return 0;
    DbmDatum keyDatum = k.datum();
    // Read straight into the caller's buffer; the size given leaves its last byte free for the
    // terminator.
    DbmDatum value{SUP_TEXT_MAX, reinterpret_cast<uint8_t *>(text)};
    DbmContinuation cont{0, 0, 0};
    int rc = DBM_Read(pool, file, &keyDatum, &value, &cont);
    if (rc == DBM_OK || rc == DBM_MORE) {
        // The reported length is held to SUP_TEXT_MAX so that the terminator stays inside the
        // buffer.
        text[value.length <= SUP_TEXT_MAX ? value.length : SUP_TEXT_MAX] = '\0';
        return 0;
    }
    text[0] = '\0';
    // A missing line counts as success with an empty text, but unlike TAB_GetLine a negative
    // storage error reaches the caller.
    return rc < 0 ? rc : 0;
}

int SUP_GetSeq(const char *mode, const char *pool, int file, char *sublib, char *table, char *key,
               char *text) {
    if (text == nullptr) return 0;
    bool set = mode != nullptr && std::strcmp(mode, "SET") == 0;
    if (set) {
        gSup.key = Key();
        // With "SET" a null sublib starts at the lines for all sublibraries, while an empty one
        // starts at the blank field, which sorts before them.
        if (!supKey(&gSup.key, sublib, table, nullptr)) {
            text[0] = '\0';
            return TAB_E_KEY;
        }
    }
    uint32_t length = SUP_TEXT_MAX;
    int rc = seqStep(&gSup, mode, pool, file, reinterpret_cast<uint8_t *>(text), &length);
    // The engine delivers bytes without a terminator; at the end or on an error the text becomes
    // empty.
    text[rc == 0 ? length : 0] = '\0';
    if (rc != 0) return rc;
    getPart(gSup.key.bytes, 5, sublib);
    // The name is looked up from the stored code, so it comes back in the spelling of kTables, and
    // as empty for a code not listed there.
    if (table != nullptr)
        std::snprintf(table, SUP_TABLE_NAME_SIZE, "%s", tableName(gSup.key.bytes + 5));
    getPart(gSup.key.bytes + 8, 10, key);
    return 0;
}

int SUP_DelBlock(const char *pool, int file, const char *sublib, const char *table) {
    // Null is refused here, so the lines for all sublibraries can be deleted only by passing
    // "#####".
    if (!given(sublib) || !given(table)) return 0;
    for (;;) {
        gSup.key = Key();
        if (!supKey(&gSup.key, sublib, table, nullptr)) return TAB_E_KEY;
        char text[SUP_TEXT_SIZE];
        uint32_t length = SUP_TEXT_MAX;
        int rc = seqStep(&gSup, "SET", pool, file, reinterpret_cast<uint8_t *>(text), &length);
        if (rc != 0) return rc > 0 ? 0 : rc;
        char foundSublib[SUP_SUBLIB_SIZE];
        getPart(gSup.key.bytes, 5, foundSublib);
        // The first line outside the block ends the work. An unknown table name ends it at once:
        // its code is blank, tableName gives an empty name for that, and this never equals the
        // name passed in, so nothing is deleted.
        if (STR_CmpNoCase(foundSublib, sublib) != 0 ||
            STR_CmpNoCase(tableName(gSup.key.bytes + 5), table) != 0)
            return 0;
        // A copy, so that the delete works on a key apart from the family's reading position.
        Key victim = gSup.key;
        rc = change('D', pool, file, &victim, nullptr, 0);
        if (rc != 0) return rc > 0 ? 0 : rc;
    }
}
