/*
 * Moves text between windows, ini settings and the fixed character buffers of the dialogs, with
 * widths counted in bytes.
 */
#include "client/dialogs/dialog_text.h"
#include "client/core/fields.h"

#include <algorithm>
#include <cctype>

#include "client/core/settings.h"
#include "client/ui/ui.h"

namespace dialogtext {

std::string TrimRight(std::string s) { return TrimmedEnd(s, " "); }

std::string Cut(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

void CopyOut(const std::string &text, char *buf, size_t length) {
    if (!buf) return;
    size_t n = std::min(text.size(), length);
    std::memcpy(buf, text.data(), n);
    buf[n] = '\0';
}

std::string EditText(UiWindow *window, size_t width) { return Cut(window ? window->Text() : std::string(), width); }

std::string ZadIviValue(const char *section, const char *key, size_t width) {
    char value[512] = "";
    ReadCommonZadIviSetting(section, key, "", value, sizeof value, 0, false);
    return Cut(value, width);
}

}  // namespace dialogtext

void UpperCaseEditText(UiWindow *edit) {
    if (!edit) return;
    std::string t = edit->Text(), up = t;
    for (char &c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    // An unchanged text is not set again, so a change notice raised by SetText would find nothing
    // left to do.
    if (up == t) return;
    // Read before SetText, which may move the caret. Each byte is replaced by one byte, so the
    // offsets still fit.
    int s = edit->SelStart(), e = edit->SelEnd();
    edit->SetText(up);
    edit->SetEditSelection(s, e);
}
