// The item transfer record "Z30" (layout in req_z30.h).
#include "server/requests/acquisitions/req_z30.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "server/codecs/fixed.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/par.h"
#include "server/circulation/ciu.h"

namespace {

// Fills one static record with the data of an item and writes it out as fixed-width text. A layout
// table gives each field its kind, width and reference, and the record's constructor turns it once
// into the FixedField table that the clear, read and write calls share. Z30_Write clears that
// table, lets CIU_ReadMexFix fill it, sets the fields that do not come from the read, cuts the
// texts to width and writes. The storage is shared, so two calls must not run at the same time.
struct Row {
    char kind;
    int width;
    const char *ref;
};

// The position is the field number less one: Z30_Write relies on this order when it sets rows 0,
// 1, 3 and 13 by index.
const Row LAYOUT[Z30_FIELDS] = {
    {'N', 9, nullptr},   {'N', 6, nullptr},  {'X', 30, "120"},    {'X', 5, "SUB"},
    {'X', 5, "A87"},     {'X', 2, "A95"},    {'X', 8, "002"},     {'X', 8, "003"},
    {'X', 10, "CAT$a"},  {'X', 8, nullptr},  {'X', 4, nullptr},   {'X', 20, nullptr},
    {'N', 3, nullptr},   {'X', 1, nullptr},  {'X', 5, "105"},     {'X', 1, "100$t"},
    {'X', 80, "100$a"},  {'X', 80, "100$a"}, {'X', 1, "107$t"},   {'X', 80, "107$a"},
    {'X', 80, "107$a"},  {'X', 200, "125"},  {'X', 200, "A98$b"}, {'X', 200, "A94"},
    {'X', 200, "A98$a"}, {'X', 30, "ORD$a"}, {'X', 20, "115"},    {'X', 8, "A02$a"},
    {'X', 8, nullptr},   {'X', 10, "A86"},   {'N', 9, nullptr},   {'N', 5, nullptr},
    {'N', 5, "A83"},     {'X', 20, nullptr}, {'X', 15, nullptr},  {'N', 5, nullptr},
    {'X', 30, "A71"},    {'X', 8, "A72"},    {'X', 8, "A73"},     {'X', 8, "A02$b"},
    {'X', 10, "STA"},    {'X', 2, "A97"},    {'X', 5, "A63"},     {'N', 9, "HOL"},
    {'X', 1, "A81"},     {'X', 20, "A82"},   {'X', 20, "A70"},    {'X', 20, "A84"},
    {'X', 20, "A75$d"},  {'X', 20, "A75$e"}, {'X', 20, "A75$f"},  {'X', 20, "A75$g"},
    {'X', 20, "A75$h"},  {'X', 20, "A85"},   {'X', 20, "A76$j"},  {'X', 20, "A76$k"},
    {'X', 20, "A76$l"},  {'X', 20, "A76$m"}, {'X', 30, "A40"},    {'X', 1, nullptr},
    {'X', 5, "A41"},     {'N', 9, nullptr},  {'X', 1, nullptr},
};

// The one record of the library, rewritten by each call.
struct Z30Record {
    // Room for the widest field, 200 characters, and its terminator.
    char text[Z30_FIELDS][201];
    int32_t numbers[Z30_FIELDS];
    // Entries point into this same object's numbers and text, so a copied Z30Record would still
    // write into the first one.
    FixedField table[Z30_FIELDS + 1];
    Z30Record() {
        for (int i = 0; i < Z30_FIELDS; ++i) {
            const Row &r = LAYOUT[i];
            table[i] = FixedField{r.kind == 'N' ? static_cast<void *>(&numbers[i])
                                                : static_cast<void *>(text[i]),
                                  r.kind,
                                  r.width,
                                  0,
                                  r.ref,
                                  i + 1};
        }
        // The FIX calls get no count, so this empty entry marks the end.
        table[Z30_FIELDS] = FixedField{nullptr, 0, 0, 0, nullptr, 0};
    }
};
Z30Record z30;

} // namespace

int Z30_Write(long title, long sequence, int32_t *length, char **cursor) {
    FIX_ClearAll(z30.table);
    int rc = CIU_ReadMexFix(title, sequence, nullptr, z30.table);
    // Set after the read, so both numbers stand even when rc reports a failure.
    z30.numbers[0] = static_cast<int32_t>(title);
    z30.numbers[1] = static_cast<int32_t>(sequence);
    std::snprintf(z30.text[13], sizeof z30.text[13], "L");
    char key[16];
    char letter = COMM.current_pool != nullptr && COMM.current_pool->name != nullptr
                      ? COMM.current_pool->name[0]
                      : ' ';
    // Pool "L" gives VUZOwner_L; without a pool the letter is a blank.
    std::snprintf(key, sizeof key, "VUZOwner_%c", letter);
    const char *owner = PAR_GetString(COMM.config_set, "Consort", key);
    if (owner != nullptr && owner[0] != 0) std::snprintf(z30.text[3], 6, "%.5s", owner);
    // Values longer than their field are cut to it.
    for (int i = 0; i < Z30_FIELDS; ++i)
        if (LAYOUT[i].kind == 'X') z30.text[i][LAYOUT[i].width] = 0;
    FIX_WriteIFC(*length, *cursor, z30.table);
    return rc;
}
