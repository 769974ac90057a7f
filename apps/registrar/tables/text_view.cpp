/*
 * Saves the text of an edit window to a file and reports edits to the parent window. Both look for
 * a TableOwner in the parent: saving puts its first line and header lines ahead of the text, and
 * an edit marks it unsaved. With another kind of parent just the text is written and nothing is
 * marked.
 */
#include "apps/registrar/tables/text_view.h"

#include <cerrno>

#include "apps/registrar/tables/table_owner.h"
#include "apps/registrar/tables/table_util.h"
#include "client/core/replace_file.h"

namespace {

/// Every line end of the text (CR LF, LF, CR, and the CR CR LF of a soft break) as one CR LF.
std::string WithCrLf(const std::string &text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // Tested before CR LF, or "a\r\r\nb" would give two line ends instead of one.
            if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') i += 2;
            else if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool CEditCtrl::SaveTextFile(const std::string &path) {
    auto *table = dynamic_cast<TableOwner *>(Parent());
    std::string content;
    if (table) {
        content = WithCrLf(table->TextFirstLine()) + "\r\n";
        for (const auto &line : table->TextHeaderLines()) content += WithCrLf(line) + "\r\n";
    }
    content += WithCrLf(Text());
    // Cleared so that a failure that sets no code does not show an older, unrelated error.
    errno = 0;
    if (!ReplaceFileLocked(path, [&](std::string &file) {
            file = content;
            return true;
        })) {
        CTableUtil::ShowSystemError(Parent(), "IDE_FAILED_TO_OPEN_FOR_WRITING", errno, path);
        return false;
    }
    return true;
}

int64_t CEditCtrl::OnMessage(const UiEvent &event) {
    // Runs before the base handles the key, so Text() is still the old text; Backspace or Delete
    // in an empty text changes nothing and is left out.
    bool changes = event.message == UI_EDITCHANGED || event.message == UI_PASTE ||
                   (event.message == UI_KEYDOWN && (event.wparam == VK_BACK || event.wparam == VK_DELETE) &&
                    !Text().empty());
    if (changes && !(Style() & UI_READONLY))
        if (auto *table = dynamic_cast<TableOwner *>(Parent())) table->MarkUnsaved();
    return UiWindow::OnMessage(event);
}
