// The command handlers of the batch command rows: command lines from the form, the default
// handler, the handlers that preset a command name, typed commands, statistics, the paged set
// list, linked records, the record display and the pool restore.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/admin/steward/dba.h"
#include "programs/web/admin/steward/prp.h"
#include "programs/web/admin/steward/steward.h"
#include "programs/web/admin/steward/xcgi.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/str.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "wad_cmd";
constexpr size_t QUOTE_ROOM = 1007;

char quoteBuffer[QUOTE_ROOM + 1];

int record(const char *function, int code, const char *value) {
    ERR_Appl(MODULE, function, __LINE__, code, value);
    return code;
}

const AdmCommand &row() { return ADM_Table[ADM_Current]; }

bool given(const char *value) { return value != nullptr && value[0] != 0; }

// A page name from a form: letters, digits, "_" and "-" only.
bool pageName(const char *name) {
    if (!given(name)) return false;
    for (const char *p = name; *p != 0; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-') return false;
    return true;
}

// Appends a parameter whose value is a number, written bare.
void addNumber(char *line, const char *name, long n) {
    char part[48];
    std::snprintf(part, sizeof part, " %s=%ld", name, n);
    if (std::strlen(line) + std::strlen(part) <= ADM_PARM_LINE) std::strcat(line, part);
}

// The output lines as rows into slot 9 (with record links or without).
int rowsSlot(bool links) {
    char *rows = nullptr;
    int rc = links ? FRM_ReplyList(&rows) : FRM_Reply(&rows);
    if (rc != 0) return rc;
    if (rows != nullptr) {
        rc = WWW_AddSubstContent(9, rows);
        MEM_Free(rows);
    }
    return rc;
}

void textSlot(int slot, int text) {
    const char *t = TXT_Get(text);
    if (t[0] != 0) WWW_AddSubstContent(slot, t);
}

// The value of a form field as a number (0 when missing).
long number(const char *field) {
    const char *v = WWW_GetValByName(field);
    return v != nullptr ? std::atol(v) : 0;
}

// The session's set, or the form's SETNO.
long setNumber() {
    const char *v = WWW_GetValByName("SETNO");
    return given(v) ? std::atol(v) : LOG_GetLong("SETNO");
}

int send(const char *line) {
    std::string kept = line; // the clear below does not touch the line, the send reads it
    DBA_Clear();
    return DBA_C9010(&DBA_Batch(), kept.c_str());
}

// Passes on to the default handler with another command name.
int passOn(const char *name) {
    std::snprintf(DBA_Batch().header.action, sizeof DBA_Batch().header.action, "%s", name);
    return ADM_BatchCommand();
}

} // namespace

const char *ADM_QuoteValue(const char *value) {
    const char *start = value != nullptr ? value : "";
    while (*start == ' ') ++start;
    size_t n = std::strlen(start);
    while (n > 0 && start[n - 1] == ' ') --n;
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = start[i] == '\r' || start[i] == '\n' ? ' ' : start[i];
        size_t need = c == '"' ? 2 : 1;
        if (out + need > QUOTE_ROOM) break;
        quoteBuffer[out++] = c;
        if (c == '"') quoteBuffer[out++] = '"';
    }
    quoteBuffer[out] = 0;
    return quoteBuffer;
}

int ADM_AddParm(char *line, const char *name, const char *value) {
    if (!given(value)) return 1;
    // A longer value would be cut by the batch parser and its rest read as parameters.
    if (std::strlen(value) > ADM_VALUE_MAX) return record("ADM_AddParm", ADM_ERR_VALUE, name);
    const char *quoted = ADM_QuoteValue(value);
    size_t used = std::strlen(line);
    if (used + std::strlen(name) + std::strlen(quoted) + 2 > ADM_PARM_LINE) return 0;
    std::snprintf(line + used, ADM_LINE_MAX + 1 - used, " %s=\"%s\"", name, quoted);
    return 1;
}

const char *ADM_MakeCmdLine(const char *name) {
    const char *command = given(name) ? name : WWW_GetValByName("CMD");
    if (command == nullptr) return ADM_CommandLine;
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "%.*s", static_cast<int>(ADM_PARM_LINE), command);
    bool pairFilter = false, fieldFilter = false, period = false;
    std::string filter;
    char *n = nullptr, *v = nullptr;
    bool full = false;
    for (int at = 0; WWW_GetNextPair(&n, &v, &at) == 0;) {
        if (n == nullptr) continue;
        std::string pair = n;
        if (pair == "CMD" || pair == "FORMTOKEN" || pair == "CALL" || pair == "YEAR" || pair == "MONTH" || pair == "DAY") continue;
        if (pair.compare(0, 7, "FILTER_") == 0) {
            pairFilter = true;
            if (pair.size() > 7 && given(v)) filter += (filter.empty() ? "" : " AND ") + pair.substr(7) + "=" + v;
            continue;
        }
        if (pair == "FILTERFIELD" || pair == "FILTERTEXT") {
            fieldFilter = true;
            continue;
        }
        if (pair == "PERIOD_FROM" || pair == "PERIOD_TO") {
            period = true;
            continue;
        }
        if (full || !given(v)) continue;
        int rc = ADM_AddParm(ADM_CommandLine, n, v);
        if (rc < 0) return nullptr;
        if (rc == 0) full = true;
    }
    if (!pairFilter && fieldFilter) {
        const char *field = WWW_GetValByName("FILTERFIELD");
        const char *text = WWW_GetValByName("FILTERTEXT");
        if (field != nullptr && given(text)) filter = std::string(field) + "=" + text;
    }
    if (!filter.empty() && ADM_AddParm(ADM_CommandLine, "FILTER", filter.c_str()) < 0) return nullptr;
    const char *from = WWW_GetValByName("PERIOD_FROM");
    if (period && !given(WWW_GetValByName("SELECT")) && given(from)) {
        const char *to = WWW_GetValByName("PERIOD_TO");
        std::string select = std::string(from) + " < " + (given(to) ? to : DAT_Sysdate("YYYYMMDD"));
        if (ADM_AddParm(ADM_CommandLine, "SELECT", select.c_str()) < 0) return nullptr;
    }
    return ADM_CommandLine;
}

int ADM_DateRange(char *line) {
    if (std::strstr(line, "FROM=") != nullptr) return 0;
    const char *parts[3] = {WWW_GetValByName("YEAR"), WWW_GetValByName("MONTH"), WWW_GetValByName("DAY")};
    const int widths[3] = {4, 2, 2};
    std::string date;
    bool any = false;
    bool open = true;
    for (int i = 0; i < 3; ++i) {
        if (!given(parts[i])) {
            open = false;
            continue;
        }
        any = true;
        if (open) date += std::string(parts[i]).substr(0, static_cast<size_t>(widths[i]));
    }
    if (ADM_AddParm(line, "FROM", date.c_str()) < 0) return ADM_ERR_VALUE;
    if (any && ADM_AddParm(line, "TO", date.c_str()) < 0) return ADM_ERR_VALUE;
    return 0;
}

int ADM_FormPage() {
    const char *page = WWW_GetValByName("PAGE");
    if (page != nullptr) {
        if (!pageName(page)) return record("ADM_FormPage", ADM_ERR_UNKNOWN, page);
        return WWW_FlushPage(page);
    }
    return WWW_FlushPage(row().page != nullptr ? row().page : "");
}

int ADM_StatPage() {
    std::string name = row().name;
    std::string page = name.size() > 5 ? name.substr(5) : "";
    const char *sub = WWW_GetValByName("SUB");
    if (sub != nullptr) {
        if (sub[0] != 0 && !pageName(sub)) return record("ADM_StatPage", ADM_ERR_UNKNOWN, sub);
        page += sub;
    }
    return WWW_FlushPage(page.c_str());
}

void ADM_PoolSlot() {
    if (WWW_GetValByName("POOL") != nullptr) return;
    char letter[2] = {WWW_Library()[0], 0};
    WWW_AddContent(8, letter);
}

void ADM_SublibSlot() {
    if (WWW_GetValByName("SUBLIB") == nullptr) WWW_AddContent(7, LOG_GetString("SUBLIB"));
}

void ADM_PageButtons(long start) {
    if (start + ADM_PAGE_LINES < LOG_GetLong("TOTAL")) textSlot(5, 218);
    if (start > 1) textSlot(4, 219);
}

bool ADM_ReadsOnly(const char *command) {
    // They write neither records, settings nor files: a set of Server's session, or the
    // job's own protocol.
    static const char *const readers[] = {"USER_LIST", "NUMB_LIST", "SEARCH", "SCAN", "FILTER"};
    for (const char *r : readers)
        if (std::strcmp(r, command) == 0) return true;
    return false;
}

int ADM_BatchCommand() {
    // The command name a passing-on handler left in the action field.
    std::string preset = DBA_Batch().header.action;
    ADM_PoolSlot();
    const char *file = WWW_LookFor("FILE");
    if (file != nullptr) LOG_PutString("EXTF", file);
    bool current = LOG_GetString("EXTF")[0] != 0;
    int rc = 0;
    const char *formtab = WWW_GetValByName("FORMTAB");
    if (formtab != nullptr && current) {
        std::string format = WWW_LookFor("FORMAT") != nullptr ? WWW_LookFor("FORMAT") : "";
        if ((rc = PRP_SelTable(formtab, format.c_str(), 8)) != 0) return rc;
    }
    long indexes = number("INDEXES");
    if (indexes != 0 && current) {
        std::string type = WWW_GetValByName("TYPE") != nullptr ? WWW_GetValByName("TYPE") : "";
        std::string aspect = WWW_GetValByName("ASPECT") != nullptr ? WWW_GetValByName("ASPECT") : "";
        if ((rc = PRP_SelIndexTable(type.c_str(), aspect.c_str(), static_cast<int>(indexes))) != 0) return rc;
    }
    const char *seltab = WWW_GetValByName("SELTAB");
    if (seltab != nullptr && (rc = PRP_SelTable(seltab, nullptr, 8)) != 0) return rc;
    long sublibs = number("SUBLIBS");
    if (sublibs != 0) {
        std::string sublib = LOG_GetString("SUBLIB");
        if ((rc = PRP_SelTable("SUB-LIBRARY", sublib.c_str(), static_cast<int>(sublibs))) != 0) return rc;
    }
    if (row().fileList != 0 && (rc = PRP_SelFile(4)) != 0) return rc;
    const char *required = row().required != nullptr ? WWW_GetValByName(row().required) : nullptr;
    if (row().required != nullptr && !given(required)) return ADM_FormPage();
    // A batch command runs only from a POST of the session's own form: many of them change or
    // delete records, send letters or replace the pool. Those that only read may be linked.
    if (!ADM_ReadsOnly(row().name) && (rc = ADM_CheckForm("ADM_BatchCommand")) != 0) return rc;

    const char *line = ADM_MakeCmdLine(preset.empty() ? nullptr : preset.c_str());
    if (line == nullptr) return ADM_ERR_VALUE;
    if (row().fileList != 0 && file != nullptr) {
        LOG_PutString("EXTF", file);
        LOG_DelString("FORMAT");
    }
    if ((rc = send(line)) != 0) return rc;
    if (DBA_Batch().filename[0] != 0) LOG_PutString(row().name, DBA_Batch().filename);
    if ((rc = rowsSlot(true)) != 0) return rc;
    PRP_MakeProtLink(3);
    WWW_AddContent(6, required != nullptr ? required : "");
    if (row().fileList != 0 && (rc = PRP_SelFile(4)) != 0) return rc;
    textSlot(1, 2);
    rc = ADM_FormPage();
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

int ADM_PoolInit() {
    const char *pool = LOG_GetString("POOL");
    if (pool[0] != 0) {
        std::string text = std::string(1, pool[0]) + " = " + (pool + 1);
        WWW_AddContent(2, text.c_str());
    }
    return ADM_BatchCommand();
}

int ADM_Dump() {
    if (WWW_GetValByName("LOAD") != nullptr) return passOn("LOAD");
    if (WWW_GetValByName("UNLOAD") != nullptr) return passOn("UNLOAD");
    return ADM_BatchCommand();
}

int ADM_SetShut() { return WWW_GetValByName("DOWN") != nullptr ? passOn("DOWN") : ADM_BatchCommand(); }

int ADM_NumbAdd() { return WWW_GetValByName("UPDATE") != nullptr ? passOn("NUMB_UPD") : ADM_BatchCommand(); }

int ADM_TextCommand() {
    const char *typed = WWW_GetValByName("TEXTCMD");
    if (typed == nullptr) return WWW_FlushPage(row().page);
    if (int refused = ADM_CheckForm("ADM_TextCommand")) return refused;
    std::string line = typed;
    for (char &c : line)
        if (c == '\r' || c == '\n') c = ' ';
    int rc = send(line.c_str());
    if (rc != 0) return rc;
    PRP_MakeProtLink(3);
    textSlot(1, 2);
    WWW_AddContent(2, typed);
    if ((rc = rowsSlot(false)) != 0) return rc;
    rc = WWW_FlushPage(row().page);
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

namespace {

int statistic(bool report) {
    int rc = 0;
    if (row().fileList != 0 && (rc = PRP_SelFile(4)) != 0) return rc;
    const char *required = row().required != nullptr ? WWW_GetValByName(row().required) : nullptr;
    if (row().required != nullptr && required == nullptr) return ADM_StatPage();
    std::string name = "STATISTIC";
    const char *call = WWW_GetValByName("CALL");
    // The whole name: statistics commands such as LENDER_HITS are longer than the action field.
    if (given(call)) name = call;
    if (report) name = "REPORT";
    const char *line = ADM_MakeCmdLine(name.c_str());
    if (line == nullptr) return ADM_ERR_VALUE;
    if (!report && (rc = ADM_DateRange(ADM_CommandLine)) != 0) return rc;
    const char *file = WWW_LookFor("FILE");
    if (row().fileList != 0 && file != nullptr) LOG_PutString("EXTF", file);
    if ((rc = send(ADM_CommandLine)) != 0) return rc;
    if (DBA_Batch().filename[0] != 0) LOG_PutString(row().name, DBA_Batch().filename);
    PRP_MakeProtLink(3);
    WWW_AddContent(6, required != nullptr ? required : "");
    if (row().fileList != 0 && (rc = PRP_SelFile(4)) != 0) return rc;
    textSlot(1, 2);
    rc = ADM_StatPage();
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

} // namespace

int ADM_Statistic() { return statistic(false); }

int ADM_StatReport() { return statistic(true); }

int ADM_ListSet() {
    long start = number("START");
    if (start == 0) start = 1;
    if (WWW_GetValByName("NEXT") != nullptr) start += ADM_PAGE_LINES;
    if (WWW_GetValByName("PREV") != nullptr && start > 1) start -= ADM_PAGE_LINES;
    long total = LOG_GetLong("TOTAL");
    if (start > total) start = total - ADM_PAGE_LINES;
    // Positions count from 1: a start below it (also 0) becomes 1.
    if (start < 1) start = 1;
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "LIST_SET");
    addNumber(ADM_CommandLine, "SETNO", setNumber());
    addNumber(ADM_CommandLine, "START", start);
    int rc = send(ADM_CommandLine);
    if (rc != 0) return rc;
    char position[48];
    std::snprintf(position, sizeof position, "%ld / %ld", start, total > 0 ? total - 1 : total);
    WWW_AddContent(6, position);
    // The start itself for the page's form, which pages on from it.
    WWW_AddContent(2, std::to_string(start).c_str());
    ADM_PageButtons(start);
    if ((rc = rowsSlot(true)) != 0) return rc;
    rc = WWW_FlushPage(row().page);
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

int ADM_Get() {
    const char *link = WWW_GetValByName("LINK");
    if (link == nullptr) return WWW_FlushPage(row().page);
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "GET");
    addNumber(ADM_CommandLine, "SET", setNumber());
    addNumber(ADM_CommandLine, "NUMBER", number("NO"));
    int rc = ADM_AddParm(ADM_CommandLine, "LINK", link);
    if (rc < 0) return rc;
    if ((rc = send(ADM_CommandLine)) != 0) return rc;
    LOG_PutString("EXTF", DBA_Batch().filename);
    long total = LOG_GetLong("TOTAL");
    if (total > 0) --total;
    char position[48];
    std::snprintf(position, sizeof position, "%ld / %ld", 1L, total);
    WWW_AddContent(6, position);
    ADM_PageButtons(1);
    LOG_DelString("FORMAT");
    if ((rc = rowsSlot(true)) != 0) return rc;
    rc = WWW_FlushPage("ListSet");
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

int ADM_Display() {
    for (const char *other : {"XGETREC", "XNEWREC", "GET"}) {
        if (WWW_GetValByName(other) == nullptr) continue;
        ADM_Current = ADM_FindCommand(other);
        return ADM_Table[ADM_Current].handler();
    }
    long no = number("NO");
    if (no == 0) no = 1;
    if (WWW_GetValByName("NEXT") != nullptr) ++no;
    if (WWW_GetValByName("PREV") != nullptr && no > 1) --no;
    long set = setNumber();
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "DISPLAY");
    addNumber(ADM_CommandLine, "SETNO", set);
    addNumber(ADM_CommandLine, "NO", no);
    std::string line = ADM_CommandLine; // the lists below send commands of their own
    int rc = PRP_SelLinkAspects(set, no, 10);
    if (rc != 0) return rc;
    const char *format = WWW_LookFor("FORMAT");
    if (format != nullptr) LOG_PutString("FORMAT", format);
    std::string current = LOG_GetString("FORMAT");
    if ((rc = PRP_SelTable("FORM", current.c_str(), 8)) != 0) return rc;
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "%s", line.c_str());
    if ((rc = ADM_AddParm(ADM_CommandLine, "FORMAT", current.c_str())) < 0) return rc;
    if ((rc = send(ADM_CommandLine)) != 0) return rc;
    long total = LOG_GetLong("TOTAL");
    if (total > 0) --total;
    char position[48];
    std::snprintf(position, sizeof position, "%ld / %ld", no, total);
    WWW_AddContent(6, position);
    if (no < total) textSlot(5, 218);
    if (no > 1) textSlot(4, 219);
    if ((rc = rowsSlot(false)) != 0) return rc;
    rc = WWW_FlushPage("Display");
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

int ADM_Restore() {
    const char *made = ADM_MakeCmdLine(nullptr);
    if (made == nullptr) return ADM_ERR_VALUE;
    // Server's CONFIRM is a flag: "Y" answers the question and replaces nothing, "N" replaces
    // the pool. The form's CONFIRM is the answer to the question shown, so the first request
    // asks whatever the server's default, and only the answer runs.
    std::string line = made;
    size_t at = line.find(" CONFIRM=\"");
    if (at != std::string::npos) {
        size_t end = line.find('"', at + 10);
        while (end != std::string::npos && end + 1 < line.size() && line[end + 1] == '"')
            end = line.find('"', end + 2);
        line.erase(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    }
    bool answered = WWW_GetValByName("CONFIRM") != nullptr;
    if (answered)
        if (int refused = ADM_CheckForm("ADM_Restore")) return refused;
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "%s", line.c_str());
    if (ADM_AddParm(ADM_CommandLine, "CONFIRM", answered ? "N" : "Y") != 1) return ADM_ERR_VALUE;
    const char *path = WWW_GetValByName("PATH");
    WWW_AddContent(6, path != nullptr ? path : "");
    int rc = send(ADM_CommandLine);
    if (rc != 0) return rc;
    if (answered) {
        PRP_MakeProtLink(3);
        textSlot(1, 2);
    } else {
        std::string question = TXT_Get(3);
        const char *confirm = FRM_GetReplyVal("CONFIRM");
        question += confirm != nullptr ? confirm : "";
        WWW_AddContent(1, question.c_str());
    }
    rc = WWW_FlushPage(row().page);
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

namespace {

// The reply data (the server's edit form) unchanged into slot 9, on the page XEdit.
int editPage() {
    std::string form(DBA_Batch().reply.data != nullptr ? DBA_Batch().reply.data : "", DBA_Batch().reply.length);
    WWW_AddRawContent(9, form.c_str());
    int rc = WWW_FlushPage("XEdit");
    MEM_DataFree(&DBA_Batch().reply);
    return rc;
}

} // namespace

int ADM_XGetRec() {
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "XGETREC");
    addNumber(ADM_CommandLine, "SET", setNumber());
    addNumber(ADM_CommandLine, "NUMBER", number("NO"));
    addNumber(ADM_CommandLine, "IDN", number("IDN"));
    ADM_AddParm(ADM_CommandLine, "TYPE", "HTML");
    int rc = send(ADM_CommandLine);
    return rc != 0 ? rc : editPage();
}

int ADM_XPutRec() {
    if (int refused = ADM_CheckForm("ADM_XPutRec")) return refused;
    const char *idn = WWW_GetValByName("idn");
    const char *base = WWW_GetValByName("base");
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "%s",
                  WWW_GetValByName("DELETE") != nullptr ? "XDELREC" : "XPUTREC");
    ADM_AddParm(ADM_CommandLine, "TYPE", "HTML");
    if (WWW_GetValByName("ASNEW") != nullptr)
        ADM_AddParm(ADM_CommandLine, "ACTION", "ASNEW");
    else
        addNumber(ADM_CommandLine, "IDN", idn != nullptr ? std::atol(idn) : 0);
    if (base != nullptr && std::strlen(base) > 4 && ADM_AddParm(ADM_CommandLine, "FILE", base + 2) < 0)
        return ADM_ERR_VALUE;
    std::string line = ADM_CommandLine;
    DBA_Clear();
    // Inserted or deleted fields and subfields: the server sends the edited form back.
    if (XCGI_MakeRecord(&DBA_Batch().reply) > 0) {
        std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "%s", line.c_str());
        ADM_AddParm(ADM_CommandLine, "ACTION", "REFLECT");
        line = ADM_CommandLine;
    }
    int rc = DBA_C9010(&DBA_Batch(), line.c_str());
    return rc != 0 ? rc : editPage();
}

int ADM_XNewRec() {
    std::snprintf(ADM_CommandLine, sizeof ADM_CommandLine, "XNEWREC");
    int rc = send(ADM_CommandLine);
    return rc != 0 ? rc : editPage();
}
