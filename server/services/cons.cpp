// Consortium trigger: deciding whether a stored item or holding is shared, and queueing the
// consortium message about it.
#include "server/services/cons.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "server/codecs/message_parts.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/services/utl.h"
#include "server/foundation/dat.h"
#include "server/foundation/exm.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/foundation/str.h"

namespace {

// Decides from the configuration whether a stored item or holding is reported to the consortium,
// builds the message and appends it to the queue file; it also translates library codes between
// local and consortium form. CONS_TriggerStored wraps CONS_Trigger, which first identifies the
// file, then tests the sublibrary and the exclusion rules, and last reads the title for its field
// 026. A record that drops out at one of these tests gives 0, just like one that was queued. The
// rules come from the set chosen in COMM, the library-code prefixes from the main set.
ParamSet configSet() {
    return COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
}

std::string config(const char *section, const char *key) {
    const char *v = PAR_GetString(configSet(), section, key);
    return v != nullptr ? v : "";
}

// Every value of a repeated key, in any order; calls f until it answers true.
template <typename F> bool anyValue(const char *section, const char *key, F f) {
    int n = 0;
    for (const char *v = PAR_GetNext(configSet(), section, key, &n); v != nullptr;
         v = PAR_GetNext(configSet(), section, key, &n))
        if (f(std::string(v))) return true;
    return false;
}

bool sharedSublibrary(Record *rec, char poolLetter) {
    char sub[11] = {0};
    // A record without a readable SUB field counts as not shared, so no message is made for it.
    if (RCS_Get(rec, "SUB", sub, 10) != 0) return false;
    auto equal = [&](const std::string &v) { return v == sub; };
    char key[16];
    std::snprintf(key, sizeof key, "Sublib_%c", poolLetter);
    return anyValue("Consort", key, equal) || anyValue("Consort", "Sublib", equal);
}

// An item rule: KEYWORD=value pairs; excluded when it names a keyword and all named match.
bool itemExcluded(Record *rec, std::string rule) {
    static const struct {
        const char *keyword;
        const char *field;
    } kKeys[] = {{"COLLECTION=", "105"},
                 {"MATERIAL=", "A87"},
                 {"ITEMSTATUS=", "A95"},
                 {"PROCSTATUS=", "A97"}};
    // The whole rule is put in capitals, values included, and is then compared with the field
    // exactly as stored.
    for (char &c : rule)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rule = STR_Trim(rule);
    int named = 0;
    for (const auto &k : kKeys) {
        size_t at = rule.find(k.keyword);
        if (at == std::string::npos) continue;
        size_t start = at + std::strlen(k.keyword);
        size_t end = rule.find(',', start);
        std::string value =
            rule.substr(start, (end == std::string::npos ? rule.size() : end) - start);
        value = STR_Trim(value);
        if (value.size() > 9) value.resize(9);
        // A keyword with nothing after it, as in "MATERIAL=,", sets no condition.
        if (value.empty()) continue;
        ++named;
        char field[11] = {0};
        // One mismatch settles the rule: "COLLECTION=REF,MATERIAL=BOOK" excludes only items that
        // have both values.
        if (RCS_Get(rec, k.field, field, 10) != 0 || value != field) return false;
    }
    // A rule without a usable pair must answer false, or a blank or misspelt one would exclude
    // every item.
    return named > 0;
}

// A holding rule: [!]reference[=value].
bool holdingExcluded(Record *rec, const std::string &text) {
    std::string rule = STR_Trim(text);
    bool negate = !rule.empty() && rule[0] == '!';
    if (negate) rule = STR_Trim(rule.substr(1));
    std::string value;
    bool withValue = false;
    size_t eq = rule.find('=');
    if (eq != std::string::npos) {
        value = STR_Trim(rule.substr(eq + 1));
        rule = STR_Trim(rule.substr(0, eq));
        withValue = true;
    }
    if (rule.empty()) return false;
    char field[101] = {0};
    bool present = RCS_Get(rec, rule.c_str(), field, 100) == 0;
    // The value is compared as a prefix: "AB" also matches a field "ABC". With "!" the rule
    // excludes records whose field is missing or begins otherwise.
    bool match =
        withValue ? present && std::strncmp(field, value.c_str(), value.size()) == 0 : present;
    return negate ? !match : match;
}

// The record number in a link subfield, stored as a binary number or as digits.
long linkNumber(Record *rec, const char *tag, const char *code) {
    FieldDesc f, s;
    FLD_Init(&f);
    FLD_Init(&s);
    std::memcpy(f.tag, tag, 3);
    s.tag[0] = code[0];
    if (REC_GetField(rec, &f, &s) != 0 || s.data == nullptr) return 0;
    // The binary form keeps the record number in the low 24 bits, so the top byte is masked off.
    if (s.attr1 == DD_TYPE_LINK && s.length == 4) return MEM_GetFW(s.data) & 0x00FFFFFF;
    char text[10] = {0};
    // The field data carries a length and need not end in a zero byte. At most 9 bytes go into the
    // zeroed 10-byte buffer, so strtol finds an end.
    std::memcpy(text, s.data, s.length < 9 ? s.length : 9);
    return std::strtol(text, nullptr, 10);
}

} // namespace

int CONS_Trigger(DataDictFile *file, Record *rec) {
    std::string path = config("Files", "MessUpload");
    ApplDictPool *pool = COMM.current_pool;
    if (path.empty() || pool == nullptr || pool->name == nullptr || file == nullptr ||
        rec == nullptr)
        return 0;
    ApplDictFile *items = UTL_FindFile("ITEMS");
    if (items == nullptr) return 0;
    ApplDictFile *holdings = UTL_FindFile("HOLDG");
    ApplDictFile *own = nullptr;
    int kind;
    // The file is recognised by comparing dictionary pointers, not names, so the caller must pass
    // the same DataDictFile that the current pool's entry holds.
    if (items->dd_file == file) {
        kind = Z105_ITEM;
        own = items;
    } else if (holdings != nullptr && holdings->dd_file == file) {
        kind = Z105_HOLDING;
        own = holdings;
    } else {
        return 0;
    }
    struct stat st;
    // The queue file is created before it is known whether a message is due, so CONS_E_CREATE can
    // also come back for a record that is not shared.
    if (stat(path.c_str(), &st) != 0 && EXM_Init(path.c_str(), CONS_SLOT_LEN) != 0)
        return CONS_E_CREATE;

    Z105Message msg;
    IFC_IniZ105(&msg);
    if (!sharedSublibrary(rec, pool->name[0])) return 0;

    long title = 0;
    if (kind == Z105_ITEM) {
        if (anyValue("Consort", "ExcludeItem",
                     [&](const std::string &r) { return itemExcluded(rec, r); }))
            return 0;
        std::snprintf(msg.remote_library, sizeof msg.remote_library, "%.5s",
                      config("Consort", "TIT").c_str());
        msg.msg_type = Z105_ITEM;
        long sequence = 0;
        ACC_GetSeq(items, "BIBLS", rec, rec->id, &title, &sequence);
        msg.local_titidn = static_cast<int32_t>(title);
        msg.local_itmseq = static_cast<int32_t>(sequence);
    } else {
        if (anyValue("Consort", "ExcludeHolding",
                     [&](const std::string &r) { return holdingExcluded(rec, r); }))
            return 0;
        std::snprintf(msg.remote_library, sizeof msg.remote_library, "%.5s",
                      config("Consort", "LOK").c_str());
        msg.msg_type = Z105_HOLDING;
        // For a holding the message carries the holding's own record number; the linked title
        // serves only to find field 026 below.
        msg.local_titidn = static_cast<int32_t>(rec->id);
        title = linkNumber(rec, "BIB", "L");
    }
    ApplDictFile *titles = UTL_FindFile("BIBLS");
    if (titles == nullptr || titles->dd_file == nullptr || pool->dd_pool == nullptr) return 0;
    // The widths force two plus three characters, padded with blanks if short: with Local_ value
    // "XY" and file name "ABC" the code is "XYABC".
    std::snprintf(msg.local_library, sizeof msg.local_library, "%2.2s%3.3s",
                  CONS_RemoteName(pool->name), own->name != nullptr ? own->name : "");

    time_t now = DAT_Now();
    struct tm t;
    localtime_r(&now, &t);
    std::strftime(msg.timestamp, sizeof msg.timestamp, "%Y%m%d%H%M%S", &t);

    if (title <= 0) return 0;
    Record bib{};
    int rc = REC_Read(pool->dd_pool, titles->dd_file, static_cast<uint32_t>(title), &bib,
                      REC_MaxRecLen(), REC_INTERNAL);
    char idn[21] = {0};
    bool haveIdn = rc == 0 && RCS_Get(&bib, "026", idn, 20) == 0 && idn[0] != '\0';
    // idn already holds its own copy of the field, so the record can be released here, ahead of
    // the return for a missing number.
    REC_Free(&bib);
    if (!haveIdn) return 0;
    std::memcpy(msg.vemba_idn, idn, sizeof idn);

    char line[Z105_PUT_LEN + 8];
    std::memset(line, 0, sizeof line);
    int32_t length = 0;
    char *cursor = line;
    IFC_PutZ105(length, cursor, &msg);
    line[Z105_PUT_LEN] = '\0';
    return EXM_Write(path.c_str(), line) == 0 ? 0 : CONS_E_WRITE;
}

int CONS_TriggerStored(DataDictFile *file, Record *rec) {
    int rc = CONS_Trigger(file, rec);
    if (rc >= 0) return 0;
    char text[160];
    std::snprintf(text, sizeof text, "CONS: record %09u stored, consortium message not queued (%d)",
                  rec != nullptr ? rec->id : 0u, rc);
    UTI_Error(text, nullptr);
    return CONS_W_NOT_QUEUED;
}

int CONS_RemoteLibrary(Z105Message *msg, const char *section) {
    if (msg == nullptr) return 0;
    msg->remote_library[0] = '\0';
    if (std::strlen(msg->local_library) != 5 || section == nullptr) return 0;
    // The key is what follows the first two characters: "XYABC" looks up "ABC".
    std::string v = config(section, msg->local_library + 2);
    std::snprintf(msg->remote_library, sizeof msg->remote_library, "%.5s", v.c_str());
    return 0;
}

namespace {

// Result buffers of the two library-code forms, cleared at every call.
char remoteNameResult[CONS_NAME_SIZE];
// The two directions have separate buffers, so a result of one survives a call of the other but
// not the next call of the same function. Five characters and the terminator fill each.
char localNameResult[CONS_NAME_SIZE];

} // namespace

const char *CONS_RemoteName(const char *code) {
    memset(remoteNameResult, 0, sizeof remoteNameResult);
    remoteNameResult[0] = code[0];
    remoteNameResult[1] = '-';
    char key[8];
    snprintf(key, sizeof key, "Local_%c", code[0]);
    const char *prefix = PAR_GetString(PAR_MAINSET, "Consort", key);
    // A one-character prefix replaces only the letter and keeps the hyphen: "K-ABC" becomes
    // "X-ABC" with "X" and "XYABC" with "XY".
    if (prefix[0] != '\0') {
        remoteNameResult[0] = prefix[0];
        if (prefix[1] != '\0') remoteNameResult[1] = prefix[1];
    }
    // Only a five-character code has a file part to carry over; for other lengths the result is
    // just the two-character prefix.
    if (strlen(code) == 5) memcpy(remoteNameResult + 2, code + 2, 3);
    return remoteNameResult;
}

const char *CONS_LocalName(const char *code) {
    memset(localNameResult, 0, sizeof localNameResult);
    ParamList list;
    list.section = "Consort";
    if (PAR_GetList(PAR_MAINSET, &list) != 0) return code;
    char letter = '\0';
    for (const ParamEntry *e = list.first; e != nullptr; e = e->next) {
        // The first entry whose value begins the code wins, so the order of entries matters when
        // one value is a prefix of another. Empty values are passed over because they would match
        // every code.
        if (strncmp(e->name, "Local_", 6) == 0 && e->name[6] != '\0' && e->value != nullptr &&
            e->value[0] != '\0' && strncmp(code, e->value, strlen(e->value)) == 0) {
            letter = e->name[6];
            break;
        }
    }
    // Only the letter is kept from the entry, so the list can be freed before the result is built.
    PAR_FreeList(&list);
    if (letter == '\0') return code;
    localNameResult[0] = letter;
    localNameResult[1] = '-';
    // With Local_K set to "XY", "XYABC" turns into "K-ABC".
    if (strlen(code) > 4) memcpy(localNameResult + 2, code + 2, 3);
    return localNameResult;
}
