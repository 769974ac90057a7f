// The sheet, the pages' shared parts and the list-page pattern.
#include "apps/registrar/tables/lib_sheet.h"

#include <algorithm>

#include "apps/registrar/tables/grid_dialogs.h"
#include "apps/registrar/tables/table_util.h"
#include "client/frame/help.h"
#include "client/text/text_resources.h"
#include "client/ui/picture.h"
#include "client/ui/resources.h"

// Runs the library settings sheet from opening to release: loads the base tables, lays out buttons
// and tabs, carries edits into files and empties the shared tables at the end. A list page turns
// tool bar clicks, keys and list notifications into its virtual handlers. A changed page raises
// its flags, and the sheet enables Apply while one page is modified. Apply and OK share one path:
// shown pages apply in tab order, then changed base tables are saved. Tables must be loaded before
// a page can be shown and released only after the modal loop.
std::string LibSheetText(const std::string &dialog, const std::string &control, const std::string &item,
                         const std::string &fallback) {
    TextResources *texts = CurrentTextResources();
    if (!texts) return fallback;
    std::string text = texts->GetControlText(dialog, control, item, "");
    // An empty entry counts as missing, so a caption falls back to its default rather than going
    // blank.
    return text.empty() ? fallback : text;
}


// ---- The pages' shared parts ----

namespace {
int g_sheetPages;  // the owner of the sheet's pages
} // namespace

// Only the address of g_sheetPages is used, as one identity common to the pages; its value is not
// read here. The name is passed twice to the base class.
CLibSheetPage::CLibSheetPage(int templateId, const std::string &name)
    : ABasePropertyPage(&g_sheetPages, name, templateId, name) {}

// The page pointer to the sheet is null until the CLibSheet constructor sets it, so a page can be
// flagged before it belongs to a sheet.
void CLibSheetPage::SetModified(bool changed) {
    modified_ = changed;
    if (sheet) sheet->UpdateApply();
}

// Two flags with separate uses: unchanged == 0 makes OnApplyNow save a base table, while modified_
// only drives the Apply button. Clearing modified_ later does not set unchanged back to 1.
void CLibSheetPage::MarkChanged() {
    unchanged = 0;
    SetModified(true);
}

bool CLibSheetPage::OnSetActive() {
    shown = true;
    return true;
}

// ---- The list pages ----

bool CListPage::MakeListAndToolBar() {
    UiRect client = ClientRect();
    UiRect place{10, 5, 10 + 4 * 23, 27};
    if (UiWindow *placeholder = FindChild(kToolBarId)) {
        // The rectangle is read before the placeholder is destroyed, since the tool bar then takes
        // over both its place and its id.
        place = placeholder->Rect();
        placeholder->Destroy();
    }
    // Room for four buttons of 23 x 22 at least: a placeholder 60 wide starting at 10 is widened
    // to end at 102.
    place.right = std::max(place.right, place.left + 4 * 23);
    place.bottom = std::max(place.bottom, place.top + 22);
    if (!toolBar.Create(this, kToolBarId, place)) return false;
    UiImage strip;
    // The strip must hold four square pictures side by side: at height 16 it has to be 64 wide or
    // more, otherwise the buttons show their names instead.
    bool pictures = UiLoadPicture(BitmapPath(kBitmap), &strip) && strip.width >= 4 * strip.height;
    const char *names[] = {"New", "Delete", "Up", "Down"};
    int x = 0;
    // The order of names must match the commands from kCmdNew on, as button i gets the id kCmdNew
    // + i: "Up" is i = 2, command 12.
    for (int i = 0; i < 4; ++i) {
        // With its picture a button shows no text: the tip names it.
        UiWindow *button = toolBar.AddChild(UiKind::Button, kCmdNew + i, {x, 0, x + 23, 22}, pictures ? "" : names[i]);
        if (!button) return false;
        if (pictures) button->SetPicture(ToolStripImage(strip, i, strip.height));
        // The tip of tool 8265 + i.
        button->SetToolTip(LibSheetText("Manager", "ToolTip", names[i], names[i]));
        x += 23;
    }
    // The buttons are children of the tool bar, so their clicks arrive there and are handed on to
    // the page's own message handling.
    toolBar.On(UI_COMMAND, [this](const UiEvent &e) { return OnMessage(e); });
    UiRect listRect{10, place.bottom + 4, client.right * 3 / 5, client.bottom - 10};
    if (!list.Create(this, listId_, listRect, "", UI_TABSTOP)) return false;
    list.Setup();
    return true;
}

// Each code touches only the buttons it names: first, last and other leave Delete as it was, and
// code 3 leaves New usable. Because other codes are ignored in the read-only view, buttons
// switched off by 7 are not switched on again by a later position message.
void CListPage::SetButtonStates(int code) {
    // In the read-only view only "all off" acts.
    if (!CTableUtil::Instance().LibrarySettingsEditable && code != 7) return;
    auto enable = [this](int id, bool on) {
        if (UiWindow *b = toolBar.FindChild(id)) b->Enable(on);
    };
    switch (code) {
    case kPositionFirst: enable(kCmdUp, false); enable(kCmdDown, true); break;
    case kPositionLast: enable(kCmdDown, false); enable(kCmdUp, true); break;
    case kPositionOther: enable(kCmdUp, true); enable(kCmdDown, true); break;
    case 3: enable(kCmdDelete, false); enable(kCmdUp, false); enable(kCmdDown, false); break;
    case 4: enable(kCmdDelete, true); break;
    case kPositionOnly: enable(kCmdUp, false); enable(kCmdDown, false); enable(kCmdDelete, true); break;
    case 6: enable(kCmdDelete, false); break;
    case 7:
        for (int id = kCmdNew; id <= kCmdDown; ++id) enable(id, false);
        break;
    default: break;
    }
}

// Checked lines come in ascending order, and the focused line counts only when none is checked.
// The result is empty when there is neither.
std::vector<int> CListPage::SelectedLines() const {
    std::vector<int> lines;
    for (int i = 0; i < list.RowCount(); ++i)
        if (list.RowChecked(i)) lines.push_back(i);
    if (lines.empty() && list.FocusedRow() >= 0) lines.push_back(list.FocusedRow());
    return lines;
}

// Moves by one line and stops at the ends: with 3 rows and row 2 focused, VK_DOWN stays at 2. With
// vk 0 it only takes over the focused row. On -1, currentRow keeps its former value.
int CListPage::SelectionStep(int vk) {
    if (list.RowCount() == 0) return -1;
    int i = list.FocusedRow();
    if (i < 0) return -1;
    if (vk == VK_UP && i > 0) --i;
    else if (vk == VK_DOWN && i < list.RowCount() - 1) ++i;
    if (i != list.FocusedRow()) list.SelectLine(i);
    currentRow = i;
    return i;
}

bool CListPage::OnCommand(int id, int code) {
    if (id >= kCmdNew && id <= kCmdDown && code == UI_BN_CLICKED) {
        OnListCommand(id);
        return true;
    }
    if (id == kCmdEnter) {
        OnListCommand(id);
        return true;
    }
    return CLibSheetPage::OnCommand(id, code);
}

bool CListPage::PreTranslateKey(const UiKey &key) {
    // Enter (8251 of the sheet's keys) moves the focus; the key goes on to the sheet, whose
    // apply the page then refuses once.
    if (key.vk == VK_RETURN && !(key.modifiers & (UI_MOD_CTRL | UI_MOD_ALT | UI_MOD_SHIFT))) {
        OnListCommand(kCmdEnter);
        return false;
    }
    // The Delete key in the list deletes its line.
    if (key.vk == VK_DELETE && !key.modifiers) {
        UiApp *app = CurrentUi();
        if (app && app->Focus() == &list) {
            OnListCommand(kCmdDelete);
            return true;
        }
    }
    return CLibSheetPage::PreTranslateKey(key);
}

int64_t CListPage::OnMessage(const UiEvent &event) {
    if (event.message == kMsgFocusBack) {
        if (UiWindow *control = Item(int(event.wparam)))
            if (UiApp *app = CurrentUi()) app->SetFocus(control);
        return 1;
    }
    if (event.message == kMsgListPosition) {
        // The list selected another line: the buttons, then the selection step.
        SetButtonStates(int(event.wparam));
        // OnSelect may itself move the selection; the flag keeps a position message arriving
        // meanwhile from starting it a second time. The buttons are updated even then.
        if (!selecting_) {
            selecting_ = true;
            OnSelect(0);
            selecting_ = false;
        }
        return 1;
    }
    // The value of lparam is used as a pointer to the display info, so small numbers are passed
    // over.
    if (event.message == UI_NOTIFY && event.wparam == uint64_t(listId_) && event.lparam > 0x10000) {
        auto *info = reinterpret_cast<const ListDisplayInfo *>(event.lparam);
        if (info->code == kLvnBeginLabelEdit) {
            OnBeginEdit(info->row, info->column, info->text ? std::string(info->text, size_t(info->length))
                                                            : list.CellText(info->row, info->column));
            return 0;
        }
        if (info->code == kLvnEndLabelEdit) {
            // The text comes with a length, so it is copied to get a terminated string. A null
            // text stays null for OnEndEdit, which can thus tell it from an empty one.
            std::string text = info->text ? std::string(info->text, size_t(info->length)) : std::string();
            OnEndEdit(info->row, info->column, info->text ? text.c_str() : nullptr);
            return 0;
        }
        return 0;
    }
    if (event.message == UI_COMMAND && event.lparam != 0 && int(event.wparam & 0xFFFF) == listId_ &&
        int((event.wparam >> 16) & 0xFFFF) == UI_LBN_SELCHANGE) {
        OnSelect(0);
        return 0;
    }
    int64_t answer = CLibSheetPage::OnMessage(event);
    // The columns follow the new size after the base class has handled it; a size message can come
    // before the list is made.
    if (event.message == UI_SIZE && list.Exists()) SizeColumns();
    return answer;
}

// ---- The sheet ----

CLibSheet::CLibSheet(const std::string &caption, UiWindow *parent, int firstPage)
    : CResizablePropertySheet(caption), firstPage_(firstPage) {
    (void)parent;
    // The pages are added in the order Pages() returns them. OnApplyNow uses an index into that
    // list as the page number, and the tab captions follow the same order, so all three must
    // change together.
    for (CLibSheetPage *page : Pages()) page->sheet = this;
    AddSheetPage(&perLibPage);
    AddSheetPage(&librariesPage);
    AddSheetPage(&basesPage);
    AddSheetPage(&opacBasesPage);
}

// ReleaseTables works once per Open, so this call does nothing when RunLibSheet has already
// released the tables.
CLibSheet::~CLibSheet() {
    ReleaseTables();
    if (Exists()) Destroy();
}

std::vector<CLibSheetPage *> CLibSheet::Pages() {
    return {&perLibPage, &librariesPage, &basesPage, &opacBasesPage};
}

// Captions of 6, 9, 5 and 9 characters all become 11 long (6 + 5). With a first caption of 3, the
// width is 9, as 3 + 5 = 8 is less than the longest other. The width is never below a caption's
// length, so resize cuts nothing off.
std::vector<std::string> CLibSheet::PadTabTexts(const std::vector<std::string> &texts) {
    size_t width = texts.empty() ? 0 : texts[0].size() + 5;
    for (size_t i = 1; i < texts.size(); ++i) width = std::max(width, texts[i].size());
    std::vector<std::string> padded = texts;
    for (std::string &t : padded) t.resize(width, ' ');
    return padded;
}

bool CLibSheet::Open(UiWindow *parent, const UiRect &rect) {
    released_ = false;
    // Setup has to come first, as OnInitSheet looks up and adds child windows.
    bool made = Setup(parent, rect);
    if (!made) return false;
    if (!OnInitSheet()) return false;
    if (firstPage_ > 0) SetActivePage(firstPage_);
    return true;
}

bool CLibSheet::OnInitSheet() {
    // The buttons: OK and Cancel are the sheet's, Help and Apply are added beside them.
    UiRect client = ClientRect();
    if (!FindChild(kHelpButton))
        AddChild(UiKind::Button, kHelpButton, {client.right - 340, client.bottom - 34, client.right - 260,
                                               client.bottom - 10}, "Help", UI_TABSTOP);
    if (!FindChild(kApplyButton))
        AddChild(UiKind::Button, kApplyButton, {client.right - 255, client.bottom - 34, client.right - 175,
                                                client.bottom - 10}, "Apply", UI_TABSTOP | UI_DISABLED);
    SheetResizer().AddControl(FindChild(kHelpButton), 10, kHelpButton);
    SheetResizer().AddControl(FindChild(kApplyButton), 10, kApplyButton);
    const struct { int id; const char *item; } buttons[] = {
        {IDOK, "OK"}, {IDCANCEL, "Cancel"}, {kHelpButton, "Help"}, {kApplyButton, "Apply"}};
    for (const auto &b : buttons)
        if (UiWindow *button = FindChild(b.id)) button->SetText(LibSheetText("LibSheet", "Btn", b.item, b.item));
    // Both base tables are in memory before either page is shown.
    basesPage.LoadLocateFile();
    opacBasesPage.LoadLocateFile();
    if (UiWindow *tabs = FindChild(kTabStrip)) {
        std::vector<std::string> texts = PadTabTexts(
            {LibSheetText("LibSheet", "Tab", "PerLib", "PerLib"), LibSheetText("LibSheet", "Tab", "Libraries", "Libraries"),
             LibSheetText("LibSheet", "Tab", "Bases", "Bases"), LibSheetText("LibSheet", "Tab", "OPACBases", "OPACBases")});
        for (size_t i = 0; i < texts.size(); ++i) tabs->SetItemText(int(i), texts[i]);
    }
    UpdateApply();
    return true;
}

void CLibSheet::UpdateApply() {
    UiWindow *apply = FindChild(kApplyButton);
    if (!apply) return;
    bool any = false;
    // All pages are asked, so a page that becomes unmodified cannot disable Apply while another
    // still has changes.
    for (CLibSheetPage *page : Pages()) any = any || page->Modified();
    apply->Enable(any);
}

bool CLibSheet::OnApplyNow() {
    // Every page that was shown applies; a refusal keeps the sheet as it is.
    std::vector<CLibSheetPage *> pages = Pages();
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i]->shown && !pages[i]->OnApply()) {
            // The refusing page is brought to the front. Pages before it have already applied and
            // are not rolled back, and no base table is saved.
            if (ActivePage() != int(i)) SetActivePage(int(i));
            return false;
        }
    if (UiWindow *cancel = FindChild(IDCANCEL)) cancel->SetText(LibSheetText("LibSheet", "Btn", "Close", "Close"));
    // The base tables are saved whether or not their pages were shown: a deleted library may
    // have changed them.
    bool saved = true;
    // The save stands to the left of && so that the second table is still written when the first
    // one failed.
    if (basesPage.unchanged == 0) saved = basesPage.SaveLocateFile() && saved;
    if (opacBasesPage.unchanged == 0) saved = opacBasesPage.SaveLocateFile() && saved;
    // Returning before the flags are cleared keeps Apply enabled and, by way of OnOK, the sheet
    // open for another try.
    if (!saved) return false;
    for (CLibSheetPage *page : pages) page->SetModified(false);
    return true;
}

void CLibSheet::OnOK() {
    if (!OnApplyNow()) return;
    EndDialog(IDOK);
}

// Pages that were never shown are not told. A page's OnCancel returns nothing, so it cannot keep
// the sheet from closing.
void CLibSheet::OnCancel() {
    for (CLibSheetPage *page : Pages())
        if (page->shown) page->OnCancel();
    EndDialog(IDCANCEL);
}

// Empties lists held by the CTableUtil singleton as well as the sheet's own rows, so it must not
// run while a page still needs them.
void CLibSheet::ReleaseTables() {
    if (released_) return;
    released_ = true;
    CTableUtil &util = CTableUtil::Instance();
    util.ClearLists();
    basesPage.rows.clear();
    basesPage.trailingComments.clear();
    opacBasesPage.rows.clear();
    opacBasesPage.trailingComments.clear();
}

bool CLibSheet::OnCommand(int id, int code) {
    if (id == kApplyButton && code == UI_BN_CLICKED) {
        OnApplyNow();
        return true;
    }
    if (id == kHelpButton && code == UI_BN_CLICKED) {
        ShowHelp(this, "LibrariesManager");
        return true;
    }
    if (id == kTabStrip && code == UI_LBN_SELCHANGE) {
        if (UiWindow *tabs = FindChild(kTabStrip)) {
            int chosen = tabs->Selection();
            // The strip has already moved to the clicked tab. If page 0 is active and the change
            // to tab 2 is refused, the selection goes back to 0 to match the page on screen.
            if (chosen != ActivePage() && !SetActivePage(chosen)) tabs->SetSelection(ActivePage());
        }
        return true;
    }
    return CResizablePropertySheet::OnCommand(id, code);
}

int64_t CLibSheet::OnMessage(const UiEvent &event) {
    // The title bar's close is Cancel: the changed pages ask first.
    if (event.message == UI_SYSCOMMAND && (event.wparam & 0xFFF0) == 0xF060) {
        OnCancel();
        return 0;
    }
    return CResizablePropertySheet::OnMessage(event);
}

// The sheet and its pages live only for this call. A sheet that cannot be opened gives -1 without
// entering the modal loop, and the destructor then cleans up what Open had made.
int RunLibSheet(UiWindow *parent) {
    CLibSheet sheet(LibSheetText("LibSheet", "Title", "", "Libraries"), nullptr, 0);
    if (!sheet.Open(parent, {40, 40, 760, 560})) return -1;
    int code = sheet.DoModal(parent);
    sheet.ReleaseTables();
    return code;
}
