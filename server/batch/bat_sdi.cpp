// Selective dissemination of information: borrowers' search profiles (record type PROFS) kept
// by the service commands SDI_SEARCH, SDI_GET, SDI_NEW, SDI_MODIFY and SDI_DELETE, and run by
// the jobs SDI_RUN (one profile) and SDI_ALL (every profile that is due). A run searches the
// titles, keeps the new or changed ones of the profile's sublibrary, and writes one "SDIRESULT"
// printout per profile with hits, addressed for mailing.
//
// Rights: listing, showing and running need batch position 10, changing position 3. A profile
// run for the web catalogue's end user (application WWW) must be his own. The mail goes to the
// profile's own address only when it is one plain address, else to the borrower's.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/dat.h"
#include "server/foundation/lst.h"
#include "server/foundation/storage/dbm.h"
#include "server/interchange/report/xprt.h"
#include "server/records/display_formats.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/link_expansion.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/records/result_sets.h"
#include "server/records/sorting.h"
#include "server/circulation/ciu.h"
#include "server/services/utl.h"

namespace {

constexpr int RIGHT_READ = 10;  // list, show and run profiles
constexpr int RIGHT_WRITE = 3;  // create, change and delete profiles
constexpr int MSG_RUN = 181;    // Util: profiles run
constexpr int MSG_SENT = 162;   // Util: results sent
constexpr int E_MISSING = -34;  // a required profile field is empty
constexpr int E_NO_OWNER = -35; // no borrower link after preparation
constexpr int E_SEVERAL = -458;
constexpr int E_SYNTAX_1 = -506, E_SYNTAX_2 = -507;
constexpr int DEFAULT_LINES = 40;
constexpr int VALUE_MAX = 500;
constexpr int SORT_KEYS = 8;

const char *const kProfileFields[] = {"BOR$L", "BOR$a", "SUB", "002", "003", "100",
                                      "101",   "102",   "103", "104", "105", "106",
                                      "107",   "108",   "109", "110", "111"};

std::string field(Record *rec, const char *ref, int size = VALUE_MAX) {
    return RCS_Text(rec, ref, size, RCS_TRIM_END);
}

int setFile(const char *type) { return UTL_SetFile(type) == 0 ? 0 : BAT_E_NO_FILE; }

bool isSyntaxError(int rc) { return rc == E_SYNTAX_1 || rc == E_SYNTAX_2; }

bool forWebUser() {
    const char *app = BAT_Services.application != nullptr ? BAT_Services.application() : nullptr;
    return app != nullptr && std::strcmp(app, "WWW") == 0;
}

// One plain address: no control characters, no list separators or blanks, one "@".
bool plainAddress(const std::string &a) {
    if (a.empty()) return false;
    int at = 0;
    for (unsigned char c : a) {
        if (c < 0x20 || c == 0x7F || c == ';' || c == ',' || c == ' ') return false;
        if (c == '@') ++at;
    }
    return at == 1 && a.front() != '@' && a.back() != '@';
}

// The pool of POOL= (or the current one) and the profile file made current.
int chooseProfiles(BatchParmList *command) {
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    return setFile("PROFS");
}

int32_t idnParm(BatchParmList *command) {
    return static_cast<int32_t>(std::strtol(BAT_Param(command, "IDN"), nullptr, 10));
}

// The profile's record read in external form with its linked fields.
int readProfile(uint32_t id, OwnedRecord &rec) {
    int rc = UTL_ReadRecord(id, &rec.rec);
    if (rc != 0) return rc < 0 ? rc : BAT_E_NO_RECORD;
    REC_ExpandLink(COMM.current_pool, COMM.current_file, &rec.rec);
    return 0;
}

// The borrower's name ("102") into the reply's file name; the result of reading him.
int ownerName(long borrower, BatchReply *reply) {
    int rc = setFile("USERS");
    if (rc != 0) return rc;
    if (borrower <= 0) return BAT_E_NO_RECORD;
    OwnedRecord rec;
    rc = UTL_ReadRecord(static_cast<uint32_t>(borrower), &rec.rec);
    if (rc != 0) return rc < 0 ? rc : BAT_E_NO_RECORD;
    std::snprintf(reply->filename, sizeof reply->filename, "%s", field(&rec.rec, "102", 100).c_str());
    return 0;
}

// The reply's "ref=value" lines applied to the profile, then its checks.
int applyLines(BatchReply *reply, Record *rec) {
    char *key = nullptr, *value = nullptr;
    int index = 0;
    while (BAT_GetNextReply(&reply->reply, &key, &value, &index) == 0) {
        if (key == nullptr || key[0] == '\0') continue;
        int rc = value != nullptr && value[0] != '\0' ? RCS_Put(rec, key, value) : RCS_Delete(rec, key);
        if (rc < 0) return rc;
    }
    for (const char *required : {"BOR$a", "100", "101"})
        if (field(rec, required).empty()) return E_MISSING;
    if (field(rec, "107") == "O") {
        RCS_Delete(rec, "106");
    } else {
        std::string n = field(rec, "106");
        if (n.empty() || std::strtol(n.c_str(), nullptr, 10) == 0) RCS_Put(rec, "106", "1");
    }
    return 0;
}

// The owner link prepared afresh from the borrower reference BOR$a (mode 'N' or 'U'), which
// stays in the profile as given; -35 when it names no borrower.
int prepareOwner(Record *rec, char mode) {
    const std::string reference = field(rec, "BOR$a");
    RCS_Delete(rec, "BOR$L");
    int rc = REC_Prepare(COMM.current_pool->dd_pool, COMM.current_file->dd_file, rec, mode);
    if (rc < 0) return rc;
    if (field(rec, "BOR$L", 9).empty()) return E_NO_OWNER;
    if (field(rec, "BOR$a").empty()) RCS_Put(rec, "BOR$a", reference.c_str());
    return 0;
}

// The sort keys of "104": numbers separated by ",", at most eight; a leading "-" sorts
// descending. SRT_Set takes up to four keys.
void sortKeys(const std::string &text, uint16_t *keys, char *direction) {
    *direction = !text.empty() && text[0] == '-' ? 'D' : 'A';
    int n = 0;
    size_t at = 0;
    while (at <= text.size() && n < SORT_KEYS) {
        size_t comma = text.find(',', at);
        std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t p = 0;
        while (p < part.size() && (part[p] == ' ' || part[p] == '+' || part[p] == '-')) ++p;
        long k = std::strtol(part.c_str() + p, nullptr, 10);
        if (k > 0 && n < SRT_MAX_KEYS) keys[n++] = static_cast<uint16_t>(k);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    keys[n] = 0;
}

// The printouts of one run of SDI_RUN or SDI_ALL, all in one output file.
struct SdiOutput {
    std::string path;
    bool opened = false;
    int sent = 0;
    int close() {
        if (!opened) return 0;
        opened = false;
        return XPRT_Close();
    }
};

// Runs one profile; *sent 1 when a printout was written. 0 or the failure.
int runProfile(SdiOutput &out, uint32_t profileId, Record *profile) {
    int rc = setFile("BIBLS");
    if (rc != 0) return rc;
    if (field(profile, "111") != "AC") return 0;
    const std::string search = field(profile, "101");
    if (search.empty()) return 0;

    OwnedSet hits{OwnedSet::Prepared};
    rc = FND_Execute(search.c_str(), &hits.set);
    if (isSyntaxError(rc)) {
        BAT_MsgError(search.c_str(), rc);
        return 0;
    }
    if (rc < 0) return rc;
    const std::string filter = field(profile, "102");
    if (!filter.empty()) {
        OwnedSet filtered{OwnedSet::Prepared};
        rc = FND_Filter(filter.c_str(), &hits.set, &filtered.set, FLT_PASS);
        if (rc < 0) return rc;
        std::swap(hits.set, filtered.set);
    }
    IdList &ids = hits.set.ids;

    // Only the titles created ("N") or changed ("U") since the last run.
    const std::string mode = field(profile, "108");
    if (mode == "N" || mode == "U") {
        std::string since = field(profile, "110");
        if (since.empty()) since = field(profile, "002");
        if (!since.empty()) {
            // The title file's own date tags (the catalogue's stamp tags, else 002 and 003).
            const CatDateTags dates = CAT_DateTags(COMM.current_file->dd_file);
            uint32_t kept = 0;
            for (uint32_t i = 0; i < ids.count; ++i) {
                OwnedRecord title;
                if (UTL_ReadRecord(static_cast<uint32_t>(ids.ids[i]), &title.rec) != 0) continue;
                if (field(&title.rec, mode == "N" ? dates.created : dates.changed, 8) >= since)
                    ids.ids[kept++] = ids.ids[i];
            }
            ids.count = kept;
        }
    }
    // Only titles without items, or with an item of the profile's sublibrary.
    const std::string sub = field(profile, "SUB", 5);
    ApplDictFile *titles = COMM.current_file;
    if (!sub.empty() && GEN_ADLink(titles->links, "MEX") != nullptr) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < ids.count; ++i) {
            COMM.current_file = titles;
            OwnedList items;
            char target[4] = "";
            rc = UTL_GetLinkList(static_cast<uint32_t>(ids.ids[i]), "MEX", target, &items.list);
            if (rc != 0) {
                COMM.current_file = titles;
                return rc;
            }
            bool keep = items.list.count == 0;
            if (!keep) {
                ApplDictFile *itemFile = GEN_ADFile(COMM.current_pool->files, target);
                if (itemFile != nullptr) {
                    COMM.current_file = itemFile;
                    BAT_FilterListSub(&items.list, "SUB", sub.c_str());
                    keep = items.list.count > 0;
                }
            }
            if (keep) ids.ids[kept++] = ids.ids[i];
        }
        ids.count = kept;
        COMM.current_file = titles;
    }
    const std::string sort = field(profile, "104");
    if (!sort.empty() && ids.count > 1) {
        uint16_t keys[SRT_MAX_KEYS + 1];
        char direction = 'A';
        sortKeys(sort, keys, &direction);
        if (keys[0] != 0 && (rc = SRT_Set(&hits.set, keys, direction)) != 0) return rc;
    }
    if (ids.count == 0) return 0;

    // The address: the profile's own when it is one plain address, else the borrower's.
    std::string address = field(profile, "105");
    if (!plainAddress(address)) {
        address.clear();
        const char *mail = nullptr;
        char language[6] = "";
        long borrower = std::strtol(field(profile, "BOR$L", 9).c_str(), nullptr, 10);
        if (borrower > 0 && CIU_GetMailAddress(borrower, &mail, language) == 0 && mail != nullptr)
            address = mail;
        if (!plainAddress(address)) return 0;
    }
    if ((rc = setFile("PROFS")) != 0) return rc;
    rc = out.opened ? XPRT_Reopen("SDIRESULT") : XPRT_Open(out.path.c_str(), "SDIRESULT");
    if (rc != 0) return rc;
    out.opened = true;
    std::string subject = field(profile, "109");
    if (subject.empty()) subject = field(profile, "100");
    XPRT_Param(XPRT_OPT_EMAIL, address.data());
    XPRT_Param(XPRT_OPT_SUBJECT, subject.data());
    rc = XPRT_Record(static_cast<int32_t>(profileId), profile, "SDIRESULT");
    if (rc == 0 && (rc = setFile("BIBLS")) == 0) {
        std::string form = field(profile, "103", 19);
        rc = XPRT_List(&hits.set, form.empty() ? nullptr : form.c_str());
    }
    if (rc != 0) return rc;
    ++out.sent;
    return 0;
}

// Stores a changed profile (the profile file current).
int storeProfile(Record *rec) {
    int rc = setFile("PROFS");
    if (rc == 0) rc = UTL_UpdateRecord(rec);
    return rc;
}

// The next run date of a profile: "110" plus its interval, SELECT for unit "O".
std::string nextRun(Record *profile, const std::string &select) {
    std::string last = field(profile, "110", 8);
    std::string unit = field(profile, "107", 1);
    long n = std::strtol(field(profile, "106").c_str(), nullptr, 10);
    if (n <= 0) n = 1;
    char out[DAT_MAXTEXT] = "";
    if (unit == "O") return select;
    if (unit == "D" && DAT_AddDays(6, 6, last.c_str(), out, static_cast<int>(n)) == 0) return out;
    if (unit == "W" && DAT_AddDays(6, 6, last.c_str(), out, static_cast<int>(7 * n)) == 0) return out;
    if (unit == "M" && DAT_AddMonth(6, 6, last.c_str(), out, static_cast<int>(n)) == 0) return out;
    return last;
}

// The output name of SDI_RUN: "sdiresult." and the profile's name with every character
// outside letters, digits, "_" and "-" made "_", so that it never leads out of the folder.
std::string runOutputName(const std::string &name) {
    std::string safe = name;
    for (char &c : safe)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) c = '_';
    return "sdiresult." + safe;
}

// The profile IDN names, read for a change: the pool and file chosen, the right to change
// checked, the pool opened for update (closed by guard).
int readForChange(BatchParmList *command, BatchPoolGuard &guard, OwnedRecord &rec) {
    int rc = chooseProfiles(command);
    if (rc != 0) return rc;
    if ((rc = BAT_Permission(COMM.current_user, RIGHT_WRITE)) != 0) return rc;
    const int32_t id = idnParm(command);
    if (id <= 0) return BAT_E_PARAM;
    if ((rc = BAT_PoolOpen('U', 'Y')) < 0) return rc;
    guard.open = true;
    rc = UTL_ReadRecord(static_cast<uint32_t>(id), &rec.rec);
    return rc == 0 ? 0 : rc < 0 ? rc : BAT_E_NO_RECORD;
}

} // namespace

int BAT_SdiSearch(BatchParmList *command, BatchReply *reply) {
    int rc = BAT_SelectPoolParm(command);
    if (rc != 0) return rc;
    if ((rc = BAT_Permission(COMM.current_user, RIGHT_READ)) != 0) return rc;
    char barcode[21];
    BAT_ParmCopy(command, "BARCODE", barcode, nullptr, 20, 0);
    BatchPoolGuard guard;
    if ((rc = BAT_PoolOpen('I', 'Y')) < 0) return rc;
    guard.open = true;
    OwnedSet profiles{OwnedSet::Prepared};
    reply->number_lines = reply->total_number_lines = 0;
    if (barcode[0] == '\0') {
        if ((rc = setFile("PROFS")) != 0) return rc;
        if ((rc = FND_Execute("IDN=1 < *", &profiles.set)) != 0) return rc;
    } else {
        if ((rc = setFile("USERS")) != 0) return rc;
        // The barcode stays one quoted term: one holding a quote finds nobody.
        if (std::strchr(barcode, '"') != nullptr) return BAT_E_NO_RECORD;
        OwnedSet found{OwnedSet::Prepared};
        rc = FND_Execute((std::string("BAR=\"") + barcode + "\"").c_str(), &found.set);
        if (rc != 0) return rc;
        if (found.set.ids.count == 0) return BAT_E_NO_RECORD;
        if (found.set.ids.count > 1) return E_SEVERAL;
        uint32_t borrower = static_cast<uint32_t>(found.set.ids.ids[0]);
        OwnedRecord rec;
        if (UTL_ReadRecord(borrower, &rec.rec) == 0)
            std::snprintf(reply->filename, sizeof reply->filename, "%s", field(&rec.rec, "102", 100).c_str());
        char target[4] = "";
        if ((rc = UTL_GetLinkList(borrower, "SDI", target, &profiles.set.ids)) != 0) return rc;
        if ((rc = setFile("PROFS")) != 0) return rc;
        profiles.set.file = static_cast<int16_t>(COMM.current_file->dd_file->number);
    }
    if ((rc = SET_Put(&profiles.set)) != 0) return rc;
    reply->setno = profiles.set.number;
    uint32_t count = 0;
    SET_Count(&profiles.set, &count);
    if (count == 0) return 0;
    reply->total_number_lines = static_cast<int32_t>(count) + 1;
    int lines = reply->number_lines > 0 ? reply->number_lines : DEFAULT_LINES;
    MEM_DataClear(&reply->reply);
    rc = FRM_List(&profiles.set, nullptr, 1, &reply->reply, &lines, 'L');
    reply->number_lines = rc == 0 ? lines + 1 : 0;
    return rc;
}

int BAT_SdiGet(BatchParmList *command, BatchReply *reply) {
    int rc = chooseProfiles(command);
    if (rc != 0) return rc;
    if ((rc = BAT_Permission(COMM.current_user, RIGHT_READ)) != 0) return rc;
    int32_t id = idnParm(command);
    if (id <= 0) return BAT_E_PARAM;
    BatchPoolGuard guard;
    if ((rc = BAT_PoolOpen('I', 'Y')) < 0) return rc;
    guard.open = true;
    OwnedRecord rec;
    if ((rc = readProfile(static_cast<uint32_t>(id), rec)) != 0) return rc;
    MEM_DataClear(&reply->reply);
    reply->number_lines = reply->total_number_lines = 0;
    for (const char *ref : kProfileFields) {
        std::string line = std::string(ref) + "=" + field(&rec.rec, ref);
        BAT_FrmLine(line.c_str(), &reply->reply);
        ++reply->number_lines;
        ++reply->total_number_lines;
    }
    return ownerName(std::strtol(field(&rec.rec, "BOR$L", 9).c_str(), nullptr, 10), reply);
}

int BAT_SdiNew(BatchParmList *command, BatchReply *reply) {
    int rc = chooseProfiles(command);
    if (rc != 0) return rc;
    if ((rc = BAT_Permission(COMM.current_user, RIGHT_WRITE)) != 0) return rc;
    BatchPoolGuard guard;
    if ((rc = BAT_PoolOpen('U', 'Y')) < 0) return rc;
    guard.open = true;
    OwnedRecord rec;
    if ((rc = REC_Init(&rec.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    if ((rc = applyLines(reply, &rec.rec)) != 0) return rc;
    if (field(&rec.rec, "002").empty()) RCS_Put(&rec.rec, "002", DAT_Today().c_str());
    if ((rc = prepareOwner(&rec.rec, 'N')) != 0) return rc;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    rc = REC_Insert(pool, file, &rec.rec);
    return rc < 0 ? rc : 0;
}

int BAT_SdiModify(BatchParmList *command, BatchReply *reply) {
    BatchPoolGuard guard;
    OwnedRecord rec;
    int rc = readForChange(command, guard, rec);
    if (rc != 0) return rc;
    REC_ExpandLink(COMM.current_pool, COMM.current_file, &rec.rec); // BOR$a of the stored owner
    if ((rc = applyLines(reply, &rec.rec)) != 0) return rc;
    RCS_Put(&rec.rec, "003", DAT_Today().c_str());
    if ((rc = prepareOwner(&rec.rec, 'U')) != 0) return rc;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    rc = REC_Update(pool, file, &rec.rec, nullptr);
    return rc < 0 ? rc : 0;
}

int BAT_SdiDelete(BatchParmList *command, BatchReply *) {
    BatchPoolGuard guard;
    OwnedRecord rec;
    int rc = readForChange(command, guard, rec);
    if (rc != 0) return rc;
    rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &rec.rec);
    return rc < 0 ? rc : 0;
}

int BAT_SdiRun(BatchParmList *command, BatchReply *reply) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, "PROFS", language);
    if (rc < 0) return rc;
    struct Close {
        ~Close() { BAT_PoolClose(); }
    } close;
    if ((rc = BAT_Permission(COMM.current_user, RIGHT_READ)) != 0) return rc;
    const char *select = BAT_Param(command, "SELECT");
    OwnedSet found{OwnedSet::Prepared};
    rc = FND_Execute(select, &found.set);
    if (rc == 0 && found.set.ids.count != 1) rc = found.set.ids.count == 0 ? BAT_E_NO_RECORD : E_SEVERAL;
    if (rc == BAT_E_NO_RECORD || rc == E_SEVERAL || isSyntaxError(rc)) {
        BAT_MsgError(select, rc);
        return 0;
    }
    if (rc < 0) return rc;
    const uint32_t id = static_cast<uint32_t>(found.set.ids.ids[0]);
    OwnedRecord profile;
    if (readProfile(id, profile) != 0) return 0;
    // The web catalogue runs only its end user's own profiles.
    if (forWebUser()) {
        long owner = std::strtol(field(&profile.rec, "BOR$L", 9).c_str(), nullptr, 10);
        if (COMM.end_user_id <= 0 || owner != COMM.end_user_id) {
            BAT_MsgError(select, BAT_E_PERMISSION);
            return BAT_E_PERMISSION;
        }
    }
    char path[BAT_PATH_MAX];
    if ((rc = BAT_OutputFile(command, path, runOutputName(field(&profile.rec, "100", 30)).c_str())) != 0)
        return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%.100s", path);
    SdiOutput out;
    out.path = path;
    rc = runProfile(out, id, &profile.rec);
    if (rc == 0 && field(&profile.rec, "107") == "O" && field(&profile.rec, "111") == "AC") {
        OwnedRecord stored;
        if ((rc = setFile("PROFS")) == 0 && (rc = UTL_ReadRecord(id, &stored.rec)) == 0) {
            RCS_Put(&stored.rec, "110", DAT_Today().c_str());
            rc = storeProfile(&stored.rec);
        }
    }
    BAT_MsgLog("1", MSG_RUN);
    BAT_MsgLog(BAT_Format("%d", out.sent).c_str(), MSG_SENT);
    int closed = out.close();
    return rc != 0 ? rc : closed;
}

int BAT_SdiAll(BatchParmList *command, BatchReply *reply) {
    char language[4] = "";
    int rc = BAT_OpenGen(command, "PROFS", language);
    if (rc < 0) return rc;
    struct Close {
        ~Close() { BAT_PoolClose(); }
    } close;
    if ((rc = BAT_Permission(COMM.current_user, RIGHT_READ)) != 0) return rc;
    char select[DAT_MAXTEXT + 8] = "";
    if (BAT_ReadDate(command, "SELECT", select, 1) != 0 || select[0] == '\0') return BAT_E_PARAM;
    char path[BAT_PATH_MAX];
    if ((rc = BAT_OutputFile(command, path, BAT_ParmDefault(command, "OUTPUT"))) != 0) return rc;
    std::snprintf(reply->filename, sizeof reply->filename, "%.100s", path);
    SdiOutput out;
    out.path = path;
    ApplDictFile *profiles = COMM.current_file;
    int32_t last = 0;
    rc = DBM_LastId(COMM.current_pool->dd_pool->name, profiles->dd_file->number, &last);
    long run = 0;
    for (int32_t id = 1; rc >= 0 && id <= last; ++id) {
        if (BAT_Yield() < 0) break;
        COMM.current_file = profiles;
        OwnedRecord profile;
        int r = UTL_ReadRecord(static_cast<uint32_t>(id), &profile.rec);
        if (r != 0) {
            if (r != BAT_E_NO_RECORD) rc = r;
            continue;
        }
        if (field(&profile.rec, "111") != "AC") continue;
        if (!field(&profile.rec, "110").empty() && nextRun(&profile.rec, select) > select) continue;
        COMM.current_file = profiles;
        OwnedRecord expanded;
        if ((rc = readProfile(static_cast<uint32_t>(id), expanded)) != 0) break;
        if ((rc = runProfile(out, static_cast<uint32_t>(id), &expanded.rec)) != 0) break;
        RCS_Put(&profile.rec, "110", select);
        if ((rc = storeProfile(&profile.rec)) != 0) break;
        ++run;
    }
    int closed = out.close();
    if (rc < 0) return rc;
    BAT_MsgLog(BAT_Format("%ld", run).c_str(), MSG_RUN);
    BAT_MsgLog(BAT_Format("%d", out.sent).c_str(), MSG_SENT);
    return closed;
}
