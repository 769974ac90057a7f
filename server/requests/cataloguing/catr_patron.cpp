// Web patron requests: self-service check, loan and return of an item (C9007), the patron's
// selective-dissemination profiles (C9008), his account summary and a note to the library
// (C9013), his open orders (C9016) and the e-shelf of the web end user (C9018).
//
// The patron of C9007, C9008, C9013 and C9016 is the end user verified on the web session
// (COMM.end_user_id). A request that names anyone else (a patron id, a patron key, a profile
// or an order of another patron), or that comes without a verified end user, is refused with
// -129 before anything is read or changed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/web.h"
#include "server/codecs/gen/webbatch.h"
#include "server/codecs/hooks/webbatch_hooks.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/dat.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/format_lookup.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/records/result_sets.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/frame.h"
#include "server/circulation/ciu.h"
#include "server/circulation/csh.h"
#include "server/circulation/loan.h"
#include "server/services/util/err.h"
#include "server/services/util/fix.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

// The negative codes here are passed back as results. IFC_C9008 takes the text of a negative
// result from the group "Common" and the text of a positive one from the service's own group, so
// the sign of a code decides where its message is found.
constexpr int kNotYourself = -129; // names another patron, or no verified end user
constexpr int kNoMemory = -551;
// Also compared with what UTL_ReadRecord returns: this value means the record does not exist,
// while other non-zero results are treated as real read errors. Several handlers depend on that
// difference.
constexpr int kNotStored = -457;
constexpr int kNoFile = -152;
constexpr int kNoForm = -455;
constexpr int kNotStoredShelf = -407;
// Positive on purpose of the message lookup in IFC_C9008: it leads to the service's own group and
// not to "Common".
constexpr int kNoProfiles = 100; // the patron may not keep profiles
constexpr int kProfilePage = 50;
constexpr int kOrderPage = 10;
// Bounds the index into m.eshelf both when a shelf is read and when it is stored.
constexpr int kShelfMax = 200;

// Frees the record on every way out of a scope, including the many early error returns. Helpers
// take it by reference or through a pointer to rec, so that REC_Free runs once, in the scope that
// declared it.
struct HeldRecord {
    Record rec{};
    ~HeldRecord() { REC_Free(&rec); }
};

// The patron the request may act for: the session's verified end user, and only him.
bool isEndUser(long patron) {
    // The test for a positive id matters: without it a session with no end user (0) would match a
    // request or a record whose patron is 0.
    return COMM.end_user_id > 0 && patron == COMM.end_user_id;
}

std::string field(Record *rec, const char *ref, int width) {
    // Callers that need a record number read 9 characters and pass them to atol, so an empty field
    // becomes 0, which isEndUser refuses.
    return RCS_Text(rec, ref, width, RCS_KEEP);
}

// The records that link of patron's record in "USERS" leads to; a link the pool does not
// define leads nowhere.
int patronLinks(long patron, const char *link, IdList *ids) {
    // Leaves "USERS" as the current file. Callers must set the file of the linked records before
    // they read them or build a set with setOf.
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    rc = UTL_GetLinkList(static_cast<uint32_t>(patron), link, nullptr, ids);
    if (rc == UTL_E_NO_LINK) {
        ids->count = 0;
        return 0;
    }
    // Positive results of the link lookup are folded into 0, so callers can treat every non-zero
    // value as an error.
    return rc < 0 ? rc : 0;
}

bool listed(const IdList &ids, long id) {
    for (uint32_t i = 0; i < ids.count; ++i)
        if (ids.ids[i] == id) return true;
    return false;
}

// A set of the current file holding ids.
int setOf(const IdList &ids, OwnedSet &set) {
    // The set takes its pool and file number from COMM, so the file the ids belong to must already
    // be current. An empty list still asks for a size of 1.
    if (SET_Init(&set.set, COMM.current_pool->dd_pool->name, COMM.current_file->dd_file->number,
                 static_cast<int32_t>(std::max<uint32_t>(ids.count, 1))) != 0)
        return kNoMemory;
    for (uint32_t i = 0; i < ids.count; ++i)
        if (LST_Put(&set.set.ids, ids.ids[i]) != 0) return kNoMemory;
    return 0;
}

// ---- C9007 ----

// name: field 102 of the patron ben_idn (nothing without one).
int patronName(C9007Message &m) {
    // A missing patron is no error, because CHECK and RETURN may come without a patron id.
    if (m.ben_idn <= 0) return 0;
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    HeldRecord patron;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(m.ben_idn), &patron.rec)) != 0) return rc;
    STR_CopyText(m.name, sizeof m.name, field(&patron.rec, "102", 100));
    return 0;
}

// Fills data_lines with the "WEBFORM" display of item_idn, which must be set beforehand. The line
// count is stored even when the display fails. "ITEMS" stays current afterwards, so a caller that
// goes on to loans must switch files.
int itemDisplay(C9007Message &m) {
    int rc = UTL_SetFile("ITEMS");
    if (rc != 0) return rc;
    int lines = 0;
    rc = FRM_Record(static_cast<uint32_t>(m.item_idn), "WEBFORM", &m.data_lines, &lines);
    m.no_lines = lines;
    return rc;
}

// The borrower of the item's current loan (0 when it has none).
long loanBorrower(long item) {
    // A loan is stored under the number of its item, so the item number is used directly to read
    // "LOANS". Any failure gives 0, which isEndUser never accepts, so a return is refused when the
    // loan cannot be read.
    if (item <= 0 || UTL_SetFile("LOANS") != 0) return 0;
    HeldRecord loan;
    if (UTL_ReadRecord(static_cast<uint32_t>(item), &loan.rec) != 0) return 0;
    return std::atol(field(&loan.rec, "BOR$L", 9).c_str());
}

// Resolves the patron first, then the barcode, then the loan status. The order matters:
// itemDisplay needs the item_idn found from the barcode, and a foreign patron key must be refused
// before the item is looked up.
int selfCheck(C9007Message &m) {
    // selfServiceAllowed can only test a patron id. The patron behind a key is known only after
    // this lookup, so the identity test is made again here. Without a key, ben_idn stays as the
    // request gave it: 0 or the end user.
    if (m.userkey[0] != '\0') {
        long found = 0;
        int rc = CIU_FindBen(m.userkey, &found);
        if (rc != 0) return rc;
        if (!isEndUser(found)) return kNotYourself;
        m.ben_idn = static_cast<int32_t>(found);
    }
    int rc = patronName(m);
    if (rc != 0) return rc;
    long item = 0;
    if ((rc = CIU_FindMexFix(m.barcode, nullptr, nullptr, &item, nullptr)) != 0) return rc;
    m.item_idn = static_cast<int32_t>(item);
    if ((rc = itemDisplay(m)) != 0) return rc;
    // Cleared before the loan is read, so that an item never lent answers with an empty status and
    // not with text from the request.
    m.status[0] = '\0';
    // itemDisplay left "ITEMS" current, and reading item_idn there would give the item record
    // instead of its loan.
    if ((rc = UTL_SetFile("LOANS")) != 0) return rc;
    HeldRecord loan;
    rc = UTL_ReadRecord(static_cast<uint32_t>(m.item_idn), &loan.rec);
    if (rc == kNotStored) return 0; // not lent yet: no status
    if (rc != 0) return rc;
    STR_CopyText(m.status, sizeof m.status, field(&loan.rec, "100", 1));
    return 0;
}

// The loan functions take an item as a key text. Item 123 becomes "IDN=000000123".
std::string itemKey(long item) {
    char key[24];
    std::snprintf(key, sizeof key, "IDN=%09ld", item);
    return key;
}

// Checks the patron, lends the item only if the check raised nothing, and then shows the item in
// either case. errors is added to, not set; REQ_C9007 joins it with the flushed messages.
int selfLoan(C9007Message &m, int &errors) {
    int rc = patronName(m);
    if (rc != 0) return rc;
    unsigned checked = 0;
    int result =
        CIU_CheckBen(m.ben_idn, CIU_CHECK_SELF_LOAN, nullptr, nullptr, &checked, &m.error_lines);
    errors += static_cast<int>(checked);
    // Both values must be 0: result reports a failure of the check itself, while checked counts
    // objections to the patron that were written to error_lines.
    if (result == 0 && checked == 0) {
        // Without a configuration set for the session, the main set supplies the parameter.
        ParamSet set = COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
        const char *force = PAR_GetString(set, "Circulation", "ForceSelfService");
        int warned = 0;
        result = LOAN_LoanItem(m.ben_idn, itemKey(m.item_idn).c_str(), 0, nullptr, nullptr, nullptr,
                               force, nullptr, nullptr, nullptr, &m.error_lines, &warned);
        errors += warned;
        // Warnings that kept the item from being lent are the answer, as message lines.
        if (result == LOAN_WARNING) result = 0;
    }
    // Runs after a refused loan too, so the answer still shows the item. An error of the display
    // takes precedence over the loan's result.
    rc = itemDisplay(m);
    return rc != 0 ? rc : result;
}

int selfReturn(C9007Message &m, int &errors) {
    int result = 0;
    // Stays true when no patron id was sent. The patron check is then skipped, and
    // selfServiceAllowed has already made sure that the item is lent to the end user.
    bool ready = true;
    if (m.ben_idn > 0) {
        unsigned checked = 0;
        result = CIU_CheckBen(m.ben_idn, CIU_CHECK_SELF_RETURN, nullptr, nullptr, &checked,
                              &m.error_lines);
        errors += static_cast<int>(checked);
        ready = result == 0 && checked == 0;
    }
    if (ready) {
        long borrower = 0;
        char date[9] = "", hour[5] = "";
        result = LOAN_ReturnItem(itemKey(m.item_idn).c_str(), nullptr, nullptr, &borrower, "N",
                                 date, hour, nullptr, nullptr, nullptr);
        // The borrower reported by the return replaces the id of the request, before patronName
        // below uses it. If borrower is still 0, no name is looked up.
        m.ben_idn = static_cast<int32_t>(borrower);
    }
    int rc = patronName(m);
    if (rc != 0) return rc;
    rc = itemDisplay(m);
    return rc != 0 ? rc : result;
}

// Refusals before anything is read: a patron id of someone else; a return of an item that
// is not lent to the end user.
int selfServiceAllowed(const C9007Message &m) {
    // Comes first because CHECK without a patron id would pass the tests below even with no
    // verified end user.
    if (COMM.end_user_id <= 0) return kNotYourself;
    // A loan must name its patron: ben_idn 0 fails isEndUser here, while the test for the other
    // actions lets 0 through.
    if (IFC_IsAction(m.header.action, "LOAN")) return isEndUser(m.ben_idn) ? 0 : kNotYourself;
    if (m.ben_idn != 0 && !isEndUser(m.ben_idn)) return kNotYourself;
    if (IFC_IsAction(m.header.action, "RETURN") && !isEndUser(loanBorrower(m.item_idn)))
        return kNotYourself;
    return 0;
}

} // namespace

// Opens the error collection, tests the right to act, runs one action and then flushes. Refusals
// and failures also reach the flush, since no path returns early. An action other than the three
// does nothing and gives 0 once the patron test is passed.
int REQ_C9007(C9007Message &m, char *) {
    UTL_OpenErrInfo("C04");
    int errors = 0;
    int rc = selfServiceAllowed(m);
    if (rc == 0) {
        if (IFC_IsAction(m.header.action, "CHECK"))
            rc = selfCheck(m);
        else if (IFC_IsAction(m.header.action, "LOAN"))
            rc = selfLoan(m, errors);
        else if (IFC_IsAction(m.header.action, "RETURN"))
            rc = selfReturn(m, errors);
    }
    int flushed = 0;
    UTL_FlushErrInfo(&m.error_lines, &flushed, nullptr);
    // Adds the messages the workers counted to those just flushed: 2 warnings from a loan and 1
    // flushed line give 3.
    m.no_error_lines = errors + flushed;
    return rc;
}

namespace {

// ---- C9008 ----

// The patron's "HOME" permission record allows profiles (field 214 "Y...").
int mayKeepProfiles(long patron) {
    HeldRecord rec;
    int rc = UTL_ReadBenPrm(patron, nullptr, &rec.rec, nullptr, "HOME");
    if (rc != 0) return rc;
    // Returns 0 when allowed, the positive 100 when not, while a failed read above keeps its own
    // code.
    return field(&rec.rec, "214", 1) == "Y" ? 0 : kNoProfiles;
}

// Reads profile id of "PROFS" into rec: 0, -457 when it is not stored, or a read error.
int readProfile(long id, HeldRecord &rec) {
    // The file is set before the id is tested, so "PROFS" is current even when the answer is -457
    // for an id of 0 or less.
    int rc = UTL_SetFile("PROFS");
    if (rc != 0) return rc;
    if (id <= 0) return kNotStored;
    return UTL_ReadRecord(static_cast<uint32_t>(id), &rec.rec);
}

// Ownership is read from the stored record's own patron link, not from the request, so a ben_idn
// sent with the request cannot claim a profile.
bool ownsProfile(Record *rec) {
    return isEndUser(std::atol(field(rec, "BOR$L", 9).c_str()));
}

int profileList(C9008Message &m) {
    OwnedList ids;
    int rc = patronLinks(m.ben_idn, "SDI", &ids.list);
    if (rc != 0) return rc;
    // patronLinks left "USERS" current; the set and the list display must work on the profiles'
    // file.
    if ((rc = UTL_SetFile("PROFS")) != 0) return rc;
    OwnedSet set;
    if ((rc = setOf(ids.list, set)) != 0) return rc;
    m.total_no_lines = static_cast<int32_t>(set.count());
    // total_no_lines keeps the full count and no_lines is held to one page: 120 profiles give 120
    // and 50.
    m.no_lines = std::min(m.total_no_lines, kProfilePage);
    // List positions count from 1, so an unset start means the first profile.
    if (m.start == 0) m.start = 1;
    int lines = m.no_lines;
    return FRM_List(&set.set, nullptr, m.start, &m.listdsp, &lines, 'L');
}

} // namespace

// Answers GET by itself, sends unknown actions to profileList, and takes NEW, MODIFY and DELETE
// through ownership, permission and then the write. "PROFS" must be current for that last step.
int REQ_C9008(C9008Message &m, char *) {
    // The calls that take this table move values between the record and the message, so m has to
    // be the process-wide message that IFC_C9008 passes in.
    FixedField *table = IFC_GetFixC9008();
    const char *action = m.header.action;
    bool get = IFC_IsAction(action, "GET"), isNew = IFC_IsAction(action, "NEW"),
         modify = IFC_IsAction(action, "MODIFY"), remove = IFC_IsAction(action, "DELETE");
    // Needed for GET in particular, which the next test leaves out.
    if (COMM.end_user_id <= 0) return kNotYourself;
    // Every step but GET acts for the patron ben_idn; the profile's own link decides the rest.
    if (!get && !isEndUser(m.ben_idn)) return kNotYourself;
    if (get) {
        HeldRecord rec;
        int rc = readProfile(m.sdi_idn, rec);
        if (rc != 0) return rc;
        // GET need not name a patron, so this is where a profile of someone else is stopped,
        // before its fields are copied into the message.
        if (!ownsProfile(&rec.rec)) return kNotYourself;
        rc = FIX_ReadRecord(&rec.rec, table);
        m.sdi_idn = static_cast<int32_t>(rec.rec.id);
        return rc;
    }
    if (!isNew && !modify && !remove) return profileList(m);
    // Another patron's profile is refused before the permission is looked at.
    HeldRecord rec;
    // Keeps the outcome of the read. A profile that is not stored is reported only after the
    // permission check, so a patron without the right to profiles gets 100 and not -457.
    int found = 0;
    if (!isNew) {
        found = readProfile(m.sdi_idn, rec);
        if (found != 0 && found != kNotStored) return found;
        if (found == 0 && !ownsProfile(&rec.rec)) return kNotYourself;
    }
    int rc = mayKeepProfiles(m.ben_idn);
    if (rc != 0) return rc;
    // The permission check reads other records, and the write below goes to whatever file is
    // current.
    if ((rc = UTL_SetFile("PROFS")) != 0) return rc;
    FIX_SetCurlen(table);
    if (isNew) {
        rc = FIX_CSInsertRecord(&rec.rec, table, &m.header, "NEW");
        if (rc != 0) return rc;
        // The number given to the new record goes back to the client, which needs it for later
        // GET, MODIFY or DELETE requests.
        m.sdi_idn = static_cast<int32_t>(rec.rec.id);
        return 0;
    }
    // Only -457 can still be here: other errors returned above, and NEW leaves found at 0.
    if (found != 0) return found;
    if (modify) return FIX_CSUpdateRecord(&rec.rec, table, &m.header, "UPD");
    rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec.rec);
    return rc < 0 ? rc : 0;
}

// The message record of C9008 is the process-wide one: its fixed-field table points into it.
int IFC_C9008(int32_t &length, char *record) {
    // Unpacks the request, runs it, adds a message for a non-zero result and packs the answer into
    // the same buffer. length carries the size of the request on entry and of the answer on
    // return.
    C9008Message &msg = *IFC_GetReqC9008();
    // The message outlives the request, so it is reset first; otherwise fields of the previous
    // request could remain in it.
    IFC_IniC9008(&msg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC9008(remaining, in, &msg, 0);
    // A request that cannot be unpacked is not run; its negative result goes straight to the
    // message below.
    if (result >= 0) result = REQ_C9008(msg, record);
    if (result != 0) {
        char group[4];
        // The group is the first three characters of the service: "C9008" gives "C90".
        std::snprintf(group, sizeof group, "%.3s", msg.header.service);
        put_hdrmessage(result < 0 ? "Common" : group, &msg.header, result);
    }
    int32_t written = 0;
    char *out = record;
    // Packed after failures too, so the client receives the header with its message.
    IFC_PutC9008(written, out, &msg, 0);
    length = written;
    return result;
}

namespace {

// ---- C9013 ----

int storeNote(C9013Message &m) {
    // Reads the patron's "HOME" permission only to learn the number of the local record behind it,
    // then writes the note to that record in "PERMS". Where no such number is given, nothing is
    // written and the result is 0.
    HeldRecord patron;
    long local = 0;
    int rc = UTL_ReadBenPrm(m.id, nullptr, &patron.rec, &local, "HOME");
    if (rc != 0) return rc;
    if (local <= 0) return 0;
    if ((rc = UTL_SetFile("PERMS")) != 0) return rc;
    HeldRecord perm;
    if ((rc = UTL_ReadRecord(static_cast<uint32_t>(local), &perm.rec)) != 0) return rc;
    if ((rc = RCS_Put(&perm.rec, "203", m.note)) < 0) return rc;
    rc = UTL_UpdateRecord(&perm.rec);
    return rc < 0 ? rc : 0;
}

// The picture: [Directories] BorPict, "/" and the record's picture name, else the pool's
// first letter and the patron id; empty when no folder is set.
std::string picturePath(Record *patron, long id) {
    ParamSet set = COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
    const char *folder = PAR_GetString(set, "Directories", "BorPict");
    if (folder == nullptr || folder[0] == '\0') return "";
    std::string name = field(patron, "PIC", 100);
    // With pool "ABC01" and patron 42 the name is "A000000042.jpg"; without a pool name it is
    // "L000000042.jpg".
    if (name.empty()) {
        char own[32];
        const char *pool = COMM.current_pool != nullptr ? COMM.current_pool->name : nullptr;
        std::snprintf(own, sizeof own, "%c%09ld.jpg", pool != nullptr && pool[0] ? pool[0] : 'L',
                      id);
        name = own;
    }
    return std::string(folder) + "/" + name;
}

// Counts the records a link of the patron leads to, restricted by filter when one is given. A link
// the pool does not define counts as 0, so an installation without it still gets its summary.
int linkedCount(const char *link, long id, const CiuLimit *filter, long *count) {
    *count = 0;
    int rc = CIU_CountLinked("USERS", link, id, filter, count);
    return rc == UTL_E_NO_LINK ? 0 : rc;
}

} // namespace

int REQ_C9013(C9013Message &m, char *) {
    // The id is tested before the action, so neither the note nor the summary can concern another
    // patron.
    if (!isEndUser(m.id)) return kNotYourself;
    int rc = 0;
    // Stored before the patron is read, so that the note in the answer comes from the records
    // after the change.
    if (IFC_IsAction(m.header.action, "SENDNOTE") && (rc = storeNote(m)) != 0) return rc;
    HeldRecord patron;
    if ((rc = UTL_ReadBenPrm(m.id, nullptr, &patron.rec, nullptr, "HOME")) != 0) return rc;
    STR_CopyText(m.sublibrary, sizeof m.sublibrary, field(&patron.rec, "SUB", 5));
    STR_CopyText(m.patron_name, sizeof m.patron_name, field(&patron.rec, "102", 100));
    STR_CopyText(m.patron_id, sizeof m.patron_id, field(&patron.rec, "100", 20));
    STR_CopyText(m.patron_status, sizeof m.patron_status, field(&patron.rec, "201", 2));
    STR_CopyText(m.expiry_date, sizeof m.expiry_date, field(&patron.rec, "202", 8));
    STR_CopyText(m.note, sizeof m.note, field(&patron.rec, "203", 80));
    STR_CopyText(m.last_activity_date, sizeof m.last_activity_date, field(&patron.rec, "212", 8));
    STR_CopyText(m.photo_file, sizeof m.photo_file, picturePath(&patron.rec, m.id));

    const char *email = nullptr;
    char language[8] = "";
    // A missing or unreadable address does not fail the summary; the field is simply not filled.
    if (CIU_GetMailAddress(m.id, &email, language) == 0 && email != nullptr)
        STR_CopyText(m.email_address, sizeof m.email_address, email);

    CshCents amount = 0;
    char indicator[4] = "";
    if ((rc = CSH_Balance(m.id, &amount, indicator)) != 0) return rc;
    // The balance is kept in whole cents: 1250 is sent as 12.5. The indicator goes separately in
    // balance_type.
    m.balance = static_cast<double>(amount) / 100.0;
    STR_CopyText(m.balance_type, sizeof m.balance_type, indicator);

    long n = 0;
    if ((rc = linkedCount("VBU", m.id, nullptr, &n)) != 0) return rc;
    m.loan_count = static_cast<int32_t>(n);
    if ((rc = linkedCount("VOR", m.id, nullptr, &n)) != 0) return rc;
    m.hold_count = static_cast<int32_t>(n);
    if ((rc = linkedCount("SDI", m.id, nullptr, &n)) != 0) return rc;
    m.sdi_count = static_cast<int32_t>(n);
    long orders = 0, closed = 0;
    // The entry of null pointers ends the list of conditions.
    const CiuLimit closedOnly[] = {{"103", "CLS", 3}, {nullptr, nullptr, 0}};
    if ((rc = linkedCount("ORD", m.id, nullptr, &orders)) != 0) return rc;
    if ((rc = linkedCount("ORD", m.id, closedOnly, &closed)) != 0) return rc;
    // Open orders are all orders minus the closed ones: 7 and 2 give 5. The two counts are made
    // one after the other, so the floor of 0 keeps a change in between from giving a negative
    // number.
    m.order_count = static_cast<int32_t>(std::max(0L, orders - closed));

    // FRM_Record is given only a number, so "USERS" must be current for it to mean this patron.
    if ((rc = UTL_SetFile("USERS")) != 0) return rc;
    int lines = 0;
    rc = FRM_Record(static_cast<uint32_t>(m.id), "BENINFO", &m.reply, &lines);
    m.no_lines = lines;
    return rc;
}

namespace {

// ---- C9016 ----

// The patron's orders without the closed ones ("CLS" in 103), "ORDER" current.
int openOrders(long patron, OwnedSet &set) {
    OwnedList ids;
    int rc = patronLinks(patron, "ORD", &ids.list);
    if (rc != 0) return rc;
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    OwnedList open;
    LST_Alloc(&open.list, static_cast<int32_t>(std::max<uint32_t>(ids.list.count, 1)));
    for (uint32_t i = 0; i < ids.list.count; ++i) {
        HeldRecord order;
        rc = UTL_ReadRecord(static_cast<uint32_t>(ids.list.ids[i]), &order.rec);
        // A link may lead to an order that is no longer stored; it is passed over, while any other
        // read error ends the request.
        if (rc == kNotStored) continue;
        if (rc != 0) return rc;
        if (field(&order.rec, "103", 3) == "CLS") continue;
        if (LST_Put(&open.list, ids.list.ids[i]) != 0) return kNoMemory;
    }
    // "ORDER" is still current here, as setOf requires, and the set holds only open orders, so
    // page positions and counts leave the closed ones out.
    return setOf(open.list, set);
}

int orderPage(C9016Message &m) {
    OwnedSet set;
    int rc = openOrders(m.id, set);
    if (rc != 0) return rc;
    if (m.start_number <= 0) m.start_number = 1;
    int32_t remaining = static_cast<int32_t>(set.count());
    // A start past the remaining orders lists nothing.
    m.no_lines = std::clamp(remaining - m.start_number + 1, 0, kOrderPage);
    if (m.no_lines == 0) return 0;
    int lines = m.no_lines;
    rc = FRM_List(&set.set, "ORDLIST", m.start_number, &m.order_data, &lines, 'L');
    if (rc != 0) return rc;
    if (lines > 0) {
        // With 23 orders and 10 lines from 11, 23 >= 21 announces more; from 21 with 3 lines, 23
        // >= 24 is false.
        if (remaining >= m.start_number + m.no_lines)
            STR_CopyText(m.have_more, sizeof m.have_more, "Y");
        m.no_lines += 1; // the list form's header line
    } else {
        m.no_lines = 0;
    }
    return 0;
}

// Shows one order of the patron and sets bib_idn to the title it belongs to.
int orderLine(C9016Message &m) {
    OwnedList ids;
    int rc = patronLinks(m.id, "ORD", &ids.list);
    if (rc != 0) return rc;
    // Membership in the patron's own links is the ownership test, made before the order is read.
    // An order that does not exist therefore gets the same -129 as someone else's.
    if (!listed(ids.list, m.ord_idn)) return kNotYourself;
    if ((rc = UTL_SetFile("ORDER")) != 0) return rc;
    HeldRecord order;
    rc = UTL_ReadRecord(static_cast<uint32_t>(m.ord_idn), &order.rec);
    // The patron has the link but the order itself is gone; this gives the positive 1, apart from
    // the negative read errors.
    if (rc == kNotStored) return 1;
    if (rc != 0) return rc;
    m.bib_idn = static_cast<int32_t>(std::atol(field(&order.rec, "BIB", 9).c_str()));
    ApplDictFormat *form = FRM_GetListForm("ORDLIST");
    if (form == nullptr) return kNoForm;
    int flag = 0;
    rc = FRM_ListLine(&m.order_data, form, &order.rec, &flag, 'L');
    FRM_Finish(&m.order_data);
    // flag tells whether a line was produced, so no_lines is 0 or 1 here, without the header line
    // that orderPage adds.
    m.no_lines = flag != 0 ? 1 : 0;
    return rc < 0 ? rc : 0;
}

} // namespace

int REQ_C9016(C9016Message &m, char *) {
    if (!isEndUser(m.id)) return kNotYourself;
    if (IFC_IsAction(m.header.action, "LIST")) return orderPage(m);
    if (IFC_IsAction(m.header.action, "LINE")) return orderLine(m);
    return 0;
}

namespace {

// ---- C9018 ----

// The pool's end-user file made current: 0 or -152.
int shelfFile() {
    // A shelf file number of 0 means the pool has none. On success COMM.current_file is changed
    // and stays so, which the reads and writes in REQ_C9018 depend on.
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || pool->dd_pool == nullptr || pool->dd_pool->shelf_file == 0)
        return kNoFile;
    DataDictFile *dd = GEN_DDFile(pool->dd_pool->files, pool->dd_pool->shelf_file);
    ApplDictFile *file = dd != nullptr ? FRM_AppFile(dd, false) : nullptr;
    if (file == nullptr || file->dd_file == nullptr) return kNoFile;
    COMM.current_file = file;
    return 0;
}

// Entries are numbered from 1, with the code naming the part: entryRef(1, 'a') gives "ENT.1$a" for
// the base and entryRef(1, 'L') gives "ENT.1$L" for the record number.
std::string entryRef(int n, char code) {
    char ref[24];
    std::snprintf(ref, sizeof ref, "ENT.%d$%c", n, code);
    return ref;
}

void readShelf(C9018Message &m, Record *rec) {
    int n = 0;
    while (n < kShelfMax) {
        std::string base = field(rec, entryRef(n + 1, 'a').c_str(), 5);
        // The first entry without a base ends the shelf, so entries must be numbered without gaps.
        if (base.empty()) break;
        STR_CopyText(m.eshelf[n].base, sizeof m.eshelf[n].base, base);
        m.eshelf[n].idnr =
            static_cast<int32_t>(std::atol(field(rec, entryRef(n + 1, 'L').c_str(), 9).c_str()));
        ++n;
    }
    m.no_eshelf = n;
}

// The e-shelf record built anew: id, dates, the end user and the request's entries.
int buildShelf(const C9018Message &m, Record *rec, const std::string &created) {
    if (REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL) != 0) return kNoMemory;
    // The shelf is stored under the end user's own number. That is how REQ_C9018 finds it again,
    // and it allows one shelf per user.
    rec->id = static_cast<uint32_t>(COMM.end_user_id);
    char user[16];
    std::snprintf(user, sizeof user, "%09d", COMM.end_user_id);
    const std::string today = DAT_Sysdate("YYYYMMDD");
    // 002 keeps the creation date of the shelf being replaced and takes today's date only for a
    // new one; 003 is set to today each time.
    if (RCS_Put(rec, "002", created.empty() ? today.c_str() : created.c_str()) < 0 ||
        RCS_Put(rec, "003", today.c_str()) < 0 || RCS_Put(rec, "BOR$L", user) < 0)
        return kNotStoredShelf;
    // The count comes from the request, so it is held to 0 to 200 before it is used as an index.
    int count = std::clamp(m.no_eshelf, 0, kShelfMax);
    for (int i = 0; i < count; ++i) {
        char id[16];
        std::snprintf(id, sizeof id, "%09d", m.eshelf[i].idnr);
        if (RCS_Put(rec, entryRef(i + 1, 'a').c_str(), m.eshelf[i].base) < 0 ||
            RCS_Put(rec, entryRef(i + 1, 'L').c_str(), id) < 0)
            return kNotStoredShelf;
    }
    return 0;
}

} // namespace

// Any action but PUT reads the shelf; PUT replaces it as a whole, so entries missing from the
// request are dropped. The user is taken from the session alone, and without one the message goes
// back unchanged with result 0.
int REQ_C9018(C9018Message &m, char *) {
    if (COMM.end_user_id <= 0) return 0;
    int rc = shelfFile();
    if (rc != 0) return rc;
    HeldRecord stored;
    bool found = UTL_ReadRecord(static_cast<uint32_t>(COMM.end_user_id), &stored.rec) == 0;
    if (!IFC_IsAction(m.header.action, "PUT")) {
        m.no_eshelf = 0;
        if (found) readShelf(m, &stored.rec);
        return 0;
    }
    // Taken from the old record because buildShelf starts from an empty one.
    std::string created = found ? field(&stored.rec, "002", 8) : "";
    HeldRecord rec;
    if (buildShelf(m, &rec.rec, created) != 0) return kNotStoredShelf;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    // found selects update or insert, and the letter given to REC_Prepare must agree with the call
    // that follows.
    rc = REC_Prepare(pool, file, &rec.rec, found ? 'U' : 'N');
    if (rc >= 0)
        rc = found ? REC_Update(pool, file, &rec.rec, nullptr) : REC_Insert(pool, file, &rec.rec);
    // Failures of preparing and storing are all reported as -407.
    return rc < 0 ? kNotStoredShelf : 0;
}
