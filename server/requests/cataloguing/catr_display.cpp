// Catalogue display, browse and print requests: one record in full (C1001), its address in
// the web catalogue (C1002), the information display of a browse entry (C1004), a page of a
// set as a brief list (C1005), printing or mailing a set (C1013), the locate query of a
// record (C1016), the browse list of an index for the search views (C1020) and the item list
// of a title (C1022).
#include <climits>
#include <cstdlib>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/search.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/interchange/report/xprt.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/find_filter.h"
#include "server/records/format_lookup.h"
#include "server/records/locate_export.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"
#include "server/records/scan_lists.h"
#include "server/records/sorting.h"
#include "server/requests/cataloguing/catr.h"
#include "server/services/upd.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

namespace {

constexpr uint32_t TEXT_MAX = 50000; // characters of a formatted record in a reply
constexpr int32_t PAGE_LINES = 40;   // lines of one page of a list
constexpr uint32_t DOCS_MAX = 4000;  // record numbers a request carries
constexpr size_t SORT_TEXT_MAX = 200;
constexpr int SUB_CODE_MAX = 20;       // characters of an item's sub-library read to compare

bool begins(const char *text, const char *word) {
    return std::strncmp(text, word, std::strlen(word)) == 0;
}

// A result set that frees its list when the request ends.
struct Set {
    ResultSet set{};
    ~Set() { SET_Free(&set); }
    uint32_t count() const { return set.ids.ids != nullptr ? set.ids.count : 0; }
    int load(int32_t number) {
        SET_Free(&set);
        set = ResultSet{};
        set.number = number;
        return SET_Get(&set);
    }
    // A set of the request's pool and file holding the non-zero ids of list, at most 4000.
    int of(const IdList &list) {
        SET_Free(&set);
        set = ResultSet{};
        if (COMM.current_pool == nullptr || COMM.current_pool->dd_pool == nullptr ||
            COMM.current_file == nullptr || COMM.current_file->dd_file == nullptr)
            return FND_E_ARGUMENT;
        uint32_t n = list.ids != nullptr ? list.count : 0;
        int rc = SET_Init(&set, COMM.current_pool->dd_pool->name,
                          COMM.current_file->dd_file->number, static_cast<int32_t>(n > 0 ? n : 1));
        for (uint32_t i = 0; rc == 0 && i < n && count() < DOCS_MAX; ++i)
            if (list.ids[i] > 0 && LST_Put(&set.ids, list.ids[i]) != 0) rc = SET_E_MEMORY;
        return rc;
    }
};

void replaceData(DataBuffer *to, const char *data, uint32_t length) {
    MEM_DataClear(to);
    if (length > 0) MEM_DataMove(to, length, data);
}

// The text of format with its first "%s" given text and its first integer conversion ("%d",
// "%ld", with flags and width) given number; any other "%" is copied as it stands, so the
// configured text can never read arguments it does not have.
std::string formatAddress(const std::string &format, const std::string &text, bool withText,
                          long number) {
    std::string out;
    bool textDone = !withText, numberDone = false;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        if (format[i + 1] == 's' && !textDone) {
            out += text;
            textDone = true;
            ++i;
            continue;
        }
        size_t j = i + 1;
        std::string spec = "%";
        while (j < format.size() && (format[j] == '0' || format[j] == '-'))
            spec += format[j++];
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) &&
               spec.size() < 4)
            spec += format[j++];
        if (j < format.size() && format[j] == 'l') ++j;
        if (j < format.size() && format[j] == 'd' && !numberDone && textDone) {
            char digits[40];
            std::snprintf(digits, sizeof digits, (spec + "ld").c_str(), number);
            out += digits;
            numberDone = true;
            i = j;
            continue;
        }
        out += c;
    }
    return out;
}

// One plain mail address: one "@" with text on both sides, no line breaks, commas,
// semicolons or blanks, so that the print header carries exactly one receiver.
bool plainAddress(const std::string &address) {
    if (address.find_first_of("\r\n,; \t") != std::string::npos) return false;
    size_t at = address.find('@');
    return at != std::string::npos && at > 0 && at + 1 < address.size() &&
           address.find('@', at + 1) == std::string::npos;
}

std::string withoutLineBreaks(const char *text) {
    std::string s;
    for (const char *p = text; *p != 0; ++p)
        if (*p != '\r' && *p != '\n') s += *p;
    return STR_TrimEnd(s.c_str());
}

// The display format that the 3-character field of C1001 names: the format of that name, else
// the one display format of the current pool and file whose name begins with it (a name longer
// than the field travels as its first three characters). None, or more than one: the text
// as sent, which the formatting refuses as a format it does not know.
std::string displayFormatOf(const std::string &sent) {
    if (sent.empty() || FRM_GetDisplayForm(sent.c_str()) != nullptr) return sent;
    const char *pool = COMM.current_pool != nullptr ? COMM.current_pool->name : "";
    ApplDictFile *file = COMM.current_file;
    auto ofFile = [&](const char *name) {
        return name == nullptr || name[0] == 0 ||
               (file != nullptr && ((file->name != nullptr && std::strcmp(name, file->name) == 0) ||
                                    (file->format_file != nullptr && std::strcmp(name, file->format_file) == 0)));
    };
    std::string found;
    for (ApplDictFormat *f = COMM.appl_dict.formats; f != nullptr; f = f->next) {
        if (f->kind != AD_FORM_DISPLAY || f->name == nullptr || !begins(f->name, sent.c_str())) continue;
        if (f->pool != nullptr && f->pool[0] != 0 && std::strcmp(f->pool, pool) != 0) continue;
        if (!ofFile(f->file) || found == f->name) continue;
        if (!found.empty()) return sent; // two formats begin alike: neither is meant
        found = f->name;
    }
    return found.empty() ? sent : found;
}

} // namespace

int REQ_C1001(C1001Message &m, char *) {
    DataBuffer text{};
    int lines = 0;
    std::string format = displayFormatOf(STR_TrimEnd(m.format_number));
    int rc = FRM_Record(static_cast<uint32_t>(m.doc_number), format.c_str(), &text, &lines);
    if (rc < 0) {
        MEM_DataFree(&text);
        return rc;
    }
    m.total_number_lines = lines;
    const char *data = text.data != nullptr ? text.data : "";
    uint32_t at = 0;
    if (m.start <= 0) {
        m.start = 1;
        m.number_lines = lines < PAGE_LINES ? lines : PAGE_LINES;
    } else {
        // Skip start-1 lines by their four-digit distances; a distance of 0 stops there.
        for (int32_t i = 1; i < m.start && at + 4 <= text.length; ++i) {
            char digits[5];
            std::memcpy(digits, data + at, 4);
            digits[4] = 0;
            uint32_t step = static_cast<uint32_t>(std::strtoul(digits, nullptr, 10));
            if (step == 0 || at + step > text.length) break;
            at += step;
        }
    }
    uint32_t n = text.length - at;
    if (n > TEXT_MAX) n = TEXT_MAX;
    replaceData(&m.fulldsp, data + at, n);
    MEM_DataFree(&text);
    return 0;
}

int REQ_C1002(C1002Message &m, char *) {
    std::string format = UTL_LibConfig("Webapp", "RecordInOPAC");
    m.url[0] = 0;
    if (format.empty()) return 0;
    bool withLibrary = format.find("%s") != std::string::npos;
    std::string url = formatAddress(format, m.header.library, withLibrary, m.doc_number);
    std::snprintf(m.url, sizeof m.url, "%s", url.c_str());
    return 0;
}

int REQ_C1004(C1004Message &m, char *) {
    IdList entries{};
    if (LST_Alloc(&entries, 1) != 0) return SET_E_MEMORY;
    LST_Put(&entries, m.req_acc_seq);
    DataBuffer query{};
    int rc = SCN_Detail(&entries, &query);
    // The detail query names linked indexes only; an entry of the file's own index is
    // searched under its own code and value.
    if (rc == 0 && query.length == 0) rc = SCN_Query(&entries, &query);
    LST_Free(&entries);
    Set found;
    if (rc == 0) {
        std::string text(query.data != nullptr ? query.data : "", query.length);
        rc = FND_Execute(text.c_str(), &found.set);
    }
    MEM_DataFree(&query);
    if (rc < 0) return rc;
    m.number_lines = 0;
    if (found.count() == 0) return rc;
    int lines = 0;
    int formatted = FRM_Record(static_cast<uint32_t>(found.set.ids.ids[0]), "TREEINFO", &m.reply,
                               &lines);
    if (formatted < 0) return formatted;
    m.number_lines = lines;
    return rc;
}

int REQ_C1005(C1005Message &m, char *) {
    const char *action = m.header.action;
    Set set;
    if (begins(action, "SET")) {
        int rc = set.load(m.set_number);
        if (rc != 0) return rc;
        char code[8] = "";
        UTL_Set2Lib(&set.set, code);
        std::snprintf(m.set_base, sizeof m.set_base, "%s", code);
        std::snprintf(m.query, sizeof m.query, "%s", set.set.query);
        DataBuffer sort{};
        if (SRT_Text(&set.set, &sort) == 0 && sort.data != nullptr) {
            std::string text(sort.data, sort.length);
            text = text.substr(0, std::strlen(text.c_str()));
            std::snprintf(m.sort_text, sizeof m.sort_text, "%s", text.substr(0, SORT_TEXT_MAX).c_str());
        }
        MEM_DataFree(&sort);
    } else if (begins(action, "DOCS")) {
        int rc = set.of(m.doc_numbers);
        if (rc != 0) return rc;
        std::snprintf(m.query, sizeof m.query, "%s", "Selection");
    } else {
        return 0;
    }
    int32_t count = static_cast<int32_t>(set.count());
    if (m.no_lines == 0) m.no_lines = count;
    if (m.total_no_lines == 0) m.total_no_lines = count;
    if (m.start == 0) {
        m.start = 1;
        m.line_number = 1;
    }
    if (m.no_lines > PAGE_LINES) m.no_lines = PAGE_LINES;

    // "SET-BRIEF" names the list format BRIEF; a name in lower case leaves the default.
    std::string format;
    const char *dash = std::strchr(action, '-');
    if (dash != nullptr && std::isupper(static_cast<unsigned char>(dash[1]))) format = STR_TrimEnd(dash + 1);
    int lines = m.no_lines;
    return FRM_List(&set.set, format.empty() ? nullptr : format.c_str(), m.start, &m.reply, &lines,
                    'L');
}

int REQ_C1013(C1013Message &m, char *) {
    char mode = m.print_mode[0];
    std::string address = STR_TrimEnd(m.email_address);
    if (mode == 'E' && !address.empty() && !plainAddress(address)) {
        std::fprintf(stderr, "%s C1013: mail address refused, nothing printed\n", DAT_Sysdate(nullptr));
        return CATR_BAD_MAIL_ADDRESS;
    }
    Set set;
    int rc = 0;
    if (m.set_number != 0) {
        rc = set.load(m.set_number);
        if (rc != 0) return rc;
        if (begins(m.header.action, "SETENTRY")) {
            // The entries at the listed 1-based positions, in the request's order.
            IdList chosen{};
            uint32_t n = m.doc_number.ids != nullptr ? m.doc_number.count : 0;
            if (LST_Alloc(&chosen, n > 0 ? n : 1) != 0) return SET_E_MEMORY;
            for (uint32_t i = 0; i < n; ++i) {
                int32_t at = m.doc_number.ids[i];
                if (at >= 1 && static_cast<uint32_t>(at) <= set.count())
                    LST_Put(&chosen, set.set.ids.ids[at - 1]);
            }
            LST_Clear(&set.set.ids);
            for (uint32_t i = 0; i < chosen.count; ++i)
                LST_Put(&set.set.ids, chosen.ids[i]);
            LST_Free(&chosen);
        }
    } else {
        rc = set.of(m.doc_number);
        if (rc != 0) return rc;
    }
    if (set.count() == 0) return 0;
    long limit = std::strtol(UTL_LibConfig("Limits", "MaxPrintList"), nullptr, 10);
    if (limit > 0 && set.count() > static_cast<uint32_t>(limit)) return CATR_E_PRINT_LIMIT;

    std::string form = STR_TrimEnd(m.format_number);
    char name[XPRT_NAME_MAX + 1] = "";
    rc = XPRT_Param(XPRT_OPT_FILE, name);
    if (rc != 0) return rc;
    UTI_AnswerFetchable(m.prtfile, sizeof m.prtfile, name);
    std::string title = withoutLineBreaks(m.subject);
    if (mode == 'W') {
        rc = XPRT_Open(name, form.c_str());
        if (rc != 0) return rc;
        int first = 0;
        if (!title.empty()) {
            Record head{};
            if (REC_Init(&head, 4000, REC_EXTERNAL) == 0) {
                RCS_Put(&head, "HDR", title.c_str());
                first = XPRT_PageHead(form.c_str(), &head);
                REC_Free(&head);
            }
        }
        if (begins(m.header.message_text, "CHARSET=")) {
            char charset[IFC_W_MESSAGE_TEXT + 1];
            std::snprintf(charset, sizeof charset, "%s", STR_TrimEnd(m.header.message_text + 8).c_str());
            int r = XPRT_Param(XPRT_OPT_ENCODING, charset);
            if (first == 0) first = r;
        }
        int listed = XPRT_List(&set.set, form.c_str());
        if (first == 0) first = listed;
        int closed = XPRT_Close();
        return first != 0 ? first : closed;
    }
    if (mode == 'E' && !address.empty()) {
        std::string a = address;
        XPRT_Param(XPRT_OPT_EMAIL, a.data());
        XPRT_Param(XPRT_OPT_SUBJECT, title.data());
    }
    if (mode == 'S') {
        char none[1] = "";
        XPRT_Param(XPRT_OPT_SAVE_AS, none);
    }
    return XPRT_List(&set.set, form.c_str());
}

int REQ_C1016(C1016Message &m, char *) {
    Record rec{};
    int rc;
    if (m.doc_number != 0) {
        rc = UTL_ReadRecord(static_cast<uint32_t>(m.doc_number), &rec);
    } else {
        rc = REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc == 0)
            rc = UPD_Z00ToInt(0, m.record.doc_data.data != nullptr ? m.record.doc_data.data : "",
                              static_cast<int32_t>(m.record.doc_data.length), &rec,
                              COMM.current_file, 0);
        if (rc != 0) REC_Free(&rec);
    }
    if (rc != 0) return rc;
    std::snprintf(m.locate_alpha, sizeof m.locate_alpha, "L");
    MEM_DataClear(&m.locate_request);
    rc = LOC_Query(COMM.current_pool, COMM.current_file, &rec, &m.locate_request,
                   STR_TrimEnd(m.locate_base).c_str());
    REC_Free(&rec);
    return rc;
}

int REQ_C1020(C1020Message &m, char *) {
    // The list's caption line (a format with a heading) comes on top of the entries asked for;
    // no_acc counts the entries alone.
    ApplDictFormat *form = FRM_GetTableForm("PC_SEAR_SCAN");
    int32_t caption = form != nullptr && form->head != 'N' ? 1 : 0;
    int32_t lines = m.no_prev_acc + m.no_next_acc + caption;
    int32_t start = static_cast<int32_t>(std::strtol(m.request_link, nullptr, 10));
    int32_t before = m.no_prev_acc, next = 0;
    m.no_acc = 0;
    m.prev_link[0] = 0;
    m.next_link[0] = 0;
    const char *text = nullptr;
    if (begins(m.header.action, "TEXT")) text = m.req_text[0] != 0 ? m.req_text : "0";
    char code[8];
    std::snprintf(code, sizeof code, "%.3s", m.req_code);
    int rc = SCN_ListSearch(COMM.current_file, code, text, start, &before, &next, "PC_SEAR_SCAN",
                            &m.reply, &lines);
    if (rc < 0) return rc;
    if (lines <= caption) return 0; // the caption alone
    if (before != 0) std::snprintf(m.prev_link, sizeof m.prev_link, "%09ld", static_cast<long>(before));
    if (next != 0) std::snprintf(m.next_link, sizeof m.next_link, "%09ld", static_cast<long>(next));
    m.no_acc = lines - caption;
    return 0;
}

int REQ_C1022(C1022Message &m, char *) {
    ApplDictFile *title = COMM.current_file;
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    IdList items{};
    if (LST_Alloc(&items, 0) != 0) return SET_E_MEMORY;
    rc = ACC_GetIdn(COMM.current_file, "BIBLS", static_cast<uint32_t>(m.doc_number), 0, &items);
    if (rc == 0 && items.count == 0 && title != nullptr) {
        // A file whose title link keeps no access list: the items that link to the title.
        ApplDictFile *itemsFile = COMM.current_file;
        COMM.current_file = title;
        UTL_GetLinkList(static_cast<uint32_t>(m.doc_number), "ITEMS", nullptr, &items);
        COMM.current_file = itemsFile;
    }
    // A sub-library asked for keeps only its own items; blanks keep every item.
    std::string sublib = STR_TrimEnd(m.sub_library);
    m.sub_library[0] = 0; // the reply's sub-library goes out blank as before
    if (rc == 0 && !sublib.empty()) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < items.count; ++i) {
            Record item{};
            if (UTL_ReadRecord(items.ids[i], &item) != 0) continue; // gone: not listed
            char code[SUB_CODE_MAX + 1] = "";
            RCS_Get(&item, "SUB", code, SUB_CODE_MAX);
            REC_Free(&item);
            if (STR_TrimEnd(code) == sublib) items.ids[kept++] = items.ids[i];
        }
        items.count = kept;
    }
    Set set;
    if (rc == 0) rc = set.of(items);
    LST_Free(&items);
    if (rc != 0) return rc;
    int32_t count = static_cast<int32_t>(set.count());
    m.total_no_lines = count;
    m.no_lines = count < PAGE_LINES ? count : PAGE_LINES;
    if (m.line_number == 0) m.line_number = 1;
    if (m.start == 0) m.start = 1;
    m.total_hol_num = m.current_hol_num = 0;
    MEM_DataClear(&m.bibdata);
    if (count == 0) return 0;
    uint16_t keys[2] = {7, 0};
    rc = SRT_Set(&set.set, keys, 'A');
    if (rc != 0) return rc;
    int lines = m.no_lines;
    return FRM_List(&set.set, "IT_LIST", m.start, &m.data, &lines, 'L');
}
