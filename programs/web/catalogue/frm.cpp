// Reply lines onto pages: slot numbering, line splitting, the list loop, the accumulated text
// and the format check.
#include "programs/web/catalogue/frm.h"

#include <cstring>
#include <string>

#include "server/foundation/mem.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr int HEAD = 13;            // element length (4) and attributes (9)
constexpr int32_t ENTRY_DIGITS = 4; // entry length

// The numbering stays in force for every later FRM_SplitLine until FRM_Numbering is called again,
// so a caller sets it before starting on a list.
int slotStep = 1;
int slotOffset = 0;
// One buffer serves all lines: the next line with a supplement overwrites it, so a caller that
// needs the text longer has to copy it.
char supplementText[FRM_SUPPLEMENT_MAX + 1];
DataBuffer accumulated{};

// The decimal number of the next width bytes of the line (bytes that have run out read as
// nothing); the bytes are consumed.
int32_t number(const char *&p, int32_t &left, int width) {
    int32_t n = 0;
    // A byte that is no digit is used up without counting, so " 12" at width 3 gives 12. Pointer
    // and rest move together, which keeps the following fields aligned.
    for (int i = 0; i < width && left > 0; ++i, ++p, --left)
        if (*p >= '0' && *p <= '9') n = n * 10 + (*p - '0');
    return n;
}

} // namespace

int FRM_Numbering(int step, int offset) {
    slotStep = step < 1 ? 1 : step;
    slotOffset = offset < 0 ? 0 : offset;
    return slotStep;
}

int FRM_SplitLine(const char **supplement, int32_t *remaining, const char **position,
                  int32_t lineLength) {
    *supplement = nullptr;
    // The line never reaches beyond what the list still holds.
    int32_t line = lineLength < 0 ? 0 : lineLength;
    // A negative length counts as 0: nothing is read and the position stays, so the loops that
    // call this must end on entry lengths below 4 themselves.
    if (line > *remaining) line = *remaining;
    const char *p = *position;
    int32_t left = line;
    int rc = 0;
    int32_t columns = number(p, left, 3);
    if (columns > 0 && left > 0) {
        ++p; // layout kind
        --left;
    }
    for (int32_t i = 1; i <= columns && left > 0; ++i) {
        int32_t element = number(p, left, 4);
        int32_t skip = left < HEAD - 4 ? left : HEAD - 4;
        p += skip;
        left -= skip;
        // An element shorter than its own head fills no slot, but the column number still rises,
        // so later columns keep their slots.
        if (element < HEAD) continue;
        int32_t value = element - HEAD;
        if (value > left) value = left;
        // With step 100 and offset 0, column 2 goes into slot 200; an element length of 18 leaves
        // a value of 5 bytes for it.
        int slot = static_cast<int>(i) * slotStep + slotOffset;
        int added = value == 0 ? WWW_AddContent(slot, "\n")
                               : WWW_AddContent(slot, std::string(p, static_cast<size_t>(value)).c_str());
        p += value;
        left -= value;
        if (added != 0) {
            ERR_Appl("www_frm", "FRM_SplitLine", __LINE__, WWW_ERR_MEMORY, nullptr);
            rc = WWW_ERR_MEMORY;
            break;
        }
    }
    // Whatever the columns did not use becomes the supplement. After a failed slot write there is
    // none, yet position and rest still move past the whole line.
    if (rc == 0 && left > 0) {
        int32_t keep = left < FRM_SUPPLEMENT_MAX ? left : FRM_SUPPLEMENT_MAX;
        std::memcpy(supplementText, p, static_cast<size_t>(keep));
        supplementText[keep] = 0;
        *supplement = supplementText;
    }
    *position += line;
    *remaining -= line;
    return rc;
}

// The list is not copied, so its data must stay in place for as long as lines are read.
FrmLines::FrmLines(const DataBuffer *list)
    : p_(list != nullptr && list->data != nullptr ? list->data : ""),
      left_(list != nullptr && list->data != nullptr ? static_cast<int32_t>(list->length) : 0) {}

bool FrmLines::next(const char **supplement, int *rc) {
    *rc = 0;
    if (left_ < ENTRY_DIGITS) return false;
    int32_t entry = number(p_, left_, ENTRY_DIGITS);
    // The four digits are already used up here, so a caller must stop at the first false; another
    // call would read on behind them.
    if (entry < ENTRY_DIGITS) return false;
    *rc = FRM_SplitLine(supplement, &left_, &p_, entry - ENTRY_DIGITS);
    // A line whose split failed also gives true, so the caller has to look at *rc as well.
    return true;
}

int FRM_VembaLine(const DataBuffer *list, int (*callback)(const char *supplement)) {
    if (list == nullptr || list->data == nullptr || list->length == 0) return 0;
    const char *p = list->data;
    int32_t remaining = static_cast<int32_t>(list->length);
    for (int index = 0; remaining >= ENTRY_DIGITS; ++index) {
        int32_t entry = number(p, remaining, ENTRY_DIGITS);
        if (entry == 0) break;
        const char *supplement = nullptr;
        FRM_SplitLine(&supplement, &remaining, &p, entry - ENTRY_DIGITS);
        if (index == 0) WWW_AddSubstContent(FRM_HEADER_SLOT, TXT_Get(11));
        // The callback runs between split and output, so it can still change the slots of its row.
        if (supplement != nullptr && callback != nullptr) callback(supplement);
        int rc = WWW_Output();
        if (rc != 0) return rc;
        WWW_FreeContent(nullptr);
        // An entry shorter than its own length digits would not move on.
        if (entry < ENTRY_DIGITS) break;
    }
    return 0;
}

int FRM_Concat(const char **text, const char *line, uint32_t *length) {
    // The caller hands back the length it got last time. Starting from 0, "ab" and then "c" give
    // "ab\nc\n" with length 5.
    if (*length == 0) MEM_DataClear(&accumulated);
    size_t n = line != nullptr ? std::strlen(line) : 0;
    bool ok = MEM_DataMoveX(&accumulated, static_cast<uint32_t>(n), FRM_CONCAT_STEP, line != nullptr ? line : "") == 0 &&
              MEM_DataMoveX(&accumulated, 1, FRM_CONCAT_STEP, "\n") == 0;
    if (!ok) {
        MEM_DataFree(&accumulated);
        *text = nullptr;
        *length = 0;
        return 0;
    }
    // The closing null is written only where the buffer has a spare byte and is not part of
    // *length, so readers should go by the length.
    if (accumulated.length < accumulated.size) accumulated.data[accumulated.length] = 0;
    *text = accumulated.data;
    *length = accumulated.length;
    return 0;
}

int FRM_CheckForm(const char *format) {
    int count = 0;
    // Only the exact pair counts: "%s of %d, %s" gives 2 and "%5s" gives none. A null format gives
    // 0.
    for (const char *p = format; p != nullptr && *p != 0; ++p)
        if (p[0] == '%' && p[1] == 's') ++count;
    return count;
}
