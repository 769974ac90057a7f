// Code and choice lists (C0104): the contents of the clients' code fields and choice boxes.
//
// A small table of special lists decides how a named list is built (index codes, form codes,
// sublibraries, lists made from vendor, currency, title and subscription records, constants);
// every other name is a table form. Entries of the three-part kind are written as three texts,
// each with a 4-digit length prefix that counts the text alone ("0000" for an empty one).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "server/codecs/gen/vendor.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/tab.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/index_entries.h"
#include "server/records/list_lines.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/requests/common/reqc_text.h"
#include "server/services/utl.h"

namespace {

// Length of the request being served: the window-size byte of a request is read from it.
int32_t requestLength = 0;
constexpr int32_t WINDOW_SIZE_OFFSET = IFC_HDR_LEN + 40 + 100 + 4 + 1;

enum class Builder {
    IndexCodes,
    FormCodes,
    Sublibraries,
    VendorCurrencies,
    VendorContacts,
    AllCurrencies,
    VendorInvoices,
    PassLibrary,
    OrderNumbers,
    Constant,
    CopySequences,
};

// One row of the special lists. mode: the index mark ('F' find, 'D' fixed find, 'S' browse)
// or the form kind; for constants the text.
struct CodeListEntry {
    const char *name;
    const char *mode;
    const char *file;
    char window;
    Builder builder;
};

const CodeListEntry SPECIAL_LISTS[] = {
    {"SEARCH-FIND-CODES", "F", nullptr, 'X', Builder::IndexCodes},
    {"SEARCH-FIND-FIX-CODES", "D", nullptr, 'X', Builder::IndexCodes},
    {"SEARCH-BROWSE-CODES", "S", nullptr, 'X', Builder::IndexCodes},
    {"ORDER-SEARCH", "D", "ORDER", 'X', Builder::IndexCodes},
    {"SERIAL-SEARCH", "F", nullptr, 'X', Builder::IndexCodes},
    {"SEARCH-FORMAT-CODES", "D", nullptr, 'X', Builder::FormCodes},
    {"SEARCH-PRINT-FORMATS", "P", nullptr, 'X', Builder::FormCodes},
    {"SEARCH-SORT-CODES", "S", nullptr, 'X', Builder::FormCodes},
    {"ITEM-SORT-TYPE", "S", "ITEMS", 'X', Builder::FormCodes},
    {"SERIAL-CHK-SORT-TYPE", "S", "ITEMS", 'X', Builder::FormCodes},
    {"SERIAL-GRP-SORT-TYPE", "S", "ITEMS", 'X', Builder::FormCodes},
    {"SERIAL-SORT-TYPE", "S", "ITEMS", 'X', Builder::FormCodes},
    {"SERIAL-CLM-SORT-TYPE", "S", "ITEMS", 'X', Builder::FormCodes},
    {"LOAN-SORT-TYPE", "S", "LOANS", 'X', Builder::FormCodes},
    {"SUBSCR-SORT-TYPE", "S", "ABONN", 'X', Builder::FormCodes},
    {"SUB-LIBRARY", nullptr, nullptr, 'S', Builder::Sublibraries},
    {"SUB-LIBRARY-BOR", nullptr, nullptr, 'S', Builder::Sublibraries},
    {"SUB-LIBRARY-PICKUP", nullptr, nullptr, 'S', Builder::Sublibraries},
    {"CASH-SUB-LIBRARY", nullptr, nullptr, 'S', Builder::Sublibraries},
    {"RR-SUB-LIBRARY", nullptr, nullptr, 'S', Builder::Sublibraries},
    {"SUB-LIBRARY-RR", nullptr, nullptr, 'S', Builder::Sublibraries},
    {"HOME-LIB", nullptr, nullptr, 'S', Builder::Sublibraries},
    {"DISPATCH-LIB", nullptr, nullptr, 'S', Builder::Sublibraries},
    {"ILL-LIB", nullptr, nullptr, 'S', Builder::Sublibraries},
    {"ORDER-UNIT", nullptr, nullptr, 'S', Builder::Sublibraries},
    {"VENDOR-CURRENCY-NAME", nullptr, nullptr, 'S', Builder::VendorCurrencies},
    {"VENDOR-SUB-LIB-CONTACT", nullptr, nullptr, 'S', Builder::VendorContacts},
    {"Z82-CURRENCY-NAME", nullptr, "CURRS", 'S', Builder::AllCurrencies},
    {"VENDOR-INVOICE-NUMBER", nullptr, nullptr, 'S', Builder::VendorInvoices},
    {"PASS-LIBRARY", nullptr, nullptr, 'S', Builder::PassLibrary},
    {"ORDER-ISBN", nullptr, nullptr, 'S', Builder::OrderNumbers},
    {"SERIAL-PATTERN-TYPE", "853", nullptr, 'S', Builder::Constant},
    {"SERIAL-PATTERN-LINK", "1", nullptr, 'S', Builder::Constant},
    {"SERIAL-PATTERN-COPY", nullptr, nullptr, 'S', Builder::CopySequences},
    {"Z16-COPY-SEQUENCE", nullptr, nullptr, 'S', Builder::CopySequences},
};

constexpr int32_t RECORD_LIST_CAPACITY = 10000;

// The reply being built: its lines buffer and line count.
struct Lines {
    DataBuffer *out;
    int32_t count = 0;
};

// The special list's heading and data lines are written with a table form.
void heading(Lines &l, ApplDictFormat *form) {
    uint32_t before = l.out->length;
    if (WIN_Header(l.out, form, nullptr) == 0 && l.out->length > before) ++l.count;
}

void line(Lines &l, ApplDictFormat *form, std::initializer_list<std::string> columns,
          const std::string &key) {
    std::vector<REQC_Text> values;
    values.reserve(columns.size());
    for (const std::string &c : columns)
        values.emplace_back(c);
    std::vector<const DataBuffer *> pointers;
    for (REQC_Text &v : values)
        pointers.push_back(v.get());
    REQC_Text supplement(key);
    if (WIN_Line(l.out, form, WIN_KIND_DATA, static_cast<int>(pointers.size()), pointers.data(),
                 key.empty() ? nullptr : supplement.get()) == 0)
        ++l.count;
}

void entry(Lines &l, const std::string &code, const std::string &text, const std::string &value) {
    REQC_Part(l.out, code);
    REQC_Part(l.out, text);
    REQC_Part(l.out, value);
    ++l.count;
}

std::string textOf(const char *group, const char *key) {
    const char *t = GTX_Text(group, key);
    return t != nullptr ? t : "";
}

bool isText(const C0104Message &m) { return std::strncmp(m.header.action, "TEXT", 4) == 0; }

// ---- Builders ----

int indexCodes(Lines &l, char mark) {
    if (COMM.current_file == nullptr) return 0;
    for (ApplDictIndex *ix = COMM.current_file->indexes; ix != nullptr; ix = ix->next) {
        if (ix->name == nullptr || ix->name[0] == 0) continue;
        bool flagged = mark == 'F' ? ix->find : mark == 'D' ? ix->direct : ix->scan;
        if (!flagged) continue;
        // The words of the texts' Indexes group, else the index's own long name (LONG=), as
        // the batch jobs' lists give it: never the bare code.
        std::string words = textOf("Indexes", ix->name);
        if ((words.empty() || words == ix->name) && ix->long_name != nullptr && ix->long_name[0] != 0)
            words = ix->long_name;
        entry(l, ix->name, words, ix->name);
    }
    return 0;
}

int formCodes(Lines &l, char kind) {
    const char *pool = COMM.current_pool != nullptr ? COMM.current_pool->name : "";
    const char *file = COMM.current_file != nullptr ? COMM.current_file->name : "";
    for (ApplDictFormat *f = COMM.appl_dict.formats; f != nullptr; f = f->next) {
        if (f->kind != kind || f->name == nullptr || f->name[0] == 0) continue;
        if (f->pool != nullptr && f->pool[0] != 0 && std::strcmp(f->pool, pool) != 0) continue;
        if (f->file != nullptr && f->file[0] != 0 && std::strcmp(f->file, file) != 0) continue;
        // The words of a form are keyed by its text name (LONG=): sort forms of different
        // files share names such as "001". A form without one shows its name.
        const bool named = f->long_name != nullptr && f->long_name[0] != 0;
        entry(l, f->name, named ? textOf("Forms", f->long_name) : f->name, f->name);
    }
    return 0;
}

int sublibraries(Lines &l, bool text) {
    ApplDictPool *ap = COMM.current_pool;
    if (ap == nullptr || ap->dd_pool == nullptr) return 0;
    ApplDictFormat *form = nullptr;
    if (!text) {
        form = FRM_GetTableForm("SUB-LIBRARY");
        if (form == nullptr) return 0;
        heading(l, form);
    }
    DataDictPool *pool = ap->dd_pool;
    char sublib[SUP_SUBLIB_SIZE] = "", table[SUP_TABLE_NAME_SIZE] = "";
    char key[TAB_LINE_KEY_SIZE] = "", names[SUP_TEXT_SIZE] = "";
    for (const char *mode = "SET";; mode = "GET") {
        int rc = SUP_GetSeq(mode, pool->name, pool->setup_file, sublib, table, key, names);
        if (rc != 0) return rc > 0 ? 0 : rc;
        if (STR_CmpNoCase(table, "Sublib") != 0 || STR_CmpNoCase(key, "NAME") != 0 ||
            sublib[0] == 0 || sublib[0] == '#')
            continue;
        TextSlice slice{};
        UTL_SublibName(&slice, names);
        std::string name(slice.text != nullptr ? slice.text : "", slice.length);
        if (text)
            entry(l, sublib, name, sublib);
        else
            line(l, form, {sublib, name}, sublib);
    }
}

// The vendor of field_data: its first 21 characters without blanks.
int readVendor(const C0104Message &m, Record *rec) {
    std::string code;
    for (int i = 0; i < 21 && m.field_data[i] != 0; ++i)
        if (m.field_data[i] != ' ') code += m.field_data[i];
    int32_t id = 0;
    int rc = PURVEYOR_GetVendor(code.c_str(), &id);
    if (rc != 0) return rc;
    return UTL_ReadRecord(static_cast<uint32_t>(id), rec);
}

std::string field(Record *rec, const char *ref) {
    return RCS_Text(rec, ref, 1023, RCS_KEEP);
}

// A currency's name (field 101 of its record); empty when the pool keeps no such currency.
std::string currencyName(const std::string &code) {
    int32_t id = 0;
    if (PURVEYOR_GetCurr(code.c_str(), &id) != 0) return "";
    Record rec{};
    if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec) != 0) return "";
    std::string name = field(&rec, "101");
    REC_Free(&rec);
    return name;
}

int vendorCurrencies(Lines &l, const C0104Message &m) {
    ApplDictFormat *form = FRM_GetTableForm(m.longname);
    if (form == nullptr) return 0;
    Record rec{};
    int rc = readVendor(m, &rec);
    if (rc != 0) return rc;
    std::vector<std::string> codes;
    for (int i = 1; i <= 4; ++i) {
        char ref[8];
        std::snprintf(ref, sizeof ref, "CU%d$a", i);
        std::string code = field(&rec, ref);
        if (!code.empty()) codes.push_back(code);
    }
    REC_Free(&rec);
    heading(l, form);
    for (const std::string &code : codes)
        line(l, form, {code, currencyName(code)}, code);
    return 0;
}

int vendorContacts(Lines &l, const C0104Message &m) {
    ApplDictFormat *form = FRM_GetTableForm("DEFAULT-1");
    if (form == nullptr) return 0;
    Record rec{};
    int rc = readVendor(m, &rec);
    if (rc != 0) return rc;
    heading(l, form);
    for (int i = 1; i <= 5; ++i) {
        char ref[8];
        std::snprintf(ref, sizeof ref, "103.%d", i);
        std::string contact = field(&rec, ref);
        if (contact.empty()) break;
        line(l, form, {contact}, "");
    }
    REC_Free(&rec);
    return 0;
}

// The records of set listed with a list form: the heading and the record lines, each with
// the supplement of code (list_supplements.h).
int listRecords(Lines &l, const IdList &ids, const char *form, char code) {
    OwnedSet owned{OwnedSet::Prepared};
    if (owned.rc != 0) return SET_E_MEMORY;
    for (uint32_t i = 0; i < ids.count; ++i)
        if (LST_Put(&owned.set.ids, ids.ids[i]) != 0) return SET_E_MEMORY;
    int lines = static_cast<int>(ids.count);
    int rc = FRM_List(&owned.set, form, 1, l.out, &lines, code);
    if (rc != 0) return rc;
    l.count += lines + 1;
    return 0;
}

int allCurrencies(Lines &l) {
    OwnedList ids;
    if (LST_Alloc(&ids.list, RECORD_LIST_CAPACITY) != 0) return SET_E_MEMORY;
    int rc = IDX_GetListSeq(COMM.current_file, "COD", "", 0, &ids.list, nullptr, 0);
    if (rc != 0) return rc;
    return listRecords(l, ids.list, "CURINFO", 'T'); // the currency code
}

int vendorInvoices(Lines &l, const C0104Message &m) {
    Record rec{};
    int rc = readVendor(m, &rec);
    if (rc != 0) return rc;
    uint32_t vendor = rec.id;
    REC_Free(&rec);
    OwnedList ids{OwnedList::Allocated};
    rc = UTL_GetLinkList(vendor, "INV", nullptr, &ids.list);
    if (rc != 0) return rc;
    rc = UTL_SetFile("INVHD");
    if (rc != 0) return rc;
    return listRecords(l, ids.list, "INVNO", 'n'); // the invoice number
}

int passLibrary(Lines &l) {
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr) return 0;
    const char *bib = GEN_ADName(pool->names, "BIBLS");
    if (bib == nullptr) bib = "";
    char code[8];
    std::snprintf(code, sizeof code, "%c-%.3s", pool->name[0], bib);
    entry(l, code, std::string(code) + " - " + textOf("Files", bib), code);
    return 0;
}

// The value of each line of a display: its last column.
std::vector<std::string> displayValues(const DataBuffer &lines) {
    std::vector<std::string> values;
    const char *p = lines.data;
    uint32_t at = 0;
    while (p != nullptr && at + WIN_PREFIX_LEN <= lines.length) {
        int length = std::atoi(std::string(p + at, 4).c_str());
        if (length < WIN_PREFIX_LEN || at + static_cast<uint32_t>(length) > lines.length) break;
        int columns = std::atoi(std::string(p + at + 4, 3).c_str());
        uint32_t seg = at + WIN_PREFIX_LEN, end = at + static_cast<uint32_t>(length);
        std::string last;
        for (int c = 0; c < columns && seg + WIN_SEGMENT_HEAD <= end; ++c) {
            int n = std::atoi(std::string(p + seg, 4).c_str());
            if (n < WIN_SEGMENT_HEAD || seg + static_cast<uint32_t>(n) > end) break;
            last.assign(p + seg + WIN_SEGMENT_HEAD, static_cast<size_t>(n - WIN_SEGMENT_HEAD));
            seg += static_cast<uint32_t>(n);
        }
        if (!last.empty()) values.push_back(last);
        at = end;
    }
    return values;
}

int orderNumbers(Lines &l, const C0104Message &m) {
    ApplDictFormat *form = FRM_GetTableForm("DEFAULT-1");
    if (form == nullptr) return 0;
    long number = m.field_data[0] != 0 ? std::atol(m.field_data + 1) : 0;
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    REQC_Text display("");
    int count = 0;
    rc = FRM_Record(static_cast<uint32_t>(number), "ALLNUMB", display.get(), &count);
    if (rc != 0) return rc;
    heading(l, form);
    for (const std::string &value : displayValues(*display.get()))
        line(l, form, {value}, value);
    return 0;
}

// The copy-sequence builder's per-record callback reaches the reply through this pointer,
// valid while one request runs.
struct CopySequences {
    Lines *lines;
    ApplDictFormat *form; // none with action "TEXT"
};
CopySequences *copyReply = nullptr;

int copySequence(Record *rec) {
    // The copy sequence is the sequence of the subscription's access link to its title (the
    // field the dictionary names for it); a subscription without one gives no entry.
    long title = 0, copy = 0;
    ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, rec->id, &title, &copy);
    std::string sequence = copy > 0 ? std::to_string(copy) : field(rec, "BIB$s");
    if (sequence.empty() || copyReply == nullptr) return 0;
    if (copyReply->form == nullptr)
        entry(*copyReply->lines, sequence, sequence, sequence);
    else
        line(*copyReply->lines, copyReply->form, {sequence}, sequence);
    return 0;
}

int copySequences(Lines &l, const C0104Message &m, bool text) {
    ApplDictFormat *form = nullptr;
    if (!text) {
        form = FRM_GetTableForm("DEFAULT-1");
        if (form == nullptr) return 0;
    }
    int rc = UTL_SetFile("BIBLS");
    if (rc != 0) return rc;
    OwnedList ids{OwnedList::Allocated};
    rc = UTL_GetLinkList(static_cast<uint32_t>(std::atol(m.field_data)), "ABO", nullptr, &ids.list);
    if (rc != 0) return rc;
    if (text)
        entry(l, "-", "-", "-");
    else
        heading(l, form);
    CopySequences reply{&l, form};
    copyReply = &reply;
    rc = UTL_ProcessRecordList("ABONN", &ids.list, 0, copySequence);
    copyReply = nullptr;
    return rc;
}

// The elements of a table form as entries: its steps with a code (INFO=), or the lines of
// the parameter table that a TABLE step names, in the current language.
int tableEntries(Lines &l, ApplDictFormat *form) {
    EditNode *table = nullptr;
    for (EditNode *n = form->tags; n != nullptr && table == nullptr; n = n->next)
        if (n->system_value == EDT_SV_TABLE) table = n;
    if (table == nullptr) {
        for (EditNode *n = form->tags; n != nullptr; n = n->next)
            if (n->info != nullptr)
                entry(l, n->name_text != nullptr ? n->name_text : "", textOf("Text", n->text),
                      n->info);
        return 0;
    }
    ApplDictPool *ap = COMM.current_pool;
    if (ap == nullptr || table->table_file == 0 || table->table_no == 0) return 0;
    const char *pool = ap->dd_pool != nullptr ? ap->dd_pool->name : ap->name;
    char language[8] = "";
    GTX_GetLanguage(language);
    uint16_t number = table->table_no;
    char code[TAB_CODE_SIZE] = "", key[TAB_LINE_KEY_SIZE] = "";
    char value[TAB_TEXT_SIZE] = "", info[TAB_TEXT_SIZE] = "";
    std::snprintf(code, sizeof code, "%.3s", language);
    for (const char *mode = "SET";; mode = "GET") {
        int rc = TAB_GetSeq(mode, pool, table->table_file, &number, code, key, value, info);
        if (rc != 0) return rc > 0 ? 0 : rc;
        if (number != table->table_no) return 0;
        if (std::strncmp(code, language, 3) != 0 || key[0] == 0) continue;
        entry(l, key, value, info);
    }
}

int codeList(C0104Message &m, char *record) {
    // The window size a request carries (it is a reply field, so the reader passes over it).
    char sentWindow = requestLength > WINDOW_SIZE_OFFSET ? record[WINDOW_SIZE_OFFSET] : ' ';
    for (char *c = m.longname; *c != 0; ++c)
        if (*c == '_') *c = '-';
    std::printf("NAME       : %s\n", m.longname);
    std::strcpy(m.have_more, "N");
    m.no_lines = 0;
    MEM_DataClear(&m.boxdsp);
    Lines l{&m.boxdsp};
    bool text = isText(m);

    const CodeListEntry *row = nullptr;
    for (const CodeListEntry &e : SPECIAL_LISTS)
        if (std::strcmp(e.name, m.longname) == 0) row = &e;

    int rc = 0;
    if (row == nullptr) {
        ApplDictFormat *form = FRM_GetTableForm(m.longname);
        if (text) {
            if (form != nullptr) rc = tableEntries(l, form);
            // An unknown list sends its window size back as it came.
            m.window_size[0] = form != nullptr ? 'S' : sentWindow;
            m.window_size[1] = 0;
        } else {
            int count = 0;
            rc = FRM_Box(m.longname, &m.boxdsp, m.start, &count, m.have_more);
            l.count = count;
            std::strcpy(m.window_size, "S");
        }
    } else {
        m.window_size[0] = row->window;
        m.window_size[1] = 0;
        if (row->file != nullptr) rc = UTL_SetFile(row->file);
        if (rc == 0) {
            switch (row->builder) {
            case Builder::IndexCodes:
                rc = indexCodes(l, row->mode[0]);
                break;
            case Builder::FormCodes:
                rc = formCodes(l, row->mode[0]);
                break;
            case Builder::Sublibraries:
                rc = sublibraries(l, text);
                break;
            case Builder::VendorCurrencies:
                rc = vendorCurrencies(l, m);
                break;
            case Builder::VendorContacts:
                rc = vendorContacts(l, m);
                break;
            case Builder::AllCurrencies:
                rc = allCurrencies(l);
                break;
            case Builder::VendorInvoices:
                rc = vendorInvoices(l, m);
                break;
            case Builder::PassLibrary:
                rc = passLibrary(l);
                break;
            case Builder::OrderNumbers:
                rc = orderNumbers(l, m);
                break;
            case Builder::Constant:
                entry(l, row->mode, row->mode, row->mode);
                break;
            case Builder::CopySequences:
                rc = copySequences(l, m, text);
                break;
            }
        }
    }
    m.no_lines = l.count;
    return rc;
}

} // namespace

int IFC_C0104(int32_t &length, char *record) {
    CodecOwned<C0104Message> boxMsg(CDC_DescC0104);
    requestLength = length;
    return REQC_Frame(
        length, record, boxMsg, IFC_IniC0104,
        [](int32_t &r, char *&c, C0104Message *m) { return IFC_GetC0104(r, c, m, 0); },
        [](int32_t &l, char *&c, C0104Message *m) { return IFC_PutC0104(l, c, m, 0); }, codeList);
}
