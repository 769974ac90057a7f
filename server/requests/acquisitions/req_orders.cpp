// What the order handlers share: amounts as text, today, an order's place among its title's
// orders, the title's texts and reading an order by its key.
#include "server/requests/acquisitions/req_orders.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/interchange/report/xprt.h"
#include "server/foundation/lst.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/records/query_parser.h"
#include "server/records/rec.h"
#include "server/records/retrieval.h"
#include "server/requests/acquisitions/req_detail.h"
#include "server/requests/acquisitions/req_purveyor.h"
#include "server/services/util/dsp.h"
#include "server/services/utl.h"
#include "server/foundation/uti.h"

using purveyor_detail::KeepFile;

// The sign is split off and printed by itself because the whole part of a small negative amount is
// 0 and would lose it: -5 gives "-0.05", and -1205 gives "-12.05".
std::string ACQO_CentsText(int64_t cents) {
    char text[40];
    const int64_t a = cents < 0 ? -cents : cents;
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                  static_cast<long long>(a / 100), static_cast<long long>(a % 100));
    return text;
}

std::string ACQO_Today() {
    return DAT_Sysdate("YYYYMMDD");
}

std::string ACQO_Date(const char *text) {
    if (text == nullptr) return {};
    // At most eight characters are taken, so "20240115 1030" yields "20240115", while a shorter
    // text is not read past its end and then fails the length test.
    std::string d(text, strnlen(text, 8));
    if (d.size() != 8 || d == "00000000") return {};
    for (char c : d)
        if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    return d;
}

void ACQO_NoZeroDates(std::initializer_list<char *> dates) {
    // The ninth character is looked at only after eight zeros have matched, so a shorter text is
    // not read beyond its terminator. Texts must be writable and not null.
    for (char *date : dates)
        if (std::strncmp(date, "00000000", 8) == 0 && (date[8] == '\0' || date[8] == ' ')) date[0] = '\0';
}

// Places count from 1; an order missing from the title's list gets place 0. ORDER is set
// afterwards because the look-up puts the caller's file back.
void ACQO_PlaceOf(int32_t order, long title, int32_t *line, int32_t *total) {
    long count = 0, position = 0;
    PURVEYOR_GetLineOfList(order, title, &count, &position);
    UTL_SetFile("ORDER");
    if (line != nullptr) *line = static_cast<int32_t>(position);
    if (total != nullptr) *total = static_cast<int32_t>(count);
}

std::string ACQO_TitleText(long title, const char *form, size_t size) {
    KeepFile keep;
    // One byte more than the size passed on, so that a text filling the whole size still ends in a
    // zero.
    std::string out(size + 1, '\0');
    if (title <= 0 || UTL_TitInfo(title, form, out.data(), size) != 0) return {};
    out.resize(std::strlen(out.c_str()));
    // A display text may carry line marks; the order fields hold one line.
    for (char &c : out)
        if (c == '\n' || c == '\r') c = ' ';
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

int ACQO_ReadOrder(long title, long sequence, int32_t *id, Record *rec) {
    int32_t found = 0;
    int rc = PURVEYOR_GetOrder(static_cast<int32_t>(title), sequence, &found);
    // Written before the result is tested, so a failed look-up hands back 0 and not an old id.
    if (id != nullptr) *id = found;
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    return UTL_ReadRecord(static_cast<uint32_t>(found), rec);
}

int ACQO_PrintFile(const char *sent, char *out, size_t size) {
    std::string name = sent != nullptr ? sent : "";
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // Only the part after the last slash counts: "reports/list.txt" becomes "list.txt", and a name
    // ending in a slash becomes empty and so is not bare.
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    bool bare = !name.empty() && name[0] != '.' && name.find("..") == std::string::npos;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') bare = false;
    const char *temp = PAR_GetString(COMM.config_set, "Directories", "Temp");
    char value[XPRT_NAME_MAX + 1] = "";
    // When the name is not bare or no Temp directory is configured, value stays empty, which asks
    // for a new temporary file.
    if (bare && temp != nullptr && temp[0] != 0)
        std::snprintf(value, sizeof value, "%s/%s", temp, name.c_str());
    int rc = XPRT_Param(XPRT_OPT_FILE, value);
    if (rc != 0) return rc;
    UTI_AnswerFetchable(out, size, value);
    return 0;
}

int ACQO_FindTerm(const char *code, const char *value, IdList *hits) {
    // Cleared before the first possible return, so a failed call never leaves the hits of an
    // earlier search.
    LST_Clear(hits);
    if (COMM.current_pool == nullptr || COMM.current_file == nullptr) return -152;
    QueryTerm term{};
    std::snprintf(term.code, sizeof term.code, "%s", code);
    term.relation = NRM_EQ;
    term.value1.data = const_cast<char *>(value != nullptr ? value : "");
    term.value1.length = static_cast<uint32_t>(std::strlen(term.value1.data));
    // The node points to the local term, and the term to the caller's text; both must live until
    // RET_Execute returns.
    QueryNode node{};
    node.op = 'R';
    node.kind = 'A';
    node.operand.term = &term;
    return RET_Execute(COMM.current_pool, COMM.current_file, &node, hits, nullptr);
}

long ACQO_CountLinked(const char *name, const char *link, int32_t id) {
    KeepFile keep;
    OwnedList ids{OwnedList::Allocated};
    // The file must be current before its link list is read. A failure and an empty list both give
    // 0, so callers cannot tell them apart.
    if (id <= 0 || UTL_SetFile(name) != 0 ||
        UTL_GetLinkList(static_cast<uint32_t>(id), link, nullptr, &ids.list) != 0)
        return 0;
    return static_cast<long>(ids.list.count);
}

int ACQO_LoadOrderSet(const char *number, ResultSet *set) {
    if (number == nullptr || set == nullptr) return SET_E_NUMBER;
    std::string text(number);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    size_t start = text.find_first_not_of(' ');
    text = start == std::string::npos ? std::string() : text.substr(start);
    // Nine digits at most keep the number within int32_t: 999999999 fits, whereas ten digits could
    // pass 2147483647. Blanks at both ends are gone by now, so " 0042 " becomes 42.
    if (text.empty() || text.size() > 9) return SET_E_NUMBER;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return SET_E_NUMBER;
    const long n = std::strtol(text.c_str(), nullptr, 10);
    if (n <= 0) return SET_E_NUMBER;
    KeepFile keep;
    if (UTL_SetFile("ORDER") != 0) return SET_E_NUMBER;
    const ApplDictFile *orders = COMM.current_file;
    const DataDictPool *pool = COMM.current_pool != nullptr ? COMM.current_pool->dd_pool : nullptr;
    if (orders == nullptr || orders->dd_file == nullptr || pool == nullptr) return SET_E_NUMBER;
    // The number is the key SET_Get loads by, so it goes in first. The pool and file are compared
    // only after loading, hence a refused set has already been filled in and must not be used by
    // the caller.
    set->number = static_cast<int32_t>(n);
    int rc = SET_Get(set);
    if (rc != 0) return rc;
    // Only a set of the order file of this pool names orders.
    if (std::strncmp(set->pool, pool->name, sizeof set->pool) != 0 ||
        set->file != static_cast<int16_t>(orders->dd_file->number))
        return SET_E_NUMBER;
    return 0;
}
