// Fixed-field tables against records and the common record writer (fix.h).
#include "server/services/util/fix.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/services/sta.h"
#include "server/foundation/numeric_conversion.h"
#include "server/foundation/ifc.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/record_checks.h"
#include "server/records/duplicate_search.h"
#include "server/records/link_expansion.h"
#include "server/records/numbering.h"
#include "server/records/record_prep.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"

namespace {

// Moves values between tables of typed rows and the subfields of a record, and stores the result.
// A table is an array that ends at the first row whose value is null, and a row's length tells
// filled from empty. FIX_StoreRecord ties the parts together: it sets the lengths, puts the rows
// into the record, checks it, stores a scratch copy and reads the stored values back into the
// table. Pool and file come from the current selection in COMM. The named insert and update
// functions at the end only choose its arguments.
constexpr int NUMBER_TEXT = 20; // characters of a number or an amount read from a record
constexpr int MONEY_WIDTH = 14;

char *text(FixedField *row) {
    return static_cast<char *>(row->value);
}

// "X": trailing blanks cut off in place; the remaining length.
int trimText(FixedField *row) {
    // The terminator may land at index width, so the row's storage needs width + 1 bytes. "AB  "
    // with width 4 becomes "AB" and gives 2.
    char *t = text(row);
    int n = static_cast<int>(strnlen(t, static_cast<size_t>(row->width)));
    t[n] = 0;
    while (n > 0 && t[n - 1] == ' ')
        t[--n] = 0;
    return n;
}

// The row's value as record text.
std::string valueText(FixedField *row) {
    char buffer[64];
    switch (row->kind) {
    case 'X':
        trimText(row);
        return text(row);
    case 'N':
        std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(*static_cast<int32_t *>(row->value)));
        return buffer;
    case 'M': {
        CON_DobToNum(*static_cast<double *>(row->value), buffer, MONEY_WIDTH, 2);
        // Leading blanks of the fixed-width amount are skipped, so the subfield starts with the
        // figure itself.
        const char *p = buffer;
        while (*p == ' ')
            ++p;
        return p;
    }
    default:
        return "";
    }
}

void clearValue(FixedField *row) {
    switch (row->kind) {
    case 'X':
        std::memset(row->value, 0, static_cast<size_t>(row->width) + 1);
        break;
    case 'N':
        *static_cast<int32_t *>(row->value) = 0;
        break;
    case 'M':
        *static_cast<double *>(row->value) = 0;
        break;
    default:
        break;
    }
    row->length = 0;
}

// Both rows must be of the same kind, since only a's kind is looked at. Texts are compared by
// length first, so the lengths must be current. An unknown kind counts as equal, and FIX_CompField
// then writes nothing.
bool sameValue(FixedField *a, FixedField *b) {
    switch (a->kind) {
    case 'X':
        return a->length == b->length &&
               std::memcmp(a->value, b->value, static_cast<size_t>(a->length)) == 0;
    case 'N':
        return *static_cast<int32_t *>(a->value) == *static_cast<int32_t *>(b->value);
    case 'M':
        return CON_DobCompare(*static_cast<double *>(a->value), *static_cast<double *>(b->value)) == 0;
    default:
        return true;
    }
}

// The scratch row of FIX_DupField and its storage.
FixedField scratchRow{};
// FIX_DupField points the scratch row at one of these three stores, so its result holds only until
// the next call.
std::vector<char> scratchText;
int32_t scratchNumber = 0;
double scratchMoney = 0;

DataDictPool *ddPool() {
    return COMM.current_pool != nullptr ? COMM.current_pool->dd_pool : nullptr;
}
DataDictFile *ddFile() {
    return COMM.current_file != nullptr ? COMM.current_file->dd_file : nullptr;
}

} // namespace

int FIX_GetField(Record *rec, FixedField *row) {
    if (rec == nullptr || row == nullptr || row->value == nullptr || row->ref == nullptr)
        return REC_E_ARGUMENT;
    // Clearing first means that a missing subfield leaves an empty row and not the value of an
    // earlier read.
    clearValue(row);
    if (row->kind == 'X') {
        std::vector<char> buf(static_cast<size_t>(row->width) + 1);
        int rc = RCS_Get(rec, row->ref, buf.data(), row->width);
        std::memcpy(row->value, buf.data(), buf.size());
        row->length = rc == 0 ? static_cast<int32_t>(std::strlen(text(row))) : 0;
        return rc;
    }
    char buf[NUMBER_TEXT + 1];
    int rc = RCS_Get(rec, row->ref, buf, NUMBER_TEXT);
    if (rc != 0) return rc;
    if (row->kind == 'N') {
        *static_cast<int32_t *>(row->value) = static_cast<int32_t>(std::strtol(buf, nullptr, 10));
    } else if (row->kind == 'M') {
        double v = 0;
        CON_NumToDob(buf, static_cast<int>(std::strlen(buf)), &v);
        *static_cast<double *>(row->value) = v;
    }
    // A number that was found counts as filled even when it is 0, unlike in FIX_SetCurlen. On an
    // update, a stored "0" against a table value of 0 is therefore seen as filled before and empty
    // now, and FIX_CompField deletes the subfield.
    row->length = row->width;
    return 0;
}

int FIX_WriteField(Record *rec, FixedField *row) {
    if (rec == nullptr || row == nullptr || row->ref == nullptr) return REC_E_ARGUMENT;
    return RCS_Update(rec, row->ref, valueText(row).c_str());
}

int FIX_InsertField(Record *rec, FixedField *row) {
    if (rec == nullptr || row == nullptr || row->ref == nullptr) return REC_E_ARGUMENT;
    return RCS_Insert(rec, row->ref, valueText(row).c_str());
}

int FIX_DeleteField(Record *rec, FixedField *row) {
    if (rec == nullptr || row == nullptr || row->ref == nullptr) return REC_E_ARGUMENT;
    return RCS_Delete(rec, row->ref);
}

int FIX_CompField(Record *rec, FixedField *old, FixedField *now) {
    // The lengths decide between delete and insert; the values are compared only when both rows
    // are filled. Both lengths must therefore be set before the call.
    bool had = old->length > 0;
    bool has = now->length > 0;
    if (had && !has) return FIX_DeleteField(rec, now);
    if (!had && has) return FIX_InsertField(rec, now);
    if (had && has && !sameValue(old, now)) return FIX_WriteField(rec, now);
    return 0;
}

void FIX_SetCurlen(FixedField *table) {
    for (FixedField *row = table; row != nullptr && row->value != nullptr; ++row) {
        switch (row->kind) {
        case 'X':
            row->length = trimText(row);
            break;
        case 'N':
            // Zero and negative numbers count as empty: -5 gives length 0 and is not inserted.
            // Amounts differ, as only 0 is empty there and -2.50 is filled.
            row->length = *static_cast<int32_t *>(row->value) < 1 ? 0 : row->width;
            break;
        case 'M':
            row->length = *static_cast<double *>(row->value) == 0 ? 0 : row->width;
            break;
        default:
            break;
        }
    }
}

int FIX_ReadRecord(Record *rec, FixedField *table) {
    int result = 0;
    for (FixedField *row = table; row != nullptr && row->value != nullptr; ++row) {
        if (row->ref == nullptr) continue;
        int rc = FIX_GetField(rec, row);
        // A missing subfield (1) is no error, and after an error the remaining rows are still
        // read.
        if (rc < 0 && result == 0) result = rc;
    }
    return result;
}

FixedField *FIX_DupField(const FixedField *row) {
    // Width and reference are taken over, but the value is pointed at separate storage below, so
    // reading into the scratch row leaves the caller's value alone.
    scratchRow = *row;
    scratchRow.length = 0;
    switch (row->kind) {
    case 'X':
        scratchText.assign(static_cast<size_t>(row->width) + 1, 0);
        scratchRow.value = scratchText.data();
        break;
    case 'N':
        scratchNumber = 0;
        scratchRow.value = &scratchNumber;
        break;
    default:
        scratchMoney = 0;
        scratchRow.value = &scratchMoney;
        break;
    }
    return &scratchRow;
}

int FIX_PutRecord(Record *rec, FixedField *table, char mode) {
    for (FixedField *row = table; row != nullptr && row->value != nullptr; ++row) {
        if (row->ref == nullptr) continue;
        int rc = 0;
        if (mode == 'N') {
            if (row->length > 0) rc = FIX_InsertField(rec, row);
        } else {
            FixedField *present = FIX_DupField(row);
            rc = FIX_GetField(rec, present);
            // A missing subfield leaves the scratch row at length 0, so FIX_CompField inserts the
            // value if the table row is filled and does nothing otherwise.
            if (rc == 1) rc = 0;
            if (rc == 0) rc = FIX_CompField(rec, present, row);
        }
        if (rc != 0) return rc < 0 ? rc : 0;
    }
    return 0;
}

FixedField *FIX_FindTag(FixedField *table, const char *ref) {
    for (FixedField *row = table; row != nullptr && row->value != nullptr; ++row)
        if (row->ref != nullptr && ref != nullptr && std::strcmp(row->ref, ref) == 0) return row;
    return nullptr;
}

// Compares addresses, not contents, so a row is found by the variable it is bound to.
FixedField *FIX_LookFor(FixedField *table, const void *target) {
    for (FixedField *row = table; row != nullptr && row->value != nullptr; ++row)
        if (row->value == target) return row;
    return nullptr;
}

int FIX_CheckScript(Record *rec, FixedField *table, MessageHeader *header) {
    int number = 0;
    char tag[8] = "";
    int rc = CHK_Script(COMM.current_file, rec, &number, tag);
    if (rc <= 0) return rc;
    if (header != nullptr) {
        header->error_code = FIX_WARNING;
        std::snprintf(header->error_text, sizeof header->error_text, "%s",
                      MSG_Text("FIX_CHECK_ERROR", number));
        std::strcpy(header->error_alpha, "L");
        // An empty tag would match every reference, hence the test for n > 0. When no row matches,
        // the control id keeps the value it had.
        size_t n = std::strlen(tag);
        for (FixedField *row = table; row != nullptr && row->value != nullptr; ++row)
            if (row->ref != nullptr && n > 0 && std::strncmp(row->ref, tag, n) == 0) {
                header->error_control_id = row->control_id;
                break;
            }
    }
    // The script can answer positively without a message number; its own result is then returned,
    // so the caller still sees a positive value.
    return number > 0 ? number : rc;
}

// Each step runs only while rc is 0, so the first failure skips the rest up to the final clean-up.
// The record is completed and checked first, then a copy is prepared, searched for duplicates,
// numbered and stored.
int FIX_StoreRecord(Record *rec, FixedField *table, char mode, MessageHeader *header,
                    const char *statistics, bool duplicates) {
    DataDictPool *pool = ddPool();
    DataDictFile *file = ddFile();
    if (rec == nullptr || pool == nullptr || file == nullptr) return -152;
    bool isNew = mode == 'N';
    int rc = 0;
    if (isNew) {
        // The id is saved because the record is initialised anew, and it is put back afterwards.
        uint32_t id = rec->id;
        if (rec->buffer != nullptr) REC_Free(rec);
        rc = REC_Init(rec, REC_MaxRecLen(), REC_EXTERNAL);
        rec->id = id;
    }
    Record scratch{};
    if (rc == 0) rc = REC_Init(&scratch, REC_MaxRecLen(), REC_EXTERNAL);
    if (rc == 0) {
        // Must come before FIX_PutRecord, which decides by the lengths whether a row is inserted,
        // changed or deleted.
        FIX_SetCurlen(table);
        rc = FIX_PutRecord(rec, table, isNew ? 'N' : 'U');
    }
    if (rc == 0) {
        if (isNew) {
            rc = CAT_Set(rec);
        } else {
            rc = CAT_Check(pool, file, rec, nullptr);
            if (rc == 0) rc = CAT_Set(rec);
        }
    }
    // Without a header the check script is not run at all. A warning leaves rc positive, which
    // skips storing, and the return at the end turns it into 0. A caller that passes a header must
    // therefore look at its error code to learn that nothing was stored.
    if (rc == 0 && header != nullptr) rc = FIX_CheckScript(rec, table, header);
    // Preparation and numbering work on the copy, so their changes reach the caller's record only
    // after a successful store.
    if (rc == 0) rc = REC_Copy(&scratch, rec);
    if (rc == 0) {
        rc = REC_Prepare(pool, file, &scratch, isNew ? 'n' : 'u');
        if (rc > 0) rc = 0;
    }
    if (rc == 0 && duplicates) {
        IdList found{};
        rc = DUB_Search(pool, file, &scratch, &found, isNew ? 'N' : 'U');
        if (rc == 0 && found.count > 0) rc = FIX_E_DUPLICATE;
        // Freed whatever the search gave, since the list may hold ids on failure too.
        LST_Free(&found);
    }
    if (rc == 0) {
        // Comes after the duplicate search, so a refused record never reaches the numbering.
        rc = NUMB_Record(pool, file, &scratch, isNew ? 'N' : 'U');
        if (rc > 0) rc = 0;
    }
    DataBuffer events{};
    bool counting = false;
    if (rc == 0 && statistics != nullptr) {
        rc = STA_Prepare(statistics, COMM.current_file, &scratch, &events);
        if (rc > 0) rc = 0;
        // Set even when the preparation failed, so the events are released below.
        counting = true;
    }
    if (rc == 0) rc = isNew ? REC_Insert(pool, file, &scratch) : REC_Update(pool, file, &scratch, nullptr);
    // The events are prepared before storing but counted only when the store did not fail;
    // otherwise they are released.
    if (counting) {
        if (rc < 0) {
            STA_Free(&events);
        } else {
            STA_Count(&events);
        }
    }
    if (rc == 0) {
        // The caller's record and table get the stored id and the numbers given.
        rc = REC_Copy(rec, &scratch);
        if (rc == 0) {
            for (FixedField *row = table; row != nullptr && row->value != nullptr; ++row)
                if (row->ref != nullptr && FIX_GetField(rec, row) == 1) row->length = 0;
        }
    }
    // Links are expanded only after the store and only in the caller's record, so the expansion is
    // not part of what was stored.
    if (rc == 0) REC_ExpandLink(COMM.current_pool, COMM.current_file, rec);
    REC_Free(&scratch);
    return rc > 0 ? 0 : rc;
}

// Passing no header also means that the check script does not run; the variants with a header do
// run it.
int FIX_InsertRecord(Record *rec, FixedField *table) {
    return FIX_StoreRecord(rec, table, 'N', nullptr, nullptr, true);
}
// Differs from FIX_InsertRecord only in leaving out the duplicate search.
int FIX_AddRecord(Record *rec, FixedField *table) {
    return FIX_StoreRecord(rec, table, 'N', nullptr, nullptr, false);
}
int FIX_CInsertRecord(Record *rec, FixedField *table, MessageHeader *header) {
    return FIX_StoreRecord(rec, table, 'N', header, nullptr, true);
}
int FIX_CSInsertRecord(Record *rec, FixedField *table, MessageHeader *header, const char *name) {
    return FIX_StoreRecord(rec, table, 'N', header, name, true);
}
int FIX_UpdateRecord(Record *rec, FixedField *table) {
    return FIX_StoreRecord(rec, table, 'U', nullptr, nullptr, true);
}
int FIX_CUpdateRecord(Record *rec, FixedField *table, MessageHeader *header) {
    return FIX_StoreRecord(rec, table, 'U', header, nullptr, true);
}
int FIX_CSUpdateRecord(Record *rec, FixedField *table, MessageHeader *header, const char *name) {
    return FIX_StoreRecord(rec, table, 'U', header, name, true);
}
// Differs from FIX_CSUpdateRecord only in leaving out the duplicate search.
int FIX_CSModifyRecord(Record *rec, FixedField *table, MessageHeader *header, const char *name) {
    return FIX_StoreRecord(rec, table, 'U', header, name, false);
}
