// Page buttons, the record id and error lines.
#include "programs/web/catalogue/frm_buttons.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/web/catalogue/frm.h"
#include "server/foundation/mem.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

constexpr const char *MODULE = "www_frm";
constexpr int ERROR_SLOT = 7000;
constexpr int32_t ENTRY_DIGITS = 4;

// Slots moved by FRM_ButtonNumbering stay moved for later pages until they are replaced or
// FRM_ButtonReset runs.
int previousSlot = 5000;
int nextSlot = 5100;
// A builder takes nothing but its output pointer, so FRM_SimplePageButtons passes start and more
// to simplePrevious and simpleNext through these two.
int simpleStart = 1;
bool simpleMore = false;

// A new copy of text (MEM_Alloc); null without memory.
char *copyText(const std::string &text) {
    char *p = static_cast<char *>(MEM_Alloc(text.size() + 1));
    if (p != nullptr) std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

// The link of message n to position: "%s" the remembered path less one leading "/", "%d"
// the position, in the order the message has them.
int positionLink(int n, int position, char **text) {
    *text = nullptr;
    std::string format = TXT_Get(n);
    if (format.empty()) {
        ERR_Appl(MODULE, "FRM_PositionLink", __LINE__, -111, std::to_string(n).c_str());
        return -111;
    }
    const char *path = LOG_GetPathInfo();
    if (path[0] == '/') ++path;
    std::string out;
    // The text is filled by hand because the placeholders may come in either order. "%s?p=%d" with
    // path "/list" and position 21 gives "list?p=21"; "%%" gives one percent sign, and a percent
    // sign before any other character is copied as it stands.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            char c = format[i + 1];
            if (c == 's') {
                out += path;
                ++i;
                continue;
            }
            if (c == 'd') {
                out += std::to_string(position);
                ++i;
                continue;
            }
            if (c == '%') {
                out += '%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    *text = copyText(out);
    if (*text == nullptr) {
        ERR_Appl(MODULE, "FRM_PositionLink", __LINE__, WWW_ERR_MEMORY, nullptr);
        return WWW_ERR_MEMORY;
    }
    return 0;
}

int simpleNext(char **text) {
    *text = nullptr;
    int step = LOG_GetInt("MAX_PAGELEN");
    // Returning 0 with a null text means that no button is due, which FRM_PageButtons tells apart
    // from an error.
    if (step == 0 || !simpleMore) return 0;
    // From start 21 with a page length of 10 the link goes to position 31.
    return positionLink(235, simpleStart + step, text);
}

int simplePrevious(char **text) {
    *text = nullptr;
    int step = LOG_GetInt("MAX_PAGELEN");
    // The first page has no previous button; from start 21 with a page length of 10 the link goes
    // to 11.
    if (step == 0 || simpleStart <= 1) return 0;
    return positionLink(236, simpleStart - step, text);
}

// The decimal number of the next width bytes (consumed).
int32_t number(const char *&p, int32_t &left, int width) {
    int32_t n = 0;
    for (int i = 0; i < width && left > 0; ++i, ++p, --left)
        if (*p >= '0' && *p <= '9') n = n * 10 + (*p - '0');
    return n;
}

} // namespace

int FRM_ButtonNumbering(int previous, int next) {
    // Zero leaves a slot as it is, so one of the two can be moved alone.
    if (previous != 0) previousSlot = previous;
    if (next != 0) nextSlot = next;
    return previous;
}

void FRM_ButtonReset() {
    previousSlot = 5000;
    nextSlot = 5100;
    simpleStart = 1;
    simpleMore = false;
}

int FRM_BlindButton(int n) {
    const char *text = TXT_Get(n);
    if (text[0] == 0) return 0;
    return WWW_AddSubstContent(n == 200 ? previousSlot : nextSlot, text);
}

// The builders hand over ownership of their texts, and both are released here once they have been
// written into their slots.
int FRM_PageButtons(FrmButtonBuilder previous, FrmButtonBuilder next) {
    char *before = nullptr;
    char *after = nullptr;
    // An error of the previous builder alone does not end the page.
    if (previous(&before) == 0 && before != nullptr) WWW_AddSubstContent(previousSlot, before);
    int rc = next(&after);
    if (rc == 0 && after != nullptr) rc = WWW_AddSubstContent(nextSlot, after);
    if (rc == 0) {
        if (before == nullptr && after != nullptr)
            rc = FRM_BlindButton(200);
        else if (before != nullptr && after == nullptr)
            rc = FRM_BlindButton(203);
    }
    MEM_Free(before);
    MEM_Free(after);
    return rc;
}

int FRM_SimplePageButtons(bool more, int start) {
    // Both values must be stored before the builders run, since these read nothing else about the
    // list.
    simpleMore = more;
    simpleStart = start;
    return FRM_PageButtons(simplePrevious, simpleNext);
}

int FRM_BibId() {
    const char *idn = WWW_GetValByName("IDN");
    long number = idn != nullptr ? std::strtol(idn, nullptr, 10) : 0;
    // A missing pair and one that does not start with a number both read as 0 and fall back to the
    // session's record.
    if (number == 0) number = LOG_GetLong(WWW_LibPrefix("IDN"));
    char text[24];
    // Record 1234 becomes "000001234". The 24 bytes hold even the longest 64-bit number with its
    // sign and closing null.
    std::snprintf(text, sizeof text, "%09ld", number);
    return WWW_AddContent(1, text);
}

// "A##B##" in slot 7000 ends as "A" in 7000 and "B" in 7010, with line feeds in 7001 and 7011, and
// *slot becomes 7010.
int FRM_ErrorPieces(int *slot) {
    const char *current = WWW_GetContent(*slot);
    if (current == nullptr) return 0;
    // The text is copied first, because its own slot is overwritten while the later parts are
    // still being cut from it.
    std::string text = current;
    // A lone newline is how FRM_SplitLine writes an empty column; it becomes empty text and gets
    // no line feed slot.
    if (text == "\n") return WWW_AddContent(*slot, "");
    int rc = WWW_AddContent(*slot + 1, "\n");
    if (rc != 0) return rc;
    size_t cut = text.find("##");
    if (cut == std::string::npos) return 0;
    int s = *slot;
    rc = WWW_AddContent(s, text.substr(0, cut).c_str());
    size_t from = cut + 2;
    // Each part goes into a slot of its own, the last one too when no "##" closes it, so no
    // text is lost.
    while (rc == 0 && from < text.size()) {
        size_t end = text.find("##", from);
        std::string part = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        s += 10;
        // Server's text may repeat what a patron typed: content, escaped like the first part.
        rc = WWW_AddContent(s, part.c_str());
        if (rc == 0) rc = WWW_AddContent(s + 1, "\n");
        if (end == std::string::npos) break;
        from = end + 2;
    }
    *slot = s;
    return rc;
}

int FRM_ErrorLines(const DataBuffer *lines) {
    // Without any lines the function leaves here, so the frame texts do not appear around an empty
    // block.
    if (lines == nullptr || lines->data == nullptr || lines->length == 0) return 0;
    int s = ERROR_SLOT;
    int rc = 0;
    const char *p = lines->data;
    int32_t remaining = static_cast<int32_t>(lines->length);
    while (remaining >= ENTRY_DIGITS) {
        int32_t entry = number(p, remaining, ENTRY_DIGITS);
        if (entry == 0) break;
        // The offset puts column 1 exactly on slot s, since 1 * 10 + (s - 10) = s. This numbering
        // remains set afterwards, so the next user of FRM_SplitLine has to choose its own.
        FRM_Numbering(10, s - 10);
        const char *supplement = nullptr;
        FRM_SplitLine(&supplement, &remaining, &p, entry - ENTRY_DIGITS);
        rc = FRM_ErrorPieces(&s);
        // FRM_ErrorPieces has moved s to the last slot it filled: a line spread over 7000 and 7010
        // makes the next one start at 7020.
        s += 10;
        if (entry < ENTRY_DIGITS) break;
    }
    WWW_AddRawContent(70, TXT_Get(70));
    WWW_AddRawContent(71, TXT_Get(71));
    return rc;
}
