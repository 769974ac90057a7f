// What the serials views share around their server calls: the button test of the command
// handlers, the main frame's pane row, the wait cursor around a request, the reply's text, the
// printout rows of the print utility and the printing of a reply's print file, the date texts of
// the records.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "client/frame/form_view.h"
#include "client/requests/request_base.h"
#include "client/requests/display_requests.h"

namespace serial_views {

/// Whether a command may run: its button is enabled and shown (accelerators reach hidden ones).
bool Usable(UiWindow *button);
/// The main frame's splitter row; a form in a dialog has none.
void ActivateRow(const ABaseFormView &view, int row);
/// The request sent between BeginServerWait and EndServerWait.
RequestResult Waiting(const std::function<void(RequestResult &)> &send);
std::string ErrorText(const RequestResult &out);
/// The print parameters of a printout as the requests carry them; none without the printout.
RequestPrintParams SelectPrintout(const char *name);
/// The parameters selected last.
RequestPrintParams CurrentPrintout();
/// A reply's print file fetched and printed; nothing for no name.
void FetchAndPrint(const std::string &library, const char *file);
/// The sort combo's code table follows the session's library: its source is set anew when the
/// library is not the one remembered in `shown` (which then remembers it), and `code` is chosen.
void FollowSortLibrary(ABaseFormView &view, int combo, std::string &shown, const std::string &code);
/// A list view emptied: its lists and the sort combo's code table, the remembered library too.
void ClearListsAndSort(ABaseFormView &view, std::initializer_list<int> lists, int combo, std::string &shown);
/// Back at a list after its expand form ended: the pane row shown and the form enabled; for no
/// changed entry (-1) the list takes the focus and `reselect` shows its selection, otherwise the
/// overview text is cleared and `reload` runs.
void BackToList(ABaseFormView &view, AListBox *list, int32_t changed, const std::function<void()> &reselect,
                const std::function<void()> &reload);
/// A date text of a record (eight digits; empty or zeros for none) as a date edit's number.
long DateNumber(const char *text);

}  // namespace serial_views
