// The codec engine's checker of a descriptor's field table (the invariants stated at CodecRow
// and CodecDesc in codec.h), run as a message structure is set up and read.
#include <cstdio>
#include <cstdlib>

#include "server/codecs/codec.h"

namespace {

// Names the fault in why (when given) and returns the table error.
template <typename... Args>
int fault(char *why, size_t size, const char *format, Args... args) {
    // snprintf cuts a long text to size and still terminates it, and a caller that wants only the
    // result may pass a null why.
    if (why != nullptr && size > 0) std::snprintf(why, size, format, args...);
    return CDC_E_TABLE;
}

bool mode(uint8_t m) { return m <= 2; }

} // namespace

int CDC_CheckDesc(const CodecDesc &d, char *why, size_t size) {
    if (d.code == nullptr || d.code[0] == '\0') return fault(why, size, "descriptor without code");
    // A table without rows may have a null row array, since the loop below then never runs. The
    // code was tested first because every later message prints it.
    if (d.nrows < 0 || (d.nrows > 0 && d.rows == nullptr) || d.header > CDC_HDR_OLD ||
        d.nfix < 0 || (d.nfix > 0 && d.fix == nullptr))
        return fault(why, size, "%s: %d rows, header form %d, %d fixed fields", d.code, d.nrows,
                     d.header, d.nfix);
    for (int i = 0; i < d.nrows; ++i) {
        const CodecRow &r = d.rows[i];
        // The label may be null, and a null pointer must not reach the %s of the messages.
        const char *label = r.label != nullptr ? r.label : "";
        if (r.kind > CK_GROUP || !mode(r.r0) || !mode(r.r1) || !mode(r.w0) || !mode(r.w1))
            return fault(why, size, "%s row %d (%s): kind %d, modes %d%d%d%d", d.code, i, label,
                         r.kind, r.r0, r.r1, r.w0, r.w1);
        if (r.width < 0 || r.count < 0 || r.cap < 0 || r.max < 0)
            return fault(why, size, "%s row %d (%s): width %d count %d cap %d max %d", d.code, i,
                         label, r.width, r.count, r.cap, r.max);
        switch (r.kind) {
        case CK_MONEY:
            if (r.dec < 0 || r.dec > 9 || r.width == 0)
                return fault(why, size, "%s row %d (%s): %d decimals in width %d", d.code, i,
                             label, r.dec, r.width);
            break;
        case CK_FILL:
        case CK_CONST:
            if (r.aux == nullptr)
                return fault(why, size, "%s row %d (%s): no fill or constant", d.code, i, label);
            break;
        case CK_CALL:
            if (r.hook == nullptr)
                return fault(why, size, "%s row %d (%s): a step without its hook", d.code, i, label);
            break;
        case CK_SLOTS:
            // Every slot may hold a nonzero number, so the list must have room for all of them: 10
            // slots with cap 8 are refused.
            if (r.cap < r.count)
                return fault(why, size, "%s row %d (%s): cap %d below %d slots", d.code, i, label,
                             r.cap, r.count);
            break;
        case CK_GROUP:
            // A group at row 4 with nrows 3 owns rows 5 to 7, so the table needs at least 8 rows;
            // with 7, 4 + 3 >= 7 refuses it. The loop below indexes these rows and relies on this
            // test. A count of 0 means a counted group, for which cap is not compared.
            if (r.nrows < 1 || i + r.nrows >= d.nrows || (r.count > 0 && r.cap < r.count))
                return fault(why, size, "%s group %d (%s): %d entry rows of %d, %d held of %d",
                             d.code, i, label, r.nrows, d.nrows - i - 1, r.cap, r.count);
            // Only the stride is tested here. The outer loop does not jump over entry rows, so
            // each also gets the general and per-kind tests under its own index.
            for (int j = i + 1; j <= i + r.nrows; ++j) {
                const CodecRow &x = d.rows[j];
                // Entry k of a value row lies at offset + k * stride, so a stride of 0 would put
                // every entry on the same member.
                if (x.stride == 0 && x.kind != CK_CALL && x.kind != CK_FILL && x.kind != CK_GROUP &&
                    x.kind != CK_SKIP && x.kind != CK_CONST)
                    return fault(why, size, "%s group %d (%s): entry row %d without a stride",
                                 d.code, i, label, j);
            }
            break;
        default:
            break;
        }
    }
    return 0;
}

void CDC_Checked(const CodecDesc &d) {
#ifdef KV_CHECKS
    char why[200] = "";
    if (CDC_CheckDesc(d, why, sizeof why) == 0) return;
    std::fprintf(stderr, "CDC: CHECK FAILED, field table, %s\n", why);
    std::fflush(stderr);
    std::abort();
#else
    (void)d; // the tables are generated and checked by the generator; release trusts them
#endif
}
