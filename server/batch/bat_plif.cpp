// Borrower interchange jobs: the import of one borrower (PLIF_ImportRecord) with his logins,
// addresses and permissions, the import and export commands PLIF_IMP and PLIF_EXP, and the
// borrower services of the XML interface, XGETBOR and XPUTBOR.
//
// Verifications (passwords) arrive in the login records and are stored only as the salted
// hash of the patron password; nothing here writes or logs them.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/numeric_conversion.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/xmlw.h"
#include "server/interchange/plif/plif.h"
#include "server/interchange/xml/xmlp.h"
#include "server/interchange/xml/xslt.h"
#include "server/records/duplicate_search.h"
#include "server/records/field_references.h"
#include "server/records/find_filter.h"
#include "server/records/query_parser.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/records/result_sets.h"
#include "server/services/util/prm.h"
#include "server/services/sta.h"
#include "server/services/utl.h"

namespace {

constexpr int kRightImport = 8;  // PLIF_IMP inserts, changes and deletes every borrower
constexpr int kRightExport = 7;  // PLIF_EXP and XGETBOR export them
constexpr int kRightUpdate = 3;  // XPUTBOR stores one
constexpr int kKindLen = 30;     // the record kind ahead of a message text

// Util messages.
constexpr int kMsgInserted = 100, kMsgWritten = 101, kMsgUpdated = 151, kMsgRead = 152,
              kMsgDeleted = 155, kMsgFailed = 168, kMsgTwice = 199, kMsgExists = 200,
              kMsgMissing = 201, kMsgInvalid = 202;

// The settings of one import run and its counters.
struct ImportRun {
    char ignore = 0;      // none unless IGNORE is given
    char remove = ' ';    // DELETE, default blank
    bool doubles = true;  // DUBSRC
    bool defaults = true; // permission defaults set again on update (PRESERVE=N keeps them)
    long read = 0, inserted = 0, updated = 0, deleted = 0;
} run;

std::string value(Record *rec, const char *ref, int size = PLIF_VALUE_MAX) {
    std::vector<char> buf(static_cast<size_t>(size) + 1);
    if (RCS_Get(rec, ref, buf.data(), size) != 0) return "";
    return buf.data();
}

// Takes the value of a working field and removes the field.
std::string take(Record *rec, const char *ref) {
    std::string v = value(rec, ref);
    while (RCS_Delete(rec, ref) == 0 && !value(rec, ref, 1).empty()) {
    }
    return v;
}

long numberOf(const std::string &text, long fallback = -1) {
    if (text.empty()) return fallback;
    char *end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    return end != nullptr && *end == '\0' ? n : fallback;
}

std::string nine(long id) {
    return BAT_Format("%09ld", id);
}

// A message of the import under the record kind: Util message n with its "%s" replaced.
void message(PlifSet *set, const char *kind, int number, const std::string &text) {
    std::string m = MSG_Text("Util", number);
    size_t at = m.find("%s");
    std::string t = text.substr(0, 299);
    if (at != std::string::npos) m.replace(at, 2, t);
    std::string entry(kKindLen, '\0');
    std::memcpy(entry.data(), kind, std::min<size_t>(std::strlen(kind), kKindLen));
    set->texts.push_back(entry + m);
}

std::string kindOf(const std::string &entry) { return std::string(entry.c_str()); }
std::string textOf(const std::string &entry) {
    return entry.size() > static_cast<size_t>(kKindLen) ? entry.substr(kKindLen) : "";
}

bool validAction(char a) { return a == 'I' || a == 'U' || a == 'D' || a == 'A' || a == 'X'; }

// The incoming fields overwrite the stored ones: a text that begins with the ignore
// character leaves the stored field, an empty one removes it, one that begins with the
// delete character removes it as well.
void merge(Record *stored, Record *incoming) {
    FieldDesc f;
    for (int rc = REC_GetFirstField(incoming, &f); rc == 0; rc = REC_GetNextField(incoming, &f)) {
        const std::string tag(f.tag);
        std::string text(reinterpret_cast<const char *>(f.data), f.length);
        if (run.ignore != 0 && !text.empty() && text[0] == run.ignore) continue;
        if (text.empty() || text[0] == run.remove) {
            while (RCS_Delete(stored, tag.c_str()) == 0 && !value(stored, tag.c_str(), 1).empty()) {
            }
            continue;
        }
        RCS_Put(stored, tag.c_str(), text.c_str());
    }
}

// Stores a new record of the current file with the "NEW" event; its id in rec.
int insertNew(Record *rec) {
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    int rc = REC_Prepare(pool, file, rec, 'N');
    if (rc < 0) return rc;
    DataBuffer events{};
    STA_Prepare("NEW", COMM.current_file, rec, &events);
    rc = REC_Insert(pool, file, rec);
    if (rc != 0) {
        STA_Free(&events);
        return rc < 0 ? rc : BAT_E_NO_RECORD;
    }
    return STA_Count(&events);
}

// Reads record id of the current file, merges the incoming record and stores it.
int updateMerged(uint32_t id, Record *incoming) {
    OwnedRecord stored;
    int rc = UTL_ReadRecord(id, &stored.rec);
    if (rc != 0) return rc;
    merge(&stored.rec, incoming);
    return UTL_UpdateRecord(&stored.rec);
}

// The borrower found by the match-id type: 0 none, 1 one (*id), 2 several; negative a failed
// search.
int findBorrower(long type, const std::string &mid, uint32_t *id) {
    *id = 0;
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    if (mid.empty() || type < 0 || type > 2) return 0;
    if (type == 0) {
        // The record number itself: a MID that is no number finds nobody.
        long n = numberOf(mid);
        if (n <= 0 || n > REC_MAX_ID) return 0;
        OwnedRecord r;
        if (UTL_ReadRecord(static_cast<uint32_t>(n), &r.rec) != 0) return 0;
        *id = static_cast<uint32_t>(n);
        return 1;
    }
    // The value stays one term: it is quoted, and a value holding a quote finds nobody.
    if (mid.find('"') != std::string::npos) return 0;
    std::string query = std::string(type == 1 ? "BAR" : "MAT") + "=\"" + mid + "\"";
    ResultSet set{};
    SET_Prepare(&set);
    rc = FND_Execute(query.c_str(), &set);
    if (rc < 0) {
        SET_Free(&set);
        return rc;
    }
    uint32_t n = 0;
    SET_Count(&set, &n);
    if (n >= 1) *id = static_cast<uint32_t>(set.ids.ids[0]);
    SET_Free(&set);
    return n == 0 ? 0 : n == 1 ? 1 : 2;
}

// Moves the logins' numbers and verifications into the borrower's fields; a verification is
// stored only as the salted hash.
void mapLogins(PlifSet *set) {
    static const char *const uidField[3] = {"001", "100", "101"};
    static const char *const verField[3] = {"108", "109", "110"};
    for (Record &login : set->logins) {
        std::string type = value(&login, "TYP");
        long t = numberOf(type);
        if (t < 0 || t > 2) {
            message(set, "LOGIN-REC", kMsgInvalid, type);
            continue;
        }
        std::string uid = value(&login, "UID");
        std::string ver = value(&login, "VER");
        if (!uid.empty()) RCS_Put(&set->borrower, uidField[t], uid.c_str());
        if (ver.empty()) continue;
        const bool hash = value(&login, "ENC") == "Y" &&
                          ver.size() == static_cast<size_t>(USR_HASH_FIELD_LEN) && ver[0] == '$';
        char field[USR_HASH_FIELD_LEN + 1] = "";
        if (hash)
            std::snprintf(field, sizeof field, "%s", ver.c_str());
        else if (USR_HashSecret(ver.data(), ver.size(), field) != 0)
            continue; // no hash can be made: nothing is stored in clear
        RCS_Put(&set->borrower, verField[t], field);
    }
}

// The delinquency and field indexes put their values into the numbered fields.
void mapNumbered(Record *rec) {
    static const char *const dlq[3] = {"112", "114", "116"};
    static const char *const dln[3] = {"113", "115", "117"};
    static const char *const fld[3] = {"121", "122", "123"};
    long ddx = numberOf(take(rec, "DDX"));
    std::string q = take(rec, "DLQ"), n = take(rec, "DLN");
    if (ddx >= 1 && ddx <= 3) {
        if (!q.empty()) RCS_Put(rec, dlq[ddx - 1], q.c_str());
        if (!n.empty()) RCS_Put(rec, dln[ddx - 1], n.c_str());
    }
    long fdx = numberOf(take(rec, "FDX"));
    std::string f = take(rec, "FLD");
    if (fdx >= 1 && fdx <= 3 && !f.empty()) RCS_Put(rec, fld[fdx - 1], f.c_str());
}

// The default flags, expiry date and cash limit of a permission record's status.
void permissionDefaults(Record *rec) {
    std::string sub = value(rec, "SUB", 5), status = value(rec, "201", 2);
    if (sub.empty() || status.empty()) return;
    PrmDefault *flags = PRM_GetDefaults(status.c_str(), sub.c_str());
    for (int i = 0; flags != nullptr && i < PRM_DEFAULTS; ++i)
        RCS_Put(rec, flags[i].tag, flags[i].flag);
    if (value(rec, "202").empty())
        RCS_Put(rec, "202", PRM_GetExpiryDate(status.c_str(), sub.c_str()));
    char amount[32], limit[32];
    CON_DobToNum(PRM_GetCashLimit(status.c_str(), sub.c_str()), amount, 12, 2);
    std::snprintf(limit, sizeof limit, "%12s", amount);
    RCS_Put(rec, "218", limit);
}

// false, with its message, for an action that does not fit the stored record: a new one that
// is there already, or a change or deletion of one that is not there.
bool fits(PlifSet *set, const char *kind, char action, bool found, const std::string &what) {
    if (action == 'I' && found) {
        message(set, kind, kMsgExists, what);
        return false;
    }
    if ((action == 'U' || action == 'D') && !found) {
        message(set, kind, kMsgMissing, what);
        return false;
    }
    return true;
}

int importAddresses(PlifSet *set, uint32_t borrower) {
    for (Record &a : set->addresses) {
        std::string act = take(&a, "ACT");
        char action = act.empty() ? ' ' : act[0];
        if (!validAction(action)) {
            message(set, "ADDR-REC", kMsgInvalid, act);
            continue;
        }
        long seq = numberOf(value(&a, "SEQ"), 0);
        uint32_t found = 0;
        int rc = UTL_GetId("USERS", "ADDRS", borrower, seq, &found);
        if (rc != 0 && rc != UTL_E_NOT_STORED) return rc;
        if (action == 'A') action = found != 0 ? 'U' : 'I';
        const std::string what = BAT_Format("IDN=%ld SEQ=%ld", static_cast<long>(borrower), seq);
        if (!fits(set, "ADDR-REC", action, found != 0, what)) continue;
        if ((rc = UTL_SetFile("ADDRS")) != 0) return rc;
        if (action == 'D') {
            OwnedRecord stored;
            rc = UTL_ReadRecord(found, &stored.rec);
            if (rc == 0)
                rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &stored.rec);
        } else if (action == 'I') {
            RCS_Put(&a, "BOR$L", nine(borrower).c_str());
            rc = insertNew(&a);
        } else if (action == 'U') {
            rc = updateMerged(found, &a);
        }
        if (rc < 0) return rc;
    }
    return 0;
}

int importPermissions(PlifSet *set, uint32_t borrower) {
    for (Record &p : set->permissions) {
        std::string act = take(&p, "ACT");
        char action = act.empty() ? ' ' : act[0];
        if (!validAction(action)) {
            // The remaining permission records of the borrower are not processed.
            message(set, "BOR-REC", kMsgInvalid, act);
            return 0;
        }
        const std::string sub = value(&p, "SUB", 5);
        int rc = UTL_SetFile("PERMS");
        if (rc != 0) return rc;
        IdList ids{};
        rc = ACC_GetSub(COMM.current_file, "USERS", borrower, sub.c_str(), &ids);
        int32_t found = 0;
        if (rc == 0) LST_Get(&ids, 0, &found);
        LST_Free(&ids);
        if (rc < 0) return rc;
        if (action == 'A') action = found != 0 ? 'U' : 'I';
        const std::string what =
            BAT_Format("IDN=%ld SUB=%s", static_cast<long>(borrower), sub.c_str());
        if (!fits(set, "BOR-REC", action, found != 0, what)) continue;
        if ((rc = UTL_SetFile("PERMS")) != 0) return rc;
        if (action == 'I') {
            RCS_Put(&p, "BOR$L", nine(borrower).c_str());
            permissionDefaults(&p);
            rc = insertNew(&p);
        } else if (action == 'U') {
            OwnedRecord stored;
            rc = UTL_ReadRecord(static_cast<uint32_t>(found), &stored.rec);
            if (rc == 0) {
                merge(&stored.rec, &p);
                if (run.defaults) permissionDefaults(&stored.rec);
                rc = UTL_UpdateRecord(&stored.rec);
            }
        } else if (action == 'D') {
            // A "D" of a permission record deletes it.
            OwnedRecord stored;
            rc = UTL_ReadRecord(static_cast<uint32_t>(found), &stored.rec);
            if (rc == 0)
                rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &stored.rec);
        }
        if (rc < 0) return rc;
    }
    return 0;
}

// Reads a borrower in the text form from file or, with xml, the next of the current document.
int readBorrower(FILE *in, PlifSet *set, bool xml) { return PLIF_ReadRecord(in, set, xml ? 1 : 0); }

// Removes a file and names it in nothing: the output of a failed export.
void dropFile(const std::string &path) { std::remove(path.c_str()); }

} // namespace

int PLIF_ImportRecord(PlifSet *set) {
    if (set == nullptr || set->borrower.buffer == nullptr) return BAT_E_PARAM;
    Record *rec = &set->borrower;
    std::string act = take(rec, "ACT");
    char action = act.empty() ? ' ' : act[0];
    if (!validAction(action)) {
        message(set, "USER-REC", kMsgInvalid, act);
        return 0;
    }
    take(rec, "NID");
    take(rec, "NAD");
    take(rec, "NBR");
    const long type = numberOf(take(rec, "TYP"), 0);
    const std::string mid = take(rec, "MID");
    uint32_t id = 0;
    int found = findBorrower(type, mid, &id);
    if (found == 2) {
        message(set, "USER-REC", kMsgTwice, mid);
        return 0;
    }
    const int searchError = found < 0 ? found : 0;
    if (found < 0) found = 0;
    if (action == 'A') action = found ? 'U' : 'I';
    const std::string name = value(rec, "102");
    if (action == 'I' && found) {
        message(set, "USER-REC", kMsgExists, name);
        return 0;
    }
    if ((action == 'U' || action == 'D') && !found) {
        message(set, "USER-REC", kMsgMissing, name);
        return searchError;
    }
    mapNumbered(rec);
    mapLogins(set);
    if (searchError != 0) return searchError;

    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    if (action == 'D') {
        OwnedRecord stored;
        rc = UTL_ReadRecord(id, &stored.rec);
        if (rc == 0) rc = BAT_DelUser(&stored.rec);
        if (rc == 0) {
            ++run.deleted;
        } else {
            message(set, "USER-REC", kMsgFailed, name);
        }
        return 0;
    }
    if (action == 'I') {
        rec->id = 0;
        rc = REC_Prepare(COMM.current_pool->dd_pool, COMM.current_file->dd_file, rec, 'N');
        if (rc >= 0 && run.doubles) {
            IdList doubles{};
            int d = DUB_Search(COMM.current_pool->dd_pool, COMM.current_file->dd_file, rec,
                               &doubles, 'N');
            const bool twin = d >= 0 && doubles.count > 0;
            LST_Free(&doubles);
            if (twin) {
                message(set, "USER-REC", kMsgExists, name);
                return 0;
            }
        }
        if (rc >= 0) {
            DataBuffer events{};
            STA_Prepare("NEW", COMM.current_file, rec, &events);
            rc = REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, rec);
            if (rc == 0) {
                STA_Count(&events);
                ++run.inserted;
                id = rec->id;
            } else {
                STA_Free(&events);
            }
        }
    } else if (action == 'U') {
        rc = updateMerged(id, rec);
        if (rc == 0) ++run.updated;
    }
    if (rc < 0 || (action == 'I' && id == 0)) {
        // A failed store is reported, not dropped without a word.
        message(set, "USER-REC", kMsgFailed, name);
        return 0;
    }
    rec->id = id;
    // Without a borrower ("X" of one not found) there is nothing to hang sub-records on.
    if (id == 0) return 0;
    rc = importAddresses(set, id);
    if (rc == 0) rc = importPermissions(set, id);
    UTL_SetFile("USERS");
    return rc;
}

int BAT_PlifImp(BatchParmList *command, BatchReply *) {
    int rc = BAT_OpenGen(command, "USERS", nullptr);
    if (rc < 0) return rc;
    if (BAT_Permission(COMM.current_user, kRightImport) != 0) return BAT_E_PERMISSION;
    char pool[2], type[4], ignore[2], dubsrc[2], del[2], preserve[2];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    BAT_ParmCopy(command, "TYPE", type, nullptr, 3, 1);
    BAT_ParmCopy(command, "IGNORE", ignore, nullptr, 1, 0);
    BAT_ParmCopy(command, "DUBSRC", dubsrc, nullptr, 1, 0);
    BAT_ParmCopy(command, "DELETE", del, nullptr, 1, 0);
    BAT_ParmCopy(command, "PRESERVE", preserve, nullptr, 1, 0);
    const char *data = BAT_Param(command, "DATA");
    if (data[0] == '\0') return BAT_E_PARAM;
    char path[BAT_PATH_MAX];
    rc = BAT_SafePath(BAT_PATH_DATA, data, path);
    if (rc != 0) return rc;
    const bool xml = std::strcmp(type, "XML") == 0;
    run = ImportRun{};
    run.ignore = ignore[0];
    run.doubles = !(dubsrc[0] == 'N' || dubsrc[0] == 'n');
    if (BAT_Param(command, "DELETE")[0] != '\0') run.remove = del[0];
    run.defaults = !(preserve[0] == 'N' || preserve[0] == 'n');

    FILE *in = nullptr;
    XmlParser *parser = nullptr;
    if (xml) {
        std::string source = path;
        const char *xslt = BAT_Param(command, "XSLT");
        if (xslt[0] != '\0') {
            char sheet[BAT_PATH_MAX];
            if ((rc = BAT_SafePath(BAT_PATH_DATA, xslt, sheet)) != 0) return rc;
            source += "_";
            if ((rc = XML_FileTransform(path, sheet, source.c_str())) != 0) return rc;
        }
        parser = XMLP_Create();
        if (parser == nullptr || XMLP_ParseFile(source.c_str(), parser) != 0) {
            XMLP_Delete(parser);
            return BAT_E_REFUSED;
        }
    } else {
        in = std::fopen(path, "rb");
        if (in == nullptr) return BAT_E_REFUSED;
    }
    BAT_MsgLog(BAT_Format("POOL=%s DATA=%s TYPE=%s IGNORE=%c DUBSRC=%c DELETE=%c PRESERVE=%c", pool,
                          data, xml ? "XML" : "SERIAL", run.ignore != 0 ? run.ignore : ' ',
                          run.doubles ? 'Y' : 'N', run.remove, run.defaults ? 'Y' : 'N')
                   .c_str(),
               0);
    rc = 0;
    while (rc == 0) {
        PlifSet set;
        PLIF_Init(&set);
        rc = readBorrower(in, &set, xml);
        if (rc == 0) {
            ++run.read;
            if (run.read % 100 == 0) BAT_MsgLog(BAT_Format("%ld", run.read).c_str(), kMsgRead);
            rc = PLIF_ImportRecord(&set);
            for (const std::string &m : set.texts) BAT_MsgText(textOf(m).c_str(), 0);
        }
        PLIF_Free(&set);
    }
    if (in != nullptr) std::fclose(in);
    XMLP_Delete(parser);
    BAT_MsgLog(BAT_Format("%ld", run.read).c_str(), kMsgRead);
    BAT_MsgLog(BAT_Format("%ld", run.inserted).c_str(), kMsgInserted);
    BAT_MsgLog(BAT_Format("%ld", run.updated).c_str(), kMsgUpdated);
    BAT_MsgLog(BAT_Format("%ld", run.deleted).c_str(), kMsgDeleted);
    return rc == 1 ? 0 : rc;
}

int BAT_PlifExp(BatchParmList *command, BatchReply *) {
    int rc = BAT_OpenGen(command, "USERS", nullptr);
    if (rc < 0) return rc;
    if (BAT_Permission(COMM.current_user, kRightExport) != 0) return BAT_E_PERMISSION;
    char pool[2], type[4], act[2];
    BAT_ParmCopy(command, "POOL", pool, nullptr, 1, 1);
    BAT_ParmCopy(command, "TYPE", type, nullptr, 3, 1);
    BAT_ParmCopy(command, "ACTION", act, nullptr, 1, 1);
    const char *data = BAT_Param(command, "DATA");
    if (data[0] == '\0') return BAT_E_PARAM;
    char path[BAT_PATH_MAX];
    rc = BAT_SafePath(BAT_PATH_DATA, data, path);
    if (rc != 0) return rc;
    const bool xml = std::strcmp(type, "XML") == 0;
    const char action[2] = {std::strchr("IAUDX", act[0]) != nullptr && act[0] != '\0' ? act[0] : 'I',
                            '\0'};
    if ((rc = UTL_SetFile("USERS")) != 0) return rc;
    ApplDictFile *users = COMM.current_file;
    DataDictPool *ddPool = COMM.current_pool->dd_pool;
    long from = std::atol(BAT_Param(command, "FROM")), to = std::atol(BAT_Param(command, "TO"));
    int32_t last = 0;
    if ((rc = DBM_LastId(ddPool->name, users->dd_file->number, &last)) < 0) return rc;
    if (to <= 0 || to > last) to = last;

    // A filter that does not parse ends the command before anything is written.
    const char *filter = BAT_Param(command, "FILTER");
    std::vector<FilterNode> nodes(COMM.max_aspects > 0 ? COMM.max_aspects : 50);
    std::vector<FilterTerm> terms(nodes.size());
    const bool filtered = filter[0] != '\0';
    if (filtered && NRM_Filter('R', filter, nodes.data(), terms.data()) != 0) return BAT_E_PARAM;

    // The file is written under a temporary name and renamed when it is complete.
    const std::string temporary = std::string(path) + ".tmp";
    FILE *out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) return BAT_E_REFUSED;
    BAT_MsgLog(BAT_Format("POOL=%s DATA=%s TYPE=%s ACTION=%s FROM=%ld TO=%ld FILTER=%s", pool, data,
                          xml ? "XML" : "SERIAL", action, from, to, filter)
                   .c_str(),
               0);
    bool failed = false;
    auto put = [&](const char *bytes, size_t n) {
        if (n > 0 && std::fwrite(bytes, 1, n, out) != n) failed = true;
    };
    if (xml) {
        const char *head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PLIF-SET>\n";
        put(head, std::strlen(head));
    }
    long count = 0;
    rc = 0;
    for (long id = from > 0 ? from : 1; id <= to && rc == 0 && !failed; ++id) {
        COMM.current_file = users;
        OwnedRecord rec;
        if (UTL_ReadRecord(static_cast<uint32_t>(id), &rec.rec) != 0) continue;
        if (filtered) {
            int f = FLT_Record(COMM.current_pool, users, nodes.data(), static_cast<uint32_t>(id),
                               &rec.rec);
            if (f < 0) {
                rc = f;
                break;
            }
            if (f != 0) continue;
        }
        DataBuffer buffer{};
        MEM_DataInit(&buffer, 4096);
        rc = PLIF_WriteRecord(&rec.rec, &buffer, action, xml ? 1 : 0);
        if (rc == 0) {
            put(buffer.data, buffer.length);
            if (!xml) put("\n", 1);
            ++count;
            if (count % 100 == 0) BAT_MsgLog(BAT_Format("%ld", count).c_str(), kMsgWritten);
        }
        MEM_DataFree(&buffer);
    }
    if (xml) put("</PLIF-SET>\n", 12);
    if (std::fclose(out) != 0) failed = true;
    if (failed || rc != 0) {
        dropFile(temporary);
        return rc != 0 ? rc : BAT_E_WRITE;
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        dropFile(temporary);
        return BAT_E_WRITE;
    }
    BAT_MsgLog(BAT_Format("%ld", count).c_str(), kMsgWritten);
    return 0;
}

int BAT_XGetPlif(BatchParmList *command, BatchReply *reply) {
    int rc = BAT_PoolOpenPerm('I', 'N', kRightExport);
    if (rc < 0) return rc;
    long idn = std::atol(BAT_Param(command, "IDN"));
    if (idn <= 0 || idn > REC_MAX_ID) return BAT_E_PARAM;
    char act[2];
    BAT_ParmCopy(command, "ACTION", act, BAT_ParmDefault(command, "ACTION"), 1, 1);
    if ((rc = UTL_SetFile("USERS")) != 0) return rc;
    OwnedRecord rec;
    rc = UTL_ReadRecord(static_cast<uint32_t>(idn), &rec.rec);
    if (rc == 0) rc = PLIF_WriteRecord(&rec.rec, &reply->reply, act, 1);
    else rc = BAT_E_NO_RECORD;
    int closed = BAT_PoolClose();
    return rc != 0 ? rc : (closed < 0 ? closed : 0);
}

int BAT_XPutPlif(BatchParmList *command, BatchReply *reply) {
    BAT_ImexParm(command, "Imex");
    const bool log = BAT_Param(command, "EnvoyLog")[0] == 'Y' ||
                     BAT_Param(command, "ENVOYLOG")[0] == 'Y';
    PlifSet set;
    PLIF_Init(&set);
    struct Freed {
        PlifSet *s;
        ~Freed() { PLIF_Free(s); }
    } freed{&set};
    XmlParser *parser = XMLP_Create();
    if (parser == nullptr) return BAT_E_REFUSED;
    std::string document(reply->reply.data != nullptr ? reply->reply.data : "",
                         reply->reply.length);
    int rc = XMLP_ParseBuffer(document.c_str(), parser);
    const bool bad = rc != 0 || parser->errors.sawErrors();
    XMLP_Delete(parser);
    if (bad) return BAT_E_READ; // the document stays in the reply
    rc = XMLP_GetFirstPLIFRecord(&set);
    if (rc != 0) return rc > 0 ? BAT_E_READ : rc;

    run = ImportRun{};
    rc = BAT_PoolOpenPerm('U', 'Y', kRightUpdate);
    if (rc >= 0) {
        rc = PLIF_ImportRecord(&set);
        int closed = BAT_PoolClose();
        if (rc == 0 && closed < 0) rc = closed;
    }
    // The answer, whatever the import's result.
    if (log) BAT_MsgLog("PUTBOR", 0);
    MEM_DataClear(&reply->reply);
    DataBuffer *out = &reply->reply;
    XML_TagOpen(out, "UPDATE-BOR");
    bool stored = rc == 0 && set.borrower.id != 0;
    if (!set.texts.empty()) {
        for (const std::string &m : set.texts) {
            std::string text = textOf(m);
            if (text.empty()) continue;
            XML_TaggedOut(out, kindOf(m).c_str(), text.c_str());
            if (log) BAT_TxtLog(text.c_str(), 0);
        }
    } else if (stored) {
        std::string ok = BAT_Format("OK (IDN=%ld)", static_cast<long>(set.borrower.id));
        XML_TextOut(out, ok.c_str(), static_cast<int>(ok.size()));
        if (log) BAT_TxtLog(ok.c_str(), 0);
    }
    XML_TagClose(out);
    return rc;
}
