// Data dictionary: statement handlers, binding of the symbolic references, translation
// tables, field designations and lookups.
#include "server/dictionary/gen_dd.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "server/dictionary/gen_parse.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/foundation/trl.h"
#include "server/foundation/uti.h"

namespace {

// Symbol kinds of the data dictionary (1 is a label reference, see gen_parse.h).
constexpr int SYM_DESIGNATION = 2; // owner: a FieldDesignation
constexpr int SYM_FILE = 3;        // owner: a DataDictFile * place; name: the file number
constexpr int SYM_TERM = 4;        // owner: a DataDictTerm * place; name: the rule number
constexpr int SYM_TRANSL = 5;      // owner: a DataDictTransl * place; name: the table name
constexpr int SYM_CODE = 6;        // owner: a pool's to_internal; name: the pool's code

// Loading state: the root being read and the markers of the last entry of each kind.
struct LoadState {
    // Set by GEN_DDOpen before the first statement is read. Every entry and text of the load is
    // taken from this root's arena.
    DataDictionary *root = nullptr;
    DataDictPool *last_pool = nullptr;
    DataDictTerm *last_term = nullptr;
    DataDictTransl *last_transl = nullptr;
    // Tails of the root's lists as earlier files left them.
    DataDictPool *base_pool = nullptr;
    DataDictTerm *base_term = nullptr;
    DataDictTransl *base_transl = nullptr;
    DataDictFile *last_file = nullptr;
    DataDictTag *last_tag = nullptr;
    DataDictVirt *last_virt = nullptr;
    DataDictIndex *last_index = nullptr;
    DataDictLink *last_link = nullptr;
    DataDictLinkTag *last_linktag = nullptr;
    DataDictDouble *last_double = nullptr;
    DataDictAutonum *last_autonum = nullptr;
    bool index_data_given = false; // INDEXDAT= in the current FILE=
};

// One state serves the whole module, so only one load can run at a time. GEN_DDOpen fills it
// before reading and empties it only after binding, because bind_file still takes the root from
// here.
LoadState ddLoad;
// The root whose memory pool takes the placeholder tags of GEN_GetFdg.
DataDictionary *current_root = nullptr;

// Plain char may be signed. Without this cast a byte above 0x7F would compare as negative, and
// scans such as uc(*p) >= 33 would stop in the middle of a name.
inline unsigned char uc(char c) {
    return static_cast<unsigned char>(c);
}

// Takes memory for one entry from the root's arena, or returns null when there is no root or
// arena. Pieces are not given back one by one; release frees them together. A size of 13 becomes
// (13 + 7) & ~7 = 16.
void *piece(DataDictionary *root, size_t size) {
    if (!root || !root->arena) return nullptr;
    // Rounded to 8 so that entries holding pointers stay aligned.
    return MEM_BlkAddr(root->arena, (size + 7) & ~static_cast<size_t>(7));
}

// An entry of one of the root's lists. A label empties the marker, so the next entry starts
// the list anew behind what earlier files left.
template <class T> void link_global(T *entry, T *&head, T *&last, T *base) {
    // If an earlier file left pools A and B, base is B. The first pool C of the next file finds
    // last empty and goes behind B, and the following pool D goes behind C. The head is written
    // only when there is neither a last entry nor a base.
    if (last)
        last->next = entry;
    else if (base)
        base->next = entry;
    else
        head = entry;
    last = entry;
}

// Returns null for an empty list, which is how link_global knows that the head itself has to be
// set.
template <class T> T *tail(T *first) {
    while (first && first->next)
        first = first->next;
    return first;
}

// Run for each label, so that the next entry of whatever kind opens a list instead of continuing
// the one before the label. The base tails stay, since they belong to the earlier files.
void clear_markers() {
    ddLoad.last_pool = nullptr;
    ddLoad.last_term = nullptr;
    ddLoad.last_transl = nullptr;
    ddLoad.last_file = nullptr;
    ddLoad.last_tag = nullptr;
    ddLoad.last_virt = nullptr;
    ddLoad.last_index = nullptr;
    ddLoad.last_link = nullptr;
    ddLoad.last_linktag = nullptr;
    ddLoad.last_double = nullptr;
    ddLoad.last_autonum = nullptr;
}

// ---- Word tables ----

const GenWord kYesNo[] = {{"YES", 'Y'}, {"Y", 'Y'}, {"NO", 'N'}, {"N", 'N'}, {"", 'N'}};
// Kinds and roles share one table, and fileType tells them apart by value alone, so the DD_KIND_
// and DD_ROLE_ codes must stay distinct from one another.
const GenWord kFileType[] = {{"RECORD", DD_KIND_RECORD},
                             {"DATA", DD_KIND_DATA},
                             {"LIST", DD_KIND_LIST},
                             {"MAIN", DD_ROLE_MAIN},
                             {"NORM", DD_ROLE_NORM},
                             {"SUB", DD_ROLE_SUB},
                             {"", 0}};
// The value beside the empty word stands for a word the table does not know. With 0 there, callers
// can leave a default alone, so no real word may have the value 0.
const GenWord kFixVar[] = {{"FIX", 'F'}, {"VAR", 'V'}, {"F", 'F'}, {"V", 'V'}, {"", 0}};
// Kept apart from the DD_TYPE_ codes because the word says more than the type: LINK and IDNR both
// give DD_TYPE_LINK, but only LINK also sets is_link.
enum TagWord : uint8_t {
    TW_NONE,
    TW_CHAR,
    TW_DATETIME,
    TW_DATE,
    TW_NUMBER,
    TW_LINK,
    TW_MAIN,
    TW_IDNR,
    TW_URL,
    TW_YEAR
};
const GenWord kTagType[] = {{"CHAR", TW_CHAR},     {"DATETIME", TW_DATETIME}, {"DATE", TW_DATE},
                            {"NUMBER", TW_NUMBER}, {"LINK", TW_LINK},         {"MAIN", TW_MAIN},
                            {"IDNR", TW_IDNR},     {"URL", TW_URL},           {"YEAR", TW_YEAR},
                            {"", TW_NONE}};
// FW_ZERO is the character '0', for which the word NULL is a second spelling. The zero byte is
// FW_LOW.
enum FillWord : uint8_t { FW_NONE, FW_SPACE, FW_ZERO, FW_LOW, FW_HIGH };
const GenWord kFill[] = {{"SPACE", FW_SPACE}, {"NULL", FW_ZERO}, {"0", FW_ZERO},
                         {"LOW", FW_LOW},     {"HIGH", FW_HIGH}, {"", FW_NONE}};
const GenWord kAlign[] = {{"LEFT", 'L'}, {"L", 'L'}, {"RIGHT", 'R'}, {"R", 'R'}, {"", 0}};
const GenWord kForm[] = {{"A", 'A'}, {"B", 'B'}, {"X", 'X'}, {"", 0}};
const GenWord kNoex[] = {{"NONE", 'N'}, {"OBL", 'O'}, {"", 0}};
const GenWord kTermType[] = {{"ASCII", DD_TERM_ASCII},
                             {"BINARY", DD_TERM_BINARY},
                             {"SORT", DD_TERM_SORT},
                             {"IDLIST", DD_TERM_IDLIST},
                             {"", 0}};
const GenWord kTranslType[] = {{"UTF8", DD_TRANSL_UTF8}, {"ANY", DD_TRANSL_ANY}, {"", 0}};
const GenWord kDestrec[] = {{"OPT", 'O'}, {"NEW", 'N'}, {"CHECK", 'C'}, {"", 0}};
const GenWord kFound[] = {{"COMPARE", 'C'}, {"YES", 'Y'}, {"", 0}};
const GenWord kNotFound[] = {{"CONTINUE", 'C'}, {"NO", 'N'}, {"", 0}};

bool yes(const char *pos) {
    return GEN_GetDef(pos, kYesNo) == 'Y';
}

// The fill byte that a FILL= word names; LOW and HIGH only where lowHigh allows them. False
// for a word that leaves the fill as it is.
bool fillByte(const char *value, bool lowHigh, uint8_t &fill) {
    // For LOW and HIGH the byte is written to fill even when the result is false. A caller that
    // passes lowHigh as false must therefore hand in a scratch variable and copy it only on true.
    switch (GEN_GetDef(value, kFill)) {
    case FW_SPACE:
        fill = ' ';
        return true;
    case FW_ZERO:
        fill = '0';
        return true;
    case FW_LOW:
        fill = 0x00;
        return lowHigh;
    case FW_HIGH:
        fill = 0xFF;
        return lowHigh;
    default:
        return false;
    }
}

// ---- Parameter readers ----

// YES/NO: a flag, or 'Y' / 'N'.
template <auto M> int yesNo(GenEntryOf<M> &entry, const char *value) {
    // The type of the member picks the form, so the same reader serves bool flags and the 'Y' /
    // 'N' characters of DataDictDouble. A word that is not in the table counts as NO.
    if constexpr (std::is_same_v<GenFieldOf<M>, bool>)
        entry.*M = yes(value);
    else
        entry.*M = yes(value) ? 'Y' : 'N';
    return 0;
}

// A word of the table; a word the table does not know leaves the member as it is.
template <auto M, const GenWord *Table> int knownWord(GenEntryOf<M> &entry, const char *value) {
    if (uint8_t r = GEN_GetDef(value, Table)) entry.*M = static_cast<GenFieldOf<M>>(r);
    return 0;
}

// A text in the dictionary's memory.
template <auto M> int text(GenEntryOf<M> &entry, const char *value) {
    return GEN_GetText(value, &(entry.*M), ddLoad.root->arena);
}

// Only the text is noted here, under the address of the member. It is taken apart in bind, once
// all files are read, because the tags it names may be defined further on.
template <auto M> int designation(GenEntryOf<M> &entry, const char *value) {
    return GEN_ParSymbol<SYM_DESIGNATION, M>(entry, value);
}

// A field designation that also gives the link tag its role.
template <auto M, uint8_t Role> int roleTag(DataDictLinkTag &entry, const char *value) {
    int rc = designation<M>(entry, value);
    // Roles are added up, so one link tag can have several. bind_file gives the list role only to
    // an entry whose role is still 0.
    entry.role |= Role;
    return rc;
}

// A list head that a label names, with the flag that says the list is there.
template <auto M, auto Flag> int flaggedLabel(GenEntryOf<M> &entry, const char *value) {
    int rc = GEN_ParLabel<M>(entry, value);
    entry.*Flag = true;
    return rc;
}

// A number held at Max.
template <auto M, uint16_t Max> int cappedNumber(GenEntryOf<M> &entry, const char *value) {
    entry.*M = GEN_GetNumber(value);
    // A number above the limit is lowered without an error, unlike the lengths tested in
    // checkFile, which make the statement fail.
    if (entry.*M > Max) entry.*M = Max;
    return 0;
}

// A number with an optional ":FIX" or ":VAR" suffix.
template <auto M, auto Fixed> int numberAndForm(GenEntryOf<M> &entry, const char *value) {
    // "4:VAR" stores 4 and clears the flag, "4:FIX" stores 4 and sets it. With a plain "4" or an
    // unknown suffix the flag keeps its default, which differs between the index and the data
    // length.
    entry.*M = GEN_GetNumber(value);
    if (const char *s = GEN_AfterNumber(value)) {
        uint8_t f = GEN_GetDef(s, kFixVar);
        if (f) entry.*Fixed = f == 'F';
    }
    return 0;
}

// FILE= TYPE=: words joined by ":"; each sets its attribute, a later one of the same wins.
int fileType(DataDictFile &entry, const char *value) {
    // "LIST:SUB" sets the kind in the first round and the role in the second. Unknown words are
    // passed over without an error.
    for (const char *w = value;;) {
        uint8_t r = GEN_GetDef(w, kFileType);
        if (r == DD_KIND_RECORD || r == DD_KIND_DATA || r == DD_KIND_LIST)
            entry.kind = static_cast<char>(r);
        else if (r)
            entry.role = static_cast<char>(r);
        // Moves to the end of the word, whatever it was. A comma or a control character, the
        // terminating zero included, ends the value; only a colon leads to another word.
        while (uc(*w) > 31 && *w != ',' && *w != ':')
            ++w;
        if (*w != ':') return 0;
        ++w;
    }
}

// TAG=nnn(n): the tag and its number of occurrences, (*) for all.
int tagName(DataDictTag &entry, const char *value) {
    // "650(*)" gives the tag 650 with DD_ALL_OCCURRENCES and "650(5)" allows five, while a plain
    // "650" keeps the single occurrence of the defaults.
    GEN_GetName(entry.tag, value, 3, '(');
    const char *p = value;
    while (uc(*p) > 31 && *p != ',' && *p != '(')
        ++p;
    if (*p == '(') entry.max_occurrences = p[1] == '*' ? DD_ALL_OCCURRENCES : GEN_GetNumber(p + 1);
    return 0;
}

// TAG= TYPE=word(n:d): the content type, its length and decimals.
int tagType(DataDictTag &entry, const char *value) {
    switch (GEN_GetDef(value, kTagType)) {
    case TW_CHAR:
        entry.type = DD_TYPE_CHAR;
        break;
    case TW_DATETIME:
        entry.type = DD_TYPE_DATETIME;
        break;
    case TW_DATE:
        entry.type = DD_TYPE_DATE;
        break;
    case TW_NUMBER:
        entry.type = DD_TYPE_NUMBER;
        break;
    case TW_LINK:
        entry.type = DD_TYPE_LINK;
        entry.is_link = true;
        break;
    case TW_MAIN:
        entry.type = DD_TYPE_MAIN;
        // Such a tag counts as having subfields even when no SUB= label is given.
        entry.has_subfields = true;
        break;
    case TW_IDNR:
        entry.type = DD_TYPE_LINK;
        // Shares the type with LINK but leaves is_link alone, so code that looks for real links
        // has to test the flag and not the type.
        break;
    case TW_URL:
        entry.type = DD_TYPE_URL;
        break;
    default:
        break; // YEAR and unlisted words keep the code
    }
    // Finds the parenthesis behind the word: "NUMBER(10:2)" gives length 10 and decimals 2. Only
    // capital letters are skipped, so a word in small letters would hide its length. Without a
    // parenthesis both members keep their values.
    const char *p = value;
    while (*p >= 'A' && *p <= 'Z')
        ++p;
    if (*p != '(') return 0;
    ++p;
    entry.length = GEN_GetNumber(p);
    if (const char *d = GEN_AfterNumber(p)) entry.decimals = static_cast<uint8_t>(GEN_GetNumber(d));
    return 0;
}

// ---- Statements: defaults and parameter tables ----

constexpr DataDictPool kPoolDefaults = [] {
    // Members not set here start as zero or null, and binding relies on that: it fills only places
    // that are still empty. The four access sets hold DD_ALL_GROUPS until an ACC parameter
    // replaces them.
    DataDictPool entry{};
    entry.acc_display = DD_ALL_GROUPS;
    entry.acc_insert = DD_ALL_GROUPS;
    entry.acc_update = DD_ALL_GROUPS;
    entry.acc_delete = DD_ALL_GROUPS;
    return entry;
}();
const GenParam<DataDictPool> kPoolParams[] = {
    {GEN_KW_POOL, GEN_ParName<&DataDictPool::name, 10>},
    {GEN_KW_FILE, GEN_ParLabel<&DataDictPool::files>},
    {GEN_KW_INDEXBUF, GEN_ParNumber<&DataDictPool::index_buffers>},
    {GEN_KW_DATABUF, GEN_ParNumber<&DataDictPool::data_buffers>},
    {GEN_KW_ACCDIS, GEN_ParPerm<&DataDictPool::acc_display>},
    {GEN_KW_ACCINS, GEN_ParPerm<&DataDictPool::acc_insert>},
    {GEN_KW_ACCUPD, GEN_ParPerm<&DataDictPool::acc_update>},
    {GEN_KW_ACCDEL, GEN_ParPerm<&DataDictPool::acc_delete>},
    {GEN_KW_CODE, GEN_ParSymbol<SYM_CODE, &DataDictPool::to_internal>},
    {GEN_KW_SUBLIB, GEN_ParNumber<&DataDictPool::sublib_file>},
    {GEN_KW_PERIOD, GEN_ParNumber<&DataDictPool::period_file>},
    {GEN_KW_USERPERM, GEN_ParNumber<&DataDictPool::user_param_file>},
    {GEN_KW_SETUP, GEN_ParNumber<&DataDictPool::setup_file>},
    {GEN_KW_USERTAB, GEN_ParNumber<&DataDictPool::table_file>},
    {GEN_KW_PUBLISH, GEN_ParNumber<&DataDictPool::publish_file>},
    {GEN_KW_SHELF, GEN_ParNumber<&DataDictPool::shelf_file>},
};

// These values hold until a parameter overrides them. The data length suits record and data files
// only; checkFile clears it for a list file.
constexpr DataDictFile kFileDefaults = [] {
    DataDictFile entry{};
    entry.index_len = 4;
    entry.data_len = 10000;
    entry.acc_display = DD_ALL_GROUPS;
    entry.acc_insert = DD_ALL_GROUPS;
    entry.acc_update = DD_ALL_GROUPS;
    entry.acc_delete = DD_ALL_GROUPS;
    entry.kind = DD_KIND_RECORD;
    entry.role = DD_ROLE_NORM;
    entry.index_fixed = true;
    entry.data_fixed = false;
    return entry;
}();
const GenParam<DataDictFile> kFileParams[] = {
    {GEN_KW_FILE, GEN_ParNumber<&DataDictFile::number>},
    {GEN_KW_TAG, GEN_ParLabel<&DataDictFile::tags>},
    {GEN_KW_INDEX, GEN_ParLabel<&DataDictFile::indexes>},
    {GEN_KW_LINK, GEN_ParLabel<&DataDictFile::links>},
    {GEN_KW_DOUBLE, GEN_ParLabel<&DataDictFile::doubles>},
    {GEN_KW_AUTONUM, GEN_ParLabel<&DataDictFile::autonums>},
    {GEN_KW_TYPE, fileType},
    {GEN_KW_INDEXLEN, numberAndForm<&DataDictFile::index_len, &DataDictFile::index_fixed>},
    {GEN_KW_INDEXDAT,
     [](DataDictFile &entry, const char *value) {
         // Records that the parameter was there at all, so that checkFile can tell an explicit
         // INDEXDAT=0 from a missing one.
         ddLoad.index_data_given = true;
         return GEN_ParNumber<&DataDictFile::index_data_len>(entry, value);
     }},
    {GEN_KW_DATALEN, numberAndForm<&DataDictFile::data_len, &DataDictFile::data_fixed>},
    {GEN_KW_ITEMLEN, GEN_ParNumber<&DataDictFile::item_len>},
    {GEN_KW_MAIN, GEN_ParNumber<&DataDictFile::main_file>},
    {GEN_KW_ACCDIS, GEN_ParPerm<&DataDictFile::acc_display>},
    {GEN_KW_ACCINS, GEN_ParPerm<&DataDictFile::acc_insert>},
    {GEN_KW_ACCUPD, GEN_ParPerm<&DataDictFile::acc_update>},
    {GEN_KW_ACCDEL, GEN_ParPerm<&DataDictFile::acc_delete>},
};

// The rules between a file's lengths, kind and role; the lengths a list file implies.
int checkFile(DataDictFile &entry) {
    // Runs after all parameters are read, so the order of TYPE=, ITEMLEN= and the others within
    // the statement does not matter.
    if (entry.index_len > DD_MAX_INDEX_LEN || entry.index_data_len > DD_MAX_INDEX_LEN)
        return DD_BAD_PARAMETER;
    // Only a file of the role SUB may name a main file.
    if (entry.main_file && entry.role != DD_ROLE_SUB) return DD_BAD_PARAMETER;
    // List files are left out because their data length is set to 0 below, whatever was given.
    if (entry.kind != DD_KIND_LIST && entry.data_len > DD_MAX_DATA_LEN) {
        char line[120];
        std::snprintf(line, sizeof line,
                      "DD: FILE=%d, DATALEN=%u IS ABOVE THE LIMIT OF %u BYTES", entry.number,
                      static_cast<unsigned>(entry.data_len), static_cast<unsigned>(DD_MAX_DATA_LEN));
        UTI_Error(line, nullptr);
        return DD_BAD_PARAMETER;
    }
    // FILE=5,TYPE=LIST with nothing else ends up with data length 0, item length 4 and index data
    // length 4. An explicit INDEXDAT= is kept, even when it is 0.
    if (entry.kind == DD_KIND_LIST) {
        entry.data_len = 0;
        if (!entry.item_len) entry.item_len = 4;
        if (!ddLoad.index_data_given) entry.index_data_len = 4;
    } else {
        // Items exist only in list files, so an ITEMLEN= given for another kind is dropped here.
        entry.item_len = 0;
        if (!ddLoad.index_data_given) entry.index_data_len = 0;
    }
    return 0;
}

constexpr DataDictTag kTagDefaults = [] {
    DataDictTag entry{};
    entry.max_occurrences = 1;
    entry.type = DD_TYPE_CHAR;
    return entry;
}();
// Tags and subfields are read by the same table, as a SUB= label leads to another list of TAG=
// statements. MAX= is accepted but fills no member; the number of occurrences comes from the
// parentheses behind the tag.
const GenParam<DataDictTag> kTagParams[] = {
    {GEN_KW_TAG, tagName},
    {GEN_KW_SUB, flaggedLabel<&DataDictTag::subfields, &DataDictTag::has_subfields>},
    {GEN_KW_VIRT, flaggedLabel<&DataDictTag::virtuals, &DataDictTag::is_virtual>},
    {GEN_KW_TYPE, tagType},
    {GEN_KW_INDIC, yesNo<&DataDictTag::has_indicators>},
    {GEN_KW_MAX, GEN_ParIgnore<DataDictTag>},
    {GEN_KW_DELIM, GEN_ParByte<&DataDictTag::delimiter>},
    {GEN_KW_INDIC1, text<&DataDictTag::indic1_values>},
    {GEN_KW_INDIC2, text<&DataDictTag::indic2_values>},
};

constexpr DataDictVirt kVirtDefaults = [] {
    DataDictVirt entry{};
    entry.form = 'A';
    entry.fill = ' ';
    return entry;
}();
const GenParam<DataDictVirt> kVirtParams[] = {
    {GEN_KW_VIRT, designation<&DataDictVirt::source>},
    {GEN_KW_FILL,
     [](DataDictVirt &entry, const char *value) {
         // The local variable is needed because fillByte writes LOW and HIGH into it even though
         // they are refused here.
         uint8_t fill;
         if (fillByte(value, false, fill)) entry.fill = static_cast<char>(fill);
         return 0;
     }},
    {GEN_KW_ALIGN, knownWord<&DataDictVirt::align, kAlign>},
    {GEN_KW_FORM, knownWord<&DataDictVirt::form, kForm>},
    {GEN_KW_NOEX, knownWord<&DataDictVirt::absent, kNoex>},
    {GEN_KW_LENG, GEN_ParNumber<&DataDictVirt::length>},
    {GEN_KW_TEXT, text<&DataDictVirt::text>},
};

// An aligned part is filled with blanks unless zero fill is asked for.
int checkVirt(DataDictVirt &entry) {
    if (entry.align && entry.fill != '0') entry.fill = ' ';
    return 0;
}

constexpr DataDictIndex kIndexDefaults{};
// The file and the term rule are given by number and kept as symbols, since either may be defined
// after the index. bind_file turns the numbers into pointers.
const GenParam<DataDictIndex> kIndexParams[] = {
    {GEN_KW_INDEX, GEN_ParNumber<&DataDictIndex::number>},
    {GEN_KW_FILE, GEN_ParSymbol<SYM_FILE, &DataDictIndex::list_file>},
    {GEN_KW_TERM, GEN_ParSymbol<SYM_TERM, &DataDictIndex::term_rule>},
    {GEN_KW_SOURCE, designation<&DataDictIndex::source>},
    {GEN_KW_PREFIX, text<&DataDictIndex::prefix>},
    {GEN_KW_NFINDIC, GEN_ParByte<&DataDictIndex::nonfiling_indicator>},
};

// A rule that gives only its number handles ASCII terms from 1 byte up to DD_MAX_TERM_LEN and
// fills with blanks.
constexpr DataDictTerm kTermDefaults = [] {
    DataDictTerm entry{};
    entry.max = 200;
    entry.min_len = 1;
    entry.max_len = DD_MAX_TERM_LEN;
    entry.kind = DD_TERM_ASCII;
    entry.fill = ' ';
    return entry;
}();
const GenParam<DataDictTerm> kTermParams[] = {
    {GEN_KW_TERM, GEN_ParNumber<&DataDictTerm::number>},
    {GEN_KW_TYPE, knownWord<&DataDictTerm::kind, kTermType>},
    {GEN_KW_INDIC, yesNo<&DataDictTerm::with_indicators>},
    {GEN_KW_MAX, GEN_ParNumber<&DataDictTerm::max>},
    {GEN_KW_FILL,
     [](DataDictTerm &entry, const char *value) {
         // The result can be ignored: with LOW and HIGH allowed, false is returned only for an
         // unknown word, and then the fill is untouched.
         fillByte(value, true, entry.fill);
         return 0;
     }},
    {GEN_KW_MAXLEN, cappedNumber<&DataDictTerm::max_len, DD_MAX_TERM_LEN>},
    {GEN_KW_MINLEN, GEN_ParNumber<&DataDictTerm::min_len>},
    {GEN_KW_ALIGN, knownWord<&DataDictTerm::align, kAlign>},
    {GEN_KW_STOP, GEN_ParPair<&DataDictTerm::stop_file, &DataDictTerm::stop_list>},
    {GEN_KW_TRANSL, GEN_ParSymbol<SYM_TRANSL, &DataDictTerm::translation>},
};

constexpr DataDictTransl kTranslDefaults{};
const GenParam<DataDictTransl> kTranslParams[] = {
    {GEN_KW_TRANSL, GEN_ParName<&DataDictTransl::name, 11>},
    {GEN_KW_TYPE, knownWord<&DataDictTransl::kind, kTranslType>},
    {GEN_KW_PATH,
     [](DataDictTransl &entry, const char *value) {
         GEN_GetPath(entry.path, value, 100);
         return 0;
     }},
};

constexpr DataDictLink kLinkDefaults{};
// REFTAG= and FORWARD= name tags of the target file and not of the file that holds the link, so
// they can be bound only after FILE= has been resolved.
const GenParam<DataDictLink> kLinkParams[] = {
    {GEN_KW_LINK, GEN_ParNumber<&DataDictLink::number>},
    {GEN_KW_FILE, GEN_ParSymbol<SYM_FILE, &DataDictLink::target_file>},
    {GEN_KW_SUB, yesNo<&DataDictLink::with_subfields>},
    {GEN_KW_INDIC, yesNo<&DataDictLink::with_indicators>},
    {GEN_KW_LIST, GEN_ParNumber<&DataDictLink::list>},
    {GEN_KW_REFTAG, designation<&DataDictLink::ref_tag>},
    {GEN_KW_DESTREC, knownWord<&DataDictLink::dest_record, kDestrec>},
    {GEN_KW_SEQU, GEN_ParPair<&DataDictLink::sequence, &DataDictLink::sequence2>},
    {GEN_KW_LINKTAG, GEN_ParLabel<&DataDictLink::link_tags>},
    {GEN_KW_FORWARD, designation<&DataDictLink::forward_tag>},
    {GEN_KW_PRECISE, yesNo<&DataDictLink::precise>},
    {GEN_KW_SUBLINK, text<&DataDictLink::sublink_text>},
    {GEN_KW_PUBLISH, yesNo<&DataDictLink::publish>},
    {GEN_KW_REFFORM, text<&DataDictLink::ref_form>},
};

constexpr DataDictLinkTag kLinkTagDefaults{};
// SORT= and SUBLIB= fill the same member and differ only in the role they add. LINKTAG=, SOURCE=
// and DESTTAG= add none.
const GenParam<DataDictLinkTag> kLinkTagParams[] = {
    {GEN_KW_LINKTAG, designation<&DataDictLinkTag::link_tag>},
    {GEN_KW_SOURCE, designation<&DataDictLinkTag::source>},
    {GEN_KW_DESTTAG, designation<&DataDictLinkTag::dest_tag>},
    {GEN_KW_SORT, roleTag<&DataDictLinkTag::key, DD_LT_SORT>},
    {GEN_KW_SUBLIB, roleTag<&DataDictLinkTag::key, DD_LT_SUBLIB>},
    {GEN_KW_SORT2, roleTag<&DataDictLinkTag::key2, DD_LT_SORT>},
    {GEN_KW_SEQTAG, roleTag<&DataDictLinkTag::seq_tag, DD_LT_SEQUENCE>},
    {GEN_KW_BACK, roleTag<&DataDictLinkTag::back_tag, DD_LT_BACK>},
};

// The flags are characters here and not bool, so they have to start as 'N'; a zero would be
// neither yes nor no. found stays 0 until FOUND= gives a known word.
constexpr DataDictDouble kDoubleDefaults = [] {
    DataDictDouble entry{};
    entry.not_found = 'C';
    entry.with_indicators = 'N';
    entry.with_subfields = 'N';
    return entry;
}();
const GenParam<DataDictDouble> kDoubleParams[] = {
    {GEN_KW_DOUBLE, designation<&DataDictDouble::field>},
    {GEN_KW_SUB, yesNo<&DataDictDouble::with_subfields>},
    {GEN_KW_INDIC, yesNo<&DataDictDouble::with_indicators>},
    {GEN_KW_FOUND, knownWord<&DataDictDouble::found, kFound>},
    {GEN_KW_NOTFND, knownWord<&DataDictDouble::not_found, kNotFound>},
};

constexpr DataDictAutonum kAutonumDefaults{};
// The counter file stays a plain number and is not bound to an entry. Only the field becomes a
// symbol.
const GenParam<DataDictAutonum> kAutonumParams[] = {
    {GEN_KW_AUTONUM, GEN_ParNumber<&DataDictAutonum::counter>},
    {GEN_KW_FILE, GEN_ParNumber<&DataDictAutonum::counter_file>},
    {GEN_KW_TAG, designation<&DataDictAutonum::field>},
};

// ---- The statement reader ----

// The entry type of a list marker of the loading state.
template <auto Marker> using EntryOfMarker = std::remove_pointer_t<GenFieldOf<Marker>>;

// Places an entry in the labelled list whose last entry the marker holds.
template <auto Marker> void labelled(EntryOfMarker<Marker> &entry) {
    GEN_LinkLabelled(&entry, ddLoad.*Marker);
}

// Places an entry in one of the root's lists behind what earlier files left.
template <auto Head, auto Marker, auto Base> void global(EntryOfMarker<Marker> &entry) {
    // The list is chosen by member pointers: the head in the root, and the marker and the base in
    // the loading state. The three must belong to the same kind of entry, or entries would be
    // chained behind another list's tail.
    link_global(&entry, ddLoad.root->*Head, ddLoad.*Marker, ddLoad.*Base);
}

void placePool(DataDictPool &entry) {
    global<&DataDictionary::pools, &LoadState::last_pool, &LoadState::base_pool>(entry);
    ddLoad.last_file = nullptr; // a pool ends the current list of files
}

void placeFile(DataDictFile &entry) {
    labelled<&LoadState::last_file>(entry);
    // A file ends the current lists of tags, indexes and links.
    ddLoad.last_tag = nullptr;
    ddLoad.last_index = nullptr;
    ddLoad.last_link = nullptr;
    // Place runs before the parameters are read, so this clears what the previous file left, and
    // an INDEXDAT= of the present statement can set it again afterwards.
    ddLoad.index_data_given = false;
}

// Makes the statement's entry from its defaults, lets Place put it in its list, reads the
// parameters by the table and, when all were read, lets Check check the entry.
template <class T> int nothingToCheck(T &) {
    return 0;
}

template <class T, const T &Defaults, const auto &Params, void (*Place)(T &),
          int (*Check)(T &) = nothingToCheck<T>>
int readStatement(const char **pos) {
    // The entry stays at this address until the arena is freed, which the symbols depend on, as
    // they note the addresses of its members. No destructor is run, so entry types must not own
    // anything outside the arena.
    void *p = piece(ddLoad.root, sizeof(T));
    if (!p) return DD_NO_MEMORY;
    T *entry = new (p) T(Defaults);
    // An entry is in its list before its parameters are read. If one of them is bad the
    // half-filled entry stays linked, which does no harm because GEN_DDOpen then releases the
    // whole dictionary.
    Place(*entry);
    int rc = GEN_ReadParams(pos, *entry, Params, DD_BAD_PARAMETER);
    if (rc == 0) rc = Check(*entry);
    return rc;
}

using Dd = DataDictionary;
using Ls = LoadState;
// Each row ties a keyword to one instance of readStatement. A new statement needs an entry type,
// defaults, a parameter table and a way to be placed; the check is optional.
const GenStatement kStatements[] = {
    {GEN_KW_POOL, readStatement<DataDictPool, kPoolDefaults, kPoolParams, placePool>},
    {GEN_KW_FILE, readStatement<DataDictFile, kFileDefaults, kFileParams, placeFile, checkFile>},
    {GEN_KW_TAG, readStatement<DataDictTag, kTagDefaults, kTagParams, labelled<&Ls::last_tag>>},
    {GEN_KW_VIRT,
     readStatement<DataDictVirt, kVirtDefaults, kVirtParams, labelled<&Ls::last_virt>, checkVirt>},
    {GEN_KW_INDEX,
     readStatement<DataDictIndex, kIndexDefaults, kIndexParams, labelled<&Ls::last_index>>},
    {GEN_KW_TERM, readStatement<DataDictTerm, kTermDefaults, kTermParams,
                                global<&Dd::terms, &Ls::last_term, &Ls::base_term>>},
    {GEN_KW_TRANSL, readStatement<DataDictTransl, kTranslDefaults, kTranslParams,
                                  global<&Dd::translations, &Ls::last_transl, &Ls::base_transl>>},
    {GEN_KW_LINK,
     readStatement<DataDictLink, kLinkDefaults, kLinkParams, labelled<&Ls::last_link>>},
    {GEN_KW_LINKTAG,
     readStatement<DataDictLinkTag, kLinkTagDefaults, kLinkTagParams, labelled<&Ls::last_linktag>>},
    {GEN_KW_DOUBLE,
     readStatement<DataDictDouble, kDoubleDefaults, kDoubleParams, labelled<&Ls::last_double>>},
    {GEN_KW_AUTONUM,
     readStatement<DataDictAutonum, kAutonumDefaults, kAutonumParams, labelled<&Ls::last_autonum>>},
};

// Labels are handled here, and everything else goes through kStatements. The markers are emptied
// after a label so that the statement behind it begins the list the label names.
int statement(int number, const char **pos, void *) {
    if (number != GEN_LABEL) return GEN_ReadStatement(number, pos, kStatements, DD_BAD_STATEMENT);
    int rc = GEN_GetLabel(*pos);
    clear_markers();
    return rc;
}

// Each file appends to the root's lists behind what the files read before it left.
void file_start(void *) {
    // The tails are looked up afresh for every file, because the file before may have added
    // entries. With the markers empty, the first entry of each kind goes behind these tails.
    ddLoad.base_pool = tail(ddLoad.root->pools);
    ddLoad.base_term = tail(ddLoad.root->terms);
    ddLoad.base_transl = tail(ddLoad.root->translations);
    ddLoad.last_pool = nullptr;
    ddLoad.last_term = nullptr;
    ddLoad.last_transl = nullptr;
}

// ---- Binding ----

// The first symbol that names each place.
class Symbols {
public:
    // Built once to spare a walk through the symbol table for each place. emplace keeps the first
    // name when a place occurs twice. The names are not copied, so the map must be gone before
    // GEN_FreeSymb is called, and running out of memory here throws.
    Symbols() {
        for (const GenSymbol *s = GEN_SymbolTab(); s; s = s->next)
            if (s->kind > GEN_SYMB_LABEL) map_.emplace(s->owner, s->name);
    }
    // Null means that no parameter named the place, and callers then leave it as it is.
    const char *of(const void *owner) const {
        auto it = map_.find(owner);
        return it == map_.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<const void *, const char *> map_;
};

// A designation with a placeholder tag counts as bound, because its tag entry is set.
bool empty(const FieldDesignation &fdg) {
    return !fdg.tag_entry && !fdg.subfield_entry;
}

// file may be null when the target of a link was not found; named tags then become placeholders.
// parent is needed only for texts that begin with "$".
void bind(const Symbols &sym, FieldDesignation &fdg, DataDictFile *file, DataDictTag *parent) {
    if (!empty(fdg)) return;
    if (const char *text = sym.of(&fdg)) GEN_GetFdg(file, text, &fdg, parent);
}

// The pointer has to come by reference, as its own address is the key under which the symbol was
// noted; a copy would never be found. Only files of the same pool are searched, and an unknown
// number leaves the place null without an error.
void bind(const Symbols &sym, DataDictFile *&place, DataDictPool *pool) {
    if (place) return;
    if (const char *text = sym.of(&place)) place = GEN_DDFile(pool->files, GEN_GetNumber(text));
}

// Term rules belong to the root and not to a pool, so indexes of every pool can share them.
void bind(const Symbols &sym, DataDictTerm *&place, DataDictionary *root) {
    if (place) return;
    if (const char *text = sym.of(&place)) place = GEN_DDTerm(root->terms, GEN_GetNumber(text));
}

void bind_file(const Symbols &sym, DataDictPool *pool, DataDictFile *file) {
    for (DataDictTag *tag = file->tags; tag; tag = tag->next) {
        for (DataDictVirt *v = tag->virtuals; v; v = v->next)
            bind(sym, v->source, file, nullptr);
        // The tag is passed as parent so that a source such as "$a" means a subfield of that tag.
        // Parts of a whole tag have no parent, and there the same text stays empty.
        for (DataDictTag *sub = tag->subfields; sub; sub = sub->next) {
            for (DataDictVirt *v = sub->virtuals; v; v = v->next)
                bind(sym, v->source, file, tag);
            // Subfields are read as ordinary TAG= entries. Only being reached through a tag's list
            // shows what they are, so the mark can be set no earlier than here.
            sub->is_subfield = true;
        }
    }
    for (DataDictIndex *index = file->indexes; index; index = index->next) {
        bind(sym, index->source, file, nullptr);
        bind(sym, index->list_file, pool);
        bind(sym, index->term_rule, ddLoad.root);
    }
    for (DataDictLink *link = file->links; link; link = link->next) {
        // Comes first because the designations below are looked up in the target file. An unknown
        // file number leaves target null.
        bind(sym, link->target_file, pool);
        DataDictFile *target = link->target_file;
        bind(sym, link->ref_tag, target, nullptr);
        bind(sym, link->forward_tag, target, nullptr);
        for (DataDictLinkTag *lt = link->link_tags; lt; lt = lt->next) {
            // In a link with a list, a link tag for which no parameter gave a role gets the list
            // role.
            if (link->list && lt->role == 0) lt->role = DD_LT_LIST;
            // The link tag, the source, both keys and the sequence tag are fields of the linking
            // file; the destination and back tags belong to the target.
            bind(sym, lt->link_tag, file, nullptr);
            bind(sym, lt->source, file, nullptr);
            bind(sym, lt->dest_tag, target, nullptr);
            bind(sym, lt->back_tag, target, nullptr);
            bind(sym, lt->key, file, nullptr);
            bind(sym, lt->key2, file, nullptr);
            bind(sym, lt->seq_tag, file, nullptr);
        }
    }
    for (DataDictDouble *d = file->doubles; d; d = d->next)
        bind(sym, d->field, file, nullptr);
    for (DataDictAutonum *a = file->autonums; a; a = a->next)
        bind(sym, a->field, file, nullptr);
}

int bind_all(DataDictionary *root) {
    // Has to come first: the list heads below a pool are given as labels, and the loops that
    // follow would find them empty.
    int rc = GEN_LabResolve();
    if (rc) return rc;
    const Symbols sym;
    for (DataDictPool *pool = root->pools; pool; pool = pool->next) {
        for (DataDictFile *file = pool->files; file; file = file->next)
            bind_file(sym, pool, file);
        // One symbol serves both directions: CODE=ABC looks for the tables EXTTOABC and ABCTOEXT.
        // A missing table leaves its pointer null, and the load goes on.
        const char *code = sym.of(&pool->to_internal);
        if (code && !pool->to_internal) {
            // Names longer than a table name can hold simply find no table.
            pool->to_internal =
                GEN_DDTransl(root->translations, ("EXTTO" + std::string(code)).c_str());
            pool->to_external =
                GEN_DDTransl(root->translations, (std::string(code) + "TOEXT").c_str());
        }
    }
    for (DataDictTerm *term = root->terms; term; term = term->next) {
        // If several rules have the type SORT, the last one in the list is kept.
        if (term->kind == DD_TERM_SORT) root->sort_term = term;
        if (!term->translation)
            if (const char *name = sym.of(&term->translation))
                term->translation = GEN_DDTransl(root->translations, name);
    }
    return 0;
}

// ---- Translation tables ----

void close_tables(DataDictionary *root) {
    // Only tables marked as open are closed, so this also works after a load that stopped halfway,
    // and a second call does nothing. The kind decides between TRU and TRL exactly as it did on
    // opening.
    for (DataDictTransl *t = root->translations; t; t = t->next) {
        if (t->state != 1) continue;
        if (t->kind == DD_TRANSL_UTF8)
            TRU_Close(t->name);
        else
            TRL_Close(t->name);
        t->state = 0;
    }
}

int load_tables(DataDictionary *root) {
    for (DataDictTransl *t = root->translations; t; t = t->next) {
        int rc =
            t->kind == DD_TRANSL_UTF8 ? TRU_Open(t->name, t->path) : TRL_Open(t->name, t->path);
        // The table that failed still has state 0, so only those opened before it are closed. The
        // caller gets DD_TRANSL_FAILED instead of the code of the open call.
        if (rc != 0) {
            close_tables(root);
            return DD_TRANSL_FAILED;
        }
        t->state = 1;
    }
    return 0;
}

// Frees all entries and texts at once, then clears the pointers that led into them. Open
// translation tables must be closed beforehand, since their names and states lie in this memory.
void release(DataDictionary *root) {
    MEM_BlkFree(&root->arena);
    root->pools = nullptr;
    root->terms = nullptr;
    root->sort_term = nullptr;
    root->translations = nullptr;
    root->open = 0;
}

// Subfield part behind "$": code, optional ".occurrence" and "(length)".
void subfield_part(const char *&p, char code[4], uint16_t &occurrence, uint16_t &length) {
    // Moves the caller's pointer past the part: "a.2(10)" gives the code a, occurrence 2 and
    // length 10. A missing occurrence or length leaves the variable alone, so callers start both
    // at 0.
    int n = 0;
    while (uc(*p) >= 33 && *p != '.' && *p != '(') {
        // Three characters and the closing zero fill the array. Further ones are skipped but still
        // consumed, so that the "." or "(" behind them is found.
        if (n < 3) code[n++] = *p;
        ++p;
    }
    code[n] = '\0';
    if (*p == '.') {
        ++p;
        occurrence = STR_DigitRun(p);
    }
    if (*p == '(') {
        ++p;
        length = STR_DigitRun(p);
        if (*p == ')') ++p;
    }
}

// Stands in for a tag the file does not define. It comes from the root opened last and gives null
// when none is open. It joins no list of tags, so GEN_DDTag will not find it, and it has no
// subfields. The text may have at most 3 characters, which GEN_GetFdg sees to.
DataDictTag *placeholder(const char *tag) {
    void *p = piece(current_root, sizeof(DataDictTag));
    if (!p) return nullptr;
    auto *e = new (p) DataDictTag{};
    std::strcpy(e->tag, tag);
    e->max_occurrences = 1;
    e->type = DD_TYPE_CHAR;
    return e;
}

} // namespace

// ---- Loading ----

int GEN_DDOpen(const char *const files[], DataDictionary *root) {
    if (!files || !root) return DD_NO_ARGUMENT;
    // An open dictionary is left as it is and the files are not read again. The caller must
    // therefore have open at 0 before the first call.
    if (root->open) return 0;
    root->pools = nullptr;
    root->terms = nullptr;
    root->sort_term = nullptr;
    root->translations = nullptr;
    root->arena = MEM_BlkInit();
    if (!root->arena) return DD_NO_MEMORY;
    if (GEN_InitSymb() != 0) {
        release(root);
        return DD_NO_MEMORY;
    }
    // Binding may already need placeholder tags, so the new root has to be current before the
    // files are read. The former root is put back if the load fails.
    DataDictionary *previous_root = current_root;
    current_root = root;
    ddLoad = LoadState{};
    ddLoad.root = root;

    const GenReader reader{statement, file_start, nullptr, DD_FILE_UNREADABLE};
    int rc = GEN_ReadFiles(files, &reader);
    if (rc == 0) {
        // The symbol map and the joined table names allocate memory and may throw. Catching it
        // here turns that into a return code and lets the clean-up below run.
        try {
            rc = bind_all(root);
        } catch (const std::bad_alloc &) {
            rc = DD_NO_MEMORY;
        }
    }
    // Done on success and failure alike. From here on no symbol name may be used, which is why
    // binding is finished first.
    GEN_FreeSymb(0);
    if (rc == 0) rc = load_tables(root);
    ddLoad = LoadState{};
    // Translation tables need no care here: load_tables closes its own when it fails, and after an
    // earlier error none were opened.
    if (rc != 0) {
        release(root);
        current_root = previous_root;
        return rc;
    }
    // Set last, so that a root counts as open only when its lists are bound and all its tables are
    // loaded.
    root->open = 1;
    return 0;
}

int GEN_DDClose(DataDictionary *root) {
    if (!root) return DD_NO_ARGUMENT;
    if (!root->open) return 0;
    // Must come before release, which frees the list of tables this walks through.
    close_tables(root);
    release(root);
    // Another root that became current in the meantime stays so. An earlier one is not brought
    // back; until the next GEN_DDOpen, unknown tags then get no placeholder.
    if (current_root == root) current_root = nullptr;
    return 0;
}

// ---- Lookups ----

namespace {

// The first entry of a list with that number, or none.
template <typename T> T *byNumber(T *first, uint16_t number) {
    // Where a number occurs twice the first entry wins, so the order of the statements matters. An
    // empty list gives null.
    for (; first; first = first->next)
        if (first->number == number) return first;
    return nullptr;
}

// The first entry of a list whose text member equals text, or none (none for a null text).
template <typename T, typename M> T *byText(T *first, M T::*member, const char *text) {
    if (!text) return nullptr;
    for (; first; first = first->next)
        if (std::strcmp(first->*member, text) == 0) return first;
    return nullptr;
}

} // namespace

DataDictPool *GEN_DDPool(DataDictPool *first, const char *name) {
    return byText(first, &DataDictPool::name, name);
}

DataDictFile *GEN_DDFile(DataDictFile *first, uint16_t number) {
    return byNumber(first, number);
}

DataDictTag *GEN_DDTag(DataDictTag *first, const char *tag) {
    // Called for every field and subfield a record is converted, checked or indexed by: the
    // tags (at most 3 characters) are compared character by character, without a call.
    if (!tag) return nullptr;
    // "24" becomes '2', '4', 0, 0, while "2450" is refused at its fourth character.
    char want[4] = {}; // the text padded with zeros; longer than 3 characters: no entry
    for (int i = 0; i < 4 && tag[i] != '\0'; ++i) {
        if (i == 3) return nullptr;
        want[i] = tag[i];
    }
    for (; first; first = first->next) {
        // A character of the entry is read only behind equal characters that are not zero.
        const char *t = first->tag;
        // The zeros take part in the comparison: "24" does not match an entry "245", since the
        // third character is 0 on one side and '5' on the other. An empty text matches only an
        // entry with an empty tag.
        if (t[0] == want[0] &&
            (want[0] == '\0' || (t[1] == want[1] && (want[1] == '\0' || t[2] == want[2]))))
            return first;
    }
    return nullptr;
}

DataDictTerm *GEN_DDTerm(DataDictTerm *first, uint16_t number) {
    return byNumber(first, number);
}

DataDictIndex *GEN_DDIndex(DataDictIndex *first, uint16_t number) {
    return byNumber(first, number);
}

DataDictTransl *GEN_DDTransl(DataDictTransl *first, const char *name) {
    return byText(first, &DataDictTransl::name, name);
}

DataDictLink *GEN_DDLink(DataDictLink *first, uint16_t number) {
    return byNumber(first, number);
}

// ---- Field designations ----

FieldDesignation *GEN_IniFdg(FieldDesignation *fdg) {
    // Null is passed through, so the call can be used without a test.
    if (fdg) *fdg = FieldDesignation{};
    return fdg;
}

// Reads texts such as "245.2/10(5)$a.1(3)": tag 245, occurrence 2, indicators '1' and '0', length
// 5, then subfield a with occurrence 1 and length 3. The result is 0 in every case, so callers
// have to look at the entries in fdg to see whether something was found.
int GEN_GetFdg(DataDictFile *file, const char *text, FieldDesignation *fdg, DataDictTag *parent) {
    if (!fdg) return 0;
    // Clears the designation before anything else, so one that is used again keeps nothing from
    // its last text, even when the new text is null or empty.
    GEN_IniFdg(fdg);
    if (!text) return 0;
    const char *p = text;
    char code[4] = {};
    uint16_t sub_occurrence = 0;
    uint16_t sub_length = 0;
    // A text that starts with "$" is relative to the parent tag. Only the subfield members are
    // filled and tag_entry stays null; without a parent the designation remains empty.
    if (*p == '$') {
        if (!parent) return 0;
        ++p;
        subfield_part(p, code, sub_occurrence, sub_length);
        fdg->subfield_entry = GEN_DDTag(parent->subfields, code);
        fdg->subfield_occurrence = sub_occurrence;
        fdg->subfield_length = sub_length;
        return 0;
    }
    if (uc(*p) < 33) return 0;

    // Tag part: tag, ".occurrence", "/indicators", "(length)".
    char tag[4] = {};
    int n = 0;
    // The parts have to come in the order ".", "/", "(" and "$", each of them optional. One out of
    // order is not read, nor is what follows: in "245(5).2$a" both the occurrence and the subfield
    // are lost.
    while (uc(*p) >= 33 && *p != '.' && *p != '/' && *p != '(' && *p != '$') {
        if (n < 3) tag[n++] = *p;
        ++p;
    }
    if (*p == '.') {
        ++p;
        fdg->tag_occurrence = STR_DigitRun(p);
    }
    if (*p == '/') {
        ++p;
        char *indicators[2] = {&fdg->indicator1, &fdg->indicator2};
        // The first two characters are the indicators. Any others are skipped, so that the loop
        // still ends at "(" or "$".
        for (int i = 0; uc(*p) >= 33 && *p != '(' && *p != '$'; ++p, ++i)
            if (i < 2) *indicators[i] = *p;
    }
    if (*p == '(') {
        ++p;
        fdg->tag_length = STR_DigitRun(p);
        if (*p == ')') ++p;
    }
    DataDictTag *entry = file ? GEN_DDTag(file->tags, tag) : nullptr;
    // A tag the file does not know still gets an entry, so the designation does not come out
    // empty. The exception is "000", which stays without one unless the file defines it.
    if (!entry && tag[0] && std::strcmp(tag, "000") != 0) entry = placeholder(tag);
    fdg->tag_entry = entry;

    // Behind a placeholder the subfield is not found, as it has no subfields, but occurrence and
    // length are still stored.
    if (*p == '$' && entry) {
        ++p;
        subfield_part(p, code, sub_occurrence, sub_length);
        fdg->subfield_entry = GEN_DDTag(entry->subfields, code);
        fdg->subfield_occurrence = sub_occurrence;
        fdg->subfield_length = sub_length;
    }
    return 0;
}
