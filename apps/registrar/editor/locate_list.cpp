/*
 * Lets the user look for one record in several bases. For each selected base the server first
 * turns the record into a query, the query is then run there, and the number of hits is written
 * into the base's line. The number of the result set is kept in the line's key, so the list itself
 * holds the state between the steps: OnLocate stores the set and OnShowRec reads it back to show
 * the records. The choice goes back through the pointers given to the constructor.
 */
#include "apps/registrar/editor/locate_list.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/tables/table_util.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/display_requests.h"
#include "client/requests/search_requests.h"
#include "client/search/base_list.h"
#include "client/shared/record_display.h"
#include "client/text/messages.h"
#include "client/ui/ui.h"

using namespace registrar_dialogs;

namespace {

constexpr const char *kListName = "LOCATE_LIST";

// Packs base, library and set into fixed columns of 20, 5 and 6 characters, which KeyOf cuts apart
// at 20 and 25. Base "BASE1", library "LIB01" and set 12 give "BASE1" with 15 blanks, "LIB01",
// then "12" with 4 blanks. Set 0 is written as blanks and reads back as 0.
std::string KeyText(const std::string &base, const std::string &library, int32_t set) {
    char key[40];
    char number[12] = "";
    if (set > 0) std::snprintf(number, sizeof number, "%d", set);
    std::snprintf(key, sizeof key, "%-20.20s%-5.5s%-6.6s", base.c_str(), library.c_str(), number);
    return key;
}

// Both the first filling and RewriteLine build lines here, so the columns and the key keep one
// format.
std::string LineText(const std::string &name, const std::string &result, const std::string &key) {
    TabColLine line;
    line.EnsureColumnTable();
    line.AddField('L', name);
    line.AddField('L', result);
    line.SetKey(key);
    return line.BuildLine(kListName, Direction());
}

} // namespace

// The pointers are kept as given and the dialog frees none of them, so what they point to must
// outlive it. The library is cut to 5 characters.
LocateList::LocateList(UiWindow *parent, const std::string &library, std::string *locatedLibrary,
                       int32_t number, const Z00Record *packed, const std::string &locateFile,
                       int32_t *chosen, int32_t *chosenCount, bool fullOnly)
    : ABaseDialog(parent, "LocateList", kTemplate), library_(library.substr(0, 5)),
      locatedLibrary_(locatedLibrary), number_(number), packed_(packed), chosen_(chosen),
      chosenCount_(chosenCount), fullOnly_(fullOnly) {
    bases_ = locateFile.empty() ? std::make_unique<BaseListFile>("locate.dat", 0)
                                : std::make_unique<BaseListFile>(locateFile.c_str(), 1);
    // A file found nowhere or unreadable leaves the list empty.
    if (bases_->Load() != 0) std::fprintf(stderr, "locate: no bases read from %s\n",
                                          locateFile.empty() ? "locate.dat" : locateFile.c_str());
    Controls().AddStatic(kLabel, 0);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(IDOK), kShowRec, kShowRequest, int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

LocateList::~LocateList() = default;

// Null until the constructor has registered controls, so callers test the result.
AListBox *LocateList::List() { return Controls().Count() > 0 ? GetAListBox(kList) : nullptr; }

bool LocateList::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kLabel, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : {int(IDOK), kShowRec, kShowRequest})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    AListBox *list = List();
    if (list == nullptr) return true;
    TabColLine header;
    header.EnsureColumnTable();
    list->SetCaptionLine(header.BuildHeaderLine(kListName, Direction()));

    // One byte more than the longest selection, for the closing zero.
    std::vector<char> saved(kSelectionBytes + 1, '\0');
    ReadCommonZadIviSetting("Locate", "SelectedBase", "", saved.data(), int(saved.size()), 0,
                            false);
    const std::string selection = saved.data();
    std::vector<int> remembered;
    for (int i = 0; i < bases_->count; ++i) {
        const BaseListRow &row = bases_->rows[i];
        // Set 0 marks a base not yet searched, and OnShowRec refuses such a line.
        list->AddLine(LineText(row.name, "", KeyText(row.code, row.shortCode, 0)));
        // Word by word: a saved "ABC" does not stand for the base "AB".
        if (row.code[0] != '\0' && CTableUtil::HasWord(selection, row.code))
            remembered.push_back(i);
    }
    // With nothing remembered, or no remembered base still in the file, the first line is
    // selected.
    if (remembered.empty() && list->Count() > 0) remembered.push_back(0);
    for (int i : remembered)
        list->SetSelected(i, true);
    // There is no result set to show yet; OnLocate enables the button at its end.
    registrar_dialogs::Enable(Item(kShowRec), false);
    return true;
}

LocateList::LineKey LocateList::KeyOf(int index) {
    LineKey key;
    std::string text;
    if (AListBox *list = List()) list->GetLineKey(&text, index);
    // Padding to 31 characters keeps the cuts below valid, because substr throws when it starts
    // past the end. Without a list the key comes out with empty codes and set 0.
    text.resize(31, ' ');
    key.base = TrimRightBlanks(text.substr(0, 20));
    key.library = TrimRightBlanks(text.substr(20, 5));
    key.set = int32_t(std::strtol(text.substr(25, 6).c_str(), nullptr, 10));
    return key;
}

std::vector<int> LocateList::SelectedLines() {
    std::vector<int> lines;
    AListBox *list = List();
    for (int i = 0; list != nullptr && i < list->Count(); ++i)
        if (list->IsSelected(i)) lines.push_back(i);
    return lines;
}

void LocateList::RewriteLine(int index, const std::string &result, int32_t set) {
    AListBox *list = List();
    if (list == nullptr || index < 0 || index >= list->Count()) return;
    // The key and the name are read before the line is deleted, as the new line is built from
    // them. Inserting at the same index keeps the positions of the other lines, on which the loop
    // in OnLocate relies.
    const LineKey key = KeyOf(index);
    std::string line;
    list->GetLine(&line, index);
    const std::string name = ScreenLineSegmentText(line.c_str(), 0);
    list->DeleteLine(index);
    list->InsertLine(LineText(name, result, KeyText(key.base, key.library, set)), index);
}

// Returns the server's error code after showing the error, or 0 with the two texts filled. An
// empty query with 0 means that no query could be made from the record, so callers must test both.
int LocateList::LocateQuery(const std::string &base, std::string *query, std::string *queryAlpha) {
    RequestC1016 &locate = *RequestC1016::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // The record number takes precedence. The packed record is sent only when the number is 0 and
    // a record was given.
    if (number_ != 0 || packed_ == nullptr)
        locate.Send(out, library_, base, number_);
    else
        locate.SendRecord(out, library_, base, *packed_);
    // The wait ends before the error is shown, so the message does not come up under it.
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return out.error_code;
    }
    LastRequestResult = out;
    *query = TrimRightBlanks(locate.Query());
    *queryAlpha = locate.QueryAlpha();
    return 0;
}

void LocateList::OnLocate() {
    AListBox *list = List();
    if (list == nullptr) return;
    std::vector<int> lines = SelectedLines();
    // Selected lines beyond kMaxLines are not searched.
    if (lines.size() > size_t(kMaxLines)) lines.resize(kMaxLines);
    // The setting holds whole codes only: a code cut at its end would stand for another base.
    std::string selection;
    for (int index : lines) {
        const std::string code = KeyOf(index).base;
        // The 1 is the blank between codes: "ABC" and "DEF01" need 3 + 1 + 5 = 9 bytes. The first
        // code that does not fit ends the saved text, but its base is still searched.
        const size_t grown = selection.size() + (selection.empty() ? 0 : 1) + code.size();
        if (grown > size_t(kSelectionBytes)) break;
        if (!selection.empty()) selection += ' ';
        selection += code;
    }
    // A base that yields no query or whose search fails gets a message box only when it is the
    // sole one; with several, the failure text in its line has to do.
    const bool single = lines.size() == 1;
    std::string failed;
    FormatMessageText(this, &failed, "LocateError", "", {});
    int last = -1;
    for (int index : lines) {
        const LineKey key = KeyOf(index);
        std::string query, queryAlpha;
        // A failed query request ends the whole locate: the selection is not saved.
        if (LocateQuery(key.base, &query, &queryAlpha) != 0) return;
        // Set before the outcome is known, so the last base tried ends up selected even when its
        // search failed.
        last = index;
        if (query.empty()) {
            RewriteLine(index, failed, 0);
            if (single) ShowMessage(this, "LocateCanNotCreateRequest", "", {});
            continue;
        }
        RequestC1011 &find = *RequestC1011::Instance();
        find.ClearSets();
        RequestResult out;
        ServerWaitScope wait;
        find.FindCcl(out, key.library, key.base, query, queryAlpha.empty() ? "L" : queryAlpha,
                     false);
        wait.End();
        LastRequestResult = out;
        if (out.error_code != 0) {
            // Writing set 0 also drops the set of an earlier locate, so OnShowRec cannot show old
            // records for a base whose new search failed.
            RewriteLine(index, failed, 0);
            if (single) ShowRequestResult(this, out);
            continue;
        }
        const SearchSetInfo &info = find.SetInfo();
        // A search with 12 hits in set 3 shows "12" in the line and puts 3 into its key.
        RewriteLine(index, std::to_string(info.no_results), info.set_number);
    }
    // Leaving one line selected meets the condition of OnShowRec and OnShowRequest, which both
    // refuse more than one.
    for (int i = 0; i < list->Count(); ++i)
        list->SetSelected(i, i == last);
    registrar_dialogs::Enable(Item(kShowRec), true);
    if (UiApp *app = CurrentUi()) app->SetFocus(list);
    WriteCommonZadIviSetting("Locate", "SelectedBase", selection.c_str());
}

void LocateList::OnShowRec() {
    if (!Usable(Item(kShowRec))) return;
    const std::vector<int> lines = SelectedLines();
    if (lines.size() != 1) {
        ShowMessage(this, "ChooseOneDatabase", "", {});
        return;
    }
    const LineKey key = KeyOf(lines[0]);
    // Set 0 means that the base was not searched or that its last search failed.
    if (key.set == 0) {
        ShowMessage(this, "LocateFirst", "", {});
        return;
    }
    RequestC1010 &numbers = *RequestC1010::Instance();
    RequestResult out;
    ServerWaitScope wait;
    numbers.GetSet(out, key.library, key.set, 0);
    wait.End();
    LastRequestResult = out;
    // Server answers a set without records with a status of its own, not with a count of 0.
    const bool empty = (out.error_code > 0 && out.error_control_id == kEmptySetMessage) ||
                       (out.error_code == 0 && numbers.NumberOfDocs() == 0);
    // An empty set may arrive as an error status, so it is singled out first; otherwise the user
    // would get an error in place of the "NoRecordsFound" message.
    if (out.error_code != 0 && !empty) {
        ShowRequestResult(this, out);
        return;
    }
    if (empty) {
        ShowMessage(this, "NoRecordsFound", "", {});
        return;
    }
    // A local vector keeps the numbers in place while the record dialog works on the pointer to
    // them.
    const std::vector<int32_t> docs = numbers.DocNumbers();
    // Any result other than 1 leaves this list open for another choice, with the located library
    // unchanged.
    if (RunShowDocDialog(this, key.library, docs.data(), int32_t(docs.size()), chosen_,
                         chosenCount_, "001", fullOnly_, false) != 1)
        return;
    if (locatedLibrary_ != nullptr) *locatedLibrary_ = key.library;
    EndDialog(IDOK);
}

void LocateList::OnShowRequest() {
    const std::vector<int> lines = SelectedLines();
    if (lines.size() != 1) {
        ShowMessage(this, "ChooseOneDatabase", "", {});
        return;
    }
    std::string query, queryAlpha;
    // Asks for the query without running it, so the line keeps its result and set. LocateQuery has
    // already shown the error when it fails.
    if (LocateQuery(KeyOf(lines[0]).base, &query, &queryAlpha) != 0) return;
    if (query.empty()) {
        ShowMessage(this, "LocateCanNotCreateRequest", "", {});
        return;
    }
    ShowMessage(this, "ShowRequest", "s", {query});
}

bool LocateList::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && id == kShowRec) {
        OnShowRec();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kShowRequest) {
        OnShowRequest();
        return true;
    }
    // Double-clicking a line or pressing Enter in the list starts the search. Commands not handled
    // here go on to the base class.
    if (id == kList && (code == UI_LBN_DBLCLK || code == kNotifyEnter)) {
        OnLocate();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int RunLocateList(UiWindow *parent, const std::string &library, std::string *locatedLibrary,
                  int32_t number, const Z00Record *packed, const std::string &locateFile,
                  int32_t *chosen, int32_t *chosenCount, bool fullOnly) {
    LocateList dialog(parent, library, locatedLibrary, number, packed, locateFile, chosen,
                      chosenCount, fullOnly);
    // Whatever else DoModal returns becomes IDCANCEL, so callers have two results to handle.
    return dialog.DoModal(parent) == IDOK ? IDOK : IDCANCEL;
}
