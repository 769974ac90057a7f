// Update rules and replication.
#include "server/services/upd.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/services/sta.h"
#include "server/services/upd_svc.h"
#include "server/services/utl.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/records/record_checks.h"
#include "server/records/duplicate_search.h"
#include "server/records/linked_retrieval.h"
#include "server/records/numbering.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_scripts.h"
#include "server/records/flat_layout.h"
#include "server/foundation/str.h"

namespace {

// The values are the indexes of kRules. UPD_Rule returns a table index that UPD_Execute compares
// with these names, so both lists must keep the same order.
enum Kind { CHECK, DELETE, DELETE_CHK, NEW, NEW_CHK, SORT, UPDATE, UPDATE_CHK, FIX };

// Mode ' ' still checks the record and prepares its links, but outside replication it skips the
// CHECK script, and it never searches for duplicates.
struct Rule {
    const char *name;
    char mode;  // check mode; 0 for the rules that do not check
    char store; // 'D', 'I', 'U' or 0
};

// UPD_Rule takes the first name that begins with the action, so a plain name has to stand before
// its -CHK form.
const Rule kRules[] = {
    {"CHECK", 'C', 0},    {"DELETE", 'D', 'D'},     {"DELETE-CHK", 'D', 'D'},
    {"NEW", ' ', 'I'},    {"NEW-CHK", 'N', 'I'},    {"SORT", 0, 0},
    {"UPDATE", ' ', 'U'}, {"UPDATE-CHK", 'U', 'U'}, {"FIX", 0, 0},
};

// Process-wide state of the running request (one request at a time).
int g_rule = -1;
// Set by convertForeign and read by checkRecord, so the conversion has to run before the checks of
// the same request.
bool g_converted = false;

// Without a configuration set of its own, the request reads the main set.
ParamSet configSet() {
    return COMM.config_set > 0 ? COMM.config_set : PAR_MAINSET;
}

// A missing entry comes back as an empty string, so callers test empty() and no std::string is
// built from a null pointer.
std::string config(const char *section, const char *key) {
    const char *v = PAR_GetString(configSet(), section, key);
    return v != nullptr ? v : "";
}

// Takes the pool and file that are current when it is constructed. A later UTL_SetFile does not
// change an existing Context, so code that switches files has to build a new one. Call ok() before
// the dictionary pointers are used.
struct Context {
    ApplDictPool *pool = COMM.current_pool;
    ApplDictFile *file = COMM.current_file;
    DataDictPool *dd_pool() const { return pool ? pool->dd_pool : nullptr; }
    DataDictFile *dd_file() const { return file ? file->dd_file : nullptr; }
    bool ok() const { return dd_pool() != nullptr && dd_file() != nullptr; }
};

// Just the return code matters; the buffer has room for one character and the terminator.
bool has(Record *rec, const char *ref) {
    char v[2];
    return RCS_Get(rec, ref, v, 1) == 0;
}

// Conversion of a record from a foreign source; sets the conversion mark.
int convertForeign(Record *rec) {
    // Reset first, so that a record without a source, or a failed conversion, does not inherit the
    // mark of the previous request.
    g_converted = false;
    std::string source;
    // Field 001$a marks the record as foreign and 903$e picks between the two fixed sources.
    // Without 001$a, the first ten characters of Z39 name the source.
    if (has(rec, "001$a")) {
        source = has(rec, "903$e") ? "GND" : "VEMBA";
    } else {
        char z39[11] = {0};
        if (RCS_Get(rec, "Z39", z39, 10) == 0) source = z39;
    }
    // No source means that the record is taken as it is, with the mark left false.
    if (source.empty()) return 0;
    int rc = UPD_Convert(rec, source.c_str());
    if (rc < 0) return rc;
    g_converted = true;
    return 0;
}

// The file's record script of that name when it has one (no such script: nothing to run).
int optionalScript(const Context &c, Record *rec, DataBuffer *messages, const char *name) {
    int rc = REC_Script(c.pool, c.file, rec, nullptr, messages, name);
    return rc == SCR_E_NOSCRIPT ? 0 : rc;
}

// A file without a completion script is no failure. Other results pass through, positive ones too,
// which is why callers test for rc >= 0.
int complete(const Context &c, Record *rec) {
    int rc = REC_Complete(c.dd_pool(), c.dd_file(), rec);
    return rc == SCR_E_NOSCRIPT ? 0 : rc;
}

// Walks the message buffer from its start with its own offset, so counting does not disturb the
// entries.
int countEntries(const DataBuffer *messages) {
    uint32_t offset = 0;
    CheckError e;
    int n = 0;
    while (CHK_Next(messages, &offset, &e) == 0)
        ++n;
    return n;
}

// The checks of a rule; the number of entries or a negative error.
// Replication always runs the script "CHECK", prepares links as for an insert and numbers
// nothing.
int checkRecord(const Context &c, Record *rec, char mode, int checkPos, const char *flat,
                DataBuffer *messages, int *parentCount, DataBuffer *parents,
                bool replication = false) {
    int rc = 0;
    // Three ways: a delete runs the delete check alone, a CHECK with a position checks just that
    // field of the sent text, and anything else goes through the whole chain.
    if (mode == 'D') {
        rc = CHK_Delete(messages, rec);
    } else if (mode == 'C' && checkPos > 0) {
        rc = CHK_RecField(flat, messages, c.file, rec, checkPos, mode);
    } else {
        if (mode != ' ' || replication) rc = optionalScript(c, rec, messages, "CHECK");
        // The stages stop at a negative error, not at entries, so one call can report the findings
        // of several stages.
        if (rc >= 0) rc = CHK_Record(messages, c.dd_file(), rec, mode);
        // A converted record is prepared like an insert even under an update rule, as is a
        // replicated one.
        if (rc >= 0)
            rc = UPD_PrepLinks(c.dd_pool(), c.dd_file(), rec, messages,
                               g_converted || replication ? 'I' : mode, parentCount, parents);
        // The rules with mode ' ' skip the duplicate search, so plain NEW and UPDATE are not held
        // up by duplicates.
        if (rc >= 0 && mode != ' ') {
            IdList dups{};
            rc = DUB_Search(c.dd_pool(), c.dd_file(), rec, &dups, mode);
            uint32_t n = dups.count;
            // At most UPD_MAX_DUPLICATES entries are written, but the total stays visible in the
            // first parameter: a single hit gives "1", the first of three gives "1.(3)". The
            // second parameter is the number of the record found.
            for (uint32_t i = 0; rc >= 0 && i < n && i < static_cast<uint32_t>(UPD_MAX_DUPLICATES);
                 ++i) {
                char p1[32], p2[16];
                if (n == 1)
                    std::snprintf(p1, sizeof p1, "%ld", static_cast<long>(n));
                else
                    std::snprintf(p1, sizeof p1, "%d.(%ld)", static_cast<int>(i + 1),
                                  static_cast<long>(n));
                std::snprintf(p2, sizeof p2, "%ld", static_cast<long>(dups.ids[i]));
                const char *params[5] = {p1, p2, nullptr, nullptr, nullptr};
                rc = CHK_Error(messages, "000", 0, UPD_DUPLICATE_MSG, params);
            }
            // Freed on the error path too, since a failed CHK_Error ends the loop but does not
            // leave the function.
            LST_Free(&dups);
        }
        // An entry from any stage, duplicates included, keeps the record from being numbered.
        if (rc >= 0 && !replication && countEntries(messages) == 0)
            rc = NUMB_Record(c.dd_pool(), c.dd_file(), rec, mode);
    }
    // The result is the number of entries and not the last rc. Callers store on 0, report on a
    // positive count and fail on a negative value.
    if (rc < 0) return rc;
    return countEntries(messages);
}

// Stores with the statistics of the current file. Positive results of the store are warnings
// after the record was stored (a consortium message that was not queued).
int storeInsert(const Context &c, Record *rec) {
    int rc = REC_Insert(c.dd_pool(), c.dd_file(), rec);
    // A positive warning goes on to the statistics and is then replaced by the result of
    // STA_Count, because the record is already stored.
    if (rc < 0) return rc;
    DataBuffer ev{};
    STA_Prepare("NEW", c.file, rec, &ev);
    return STA_Count(&ev);
}

// As with the insert, the event is prepared after the store succeeded, so a failed update leaves
// nothing to count or free.
int storeUpdate(const Context &c, Record *rec) {
    int rc = REC_Update(c.dd_pool(), c.dd_file(), rec, nullptr);
    if (rc < 0) return rc;
    DataBuffer ev{};
    STA_Prepare("UPD", c.file, rec, &ev);
    return STA_Count(&ev);
}

int storeDelete(const Context &c, Record *rec) {
    // Unlike insert and update, the event is prepared while the record is still stored. If the
    // delete then fails, it has to be freed here because STA_Count is not reached.
    DataBuffer ev{};
    STA_Prepare("DEL", c.file, rec, &ev);
    int rc = REC_Delete(c.dd_pool(), c.dd_file(), rec);
    if (rc < 0) {
        STA_Free(&ev);
        return rc;
    }
    return STA_Count(&ev);
}

// The old text in flat is dropped before the new one is made, so whoever still needs the sent text
// has to copy it first. The line count is set even when formatting fails, and positive results
// become 0.
int rewrite(Record *rec, DataBuffer *flat, int *lines, bool asStored) {
    MEM_DataClear(flat);
    int count = 0;
    int rc = asStored ? FRU_Format(flat, rec, &count) : FRU_IntToZ00(flat, rec, &count);
    if (lines != nullptr) *lines = count;
    return rc < 0 ? rc : 0;
}

// REC_Read reports a missing record as 1, which callers could mistake for a warning, so it becomes
// an error code of its own.
int readStored(const Context &c, uint32_t id, Record *rec) {
    int rc = REC_Read(c.dd_pool(), c.dd_file(), id, rec, REC_MaxRecLen(), REC_EXTERNAL);
    return rc == 1 ? UPD_E_NOT_STORED : rc;
}

// Compares addresses in the application dictionary. A pool without HOLDG simply has no holdings
// file.
bool isHoldings(const Context &c) {
    ApplDictFile *h = UTL_FindFile("HOLDG");
    return h != nullptr && h == c.file;
}

int toErrors(const char *flat, const DataBuffer *messages, UpdErrors *errors) {
    if (errors == nullptr) return 0;
    return CHK_ErrOut(flat, messages, errors->numbers, errors->params, errors->lines);
}

// Deletes the stored record id of the current file after its delete check; 1 when the check
// reported entries (they stay in messages), 0 deleted, or a negative error.
int checkedDelete(uint32_t id, DataBuffer *messages) {
    // The context is taken here and not passed in, so the caller selects the file with UTL_SetFile
    // before the call.
    Context c;
    OwnedRecord stored;
    int rc = readStored(c, id, &stored.rec);
    if (rc != 0) return rc;
    rc = CHK_Delete(messages, &stored.rec);
    if (rc < 0) return rc;
    if (countEntries(messages) > 0) return 1;
    return storeDelete(c, &stored.rec);
}

// The link value of one field or subfield of a link tag in rec: its record number.
long linkValue(const FieldDesc &v) {
    // A link value is either four binary bytes, of which the low 24 bits are the number
    // (0x01000011 gives 17), or text of up to nine digits (000000017 gives 17).
    if (v.attr1 == DD_TYPE_LINK && v.length == 4) return MEM_GetFW(v.data) & 0x00FFFFFF;
    // Ten zeroed bytes with at most nine copied in, so the text is terminated although the field
    // data is not. Text without digits gives 0.
    char text[10] = {0};
    std::memcpy(text, v.data, v.length < 9 ? v.length : 9);
    return std::strtol(text, nullptr, 10);
}

// Re-points the link tags of rec that hold from to to; true when something changed.
int repoint(Record *rec, DataDictLink *link, uint32_t from, uint32_t to, bool *changed) {
    for (DataDictLinkTag *lt = link->link_tags; lt != nullptr; lt = lt->next) {
        // A link tag without DD_LT_BACK is skipped unless the link has a list.
        if ((lt->role & DD_LT_BACK) == 0 && link->list == 0) continue;
        FieldDesc f, s;
        FLD_Init(&f);
        FLD_Init(&s);
        while (REC_GetSource(rec, &f, &s, &lt->link_tag) == 0) {
            // When the cursor stands on a subfield, s holds the value and f the field around it;
            // otherwise the value is f itself.
            FieldDesc &v = s.tag[0] ? s : f;
            if (linkValue(v) != static_cast<long>(from)) continue;
            uint8_t bin[4];
            char text[16];
            FieldDesc n;
            FLD_Copy(&n, &v);
            // The new number is written in the form that was found: four binary bytes, or text
            // padded to nine digits as in 000000017. Both buffers live outside the branches
            // because n points into them until the update below.
            if (v.attr1 == DD_TYPE_LINK && v.length == 4) {
                MEM_PutFW(bin, static_cast<int32_t>(to));
                n.data = bin;
                n.length = 4;
            } else {
                std::snprintf(text, sizeof text, "%09u", to);
                n.data = reinterpret_cast<uint8_t *>(text);
                n.length = static_cast<uint16_t>(std::strlen(text));
            }
            int rc = s.tag[0] ? FLD_UpdateSubfield(rec, &f, &n) : REC_UpdateField(rec, &n, nullptr);
            if (rc < 0) return rc;
            // A link held in a subfield may have a sequence subfield beside it; that one is
            // deleted from the same field once the link points elsewhere.
            if (s.tag[0] && lt->seq_tag.subfield_entry != nullptr) {
                FieldDesc q;
                FLD_Init(&q);
                q.tag[0] = lt->seq_tag.subfield_entry->tag[0];
                FLD_DeleteSubfield(rec, &f, &q);
            }
            *changed = true;
            break; // the record changed under the cursors: one value per link tag and pass
        }
    }
    return 0;
}

// Moves the records that link to duplicate over to survivor, then deletes duplicate from the
// current file. The delete comes last, so a failure while re-pointing leaves the duplicate stored
// for the links that still name it.
int fuse(uint32_t survivor, uint32_t duplicate, int *updated, int *deleted) {
    Context c;
    for (ApplDictLink *l = c.file->links; l != nullptr; l = l->next) {
        // Just the links of direction 'B' are followed: there the other file holds the records
        // whose link tags name this one.
        if (l->direct != 'B') continue;
        if (l->dd_link == nullptr) return AD_BAD_STATEMENT;
        DataDictFile *other = GEN_DDFile(c.dd_pool()->files, l->dd_file_no);
        if (other == nullptr) return AD_NO_FILE;
        IdList ids{};
        if (LST_Alloc(&ids, 0) != 0) return -501;
        // The ids are collected before any record changes, so the updates below cannot disturb the
        // walk.
        int rc =
            RET_GetLinkList(c.pool, other, l->dd_link, static_cast<int32_t>(duplicate), &ids, 'B');
        for (uint32_t i = 0; rc >= 0 && i < ids.count; ++i) {
            OwnedRecord r;
            rc = REC_Read(c.dd_pool(), other, static_cast<uint32_t>(ids.ids[i]), &r.rec,
                          REC_MaxRecLen(), REC_INTERNAL);
            // A listed record that is no longer stored is passed over and does not end the run.
            if (rc == 1) {
                rc = 0;
                continue;
            }
            if (rc < 0) break;
            bool changed = false;
            // One call changes at most one value per link tag. A tag that holds the duplicate
            // three times takes three passes, and a fourth that finds nothing ends the loop; 100
            // is the upper bound.
            for (int pass = 0; pass < 100 && rc >= 0; ++pass) {
                bool now = false;
                rc = repoint(&r.rec, l->dd_link, duplicate, survivor, &now);
                if (!now) break;
                changed = true;
            }
            if (rc >= 0 && changed) {
                rc = REC_Update(c.dd_pool(), other, &r.rec, nullptr);
                // A positive result is a warning after a successful update. It counts as updated
                // and is set back to 0 so that it does not become the result.
                if (rc >= 0) {
                    rc = 0;
                    ++*updated;
                }
            }
        }
        // Freed before rc is tested, so the error path gives the list back too.
        LST_Free(&ids);
        if (rc < 0) return rc;
    }
    OwnedRecord dup;
    int rc = readStored(c, duplicate, &dup.rec);
    if (rc != 0) return rc;
    // The duplicate goes without CHK_Delete, unlike the deletes made through checkedDelete.
    rc = storeDelete(c, &dup.rec);
    if (rc < 0) return rc;
    ++*deleted;
    return 0;
}

} // namespace

// Turns an action into an index of kRules. Trailing blanks are ignored and a shortened name is
// enough: "UPDATE-C" finds UPDATE-CHK, while "UPD" finds UPDATE because it stands first. Null and
// all blanks give UPD_E_NO_RULE.
int UPD_Rule(const char *action) {
    if (action == nullptr) return UPD_E_NO_RULE;
    size_t n = std::strlen(action);
    while (n > 0 && action[n - 1] == ' ')
        --n;
    if (n == 0) return UPD_E_NO_RULE;
    // Tested before the table because a script name may follow FIX, which would make the action
    // longer than the table name and spoil the prefix match.
    if (std::strncmp(action, "FIX", 3) == 0) return FIX;
    for (int i = 0; i < static_cast<int>(sizeof kRules / sizeof kRules[0]); ++i)
        if (std::strlen(kRules[i].name) >= n && std::strncmp(kRules[i].name, action, n) == 0)
            return i;
    return UPD_E_NO_RULE;
}

// Reads lines made of four length digits, a three-character tag, two indicators, one byte that is
// not read, and the data. The length counts all after the digits: 0010 covers the six leading
// bytes of 245 and the four of "Item".
int UPD_Z00ToInt(int32_t id, const char *text, int32_t length, Record *rec, ApplDictFile *file,
                 int keepBlanks) {
    int rc = REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc < 0) return rc;
    rec->id = static_cast<uint32_t>(id < 0 ? 0 : id);
    // Without a file, the configuration entry alone decides whether the record is marked as
    // unordered.
    if ((file != nullptr && file->subsort != 'Y') || !config("Convert", "GND").empty())
        rec->marker = REC_UNORDERED;
    REC_PutHead(rec);
    // Needed for the limit on CAT further down; when it is null, CAT fields are not limited.
    DataDictTag *cat = (file != nullptr && file->dd_file != nullptr)
                           ? GEN_DDTag(file->dd_file->tags, "CAT")
                           : nullptr;
    int32_t pos = 0;
    while (text != nullptr && pos + 4 <= length) {
        char num[5] = {0};
        std::memcpy(num, text + pos, 4);
        int32_t n = static_cast<int32_t>(std::strtol(num, nullptr, 10));
        pos += 4;
        // A length below six cannot hold the leading bytes, and one past the end would read
        // outside the text. Digits that are no number give 0 and end here as well. The fields read
        // so far stay and the result is still 0.
        if (n < 6 || pos + n > length) break;
        const char *line = text + pos;
        pos += n;
        FieldDesc f;
        FLD_Init(&f);
        std::memcpy(f.tag, line, 3);
        // A control character in the first indicator position means that the line has no
        // indicators; otherwise trailing blanks are cut.
        if (static_cast<unsigned char>(line[3]) >= 32) {
            std::string ind(line + 3, 2);
            while (!ind.empty() && ind.back() == ' ')
                ind.pop_back();
            std::snprintf(f.indicators, sizeof f.indicators, "%s", ind.c_str());
        }
        // The lowest occurrence of the tag that the record does not hold yet.
        uint16_t occ = 1;
        // Earlier lines of the same text count too, so repeated tags are numbered in their order:
        // with two 650 fields in the record, the next one becomes occurrence 3.
        for (;; ++occ) {
            FieldDesc probe;
            FLD_Init(&probe);
            std::memcpy(probe.tag, f.tag, 4);
            probe.occurrence = occ;
            if (REC_GetField(rec, &probe, nullptr) != 0) break;
        }
        f.occurrence = occ;
        const char *data = line + 6;
        int32_t dlen = n - 6;
        // When blanks are kept, an empty value becomes one blank so that it survives the empty
        // tests below; otherwise it is trimmed to nothing and dropped.
        auto clean = [&](const char *p, size_t len) {
            std::string v = keepBlanks ? std::string(p, len) : STR_Trim(std::string(p, len));
            if (keepBlanks && v.empty()) v = " ";
            return v;
        };
        // Data that begins with $$ is split into subfields. In $$aN-1$$L17 the code a stands at 2
        // and the next $$ at 6, which gives N-1; at then moves to 8 for the code L and the value
        // 17.
        if (dlen >= 2 && data[0] == '$' && data[1] == '$') {
            std::string value(data, static_cast<size_t>(dlen));
            size_t at = 2;
            while (at < value.size()) {
                size_t next = value.find("$$", at);
                size_t end = next == std::string::npos ? value.size() : next;
                char code = value[at];
                // When another $$ follows at once, end - at - 1 would wrap around as an unsigned
                // number, so the length is tested first.
                std::string v =
                    end > at + 1 ? clean(value.data() + at + 1, end - at - 1) : clean("", 0);
                // CAT occurrences beyond the dictionary's maximum are left out without an error.
                bool dropped =
                    cat != nullptr && std::strcmp(f.tag, "CAT") == 0 && occ > cat->max_occurrences;
                if (!v.empty() && !dropped) {
                    FieldDesc s;
                    FLD_Init(&s);
                    s.tag[0] = code;
                    s.data = reinterpret_cast<uint8_t *>(v.data());
                    s.length = static_cast<uint16_t>(v.size());
                    rc = REC_AddField(rec, &f, &s);
                    if (rc < 0) return rc;
                }
                if (next == std::string::npos) break;
                at = next + 2;
            }
        } else {
            std::string v = clean(data, static_cast<size_t>(dlen));
            if (v.empty()) continue;
            // Works in place on the trimmed text, so the length taken below is still right.
            FRU_SwapSpaces(v.data(), f.tag, static_cast<int>(v.size()), 0);
            f.data = reinterpret_cast<uint8_t *>(v.data());
            f.length = static_cast<uint16_t>(v.size());
            rc = REC_InsertField(rec, &f, nullptr);
            if (rc < 0) return rc;
        }
    }
    return 0;
}

// Carries out one action on the current file. The result is 0 even when check entries stopped the
// storing: the caller learns of them through errors.
int UPD_Execute(const char *action, int32_t *id, DataBuffer *flat, int *lines, int checkPos,
                UpdErrors *errors) {
    int kind = UPD_Rule(action);
    if (kind < 0) return kind;
    g_rule = kind;
    Context c;
    if (flat == nullptr || id == nullptr || !c.ok()) return UPD_E_NO_CONTEXT;
    const Rule &rule = kRules[kind];
    // A copy, because rewrite clears flat, and the checks and their positions refer to the text
    // that was sent.
    std::string fieldList(flat->data != nullptr ? flat->data : "", flat->length);
    OwnedRecord r;
    OwnedBuffer messages;
    Record *rec = &r.rec;
    int rc;
    // A delete by number works on the stored record and ignores the text. With *id 0 or below, the
    // record is built from flat instead.
    if ((kind == DELETE || kind == DELETE_CHK) && *id > 0)
        rc = readStored(c, static_cast<uint32_t>(*id), rec);
    else
        rc = UPD_Z00ToInt(*id, flat->data, static_cast<int32_t>(flat->length), rec, c.file,
                          kind == SORT);
    if (rc == 0) rc = convertForeign(rec);
    if (rc < 0) return rc;

    // Returns the number of entries, so a positive rc skips the steps below that ask for rc == 0.
    auto check = [&]() {
        int n = checkRecord(c, rec, rule.mode, checkPos, fieldList.c_str(), &messages.buf, nullptr,
                            nullptr);
        if (n > 0) toErrors(fieldList.c_str(), &messages.buf, errors);
        return n;
    };
    switch (kind) {
    case CHECK:
        // A check of a single field leaves the record as sent; completion runs just for the whole
        // record.
        if (checkPos == 0) rc = complete(c, rec);
        if (rc >= 0) rc = check();
        break;
    case DELETE:
    case DELETE_CHK:
        rc = check();
        if (rc == 0) rc = storeDelete(c, rec);
        break;
    case NEW:
    case NEW_CHK:
        // Gives the record a number to be checked under; the number for the store is assigned
        // later by the insert.
        rc = REC_GetNextId(c.dd_pool(), c.dd_file(), rec);
        if (rc >= 0) rc = CAT_Set(rec);
        if (rc >= 0) rc = complete(c, rec);
        if (rc >= 0) rc = check();
        // The dates after the check, so that its positions are the lines the client sent.
        if (rc == 0) rc = CAT_Dates(c.file, rec, nullptr, CAT_DATES_NEW);
        if (rc == 0) {
            // The looked-up number is dropped before the insert, and *id is set from the record
            // after it was stored.
            rec->id = 0;
            REC_PutHead(rec);
            rc = storeInsert(c, rec);
            if (rc >= 0) {
                *id = static_cast<int32_t>(rec->id);
                rc = rewrite(rec, flat, lines, true);
            }
        }
        break;
    case SORT:
        // Stores nothing: the text was parsed with its blanks kept and is written back from the
        // record.
        rc = rewrite(rec, flat, lines, false);
        break;
    case UPDATE:
    case UPDATE_CHK: {
        rc = complete(c, rec);
        OwnedRecord stored;
        bool held = false;
        // A record that is not stored does not stop the update here: held stays false and
        // CAT_Check and CAT_Dates get null. Other read errors do stop it.
        if (rc >= 0) {
            int read = readStored(c, rec->id, &stored.rec);
            held = read == 0;
            if (read < 0 && read != UPD_E_NOT_STORED)
                rc = read;
            else
                rc = CAT_Check(c.dd_pool(), c.dd_file(), rec, held ? &stored.rec : nullptr);
        }
        if (rc >= 0) rc = CAT_Set(rec);
        if (rc >= 0) rc = check();
        if (rc == 0) rc = CAT_Dates(c.file, rec, held ? &stored.rec : nullptr, CAT_DATES_CHANGE);
        if (rc == 0) {
            rc = storeUpdate(c, rec);
            if (rc == 0) rc = rewrite(rec, flat, lines, true);
            // The summary follows the store and the rewritten text, and is made for the holdings
            // file alone.
            if (rc == 0 && isHoldings(c)) UPD_HoldingSummary(rec);
        }
        break;
    }
    case FIX: {
        // The script name starts at the sixth character. A shorter action gives an empty name
        // instead of a pointer past its end.
        std::string name = action + std::min<size_t>(std::strlen(action), 5);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        // A script whose name begins with NEW starts from an empty record that keeps the number;
        // the fields sent are dropped.
        if (name.compare(0, 3, "NEW") == 0) {
            uint32_t keep = rec->id;
            REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
            rec->id = keep;
            REC_PutHead(rec);
        }
        rc = REC_Script(c.pool, c.file, rec, nullptr, nullptr, name.c_str());
        if (rc >= 0) {
            // The result goes back as text with record number 0, and nothing is stored.
            rec->id = 0;
            REC_PutHead(rec);
            rc = rewrite(rec, flat, lines, false);
        }
        break;
    }
    }
    return rc > 0 ? 0 : rc;
}

// Applies one replicated record: a delete when DEL$a is present, otherwise the conversion, an
// optional merge with the stored record, the checks and the update. A result of 0 does not mean
// stored; updated and deleted tell what was done.
int UPD_Replic(int32_t id, DataBuffer *flat, const char *vid, int32_t duplicate, int *lines,
               DataBuffer *errors, int *parentCount, DataBuffer *parents, int *updated,
               int *deleted) {
    // Outputs the caller left out are pointed at locals, so the counters can be raised below
    // without a test.
    int dummyU = 0, dummyD = 0, dummyP = 0;
    if (updated == nullptr) updated = &dummyU;
    if (deleted == nullptr) deleted = &dummyD;
    if (parentCount == nullptr) parentCount = &dummyP;
    *updated = *deleted = *parentCount = 0;
    OwnedBuffer own;
    if (errors == nullptr) errors = &own.buf;
    MEM_DataClear(errors);
    g_rule = UPDATE;
    Context c;
    if (flat == nullptr || !c.ok()) return UPD_E_NO_CONTEXT;
    OwnedRecord r;
    Record *rec = &r.rec;
    int rc = UPD_Z00ToInt(id, flat->data, static_cast<int32_t>(flat->length), rec, c.file, 0);
    if (rc < 0) return rc;

    if (has(rec, "DEL$a")) {
        uint32_t title = 0;
        // The title number is read from the holdings record before that record is deleted, since
        // the link goes with it. The first linked title is taken.
        if (isHoldings(c)) {
            IdList ids{};
            LST_Alloc(&ids, 0);
            if (UTL_GetLinkList(static_cast<uint32_t>(id), "TIT", nullptr, &ids) == 0 &&
                ids.count > 0)
                title = static_cast<uint32_t>(ids.ids[0]);
            LST_Free(&ids);
        }
        rc = checkedDelete(static_cast<uint32_t>(id), errors);
        // Entries of the delete check end the call with 0; they stay in errors and the counter is
        // not raised.
        if (rc != 0) return rc > 0 ? 0 : rc;
        ++*deleted;
        if (title > 0) {
            // The title lies in another file, and checkedDelete takes its context from the current
            // one, so the file is switched first.
            rc = UTL_SetFile("BIBLS");
            if (rc == 0) rc = checkedDelete(title, errors);
            if (rc != 0) return rc > 0 ? 0 : rc;
            ++*deleted;
        }
        return 0;
    }
    // Neither a delete nor a foreign record: nothing is done and the counters stay 0.
    if (!has(rec, "001$a")) return 0;
    rc = convertForeign(rec);
    if (rc < 0) return rc;
    // The caller's number is set again whatever the conversion left in the record.
    rec->id = static_cast<uint32_t>(id);
    REC_PutHead(rec);
    if (vid != nullptr && vid[0] != '\0') {
        rc = RCS_Put(rec, "026", vid);
        if (rc < 0) return rc;
    }
    std::string merge = config("Consort", "Merge");
    bool merged = false;
    if (!merge.empty()) {
        // The definition is named after the entry and the file: Merge=X for the file ITEMS opens
        // X.ITEMS. If it cannot be opened, the record goes the unmerged way.
        void *def = UPD_MergeOpen((merge + "." + (c.file->name ? c.file->name : "")).c_str());
        if (def != nullptr) {
            merged = true;
            OwnedRecord stored, result;
            rc = readStored(c, rec->id, &stored.rec);
            if (rc == 0) rc = REC_Init(&result.rec, REC_MaxRecLen(), REC_EXTERNAL);
            if (rc == 0) rc = UPD_MergeRecord(def, &result.rec, &stored.rec, rec);
            // Closed before rc is tested, so the definition is given back on failure too, also
            // when the stored record is missing.
            UPD_MergeClose(def);
            if (rc < 0) return rc;
            uint8_t marker = rec->marker;
            result.rec.id = rec->id;
            result.rec.marker = marker;
            REC_PutHead(&result.rec);
            // rec points to r.rec, so after the swap all later steps work on the merged record,
            // and the arrived one is left in result.
            std::swap(r.rec, result.rec);
        }
    }
    if (!merged) {
        // Unmerged, the arrived record replaces the stored one, which has to be there: the
        // replacement of a record not stored would otherwise count as updated.
        OwnedRecord stored;
        rc = readStored(c, rec->id, &stored.rec);
        if (rc != 0) return rc;
    }
    std::string fieldList(flat->data != nullptr ? flat->data : "", flat->length);
    // Mode ' ' with replication on: the CHECK script runs, but there is neither a duplicate search
    // nor numbering.
    rc = checkRecord(c, rec, kRules[UPDATE].mode, 0, fieldList.c_str(), errors, parentCount,
                     parents, true);
    if (rc > 0) return 0; // entries stop the storing (the soft result 20)
    if (rc < 0) return rc;
    rc = storeUpdate(c, rec);
    if (rc < 0) return rc;
    ++*updated;
    rc = rewrite(rec, flat, lines, true);
    if (rc < 0) return rc;
    if (isHoldings(c)) UPD_HoldingSummary(rec);
    // Last, because the links of the duplicate may move only to a survivor that has been stored.
    if (duplicate > 0) rc = fuse(rec->id, static_cast<uint32_t>(duplicate), updated, deleted);
    return rc > 0 ? 0 : rc;
}

// Stores a replicated record under a new number. Without 001$a it does nothing and returns 0, so
// created tells whether a record was made.
int UPD_NewRepl(DataBuffer *flat, int *lines, DataBuffer *errors, int *parentCount,
                DataBuffer *parents, int *created) {
    int dummyN = 0, dummyP = 0;
    if (created == nullptr) created = &dummyN;
    if (parentCount == nullptr) parentCount = &dummyP;
    *created = *parentCount = 0;
    OwnedBuffer own;
    if (errors == nullptr) errors = &own.buf;
    MEM_DataClear(errors);
    g_rule = NEW_CHK;
    Context c;
    if (flat == nullptr || !c.ok()) return UPD_E_NO_CONTEXT;
    OwnedRecord r;
    Record *rec = &r.rec;
    int rc = UPD_Z00ToInt(0, flat->data, static_cast<int32_t>(flat->length), rec, c.file, 0);
    if (rc < 0) return rc;
    if (!has(rec, "001$a")) return 0;
    rc = convertForeign(rec);
    if (rc < 0) return rc;
    // The number is taken from the counter, not only looked at: the check may create the
    // parents that the record's links name, and each of them takes the next number too.
    rc = REC_GetNewId(c.dd_pool(), c.dd_file(), rec);
    if (rc < 0) return rc;
    // Kept apart from rec, so that the release below names the number taken here whatever
    // completion and checks do to the record.
    const uint32_t taken = rec->id;
    rc = complete(c, rec);
    std::string fieldList(flat->data != nullptr ? flat->data : "", flat->length);
    // The mode of NEW_CHK includes the duplicate search, so a record that is already there is
    // reported and not stored twice.
    if (rc >= 0)
        rc = checkRecord(c, rec, kRules[NEW_CHK].mode, 0, fieldList.c_str(), errors, parentCount,
                         parents, true);
    bool stored = false;
    // The number is not set back to 0 before the insert, as UPD_Execute does, because it has
    // already been taken from the counter.
    if (rc == 0) {
        rc = storeInsert(c, rec);
        stored = rc >= 0;
    }
    if (!stored) {
        // Not stored: the number goes back unless a parent took the next one.
        REC_ReleaseId(c.dd_pool(), c.dd_file(), taken);
        // Check entries give 0 with created still 0; a negative error is passed on.
        return rc > 0 ? 0 : rc;
    }
    // Counted as soon as it is stored, so a failure to write the text back does not hide the new
    // record.
    ++*created;
    rc = rewrite(rec, flat, lines, true);
    return rc > 0 ? 0 : rc;
}
