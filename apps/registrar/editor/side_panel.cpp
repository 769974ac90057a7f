// The side panel's notices, its refresh on the timer and its four pages.
#include "apps/registrar/editor/side_panel.h"
#include "client/core/fields.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/editor/editor_frame.h"
#include "apps/registrar/editor/scan_list.h"
#include "apps/registrar/items/owner_dialogs.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/request_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/frame/splitters.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/shared/library_requests.h"

namespace fs = std::filesystem;

namespace {

// Accepts a non-empty text of letters, digits and "#". Field text and settings pass through here
// before they become part of a help file name, so a blank, dot or path separator makes the name
// unusable.
bool SafeName(const std::string &text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!std::isalnum(c) && c != '#') return false;
    return true;
}

// One request under the server wait, a refusal shown against the owner.
using registrar_dialogs::CallShown;

// Depth first, each child before its own children. The window passed in does not get the message
// itself.
void SendToDescendants(UiWindow *window, int message) {
    UiApp *app = CurrentUi();
    if (!app) return;
    for (UiWindow *child : window->Children()) {
        app->Send(child, message, 0, 0);
        SendToDescendants(child, message);
    }
}

// Null when there is no application yet or its main window is of another type, so callers test the
// result before using it.
AMDIMainFrame *MainFrame() {
    UiApp *app = CurrentUi();
    return app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr;
}

/// The help search's folder: libs/<current library>/tab of the data folder.
std::string HelpFolder() {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    const std::string library = settings ? settings->currentLibrary : "";
    // The library becomes one folder name in the path, so a value with a separator or ".." gives
    // an empty result. RefreshHelp appends file names directly to the returned string, so it has
    // to end in a separator.
    if (library.empty() || library.find_first_of("/\\") != std::string::npos ||
        library.find("..") != std::string::npos)
        return "";
    return BuildDataProgramPath({"libs", library, "tab", ""});
}

/// True when the path lies inside the folder once both are resolved.
bool InsideFolder(const std::string &path, const std::string &folder) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path full = fs::weakly_canonical(path, ec);
    if (ec) return false;
    auto b = base.begin(), f = full.begin();
    // Compares whole path components, not characters: ".../tab2/x" is not inside ".../tab". A
    // trailing separator on the folder yields an empty last component, where the loop stops.
    for (; b != base.end() && !b->empty(); ++b, ++f)
        if (f == full.end() || *b != *f) return false;
    return true;
}

} // namespace

// Builds up to three specific and three general names, from the longest prefix to the tag alone.
// For a line holding "24510" at positions 1 to 5 and format "BK", the specific names are 24510_BK,
// 2451_BK and 245_BK, and the general ones 24510_XX, 2451_XX and 245_XX. A slot whose prefix is
// unusable stays empty, and RefreshHelp skips it.
HelpNames HelpNamesOf(const std::u16string &fieldLine, const std::string &formatCode) {
    HelpNames names;
    std::string head;
    // A missing or non-ASCII character becomes 0x7F, which SafeName refuses. A line that ends
    // after its tag therefore still gives the general name of the tag, but none of the longer
    // ones.
    for (size_t i = 1; i < 6; ++i)
        head += i < fieldLine.size() && fieldLine[i] < 128 ? char(fieldLine[i]) : '\x7f';
    const std::string tag = head.substr(0, 3);
    std::string specific = formatCode;
    const bool control = tag == "006" || tag == "007";
    // For tags 006 and 007 the character at position 7, in upper case, replaces the format code. A
    // shorter line gives a blank there, which SafeName refuses, so such a field has general names
    // only.
    if (control) {
        const char16_t c = fieldLine.size() > 7 ? fieldLine[7] : u' ';
        specific = std::string(1, c < 128 ? char(std::toupper(int(c))) : '\x7f');
    }
    const std::string whole = TrimmedEnd(head, std::string_view(" \0", 2));
    // The whole five characters decide for all the specific names at once. With "245 1" the inner
    // blank rules them all out, while the general list still gets 245_XX, twice, from the two
    // shorter prefixes.
    const bool specificSafe = SafeName(whole) && SafeName(specific);
    for (int i = 0; i < 3; ++i) {
        const std::string prefix = TrimmedEnd(head.substr(0, size_t(5 - i)), std::string_view(" \0", 2));
        if (!SafeName(prefix)) continue;
        names.general[size_t(i)] = prefix + "_XX";
        if (specificSafe) names.specific[size_t(i)] = prefix + "_" + specific;
    }
    return names;
}

RecordEditorSidePanel::RecordEditorSidePanel() : ABaseFormView("RecordEditorExpand", kTemplate) {
    // The default way to ask for the owner's text: a modal dialog that fills `text` and answers
    // false on anything but OK. AddHoldings calls it through the member and gives up on false.
    ownerTextAsk_ = [](UiWindow *owner, const std::string &library, std::string *text) {
        HolOwnTextDlg dialog(owner, library, text);
        return dialog.DoModal(owner) == IDOK;
    };
    AddScreenTabCtrl(kTabs, 4);
    AddControl(kMessageList, std::make_unique<AListBox>(this, kMessageList), BDLG_ALISTBOX);
    Controls().AddButton(kView);
    AddControl(kHoldingsList, std::make_unique<AListBox>(this, kHoldingsList), BDLG_ALISTBOX);
    Controls().AddButton(kEditHol);
    Controls().AddButton(kAddHol);
    Controls().AddCombo(kHolLibraryCombo);
    Controls().AddStatic(kHolLibraryLabel, 0);
}

RecordEditorSidePanel::~RecordEditorSidePanel() = default;

void RecordEditorSidePanel::OnCreated() {
    // The browsers are the panel's own, at the pages' place; the shown page's has the room.
    help_.Create(this, kHelpView, UiRect{});
    web_.Create(this, kWebView, UiRect{});
    tab_ = kMessagesTab;
    viewEnabled_ = false;
}

void RecordEditorSidePanel::OnInitialUpdate() {
    // Read before the base call, so that the setup below runs on the first update only. Later
    // updates stop after the base class has done its part.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    // Ties each control to its tab. The help and web pages have no controls in these lists,
    // because SelectTab shows and places their browsers directly.
    for (int id : {kMessageList, kView}) SetControlState(id, kMessagesTab);
    for (int id : {kHoldingsList, kEditHol, kAddHol, kHolLibraryCombo, kHolLibraryLabel})
        SetControlState(id, kHoldingsTab);
    tab_ = -1;
    // A first screen outside 0 to 3 falls back to the messages page.
    SelectTab(FirstScreen() >= 0 && FirstScreen() < 4 ? FirstScreen() : kMessagesTab);
    viewEnabled_ = false;
    ShowControls();
}

// The two browsers are not given to the resizer. SelectTab and the size message place them through
// BrowserRect instead.
void RecordEditorSidePanel::OnFormInitialized() {
    Resizer &r = FormResizer();
    const int all = ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM;
    r.AddToResizer(this, kTabs, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kMessageList, all);
    r.AddToResizer(this, kHoldingsList, all);
    for (int id : {kView, kEditHol, kAddHol}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {kHolLibraryCombo, kHolLibraryLabel}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
}

// The client area below the tab strip, with a gap of 2, or the whole client area while the tab
// strip does not exist.
UiRect RecordEditorSidePanel::BrowserRect() const {
    UiRect r = ClientRect();
    if (AScreenTabCtrl *tabs = ScreenTabs(); tabs && tabs->Exists()) r.top = tabs->Rect().bottom + 2;
    return r;
}

// Paints the controls from the member data alone, so it can be called again after any change of
// state. Selections are set last, since the lists must hold their lines first.
void RecordEditorSidePanel::ShowControls() {
    // Filling the lists and setting selections can raise the same commands as a click. While the
    // flag is set OnCommand swallows them, so painting does not feed back into the stored
    // selection.
    painting_ = true;
    if (AListBox *list = GetAListBox(kMessageList); list && list->Exists()) {
        list->ClearLines();
        if (!messageCaption_.empty()) list->SetCaptionLine(messageCaption_);
        for (const std::string &line : messageLines_) list->AddLine(line);
        if (selectedMessage_ >= 0) list->SetSelection(selectedMessage_);
    }
    EnableControl(kView, viewEnabled_);
    if (VembaComboBox *combo = GetComboBox(kHolLibraryCombo); combo && combo->Exists()) {
        combo->ClearEntries();
        for (const std::string &library : holLibraries_) combo->AddEntry(library, library, nullptr, 0);
        if (holLibraryIndex_ >= 0) combo->SetSelection(holLibraryIndex_);
    }
    if (AListBox *list = GetAListBox(kHoldingsList); list && list->Exists()) {
        list->ClearLines();
        if (!holCaption_.empty()) list->SetCaptionLine(holCaption_);
        for (const std::string &line : holLines_) list->AddLine(line);
        for (int line : holSelection_) list->SetSelected(line, true);
    }
    EnableControl(kEditHol, editHolEnabled_);
    EnableControl(kAddHol, addHolEnabled_);
    painting_ = false;
}

bool RecordEditorSidePanel::OnCommand(int id, int code) {
    if (painting_) return true;  // the panel's own painting is no choice of the person
    if (code == UI_BN_CLICKED && id == kView) ViewMessageRecord();
    else if (code == UI_BN_CLICKED && id == kEditHol) EditHoldings();
    else if (code == UI_BN_CLICKED && id == kAddHol) AddHoldings();
    else if (code == UI_LBN_SELCHANGE && id == kMessageList) {
        if (AListBox *list = GetAListBox(kMessageList)) SelectMessage(list->Selection());
        EnableControl(kView, viewEnabled_);
    } else if (code == UI_LBN_SELCHANGE && id == kHoldingsList) {
        // The holdings list allows several selected lines, so each one is asked in turn. The
        // indexes match `holLines_`, which does not contain the caption.
        std::vector<int> lines;
        if (AListBox *list = GetAListBox(kHoldingsList))
            for (int i = 0; i < int(holLines_.size()); ++i)
                if (list->IsSelected(i)) lines.push_back(i);
        SetHoldingsSelection(lines);
        EnableControl(kEditHol, editHolEnabled_);
    } else if (code == UI_CBN_SELCHANGE && id == kHolLibraryCombo) {
        if (VembaComboBox *combo = GetComboBox(kHolLibraryCombo)) SelectHoldingsLibrary(combo->Selection());
        // Another library replaces the lines, the caption and the button states, so the page is
        // painted anew.
        ShowControls();
    } else {
        return ABaseFormView::OnCommand(id, code);
    }
    return true;
}

// Marks pages as out of date, takes a copy of the record and leaves the loading to the timer. "A"
// marks messages, help and holdings, "H", "M" and "T" mark one of them, and "W" just blanks the
// web page. Without a document the next refresh clears the pages. Marks add up over several calls
// until a page is refreshed.
void RecordEditorSidePanel::Notify(char what, RecordDocument *document, int sameCheck) {
    if (what == 'W') {
        web_.Navigate("about:blank");
        return;
    }
    // With `sameCheck`, a full refresh for the record already held is dropped before anything is
    // marked. This does not apply after a notice without a document, because the pages may have
    // been cleared since.
    if (what == 'A' && sameCheck && document) {
        std::string library, shown;
        int32_t number = 0, shownNumber = 0;
        document->GetKey(library, number);
        record_.GetKey(shown, shownNumber);
        if (!noRecord_ && library == shown && number == shownNumber) return;
    }
    if (what == 'A') messagesDirty_ = helpDirty_ = holdingsDirty_ = true;
    else if (what == 'H') holdingsDirty_ = true;
    else if (what == 'M') messagesDirty_ = true;
    else if (what == 'T') helpDirty_ = true;
    if (document) {
        // The refresh runs later, on the timer, so it works from this copy and does not depend on
        // the document still being there or unchanged.
        record_.CopyFrom(*document);
        record_.checkShown = document->checkShown;
        noRecord_ = false;
    } else {
        noRecord_ = true;
    }
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kRefreshTimer, kRefreshMs);
}

void RecordEditorSidePanel::ShowWebPage(const std::string &address) {
    web_.Navigate(address);
    SelectTab(kWebTab);
}

// Brings up the first pane row and the tab, then gives the focus back to the active editor so that
// typing can go on. It switches the page without loading it: loading is left to RefreshPages,
// reached by the timer or a click on a tab.
void RecordEditorSidePanel::ShowPageOf(RecordDocument *, int tab) {
    if (AMDIMainFrame *main = MainFrame()) {
        main->SetFocusHighlight(false);
        main->ActivatePaneRow(true, 0);
    }
    SelectTab(tab);
    if (editorFrame_) {
        if (RecordEditor *editor = editorFrame_->ActiveEditor()) {
            editorFrame_->ActivateView(editor);
            if (UiApp *app = CurrentUi()) app->SetFocus(editor);
        }
    }
}

void RecordEditorSidePanel::ShowMessagesPage(RecordDocument *document) { ShowPageOf(document, kMessagesTab); }

void RecordEditorSidePanel::ShowHelpPage(RecordDocument *document) { ShowPageOf(document, kHelpTab); }

// Unlike the messages and help pages, this one activates row 1 and keeps the focus in the panel,
// since the person is to work in the holdings list.
void RecordEditorSidePanel::ShowHoldingsPage(RecordDocument *) {
    if (AMDIMainFrame *main = MainFrame()) {
        main->SetFocusHighlight(false);
        SendToDescendants(main, kMsgOtherPaneDeactivated);
        main->ActivatePaneRow(true, 1);
    }
    SelectTab(kHoldingsTab);
    if (UiApp *app = CurrentUi()) app->SetFocus(this);
}

void RecordEditorSidePanel::SelectTab(int tab) {
    // A number outside 0 to 3 is ignored. So is a nested call, which can arise when the tab
    // control reports the choice made below. OnMessage tests the same flag.
    if (tab < 0 || tab > 3 || selectingTab_) return;
    selectingTab_ = true;
    tab_ = tab;
    if (Initialised()) {
        if (AScreenTabCtrl *tabs = ScreenTabs(); tabs && tabs->CurrentTab() != tab) tabs->SelectTab(tab);
        ShowScreen(tab);
    }
    // At most one browser is visible. The other also gets an empty rectangle, so it takes no room
    // on the page shown.
    help_.Show(tab == kHelpTab);
    web_.Show(tab == kWebTab);
    help_.Move(tab == kHelpTab ? BrowserRect() : UiRect{});
    web_.Move(tab == kWebTab ? BrowserRect() : UiRect{});
    selectingTab_ = false;
}

RecordEditor *RecordEditorSidePanel::ActiveEditor() const {
    return editorFrame_ ? editorFrame_->ActiveEditor() : nullptr;
}

void RecordEditorSidePanel::ClearPages() {
    messageCaption_.clear();
    messageLines_.clear();
    selectedMessage_ = -1;
    holLibraries_.clear();
    holLibraryIndex_ = -1;
    holCaption_.clear();
    holLines_.clear();
    holSelection_.clear();
    help_.Navigate("about:blank");
    web_.Navigate("about:blank");
    viewEnabled_ = addHolEnabled_ = editHolEnabled_ = false;
    // Forgetting the last help page matters because the browser now shows a blank one. With the
    // old path kept, RefreshHelp would take the page as still shown and not load it again.
    shownHelpNames_ = {};
    shownHelpPath_.clear();
}

// The timer is stopped first, so each notice leads to one refresh. Only the page in view is
// loaded; the others keep their mark until their tab is chosen. ShowControls then paints whatever
// the state has become.
void RecordEditorSidePanel::RefreshPages() {
    if (UiApp *app = CurrentUi()) app->KillTimer(this, kRefreshTimer);
    if (noRecord_) ClearPages();
    else if (tab_ == kMessagesTab) RefreshMessages();
    else if (tab_ == kHelpTab) RefreshHelp();
    else if (tab_ == kHoldingsTab) RefreshHoldings(0, 0);
    ShowControls();
}

// ---- Messages ----

void RecordEditorSidePanel::RefreshMessages() {
    if (!messagesDirty_) return;
    messagesDirty_ = false;
    messageCaption_.clear();
    messageLines_.clear();
    selectedMessage_ = -1;
    viewEnabled_ = false;
    const RequestC0209 &check = record_.checkMessages;
    // No reply lines at all: a placeholder is shown without a caption. SelectMessage refuses a
    // list without a caption, so the placeholder cannot be chosen or enable the view button.
    if (check.LineCount() == 0) {
        TabColLine line;
        line.EnsureColumnTable();
        messageLines_.push_back(line.BuildHeaderLine("CAT_EMPTY_MESSAGE", 'L'));
        return;
    }
    messageCaption_ = check.Line(0) ? check.Line(0) : "";
    for (int32_t i = 1; i < check.LineCount(); ++i) messageLines_.push_back(check.Line(i) ? check.Line(i) : "");
    // A caption without messages: the editor gets the marking message with zeros, as there is no
    // field to point at.
    if (messageLines_.empty()) {
        if (RecordEditor *editor = ActiveEditor())
            if (UiApp *app = CurrentUi()) app->Send(editor, kMarkFieldMessage, 0, 0);
        return;
    }
    if (record_.checkShown) SelectMessage(0);
}

// Reads the line's key by position: 4 digits of field position, 1 digit of kind, 5 characters of
// library, 9 digits of record number. "00122ABC01000000045" gives position 12, kind 2, library
// ABC01 and number 45. Parts missing from a short key count as zero or empty, and the view button
// needs both library and number. A line out of range leaves the earlier selection as it was.
void RecordEditorSidePanel::SelectMessage(int line) {
    if (line < 0 || line >= int(messageLines_.size()) || messageCaption_.empty()) return;
    selectedMessage_ = line;
    const std::string key = ScreenLineKey(messageLines_[size_t(line)].c_str());
    const int position = key.size() >= 4 ? std::atoi(key.substr(0, 4).c_str()) : 0;
    const int kind = key.size() >= 5 && std::isdigit((unsigned char)key[4]) ? key[4] - '0' : 0;
    if (RecordEditor *editor = ActiveEditor())
        if (UiApp *app = CurrentUi()) app->Send(editor, kMarkFieldMessage, kind, position);
    const std::string library = key.size() >= 10 ? TrimmedEnd(key.substr(5, 5), std::string_view(" \0", 2)) : "";
    const int32_t number = key.size() >= 19 ? std::atoi(key.substr(10, 9).c_str()) : 0;
    viewEnabled_ = !library.empty() && number != 0;
}

bool RecordEditorSidePanel::ViewMessageRecord() {
    if (!viewEnabled_ || selectedMessage_ < 0) return false;
    // SelectMessage enables viewing only for a key of at least 19 characters, so the fixed
    // positions below lie within it.
    const std::string key = ScreenLineKey(messageLines_[size_t(selectedMessage_)].c_str());
    OpenRecordInFrame(this, TrimmedEnd(key.substr(5, 5), std::string_view(" \0", 2)), std::atoi(key.substr(10, 9).c_str()), 4);
    return true;
}

// ---- Help ----

void RecordEditorSidePanel::RefreshHelp() {
    if (!helpDirty_) return;
    helpDirty_ = false;
    if (record_.LineCount() == 0) return;
    // The cursor line may lie past the end of the copied record, so it is limited to the last line
    // before the field's start is looked up.
    const int field = record_.FieldStartOf(std::min(record_.cursorLine, record_.LineCount() - 1));
    const HelpNames names = HelpNamesOf(record_.Line(field), record_.formatCode);
    if (names.specific == shownHelpNames_ && !shownHelpPath_.empty()) return;
    ++helpSearches_;
    helpProbes_.clear();
    const std::string folder = HelpFolder();
    std::string found;
    std::string language = registrar_dialogs::LanguageCode();
    if (!SafeName(language)) language = "ENG";
    // The first existing file wins: specific names before general ones, longer prefixes before
    // shorter, and the person's language before English. For field "24510", format "BK" and
    // language "GER" the search starts with 24510_BK_GER.html, tries 24510_XX_GER.html fourth and
    // turns to the ENG files after six misses.
    for (const std::string &lang : {language, std::string("ENG")}) {
        for (const auto *set : {&names.specific, &names.general}) {
            for (const std::string &name : *set) {
                if (name.empty() || !found.empty()) continue;
                const std::string path = folder + name + "_" + lang + ".html";
                helpProbes_.push_back(path);
                std::error_code ec;
                if (fs::is_regular_file(path, ec) && InsideFolder(path, folder)) found = path;
            }
        }
        // When the language is English already, the second round would repeat the same paths.
        if (lang == "ENG") break;
    }
    // Nothing matched: a common page stands in, and it is created with a single blank if it does
    // not exist yet.
    if (found.empty()) {
        found = folder + "NoInformation.html";
        helpProbes_.push_back(found);
        std::error_code ec;
        if (!fs::exists(found, ec)) {
            std::ofstream out(found, std::ios::binary);
            out << ' ';
        }
    }
    shownHelpNames_ = names.specific;
    // Neighbouring fields often share a help page, and the browser is not sent to the page it
    // already shows.
    if (found != shownHelpPath_) {
        help_.Navigate(found);
        shownHelpPath_ = found;
    }
}

// ---- Holdings ----

void RecordEditorSidePanel::RefreshHoldings(int comboIndex, int selectMode) {
    if (!holdingsDirty_) return;
    // Cleared before the requests are sent, so a refused one is not repeated by the next refresh.
    // It takes a new notice or a choice of library to try again.
    holdingsDirty_ = false;
    addHolEnabled_ = editHolEnabled_ = false;
    holLines_.clear();
    holCaption_.clear();
    holSelection_.clear();
    holLibraries_.clear();
    holLibraryIndex_ = -1;
    std::string library;
    int32_t number = 0;
    record_.GetKey(library, number);
    // A record without a library or number, or one kept under "LOCAL", has no server record whose
    // holdings could be asked for.
    if (library.empty() || library == "LOCAL" || number == 0) return;
    RequestC0207 &libraries = *RequestC0207::Instance();
    if (!CallShown(this, [&](RequestResult &out) { libraries.Send(out, library, number); })) return;
    // A code may fill its 6 bytes without a terminator, so its length is bounded before the
    // trailing blanks go.
    for (int32_t i = 0; i < libraries.CodeCount(); ++i)
        holLibraries_.push_back(TrimmedEnd(std::string(libraries.Code(i), strnlen(libraries.Code(i), 6)), std::string_view(" \0", 2)));
    holBibLibrary_ = TrimmedEnd(std::string(libraries.BibLibrary(), strnlen(libraries.BibLibrary(), 6)), std::string_view(" \0", 2));
    holBibNumber_ = libraries.RecordNumber();
    const bool selectCurrent = libraries.SelectCurrent();
    // The libraries found so far stay in the combo even when the index matches none of them, as
    // with an empty reply. The list then stays empty.
    if (comboIndex < 0 || comboIndex >= int(holLibraries_.size())) return;
    holLibraryIndex_ = comboIndex;
    const std::string holLibrary = holLibraries_[size_t(comboIndex)];
    if (holLibrary.empty()) return;
    RequestC0102 &lines = *RequestC0102::Instance();
    if (!CallShown(this, [&](RequestResult &out) {
            lines.ListHol(out, holLibrary, holBibNumber_, holBibLibrary_, false, "",
                          selectCurrent ? number : 0);
        }))
        return;
    if (lines.LineCount() > 0) holCaption_ = lines.Line(0);
    for (int32_t i = 1; i < lines.LineCount(); ++i) holLines_.push_back(lines.Line(i));
    if (!holLines_.empty()) {
        int select = -1;
        if (selectMode == 99) select = int(holLines_.size()) - 1;
        else if (lines.SelectedLine() >= 1 && lines.SelectedLine() <= int(holLines_.size()))
            select = lines.SelectedLine() - 1;
        if (select >= 0) holSelection_ = {select};
    }
    addHolEnabled_ = true;
    editHolEnabled_ = !holLines_.empty() && !holSelection_.empty();
}

void RecordEditorSidePanel::SelectHoldingsLibrary(int index) {
    // RefreshHoldings does nothing unless the page is marked, and a choice of library has to load
    // its lines.
    holdingsDirty_ = true;
    RefreshHoldings(index, 0);
}

// Drops lines outside the list, so that EditHoldings can use the stored indexes without checking
// them again.
void RecordEditorSidePanel::SetHoldingsSelection(const std::vector<int> &lines) {
    holSelection_.clear();
    for (int line : lines)
        if (line >= 0 && line < int(holLines_.size())) holSelection_.push_back(line);
    editHolEnabled_ = !holLines_.empty() && !holSelection_.empty();
}

int RecordEditorSidePanel::EditHoldings() {
    if (!editHolEnabled_ || holLibraryIndex_ < 0) return 0;
    const std::string library = holLibraries_[size_t(holLibraryIndex_)];
    int opened = 0;
    // Opens at most `kMaxEditHol` records. The first 9 characters of a line's key are the record
    // number; a line without a positive one is passed over and does not count towards the limit.
    for (int line : holSelection_) {
        if (opened == kMaxEditHol) break;
        const std::string key = ScreenLineKey(holLines_[size_t(line)].c_str());
        const int32_t number = std::atoi(key.substr(0, 9).c_str());
        if (number <= 0) continue;
        OpenRecordInFrame(this, library, number, 4);
        ++opened;
    }
    return opened;
}

bool RecordEditorSidePanel::AddHoldings() {
    if (!addHolEnabled_ || holLibraryIndex_ < 0) return false;
    std::string text;
    char activate[8] = {};
    ReadProgramSetting(HolOwnTextDlg::kSection, "Activate", "N", activate, sizeof activate, 1, false);
    // The owner's text is asked for only when the "Activate" setting is Y or y. Cancelling ends
    // here, before any request is sent; with the setting off, the record is created with an empty
    // text.
    if ((std::string(activate) == "Y" || std::string(activate) == "y") && ownerTextAsk_ && !ownerTextAsk_(this, holBibLibrary_, &text))
        return false;
    const int index = holLibraryIndex_;
    const std::string library = holLibraries_[size_t(index)];
    RequestC0103 &create = *RequestC0103::Instance();
    if (!CallShown(this, [&](RequestResult &out) {
            create.Send(out, library, holBibNumber_, holBibLibrary_, text);
        }))
        return false;
    createdHoldings_ = create.HoldingsRecordNumber();
    // The list must be fetched again to include the new record. The same library index is passed
    // on, since RefreshHoldings resets the stored one.
    holdingsDirty_ = true;
    RefreshHoldings(index, 99);
    if (navigationRefresh_) navigationRefresh_();
    return true;
}

int64_t RecordEditorSidePanel::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_TIMER:
        // Other timers go on to the base class.
        if (int(event.wparam) == kRefreshTimer) {
            RefreshPages();
            return 0;
        }
        break;
    case kTabChosenMessage:
        // A tab chosen by the person refreshes its page; the panel's own choice has its caller.
        if (int(event.wparam) >= 0 && !selectingTab_) {
            SelectTab(int(event.wparam));
            RefreshPages();
        }
        return 0;
    // The browser in view follows the new size and the other stays empty. The message still goes
    // to the base class afterwards.
    case UI_SIZE:
        help_.Move(tab_ == kHelpTab ? BrowserRect() : UiRect{});
        web_.Move(tab_ == kWebTab ? BrowserRect() : UiRect{});
        break;
    default:
        break;
    }
    return ABaseFormView::OnMessage(event);
}
