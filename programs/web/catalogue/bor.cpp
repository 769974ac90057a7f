// The patron account: login, login gate, overview and PIN change.
#include "programs/web/catalogue/bor.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "programs/web/catalogue/com.h"
#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/frm_buttons.h"
#include "programs/web/catalogue/items.h"
#include "programs/web/catalogue/list.h"
#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/scr.h"
#include "server/codecs/gen/address.h"
#include "server/codecs/gen/webbatch.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/uti.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "pac_bor";
constexpr const char *WAITING = "FILE_BOR_CGI";
constexpr const char *PICTURE = "FILE_BOR_PICT"; // the patron's picture, deleted with the session

char balanceText[64];

bool loggedIn() { return LOG_GetLong(WWW_LibPrefix("USERID")) > 0; }

// A field of a POST body; "" for any other method, so that a link carrying it does nothing.
std::string posted(const char *name) {
    const char *method = std::getenv("REQUEST_METHOD");
    if (method == nullptr || std::strcmp(method, "POST") != 0) return {};
    const char *v = WWW_GetValByName(name);
    return v != nullptr ? v : "";
}

// The login of the key (with the PIN when verify is set); the key is kept for the PIN change's
// check, never the PIN.
int login(const std::string &key, const char *pin, int verify) {
    int rc = DBA_C0106(key.c_str(), pin, verify);
    if (rc != 0) return rc;
    rc = LOG_PutString(WWW_LibPrefix("BORKEY"), key.substr(0, 20).c_str());
    // Server's sets belong to the id before the login: the list is searched again.
    if (rc == 0) PAC_SearchListAgain();
    return rc;
}

}  // namespace

const char *BOR_FormatBalance(char kind, double amount) {
    if (amount != 0) std::snprintf(balanceText, sizeof balanceText, "%.2f", kind == 'D' ? -amount : amount);
    else std::snprintf(balanceText, sizeof balanceText, "0.00");
    // The decimal mark of the page's language (message 306), a comma where it has none.
    std::string mark = TXT_Get(PAC_MSG_DECIMAL);
    if (mark.empty()) mark = ",";
    STR_Replace(balanceText, ".", mark.substr(0, 1).c_str(), sizeof balanceText);
    return balanceText;
}

int BOR_Verify() {
    std::string user = posted("USER"), pass = posted("PASS");
    if (user.empty() || pass.empty()) {
        PAC_MsgOut(156);
        return 0;
    }
    int rc = LOG_NewId();
    if (rc != 0) return rc;
    rc = login(user.substr(0, 20), pass.substr(0, 15).c_str(), 1);
    if (rc != 0) return rc;
    rc = PAC_RecoverCGI(WAITING);
    if (rc == -99) return WWW_FlushPage(LOG_GetString("CURPAGE"));
    if (rc != 0) return rc;
    return PAC_Request();
}

int BOR_AutoRemoteUser() {
    const char *auth = std::getenv("AUTH_TYPE");
    const char *remote = std::getenv("REMOTE_USER");
    std::string user = remote != nullptr ? std::string(remote).substr(0, 50) : "";
    // The web server's user is a patron only where the library says that the web server
    // authenticates every request of this program ([WebApp] RemoteUser "Y"), and only when it
    // did so for this one (it then sets AUTH_TYPE); anyone could send a REMOTE_USER otherwise.
    char trusted = PAR_GetString(PAR_MAINSET, "Webapp", "RemoteUser")[0];
    if ((trusted != 'Y' && trusted != 'y') || auth == nullptr || auth[0] == 0 || user.empty()) {
        ERR_Appl(MODULE, "BOR_AutoRemoteUser", __LINE__, DBA_ERR_NOPATRON, nullptr);
        return DBA_ERR_NOPATRON;
    }
    std::string key = UTI_Basename(user.c_str());
    key = key.substr(0, 20);
    if (key.empty()) {
        ERR_Appl(MODULE, "BOR_AutoRemoteUser", __LINE__, DBA_ERR_NOPATRON, nullptr);
        return DBA_ERR_NOPATRON;
    }
    for (char &c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    int rc = LOG_NewId();
    if (rc != 0) return rc;
    return login(key, "", 0);
}

int BOR_LoginGate() {
    if (loggedIn()) return 1;
    int rc = PAC_SaveCGI(WAITING);
    if (rc != 0) return rc;
    if (BOR_AutoRemoteUser() == 0) return 1;
    ERR_Clear(nullptr);
    return WWW_FlushPage("bor-verify");
}

int BOR_Picture(const char *serverPath) {
    std::string server = serverPath != nullptr ? serverPath : "";
    while (!server.empty() && server.back() == ' ') server.pop_back();
    if (server.empty()) return 0;
    // The copy of an earlier overview goes: every fetch gets a fresh name.
    const char *old = LOG_GetString(PICTURE);
    if (old[0] != 0) BIO_Delete(old);
    LOG_PutString(PICTURE, "");
    // The extension of the picture (letters and digits, at most four, lower case), so that the
    // web server gives its type; the name itself is random, never the server's, which names
    // the patron: a private temporary file reserves it, link() never replaces a file.
    std::string name = UTI_Basename(server.c_str()), extension;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        for (size_t i = dot + 1; i < name.size() && extension.size() <= 4; ++i)
            extension += static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    bool plain = !extension.empty() && extension.size() <= 4;
    for (char c : extension)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) plain = false;
    if (!plain) extension = "img";
    std::string dir = PAR_GetString(PAR_MAINSET, "Directories", "Temp"), local;
    for (int attempt = 0; attempt < 3 && local.empty(); ++attempt) {
        char *tmp = BIO_TmpFile(dir.c_str(), 1);
        if (tmp == nullptr) break;
        std::string reserved = tmp;
        MEM_Free(tmp);
        std::string target = std::string(UTI_StripExt(reserved.c_str())) + "." + extension;
        if (link(reserved.c_str(), target.c_str()) == 0) local = target;
        BIO_Delete(reserved.c_str());
    }
    if (local.empty()) {
        ERR_Appl(MODULE, "BOR_Picture", __LINE__, COM_ERR_LOCAL, dir.c_str());
        return COM_ERR_LOCAL;
    }
    int rc = COM_RecvFile(server.c_str(), local.c_str(), 0);
    if (rc != 0) {
        BIO_Delete(local.c_str());
        // No picture kept for him: the page goes on without one.
        if (rc == COM_ERR_FILE) {
            ERR_Clear(nullptr);
            return 0;
        }
        return rc;
    }
    if ((rc = LOG_PutString(PICTURE, local.c_str())) != 0) return rc;
    std::string file = UTI_Basename(local.c_str());
    const char *format = TXT_Get(251);
    if (format[0] == 0) return WWW_AddContent(200, file.c_str());
    return WWW_AddSubstContent(200, SCR_Fill(format, {file}).c_str());
}

namespace {

std::string trimmed(const char *text) {
    std::string t = text != nullptr ? text : "";
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// A date of the patron's record for the page; empty when it is not set.
std::string dateOf(const char *date) {
    std::string d = trimmed(date);
    if (d.empty() || d.find_first_not_of('0') == std::string::npos) return "";
    return DAT_Format(d.c_str(), "");
}

// Slot n: the row of text number format around value (escaped); nothing when value is empty.
int optionalRow(int n, int format, const std::string &value) {
    if (value.empty()) return 0;
    std::string row = TXT_Get(format);
    if (row.empty()) {
        ERR_Appl(MODULE, "BOR_Info", __LINE__, PAC_ERR_TEXT, std::to_string(format).c_str());
        return PAC_ERR_TEXT;
    }
    return WWW_AddSubstContent(n, SCR_Fill(row, {SCR_Html(value)}).c_str());
}

}  // namespace

int BOR_Info() {
    int rc = BOR_LoginGate();
    if (rc != 1) return rc;
    const C9013Message *info = nullptr;
    if ((rc = DBA_C9013(&info)) != 0) return rc;
    WWW_AddContent(100, info->patron_name);
    if ((rc = WWW_FlushPage("borinfo-open")) != 0) return rc;
    if ((rc = WWW_ReadPages("borinfo-table-row")) != 0) return rc;
    FRM_Numbering(100, 0);
    rc = FRM_VembaLine(&info->reply, nullptr);
    WWW_FreePages(nullptr);
    if (rc != 0) return rc;
    WWW_AddContent(110, trimmed(info->patron_id).c_str());
    // The rows the patron's record may leave empty come only when set.
    if ((rc = optionalRow(120, PAC_MSG_EXPIRY_ROW, dateOf(info->expiry_date))) != 0) return rc;
    if ((rc = optionalRow(130, PAC_MSG_ACTIVITY_ROW, dateOf(info->last_activity_date))) != 0) return rc;
    if ((rc = optionalRow(140, PAC_MSG_MAIL_ROW, trimmed(info->email_address))) != 0) return rc;
    WWW_AddContent(150, std::to_string(info->loan_count).c_str());
    WWW_AddContent(160, std::to_string(info->hold_count).c_str());
    WWW_AddContent(170, std::to_string(info->sdi_count).c_str());
    WWW_AddContent(175, std::to_string(info->order_count).c_str());
    WWW_AddContent(180, BOR_FormatBalance(info->balance_type[0], info->balance));
    // Whether the balance is owed: a debit the patron owes, a credit in his favour.
    if (info->balance != 0)
        WWW_AddContent(185, TXT_Get(info->balance_type[0] == 'C' ? PAC_MSG_IN_FAVOUR : PAC_MSG_OWED));
    if ((rc = optionalRow(190, PAC_MSG_NOTE_ROW, trimmed(info->note))) != 0) return rc;
    if ((rc = BOR_Picture(info->photo_file)) != 0) return rc;
    if ((rc = WWW_FlushPage("borinfo-close")) != 0) return rc;
    return PAC_FixCGI("/bor-info", 1);
}

int BOR_ChgPassword() {
    std::string current = posted("PIN"), pin = posted("NEWPIN"), verify = posted("VERIFY");
    if (pin.empty() || verify.empty()) {
        PAC_MsgOut(158);
        return 0;
    }
    if (pin != verify) {
        PAC_MsgOut(159);
        return 0;
    }
    long patron = DBA_PatronId(MODULE, "BOR_ChgPassword");
    if (patron <= 0) return DBA_ERR_NOPATRON;
    // The current PIN proves that the session's patron asks, not someone at his open session.
    std::string key = LOG_GetString(WWW_LibPrefix("BORKEY"));
    if (key.empty() || current.empty()) {
        PAC_MsgOut(158);
        return 0;
    }
    int rc = DBA_C0106(key.c_str(), current.substr(0, 15).c_str(), 1);
    if (rc != 0) return rc;
    if (LOG_GetLong(WWW_LibPrefix("USERID")) != patron) return DBA_ERR_NOPATRON;
    if ((rc = DBA_C0121(pin.substr(0, 20).c_str())) != 0) return rc;
    PAC_MsgSet(174);
    return BOR_Info();
}

int BOR_NameEmail(std::string *name, std::string *mail) {
    if (name != nullptr) name->clear();
    if (mail != nullptr) mail->clear();
    if (!loggedIn()) return 0;
    if (LOG_GetString(WWW_LibPrefix("USERNAME"))[0] == 0 && LOG_GetString(WWW_LibPrefix("USERMAIL"))[0] == 0) {
        int rc = DBA_C9013(nullptr);
        if (rc != 0) return rc;
    }
    if (name != nullptr) *name = LOG_GetString(WWW_LibPrefix("USERNAME"));
    if (mail != nullptr) *mail = LOG_GetString(WWW_LibPrefix("USERMAIL"));
    return 0;
}

namespace {

long number(const char *name) {
    const char *v = WWW_GetValByName(name);
    return v != nullptr ? std::strtol(v, nullptr, 10) : 0;
}

bool allowed(const char *key) {
    char c = PAR_GetString(PAR_MAINSET, "Permissions", key)[0];
    return c == 'Y' || c == 'y';
}

// The number field, -105 naming it when missing or 0.
int required(const char *function, const char *name, long *value) {
    *value = number(name);
    if (*value != 0) return 0;
    ERR_Appl(MODULE, function, __LINE__, WWW_ERR_NULL, name);
    return WWW_ERR_NULL;
}

// The renewal's outcome on the page before: 178 with the lines that say why a loan was not
// renewed; 179 only when loans were renewed and none was refused; 170 when none was renewed.
int renewed(long count, const DataBuffer *errors) {
    if (errors != nullptr && errors->length > 0) {
        FRM_ErrorLines(errors);
        PAC_MsgOut(178);
    } else {
        PAC_MsgOut(count > 0 ? 179 : 170);
    }
    return 0;
}

}  // namespace

int BOR_GetDate(const char *field, char *date) {
    const char *v = WWW_GetValByName(field);
    if (v == nullptr) return 0;
    char text[DAT_MAXTEXT] = "";
    std::snprintf(text, sizeof text, "%s", v);
    int form = text[0] != 0 ? DAT_Recognize(text, LOG_GetString("LANGUAGE")) : 0;
    return DAT_Convert(form, 6, text, date);
}

int BOR_CheckDates(const char *from, const char *to, int mode) {
    const char *f = from != nullptr ? from : "", *t = to != nullptr ? to : "";
    if (f[0] != 0 && DAT_Check(6, f) != 0) return 20;
    if (t[0] != 0 && DAT_Check(6, t) != 0) return 20;
    if (mode == 1) {
        char today[DAT_MAXTEXT] = "";
        DAT_Convert(0, 6, "", today);
        if (std::strcmp(f, today) < 0) return 20;
    }
    if (std::strcmp(f, "00000000") == 0 || std::strcmp(t, "00000000") == 0) return 0;
    if (t[0] != 0 && std::strcmp(t, f) < 0) return 20;
    return 0;
}

int BOR_LoanRenew() {
    if (!allowed("LoanRenew")) {
        PAC_MsgOut(140);
        return 0;
    }
    long document = 0, item = 0;
    int rc = required("BOR_LoanRenew", "IDN", &document);
    if (rc == 0) rc = required("BOR_LoanRenew", "SEQ", &item);
    if (rc != 0) return rc;
    long count = 0;
    const DataBuffer *lines = nullptr, *errors = nullptr;
    if ((rc = DBA_C0445("", &count, &lines, &errors, document, item)) != 0) return rc;
    return renewed(count, errors);
}

int BOR_RenewAll() {
    long count = 0;
    const DataBuffer *lines = nullptr, *errors = nullptr;
    int rc = DBA_C0445("ALL", &count, &lines, &errors, 0, 0);
    if (rc != 0) return rc;
    if (lines != nullptr && lines->data != nullptr && lines->length > 0)
        WWW_AddContent(6999, std::string(lines->data, lines->length).c_str());
    return renewed(count, errors);
}

int BOR_HoldCheck() {
    if (!allowed("HoldRequest")) {
        PAC_MsgOut(140);
        return 0;
    }
    long document = 0;
    int rc = required("BOR_HoldCheck", "IDN", &document);
    if (rc != 0) return rc;
    long item = number("SEQ");
    if ((rc = BOR_LoginGate()) != 1) return rc;
    long count = 0;
    const DataBuffer *lines = nullptr;
    if ((rc = DBA_C0419_Check(&count, &lines, document, item)) != 0) return rc;
    return ITEM_ListPlus(count > 0 ? static_cast<int>(-count) : 0, count > 0 ? lines : nullptr);
}

int BOR_HoldSend() {
    if (!allowed("HoldRequest")) {
        PAC_MsgOut(140);
        return 0;
    }
    long document = 0;
    int rc = required("BOR_HoldSend", "IDN", &document);
    if (rc != 0) return rc;
    long item = number("SEQ");
    char from[DAT_MAXTEXT] = "", to[DAT_MAXTEXT] = "";
    // An empty "until" stays empty: Server then gives the hold the library's default period
    // (read as a date, the empty text would be today).
    const char *until = WWW_GetValByName("TO");
    bool untilGiven = until != nullptr && until[std::strspn(until, " ")] != 0;
    if (BOR_GetDate("FROM", from) != 0 || (untilGiven && BOR_GetDate("TO", to) != 0) ||
        BOR_CheckDates(from, to, 1) != 0) {
        PAC_MsgOut(157);
        return 0;
    }
    std::string volume, rush, note, pickup;
    auto text = [](const char *name, size_t max) {
        const char *v = WWW_GetValByName(name);
        return v != nullptr ? std::string(v).substr(0, max) : std::string();
    };
    volume = text("VOLUME", 15);
    rush = text("RUSH-REQUEST", 1);
    note = text("NOTE", 200);
    pickup = text("PICKUP", 5);
    HoldForm form;
    form.requestDate = from;
    form.endDate = to;
    if (!volume.empty()) form.volume = volume.c_str();
    if (!rush.empty()) form.rush = rush.c_str();
    if (!note.empty()) form.note = note.c_str();
    if (!pickup.empty()) form.pickup = pickup.c_str();
    long count = 0;
    const DataBuffer *lines = nullptr;
    if ((rc = DBA_C0419_Set(&count, &lines, document, item, form)) != 0) return rc;
    return ITEM_ListPlus(count > 0 ? static_cast<int>(-count) : 1, lines);
}

int BOR_HoldDelete() {
    long document = 0, sequence = 0;
    int rc = required("BOR_HoldDelete", "IDN", &document);
    if (rc == 0) rc = required("BOR_HoldDelete", "HSEQ", &sequence);
    if (rc != 0) return rc;
    long item = number("SEQ");
    if ((rc = DBA_C0421(document, item, sequence)) != 0) return rc;
    PAC_MsgSet(180);
    if ((rc = BOR_Holds()) != 0) return rc;
    // The hold is gone: a page that later redraws the one before shows the list, never the
    // deleted hold's detail (which no longer exists).
    return PAC_FixCGI("/bor-holdlist", 1);
}

namespace {

struct ListKind {
    int text;
    const char *open, *head, *row, *close;
};

const ListKind KINDS[] = {
    {226, "bor-loanlist-open", "bor-loanlist-head", "bor-loanlist-row", "bor-loanlist-close"},
    {227, "bor-holdlist-open", "bor-holdlist-head", "bor-holdlist-row", "bor-holdlist-close"},
    {228, "bor-cashlist-open", "bor-cashlist-head", "bor-cashlist-row", "bor-cashlist-close"},
    {252, "bor-orderlist-open", "bor-orderlist-head", "bor-orderlist-row", "bor-orderlist-close"},
};

long field(const std::string &s, size_t at, size_t width) {
    return at < s.size() ? std::strtol(s.substr(at, width).c_str(), nullptr, 10) : 0;
}

// The row's link in slot 100 from its supplement; -105 without one, -111 without the text.
int rowLink(int kind, const char *supplement, long row) {
    if (supplement == nullptr) {
        ERR_Appl(MODULE, "BOR_RowLink", __LINE__, WWW_ERR_NULL, "LIST_TAIL");
        return WWW_ERR_NULL;
    }
    std::string format = TXT_Get(KINDS[kind].text);
    if (format.empty()) {
        ERR_Appl(MODULE, "BOR_RowLink", __LINE__, WWW_ERR_COUNTPH, std::to_string(KINDS[kind].text).c_str());
        return WWW_ERR_COUNTPH;
    }
    std::string s = supplement, r = std::to_string(row);
    std::vector<std::string> args;
    if (kind == 0) args = {std::to_string(field(s, 0, 9)), std::to_string(field(s, 9, 6)), r, r};
    // A hold's key: title 9, item sequence 6, hold sequence 4 (Server may add more behind it).
    else if (kind == 1) args = {std::to_string(field(s, 0, 9)), std::to_string(field(s, 9, 6)), std::to_string(field(s, 15, 4)), r, r};
    else if (kind == 2) args = {r};
    else args = {std::to_string(field(s, 0, 9)), r};
    return WWW_AddSubstContent(100, SCR_Fill(format, args).c_str());
}

int listRows(int kind, const DataBuffer *list, long start) {
    FRM_Numbering(100, 0);
    FrmLines lines(list);
    const char *supplement = nullptr;
    int rc = 0;
    for (long index = 0; rc == 0 && lines.next(&supplement, &rc); ++index) {
        if (rc != 0) break;
        if (index == 0) {
            rc = WWW_FlushPage(KINDS[kind].head);
            continue;
        }
        if (index == 1 && (rc = WWW_ReadPages(KINDS[kind].row)) != 0) break;
        // The row's link takes slot 100: the first column (a loan's due date) moves to 600.
        std::string first = SCR_Slot(100);
        if (!first.empty() && (rc = WWW_AddContent(600, first.c_str())) != 0) break;
        if ((rc = rowLink(kind, supplement, start + index - 1)) != 0) break;
        rc = WWW_Output();
        WWW_FreeContent(nullptr);
    }
    WWW_FreePages(nullptr);
    return rc;
}

int listPage(int kind) {
    long start = number("START");
    if (start < 1) start = 1;
    long first = start;
    int more = 0;
    const DataBuffer *list = nullptr;
    int rc = kind == 0   ? DBA_C0407(&first, &more, &list, 0, 0)
             : kind == 1 ? DBA_C0405(&first, &more, &list, 0, 0, 0)
             : kind == 2 ? DBA_C0705(&first, &more, &list)
                         : DBA_C9016(&first, &more, &list, 0, nullptr);
    if (rc != 0) return rc;
    // Lines beyond the header line.
    bool lines = false;
    if (list != nullptr && list->data != nullptr && list->length > 4) {
        long head = field(std::string(list->data, 4), 0, 4);
        lines = head >= 4 && static_cast<long>(list->length) > head + 4;
    }
    if (lines) {
        if ((rc = FRM_SimplePageButtons(more != 0, static_cast<int>(start))) != 0) return rc;
        if (kind == 0) {
            std::string renew = TXT_Get(264);
            if (!renew.empty()) WWW_AddSubstContent(2000, renew.c_str());
        }
    }
    WWW_AddContent(100, LOG_GetString(WWW_LibPrefix("USERNAME")));
    if ((rc = WWW_FlushPage(KINDS[kind].open)) != 0) return rc;
    if (lines) {
        if ((rc = listRows(kind, list, start)) != 0) return rc;
        if ((rc = FRM_SimplePageButtons(more != 0, static_cast<int>(start))) != 0) return rc;
    } else if ((rc = WWW_FlushPage("bor-emptylist")) != 0) {
        return rc;
    }
    return WWW_FlushPage(KINDS[kind].close);
}

}  // namespace

int BOR_Loans() { return listPage(0); }
int BOR_Holds() { return listPage(1); }
int BOR_Cash() { return listPage(2); }
int BOR_Orders() { return listPage(3); }

namespace {

// The detail link of a loan (text 262: document 9 and item sequence 6 of the supplement) or
// a hold (text 263: and the hold sequence 4) in slot 300.
int detailLink(int text, const char *supplement, int fields) {
    std::string format = TXT_Get(text);
    if (format.empty()) {
        ERR_Appl(MODULE, "BOR_DetailLink", __LINE__, WWW_ERR_COUNTPH, std::to_string(text).c_str());
        return WWW_ERR_COUNTPH;
    }
    std::string s = supplement != nullptr ? supplement : "";
    // The heading line names no entry: no link there.
    if (field(s, 0, 9) == 0) return 0;
    const size_t widths[] = {9, 6, 4};
    std::vector<std::string> args;
    for (int i = 0, at = 0; i < fields; at += static_cast<int>(widths[i]), ++i)
        args.push_back(std::to_string(field(s, static_cast<size_t>(at), widths[i])));
    return WWW_AddSubstContent(300, SCR_Fill(format, args).c_str());
}

int loanLink(const char *supplement) { return detailLink(262, supplement, 2); }
// The hold line's status (the third column of Server's hold lines).
constexpr int HOLD_STATUS_SLOT = 1020;

// Server keeps a hold whose copy waits on the shelf for the patron (status B or S) from a
// deletion on the web: such a hold gets no delete link.
int holdLink(const char *supplement) {
    std::string status = SCR_Slot(HOLD_STATUS_SLOT);
    while (!status.empty() && (status.back() == ' ' || status.back() == '\n')) status.pop_back();
    while (!status.empty() && status.front() == ' ') status.erase(0, 1);
    if (status == "B" || status == "S") return 0;
    return detailLink(263, supplement, 3);
}

// The page of one entry: the open template with the title's number, the patron and the row
// number, each reply line through the page's template (the columns in slots 1000, 1010 ...),
// the close template. The text of an empty link fails the page before anything is written.
int detailPage(const DataBuffer *lines, int text, int (*link)(const char *)) {
    if (text != 0 && TXT_Get(text)[0] == 0) {
        ERR_Appl(MODULE, "BOR_DetailLink", __LINE__, WWW_ERR_COUNTPH, std::to_string(text).c_str());
        return WWW_ERR_COUNTPH;
    }
    std::string page = LOG_GetString("CURPAGE");
    int rc = FRM_BibId();
    if (rc != 0) return rc;
    WWW_AddContent(100, LOG_GetString(WWW_LibPrefix("USERNAME")));
    WWW_AddSubstContent(200, std::to_string(number("NUM")).c_str());
    if ((rc = WWW_FlushPage((page + "-open").c_str())) != 0) return rc;
    if ((rc = WWW_ReadPages(page.c_str())) != 0) return rc;
    FRM_Numbering(10, 990);
    rc = FRM_VembaLine(lines, link);
    WWW_FreePages(nullptr);
    if (rc != 0) return rc;
    return WWW_FlushPage((page + "-close").c_str());
}

// A form field cut to size bytes (less one for the terminator) without splitting a UTF-8
// sequence; a missing field leaves the target as it is.
void formText(const char *name, char *target, size_t size) {
    const char *v = WWW_GetValByName(name);
    if (v != nullptr) STR_nCopy(target, v, size);
}

}  // namespace

int BOR_LoanDetails() {
    long document = 0, item = 0;
    int rc = required("BOR_LoanDetails", "IDN", &document);
    if (rc == 0) rc = required("BOR_LoanDetails", "SEQ", &item);
    if (rc != 0) return rc;
    long first = 1;
    int more = 0;
    const DataBuffer *lines = nullptr;
    if ((rc = DBA_C0407(&first, &more, &lines, document, item)) != 0) return rc;
    return detailPage(lines, 262, loanLink);
}

int BOR_HoldDetails() {
    long document = 0, sequence = 0;
    int rc = required("BOR_HoldDetails", "IDN", &document);
    if (rc == 0) rc = required("BOR_HoldDetails", "HSEQ", &sequence);
    if (rc != 0) return rc;
    long first = 1;
    int more = 0;
    const DataBuffer *lines = nullptr;
    if ((rc = DBA_C0405(&first, &more, &lines, document, number("SEQ"), sequence)) != 0) return rc;
    return detailPage(lines, 263, holdLink);
}

int BOR_OrderDetails() {
    long order = 0;
    int rc = required("BOR_OrderDetails", "OID", &order);
    if (rc != 0) return rc;
    long first = 1, record = 0;
    int more = 0;
    const DataBuffer *lines = nullptr;
    if ((rc = DBA_C9016(&first, &more, &lines, order, &record)) != 0) return rc;
    LOG_PutLong(WWW_LibPrefix("IDN"), record);
    return detailPage(lines, 0, nullptr);
}

int BOR_GetAddress() {
    WWW_AddSubstContent(100, LOG_GetString(WWW_LibPrefix("USERNAME")));
    C0125Message address;
    IFC_IniC0125(&address);
    int rc = DBA_C0125("WEBGET", &address);
    if (rc != 0) return rc;
    const char *lines[] = {address.f100, address.f101, address.f102, address.f103, address.f104};
    for (int i = 0; i < 5; ++i)
        WWW_AddContent(200 + i, lines[i]);
    WWW_AddContent(210, address.f105);
    const char *phones[] = {address.f107, address.f111, address.f112, address.f113};
    for (int i = 0; i < 4; ++i)
        WWW_AddContent(220 + i, phones[i]);
    WWW_AddContent(230, address.f106);
    WWW_AddContent(300, address.f108[0] != 0 ? DAT_Format(address.f108, "") : "");
    WWW_AddContent(301, address.f109[0] != 0 ? DAT_Format(address.f109, "") : "");
    char type[16];
    std::snprintf(type, sizeof type, "%02ld", static_cast<long>(address.f110));
    WWW_AddContent(400, type);
    return WWW_FlushPage(LOG_GetString("CURPAGE"));
}

int BOR_PutAddress() {
    C0125Message address;
    IFC_IniC0125(&address);
    char *lines[] = {address.f100, address.f101, address.f102, address.f103, address.f104};
    const char *names[] = {"A01", "A02", "A03", "A04", "A05"};
    for (int i = 0; i < 5; ++i)
        formText(names[i], lines[i], sizeof address.f100);
    char from[DAT_MAXTEXT] = "", to[DAT_MAXTEXT] = "";
    if (BOR_GetDate("FROM", from) != 0 || BOR_GetDate("TO", to) != 0 || BOR_CheckDates(from, to, 4) != 0) {
        PAC_MsgOut(157);
        return 0;
    }
    std::snprintf(address.f108, sizeof address.f108, "%.8s", from);
    std::snprintf(address.f109, sizeof address.f109, "%.8s", to);
    formText("ZIP", address.f105, sizeof address.f105);
    formText("EMAIL", address.f106, sizeof address.f106);
    char *phones[] = {address.f107, address.f111, address.f112, address.f113};
    const char *phoneNames[] = {"T01", "T02", "T03", "T04"};
    for (int i = 0; i < 4; ++i)
        formText(phoneNames[i], phones[i], sizeof address.f107);
    if (WWW_GetValByName("TYP") != nullptr) address.f110 = static_cast<int32_t>(number("TYP"));
    int rc = DBA_C0125("CORRECT", &address);
    if (rc != 0) return rc;
    PAC_MsgSet(169);
    return BOR_Info();
}
