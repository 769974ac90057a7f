// Internal helpers of the catalogue dialogs.
#pragma once

#include <functional>
#include <string>
#include <vector>

class ABaseDialog;
class UiWindow;
struct RequestResult;

namespace registrar_dialogs {

bool Usable(UiWindow *w);
void Enable(UiWindow *w, bool on);
/// The current language's direction letter, "L" or "R".
char Direction();
/// The current language's code ("ENG" without a language table).
std::string LanguageCode();
/// OK with the right and top edges, Cancel and Help right and bottom, the list all four, the
/// separator 98 right, top and bottom.
void AddListAnchors(ABaseDialog &dialog, int listId);
std::string TrimRightBlanks(std::string text);
std::string Trim(const std::string &text);
/// One blank for each run of blanks and tabs, none at either end.
std::string CollapseBlankRuns(const std::string &text);
/// The lines of a table file: line end and trailing blanks cut, "!" comments and lines shorter
/// than minimum left out; none when the file cannot be read.
std::vector<std::string> ReadTableLines(const std::string &path, size_t minimum);
/// libs/<library>/tab/<base>.<language> under the data root, else the same name with "ENG".
std::string LibraryTablePath(const std::string &library, const std::string &base);
/// The window text of the dialog's control and item.
std::string ControlText(const std::string &dialog, const std::string &control,
                        const std::string &item, const std::string &types);
std::string WindowText(const std::string &dialog, const std::string &key, const std::string &types);

/// One request under the server wait, its result kept as the last request result; a failure
/// shown over owner. True when Server took it.
bool CallShown(UiWindow *owner, const std::function<void(RequestResult &)> &send);

} // namespace registrar_dialogs
