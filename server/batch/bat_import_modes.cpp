// The import modes M (merge into the stored doubles), H (items into the holdings of their title)
// and S (union identifiers into stored records).
#include "server/batch/bat_import_modes.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "server/batch/bat.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/interchange/exchange/imex.h"
#include "server/records/duplicate_search.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_checks.h"
#include "server/records/record_prep.h"
#include "server/records/record_scripts.h"
#include "server/circulation/ciu.h"
#include "server/services/sta.h"
#include "server/services/utl.h"

namespace {

// Returned by modes M and H when preparing the links left messages. It is positive, so a caller
// can tell it from the negative error codes, and nothing has been stored at that point.
constexpr int kChecks = 3;
constexpr int kNotItems = 187; // Util: MODE=H on a file other than the items

void count(const char *event, ApplDictFile *file, Record *rec) {
    if (!IMEX_Statistics()) return;
    DataBuffer events{};
    STA_Prepare(event, file, rec, &events);
    STA_Count(&events); // a counting failure does not change what was stored
}

// Looks only for a first entry: CHK_Next starts at offset 0 and returns 0 when it finds one. The
// offset is local, so a later reader of the buffer can start from the beginning again.
bool hasEntries(const DataBuffer *messages) {
    uint32_t offset = 0;
    CheckError e;
    return CHK_Next(messages, &offset, &e) == 0;
}

// rec merged into each record of ids, each written under its own number: the number merged
// into *merged, or an error. A record gone since it was listed is passed over.
int mergeInto(ApplDictPool *pool, ApplDictFile *file, Record *rec, const IdList &ids,
              const ImexMergeRule *rules, long *merged) {
    // The first error ends the loop. Records updated before it are not rolled back here, and
    // *merged still holds their number.
    for (uint32_t i = 0; i < ids.count; ++i) {
        uint32_t id = static_cast<uint32_t>(ids.ids[i]);
        OwnedRecord old, result;
        int rc = REC_Read(pool->dd_pool, file->dd_file, id, &old.rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc == 1) continue;
        if (rc < 0) return rc;
        rc = REC_Init(&result.rec, REC_MaxRecLen(), REC_EXTERNAL);
        if (rc == 0) rc = IMEX_MergeRecord(rules, &result.rec, &old.rec, rec);
        if (rc < 0) return rc;
        // The merged record takes the number of the stored one before REC_PutHead and REC_Update
        // run. Otherwise the update would not be tied to the record that was just read.
        result.rec.id = id;
        REC_PutHead(&result.rec);
        rc = CAT_Dates(file, &result.rec, &old.rec, CAT_DATES_CHANGE);
        if (rc >= 0) rc = REC_Update(pool->dd_pool, file->dd_file, &result.rec, nullptr);
        if (rc < 0) return rc;
        count("UPD", file, &result.rec);
        ++*merged;
    }
    return 0;
}

// The lines of mode S, with the count of records read in front.
void unionLine(long read, const std::string &text) {
    char line[BAT_MSG_LINE];
    // The count is padded with zeros to six digits, so 42 gives "[000042] ". snprintf cuts a text
    // that is too long for the line.
    std::snprintf(line, sizeof line, "[%.6ld] %s", read, text.c_str());
    BAT_MsgText(line, 0);
}

} // namespace

void BAT_ImportReference(const char *given, char *out, int size) {
    std::string ref = given != nullptr ? given : "";
    size_t slash = ref.find('/');
    // Only a slash after one to three characters and followed by exactly one more is turned into
    // '$'. "020/a" has its slash at 3 and size 5, so it becomes "020$a"; "020/ab" and "0200/a"
    // stay as they are, as does a reference that already has a '$'.
    if (slash != std::string::npos && slash >= 1 && slash <= 3 && slash + 2 == ref.size() &&
        ref.find('$') == std::string::npos)
        ref[slash] = '$';
    std::snprintf(out, static_cast<size_t>(size), "%s", ref.c_str());
}

// Merges rec into every double found and does not store rec itself. With no doubles the result is
// still BAT_IMPORT_MERGED, and only *merged being 0 shows that nothing was written.
int BAT_ImportMerge(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *messages,
                    const ImexMergeRule *rules, long *merged) {
    *merged = 0;
    // Emptied first, because hasEntries below must see only messages about this record.
    MEM_DataClear(messages);
    int rc = LNK_PrepRecord(pool->dd_pool, file->dd_file, rec, messages, 'N');
    if (rc < 0) return rc;
    if (hasEntries(messages)) return kChecks;
    OwnedList doubles;
    rc = DUB_Search(pool->dd_pool, file->dd_file, rec, &doubles.list, 'N');
    if (rc < 0) return rc;
    rc = mergeInto(pool, file, rec, doubles.list, rules, merged);
    return rc < 0 ? rc : BAT_IMPORT_MERGED;
}

int BAT_ImportItem(ApplDictPool *pool, ApplDictFile *file, Record *rec, DataBuffer *messages,
                   const ImexMergeRule *rules, long *merged) {
    *merged = 0;
    const char *kind = BAT_GetFilenam();
    // The code further down switches to BIBLS and then back to ITEMS by name, so ITEMS has to be
    // the current file on entry.
    if (kind == nullptr || std::strcmp(kind, "ITEMS") != 0) {
        BAT_MsgText(file->name, kNotItems);
        return BAT_E_PARAM;
    }
    MEM_DataClear(messages);
    int rc = LNK_PrepRecord(pool->dd_pool, file->dd_file, rec, messages, 'N');
    if (rc < 0) return rc;
    if (hasEntries(messages)) return kChecks;
    // The title's number: BIB$L where the link field has subfields, else the field itself.
    long title = 0;
    // A missing, zero or negative BIB$L falls back to BIB. If that gives no positive number
    // either, title stays 0 and the record is turned away without being stored.
    if (RCS_GetLong(rec, "BIB$L", &title) != 0 || title <= 0) {
        title = 0;
        if (RCS_GetLong(rec, "BIB", &title) != 0 || title < 0) title = 0;
    }
    if (title == 0) return BAT_IMPORT_NO_TITLE;

    OwnedList items;
    rc = UTL_SetFile("BIBLS");
    if (rc == 0) rc = UTL_GetLinkList(static_cast<uint32_t>(title), "MEX", nullptr, &items.list);
    // The current file is set back before rc is examined, so a failed lookup does not leave BIBLS
    // current for the records that follow.
    int back = UTL_SetFile("ITEMS");
    if (rc < 0) return rc;
    if (back != 0) return back;
    if (items.list.count > 0) {
        rc = mergeInto(pool, file, rec, items.list, rules, merged);
        return rc < 0 ? rc : BAT_IMPORT_MERGED;
    }

    // A title without items: the record is loaded as its first item. Messages of the checks
    // are listed by the import but keep nothing from being loaded.
    rec->id = 0;
    // The number the record came with was cleared above, and the new one must be there before the
    // record is completed, checked and loaded.
    rc = REC_GetNewId(pool->dd_pool, file->dd_file, rec);
    if (rc < 0) return rc;
    RCS_Delete(rec, "LDR");
    rc = REC_Complete(pool->dd_pool, file->dd_file, rec);
    // SCR_E_NOSCRIPT is the one negative result let through, here and after the CHECK script; any
    // other stops the record before REC_Load.
    if (rc < 0 && rc != SCR_E_NOSCRIPT) return rc;
    rc = REC_Script(pool, file, rec, nullptr, messages, "CHECK");
    if (rc < 0 && rc != SCR_E_NOSCRIPT) return rc;
    rc = CHK_Record(messages, file->dd_file, rec, 'N');
    if (rc >= 0) rc = CAT_Dates(file, rec, nullptr, CAT_DATES_IMPORT);
    if (rc < 0) return rc;
    rc = REC_Load(pool->dd_pool, file->dd_file, rec, 0);
    if (rc < 0) return rc;
    count("NEW", file, rec);
    // 0 with *merged still 0 tells the caller that a new item was loaded, as opposed to
    // BAT_IMPORT_MERGED.
    return 0;
}

// Takes two values from rec, the local number under key and the identifier under source, and
// writes the identifier into target of the stored record. Returns 1 when that record was updated,
// BAT_IMPORT_NO_UNION when it was left alone, or a negative error.
int BAT_ImportUnion(ApplDictPool *pool, ApplDictFile *file, Record *rec, const char *key,
                    const char *source, const char *target, char force, long read) {
    long local = 0;
    if (RCS_GetLong(rec, key, &local) != 0 || local <= 0) {
        unionLine(read, std::string("Keine Korvella-Identnummer in ") + key);
        return BAT_IMPORT_NO_UNION;
    }
    // One byte more than the length passed to RCS_Get, which leaves room for the terminating zero.
    char identifier[21] = "";
    if (RCS_Get(rec, source, identifier, 20) != 0 || identifier[0] == '\0') {
        unionLine(read, std::string("Keine Verbund-Identnummer in ") + source);
        return BAT_IMPORT_NO_UNION;
    }
    OwnedRecord stored;
    int rc = REC_Read(pool->dd_pool, file->dd_file, static_cast<uint32_t>(local), &stored.rec,
                      REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 1) {
        unionLine(read, "Satz mit IDN=" + std::to_string(local) + " nicht gefunden");
        return BAT_IMPORT_NO_UNION;
    }
    if (rc != 0) return BAT_IMPORT_NO_UNION;

    // The test for an occupied field uses the tag alone: for target "035$a" any field 035 counts,
    // even one without subfield a. In that case old below stays empty.
    std::string tag = std::string(target).substr(0, 3);
    char present[4];
    if (RCS_Get(&stored.rec, tag.c_str(), present, 1) == 0) {
        std::string prefix = "Satz IDN=" + std::to_string(local) + ": Feld " + tag + " bereits belegt";
        if (force != 'Y') {
            unionLine(read, prefix);
            return BAT_IMPORT_NO_UNION;
        }
        char old[256] = "";
        RCS_Get(&stored.rec, target, old, 255);
        // The identifier is already there, so the record is not written again and no line is
        // listed.
        if (std::strcmp(old, identifier) == 0) return BAT_IMPORT_NO_UNION;
        unionLine(read, prefix + " - " + old + " ersetzt durch " + identifier);
    }

    const char *kind = BAT_GetFilenam();
    long others = 0;
    // The search runs before the update, so the value about to be written is not counted as a hit.
    rc = CIU_CountFind(kind != nullptr ? kind : "", (std::string("VID=") + identifier).c_str(),
                       &others);
    if (rc < 0) return rc;
    std::string value = identifier;
    if (others > 0) {
        unionLine(read, std::string("Dublette Verbund-Identnummer: ") + identifier);
        // An identifier found elsewhere is still stored, but marked: "123" with one hit is written
        // as "123F", without hits as "123".
        value += "F";
    }
    rc = RCS_Put(&stored.rec, target, value.c_str());
    // Each step runs only if the one before did not fail. The stored record changes only in
    // REC_Update, so an earlier error leaves it as it was.
    if (rc >= 0) rc = REC_Prepare(pool->dd_pool, file->dd_file, &stored.rec, 'U');
    if (rc >= 0) rc = REC_Update(pool->dd_pool, file->dd_file, &stored.rec, nullptr);
    if (rc < 0) return rc;
    return rc == 0 ? 1 : BAT_IMPORT_NO_UNION;
}
