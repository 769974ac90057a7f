// The self-service station.
#include "programs/web/catalogue/self.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/catalogue/bor.h"
#include "programs/web/catalogue/dba.h"
#include "programs/web/catalogue/frm.h"
#include "programs/web/catalogue/frm_buttons.h"
#include "programs/web/catalogue/pac.h"
#include "server/codecs/codec.h"
#include "server/codecs/gen/web.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/frame/ios.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "pac_self";

int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

// Only the first character of the setting counts. An empty setting yields the terminating zero,
// which permits neither loans nor returns.
char setting() {
    return PAR_GetString(PAR_MAINSET, "Permissions", "SelfService")[0];
}
// Y in either case permits both actions; L permits loans alone and R, in mayReturn, returns alone.
bool mayLend() {
    char c = setting();
    return c == 'Y' || c == 'y' || c == 'L';
}
bool mayReturn() {
    char c = setting();
    return c == 'Y' || c == 'y' || c == 'R';
}

// The session key under which SELF_Check keeps the patron's number; the loan and return handlers
// read it back, so all of them must take the key from here.
const char *selfUser() {
    return WWW_LibPrefix("SELFUSER");
}

// Slot 100 the patron's name, slot 10 the self-service patron's number with "!".
void patronSlots() {
    WWW_AddContent(100, LOG_GetString(WWW_LibPrefix("USERNAME")));
    // Slot 10 is filled only for a known patron: 57 becomes "57!".
    long user = LOG_GetLong(selfUser());
    if (user > 0) WWW_AddContent(10, (std::to_string(user) + "!").c_str());
}

// The self-service request of one handler's call: cleared when made, its lines released
// when the handler returns.
struct SelfRecord : CodecOwned<C9007Message> {
    SelfRecord() : CodecOwned<C9007Message>(CDC_DescC9007) { IFC_IniC9007(this); }
};

// Copies at most "most" characters and cuts further if the field is smaller; the result is
// terminated in either case. A null source gives an empty field.
void copy(char *to, size_t size, const char *from, size_t most) {
    std::snprintf(to, size, "%.*s", static_cast<int>(most), from != nullptr ? from : "");
}

// The item's display lines through the row template.
int itemRows(C9007Message &record) {
    int rc = WWW_ReadPages("self-service-item-row");
    if (rc != 0) return rc;
    FRM_Numbering(100, 0);
    rc = FRM_VembaLine(&record.data_lines, nullptr);
    // The template is released whether or not the lines could be shown, and the result of the
    // lines is returned afterwards.
    WWW_FreePages(nullptr);
    return rc;
}

// A missing IDN, or one that reads as 0, is refused here, so no request goes out without an item.
int itemNumber(C9007Message &record, const char *function) {
    const char *v = WWW_GetValByName("IDN");
    long idn = v != nullptr ? std::strtol(v, nullptr, 10) : 0;
    if (idn == 0) return fail(function, __LINE__, WWW_ERR_NULL, "IDN");
    record.item_idn = static_cast<int32_t>(idn);
    return 0;
}

// The page of a loan or return: the message, the item, the error lines.
int actionPage(C9007Message &record, int withErrors, int without) {
    patronSlots();
    // The count of error lines picks the message: a loan shows 183 with error lines and 171
    // without, a return 184 or 172.
    PAC_MsgSet(record.no_error_lines > 0 ? withErrors : without);
    int rc = WWW_FlushPage("self-service-open");
    if (rc == 0) rc = itemRows(record);
    if (rc == 0 && record.no_error_lines > 0) rc = FRM_ErrorLines(&record.error_lines);
    if (rc != 0) return rc;
    return WWW_FlushPage("self-service-close");
}

} // namespace

bool SELF_NoVerify() {
    char c = PAR_GetString(PAR_MAINSET, "Permissions", "SelfVerify")[0];
    // Login stays required unless the setting starts with N or n; an empty setting therefore
    // requires it too.
    if (c != 'N' && c != 'n') return false;
    // A station that names its patron without proof must be one the library set up: only the
    // addresses its own filter section admits, never by a general permission alone.
    if (PAR_GetString(PAR_MAINSET, "IpfilterSELF", "Allowed")[0] == 0) return false;
    // Without a client address in the environment there is nothing to test against the filter, and
    // the answer is false.
    const char *address = std::getenv("REMOTE_ADDR");
    return address != nullptr && address[0] != 0 && IOS_CheckIP(address, "SELF") == 0;
}

int SELF_ActionButton(const char *status, long item) {
    // No status, an empty one or "R" offers the loan; any other status offers the return.
    bool lend = status == nullptr || status[0] == 0 || std::strcmp(status, "R") == 0;
    // An action the setting forbids is no error: the page simply gets no button.
    if (lend ? !mayLend() : !mayReturn()) return 0;
    int n = lend ? 257 : 258;
    std::string format = TXT_Get(n);
    if (format.empty())
        return fail("SELF_ActionButton", __LINE__, PAC_ERR_TEXT, std::to_string(n).c_str());
    std::string digits = std::to_string(item), text;
    size_t at = 0, p;
    // Only the exact sequence "%ld" is replaced, at each place it occurs: item 42 turns "x%ldy%ld"
    // into "x42y42".
    while ((p = format.find("%ld", at)) != std::string::npos) {
        text += format.substr(at, p - at) + digits;
        at = p + 3;
    }
    text += format.substr(at);
    return WWW_AddSubstContent(1000, text.c_str());
}

int SELF_Form() {
    if (!mayLend() && !mayReturn()) {
        PAC_MsgOut(140);
        return 0;
    }
    if (!SELF_NoVerify()) {
        // The gate's result 1 means go on. Any other result is returned as it is and ends the
        // handler without the page.
        int rc = BOR_LoginGate();
        if (rc != 1) return rc;
    }
    patronSlots();
    return WWW_FlushPage(LOG_GetString("CURPAGE"));
}

int SELF_Check() {
    const char *bar = WWW_GetValByName("BAR");
    if (bar == nullptr || bar[0] == 0) return fail("SELF_Check", __LINE__, WWW_ERR_NULL, "BAR");
    if (!mayLend() && !mayReturn()) {
        PAC_MsgOut(140);
        return 0;
    }
    // Each request gets its own record, so nothing from an earlier check can slip into this one.
    SelfRecord record;
    if (SELF_NoVerify()) {
        // The patron is named in one of two ways: USER goes into the user key, or, when it is
        // missing or empty, the number kept by an earlier check goes into ben_idn.
        const char *user = WWW_GetValByName("USER");
        if (user != nullptr && user[0] != 0) {
            copy(record.userkey, sizeof record.userkey, user, 20);
        } else {
            long kept = LOG_GetLong(selfUser());
            if (kept <= 0) return fail("SELF_Check", __LINE__, WWW_ERR_NULL, "USER");
            record.ben_idn = static_cast<int32_t>(kept);
        }
    } else {
        int rc = BOR_LoginGate();
        if (rc != 1) return rc;
        // With login required, USER is not read; the patron is the one logged in.
        record.ben_idn = static_cast<int32_t>(LOG_GetLong(WWW_LibPrefix("USERID")));
    }
    copy(record.header.action, sizeof record.header.action, "CHECK", 10);
    copy(record.barcode, sizeof record.barcode, bar, 30);
    int rc = DBA_C9007(&record);
    if (rc != 0) return rc;
    // The number in the reply is kept for the loan or return that follows. This and the name come
    // before patronSlots, which reads both back from the session.
    if (record.ben_idn > 0 && (rc = LOG_PutLong(selfUser(), record.ben_idn)) != 0) return rc;
    LOG_PutString(WWW_LibPrefix("USERNAME"), record.name);
    patronSlots();
    if ((rc = WWW_FlushPage("self-service-open")) == 0 && (rc = itemRows(record)) == 0)
        rc = SELF_ActionButton(record.status, record.item_idn);
    if (rc != 0) return rc;
    return WWW_FlushPage("self-service-close");
}

int SELF_LoanItem() {
    // Tested again here, since the request arrives separately from the page on which the button
    // was offered or left out.
    if (!mayLend()) {
        PAC_MsgOut(140);
        return 0;
    }
    SelfRecord record;
    copy(record.header.action, sizeof record.header.action, "LOAN", 10);
    int rc = itemNumber(record, "SELF_LoanItem");
    if (rc != 0) return rc;
    long user = LOG_GetLong(selfUser());
    // A loan needs a patron from an earlier check; without one it stops before anything is sent.
    if (user <= 0) return fail("SELF_LoanItem", __LINE__, DBA_ERR_NOPATRON, nullptr);
    record.ben_idn = static_cast<int32_t>(user);
    if ((rc = DBA_C9007(&record)) != 0) return rc;
    return actionPage(record, 183, 171);
}

int SELF_ReturnItem() {
    if (!mayReturn()) {
        PAC_MsgOut(140);
        return 0;
    }
    SelfRecord record;
    copy(record.header.action, sizeof record.header.action, "RETURN", 10);
    int rc = itemNumber(record, "SELF_ReturnItem");
    if (rc != 0) return rc;
    long user = LOG_GetLong(selfUser());
    // A return, unlike a loan, goes ahead with no patron known and then sends 0.
    record.ben_idn = static_cast<int32_t>(user > 0 ? user : 0);
    if ((rc = DBA_C9007(&record)) != 0) return rc;
    return actionPage(record, 184, 172);
}
