/*
 * Gives the dialogs their shared small steps: testing and anchoring controls, trimming text,
 * finding and reading table files, fetching window texts and sending one server request. Missing
 * surroundings lead to a default instead of a failure: a null window is simply not usable, no
 * language table means direction L and code ENG, and without current text resources a temporary
 * object answers. For a library table, LibraryTablePath picks the file name and ReadTableLines
 * turns that file into rows.
 */
#include "apps/registrar/dialogs/dialog_support.h"

#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/frame/base_dialog.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/request_base.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"

namespace registrar_dialogs {

bool Usable(UiWindow *w) { return w != nullptr && w->Enabled() && w->Visible(); }

void Enable(UiWindow *w, bool on) {
    if (w != nullptr) w->Enable(on);
}

char Direction() {
    LanguageTable *languages = CurrentLanguageTable();
    return languages != nullptr && languages->Direction() == 'R' ? 'R' : 'L';
}

std::string LanguageCode() {
    LanguageTable *languages = CurrentLanguageTable();
    return languages != nullptr && !languages->Code().empty() ? languages->Code() : "ENG";
}

void AddListAnchors(ABaseDialog &dialog, int listId) {
    Resizer &r = dialog.DialogResizer();
    r.AddToResizer(&dialog, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), ABaseDialog::kHelpButton})
        r.AddToResizer(&dialog, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(&dialog, listId, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(&dialog, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
}

std::string TrimRightBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

std::string Trim(const std::string &text) {
    size_t start = text.find_first_not_of(" \t");
    return start == std::string::npos ? "" : TrimRightBlanks(text.substr(start));
}

std::string CollapseBlankRuns(const std::string &text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        // A blank is only noted here and written before the next visible character, so a run at
        // the end is dropped; one at the start is not even noted, as out is still empty. "  A   B
        // " gives "A B".
        if (c == ' ' || c == '\t') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::vector<std::string> ReadTableLines(const std::string &path, size_t minimum) {
    std::vector<std::string> rows;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        // The carriage return has to go first, or the blanks before it would stay. The length is
        // compared after both cuts: with minimum 3, "AB  " counts as 2 and is left out.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = TrimRightBlanks(line);
        if (line.empty() || line[0] == '!' || line.size() < minimum) continue;
        rows.push_back(line);
    }
    return rows;
}

std::string LibraryTablePath(const std::string &library, const std::string &base) {
    // The code becomes one folder name in the path, so an empty one, a dot name or one with a
    // separator gives no path at all.
    if (library.empty() || library == "." || library == ".." ||
        library.find_first_of("/\\") != std::string::npos)
        return "";
    std::string path = BuildDataProgramPath({"libs", library, "tab", base + "." + LanguageCode()});
    std::error_code ec;
    if (!path.empty() && std::filesystem::exists(path, ec)) return path;
    // Returned without a test for existence; for a missing file ReadTableLines gives no rows.
    return BuildDataProgramPath({"libs", library, "tab", base + ".ENG"});
}

std::string ControlText(const std::string &dialog, const std::string &control,
                        const std::string &item, const std::string &types) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return text->GetControlText(dialog, control, item, types);
}

std::string WindowText(const std::string &dialog, const std::string &key,
                       const std::string &types) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return text->GetWindowText(dialog, key, types);
}

bool CallShown(UiWindow *owner, const std::function<void(RequestResult &)> &send) {
    RequestResult out;
    ServerWaitScope wait;
    send(out);
    // The wait ends before a failure is shown, so the message does not come up under it.
    // LastRequestResult is set on success too.
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) ShowRequestResult(owner, out);
    return out.error_code == 0;
}

} // namespace registrar_dialogs
