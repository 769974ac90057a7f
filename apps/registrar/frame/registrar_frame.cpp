// Registrar's main frame (registrar_frame.h): construction, the client area, the pages, the
// connection to a library, the administrative libraries and the left column's row layouts.
#include "apps/registrar/frame/registrar_frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "apps/registrar/dialogs/catalogue_dialogs.h"
#include "apps/registrar/dialogs/directory_listing.h"
#include "apps/registrar/editor/record_commands.h"
#include "apps/registrar/editor/pack_files.h"
#include "apps/registrar/editor/record_convert.h"
#include "apps/registrar/editor/scan_list.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/frame/registrar_wiring.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/controls/request_fields.h"
#include "client/core/date_format.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/form_view.h"
#include "client/frame/server_wait.h"
#include "client/frame/status_bar.h"
#include "client/requests/request_base.h"
#include "client/search/search_panes.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/library_requests.h"
#include "client/shared/rfid_reader.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/ui/backend.h"

namespace {

// Builds and runs Registrar's main window. The constructor makes the settings, the current item
// and the pane stacks and registers handlers that lead record opening to the frame; OnCreate then
// builds the splitters, starts the session, adds the bars and pages and may connect to a library.
// OnLibrarySelect fills the settings from the connection's reply, from which the
// administrative-library menu is built. UpdateMenuStates derives the menu on display from the
// loaded one, and OnMessage applies the same command rules before it runs anything. The trees and
// pane stacks reach the live frame and item through the two pointers here.
RegistrarMainFrame *g_frame = nullptr;
// Not an owner: the frame's item_ holds the object, and the destructor clears this pointer before
// freeing it.
CurrentItem *g_item = nullptr;

// The page keys in page order, their tree ids and their tab images.
struct PageInfo {
    const char *name;
    int image;
    bool overview;
};
// The position is the page index of MainTabStrip::Page. The image numbers follow their own order:
// the search page has image 2, the record page image 0.
constexpr PageInfo kPages[] = {{"SearchTree", 2, true}, {"RecordTree", 0, false}, {"ItemTree", 1, true}};

// The fallback is used without text resources, for an empty text and for the notice of a missing
// entry. The rfind with position 0 tests only the start, so the same words later in a text do no
// harm.
std::string Caption(const std::string &section, const std::string &key, const std::string &fallback) {
    TextResources *texts = CurrentTextResources();
    if (!texts) return fallback;
    std::string text = texts->GetWindowText(section, key, "");
    // A missing entry answers with a notice that starts "Unable to".
    return text.empty() || text.rfind("Unable to", 0) == 0 ? fallback : text;
}

std::string InterfaceLanguage() {
    LanguageTable *languages = CurrentLanguageTable();
    return languages && !languages->Code().empty() ? languages->Code() : "ENG";
}

// Only the known flag is read, so default inputs will do: whether a command has a rule is asked
// here, not whether it is enabled.
bool IsRegistrarCommand(int command) { return RegistrarCommandState(command, FrameCommandInputs{}).known; }

// The popup of the loaded menu that holds the command (null: none).
UiMenu::Item *PopupHolding(UiMenu &menu, int command) {
    for (UiMenu::Item &item : menu.items) {
        if (!item.popup) continue;
        for (const UiMenu::Item &inner : item.popup->items)
            if (inner.id == command) return &item;
        // Deeper popups come after the direct items, and the answer is the item right above the
        // command, not the top-level one. It points into the given menu, so the caller can change
        // it in place.
        if (UiMenu::Item *found = PopupHolding(*item.popup, command)) return found;
    }
    return nullptr;
}

}  // namespace

RegistrarMainFrame *CurrentRegistrarFrame() { return g_frame; }
CurrentItem *CurrentRegistrarItem() { return g_item; }

void LogRegistrarNotThere(const std::string &what) {
    std::fprintf(stderr, "registrar: %s is not there\n", what.c_str());
}

// ---- Construction and teardown ----

RegistrarMainFrame::RegistrarMainFrame() : AMDIMainFrame(nullptr, kMenu) {
    // Set first, so that whatever the rest of the constructor calls can already find the frame.
    g_frame = this;
    SetFrameKeyboardMode(1);
    // The record editor starts in insert mode; it reads the keyboard state when it comes.
    settings_ = std::make_unique<RegistrarSettings>();
    // ItemTree::Create reads these settings to choose its layout, so they must be in place before
    // the pages are made.
    SetCurrentRegistrarSettings(settings_.get());
    // The record document stores through the catalogue dialogs' check dialog.
    InstallCatalogueDialogs();
    item_ = std::make_unique<CurrentItem>();
    item_->Reset();
    g_item = item_.get();
    record_panes_ = std::make_unique<EditorPaneStack>();
    record_panes_->SetParentWindow(this);
    item_panes_ = std::make_unique<ItemPaneStack>();
    rfid_ = std::make_unique<RfidReader>();
    // The scan list, the side panel and the record views open records through the frame.
    SetOpenRecordHandler([this](UiWindow *, const std::string &library, int32_t number, int mode) {
        // A library record travels with an empty path; a local file, in the handler below, with an
        // empty library and number 0.
        OpenRecord(mode, "", library, number, 0);
        return 1;
    });
    SetOpenLocalRecordHandler([this](UiWindow *, const std::string &path, int mode) {
        OpenRecord(mode, path, "", 0, 0);
        return 1;
    });
    SetEditedFileTest([this](const std::string &path) { return record_panes_ && record_panes_->IsFileOpen(path); });
    // A record of a converted file opens from its copy, as a file from elsewhere.
    SetConvertedRecordOpener([this](const std::string &path) {
        OpenRecord(2, path, "", 0, 0);
        return 1;
    });
    CleanTempDocuments();
}

RegistrarMainFrame::~RegistrarMainFrame() {
    UnwireRegistrarPrinting();  // the print utility goes with the frame
    // These handlers hold this frame by pointer, so they are withdrawn before any member goes.
    SetOpenRecordHandler(nullptr);
    SetOpenLocalRecordHandler(nullptr);
    SetConvertedRecordOpener(nullptr);
    SetEditedFileTest(nullptr);
    SetEditorRecordToolBar(nullptr);
    if (item_panes_) item_panes_->SaveHeights();  // the item views' row heights, for the next run
    // The windows are destroyed while the trees, bars and pane stacks they work with still exist;
    // the members are released only afterwards, and the heights have been saved before.
    if (Exists()) Destroy();
    record_tree_.reset();
    item_tree_.reset();
    search_tree_.reset();
    item_commands_.reset();
    item_bar_.reset();
    record_commands_.reset();
    record_bar_.reset();
    item_panes_.reset();
    record_panes_.reset();
    SetCheckDocErrorsFactory(nullptr);
    SetCurrentRegistrarSettings(nullptr);
    settings_.reset();
    // Cleared before the item is freed, so CurrentRegistrarItem never hands out a dangling
    // pointer.
    g_item = nullptr;
    item_.reset();
    rfid_.reset();
    // Another frame that has registered itself in the meantime keeps its entry.
    if (g_frame == this) g_frame = nullptr;
}

int RegistrarMainFrame::OnCreate() {
    if (AMDIMainFrame::OnCreate() != 0) return -1;
    // The client area comes before the session and the pages, because the tab strip and the
    // splitters are made in it.
    if (FullMode() && !OnCreateClient()) return -1;
    SetBusy(1);  // siblings are answered "busy" until the set-up is done
    // A negative result ends the creation, 1 goes on to connect to a library below, and another
    // value leaves out that connection.
    int started = StartSession();
    if (started < 0) return -1;
    if (FullMode() && !CreateCatalogBars()) return -1;
    if (MainTabStrip *strip = Strip()) {
        strip->CreateImageList(kTabImages, 0);
        if (!AddMainTabPages()) return -1;
        strip->ActivateCurrentPage();
    }
    SetBusy(0);
    // The directory's first library is taken; with an empty directory the frame opens without a
    // library.
    if (started == 1)
        if (const LibraryDirectory *directory = RequestDirectory(); directory && !directory->Libraries().empty())
            ConnectLibrary(directory->Libraries().front().code);
    WireRegistrarPrinting();
    if (record_bar_) SetEditorRecordToolBar(record_bar_.get());
    if (record_bar_ && record_bar_->NumberField()) RegisterView(record_bar_->NumberField());
    if (item_bar_ && item_bar_->ItemField()) RegisterView(item_bar_->ItemField());
    OnMenusReloaded();
    RefreshPrintTemplates();
    AutoStartSpooler();
    ShowOfflineState();
    return 0;
}

bool RegistrarMainFrame::OnCreateClient() {
    // The main splitter: the left column and the right-hand view splitter.
    if (!main_.CreateStatic(&ClientWnd(), ASplitterWnd::PaneId(0, 0), ClientWnd().ClientRect())) return false;
    // The splitter follows the client window from here on, as it was given only the window's size
    // at this moment.
    ClientWnd().On(UI_SIZE, [this](const UiEvent &) {
        main_.Move(ClientWnd().ClientRect());
        return int64_t(0);
    });
    main_.SetColumnInfo(0, 220, 0);
    // Shared by the failing steps below, so that no half-built splitter stays in the client
    // window.
    auto fail = [this] {
        main_.Destroy();
        return false;
    };
    if (!views_.CreateStatic(&main_, ASplitterWnd::PaneId(0, 1), {})) return fail();
    auto upper = std::make_unique<AGenView>(), lower = std::make_unique<AGenView>();
    // Taken before the views are moved into the splitter; the pane stacks need them as their
    // default panes.
    UiWindow *up = upper.get(), *low = lower.get();
    int upper_index = views_.CreatePaneView(0, 0, std::move(upper));
    int lower_index = views_.CreatePaneView(1, 0, std::move(lower));
    if (upper_index < 0 || lower_index < 0) return fail();
    SearchPanes *search = SearchPanesOf(this);
    // The three stacks share one splitter and the same two default panes, so the page in use
    // decides what the right-hand side shows. A missing search stack is passed over.
    for (PaneStack *stack : std::initializer_list<PaneStack *>{search, record_panes_.get(), item_panes_.get()}) {
        if (!stack) continue;
        stack->SetSplitter(&views_);
        stack->SetUpperPane(up, upper_index);
        stack->SetLowerPane(low, lower_index);
    }
    if (!left_.CreateStatic(&main_, ASplitterWnd::PaneId(0, 0), {})) return fail();
    // Lays out the columns first, so the left splitter has its size before its rows are set.
    main_.RecalcLayout();
    left_.SetRowInfo(0, kMainTabHeight, 0);
    if (!main_tab_.CreateView(&left_, ASplitterWnd::PaneId(0, 0), {}) || !left_.CreateView(1, 0, navigate_))
        return fail();
    left_.RecalcLayout();
    left_.SetTreePane(&main_tab_);
    // Gives RestoreTreeRow a height to return to even before the first collapse.
    saved_upper_ = left_.RowHeight(0);
    if (MainTabStrip *strip = Strip()) strip->SetNavigationSplitter(&main_);
    record_panes_->SetNavigationTree(&navigate_);
    // The navigation tree shows the active record's links and shows items through the frame.
    navigate_.SetPanes(record_panes_.get());
    navigate_.SetShowItemsHandler([this](const std::string &library, int32_t number, int32_t sequence) {
        return ShowItems(library, number, sequence, "");
    });
    SetViewPanes(up, low);
    SetPaneSplitters(&main_, &left_, &views_, &main_tab_);
    return true;
}

// Returns 1 when the pages are in place and 0 otherwise, which OnCreate takes as a failed
// creation. A tree whose window still exists is kept.
int RegistrarMainFrame::AddMainTabPages() {
    MainTabStrip *strip = Strip();
    if (!strip) return 0;
    UiRect r = strip->ClientRect();
    // Leaves 4 across and 25 down for the strip's own parts: a strip of 220 by 300 gives 216 by
    // 275. The lower bound of 1 keeps a tiny strip from giving a zero or negative size.
    UiRect area{0, 0, std::max(r.Width() - 4, 1), std::max(r.Height() - 25, 1)};
    if (!search_tree_ || !search_tree_->Exists()) {
        search_tree_ = std::make_unique<SearchTree>();
        if (!search_tree_->Create(strip, kSearchTreeId, area)) return 0;
        search_tree_->SetPaneStack(SearchPanesOf(this));
    }
    if (!record_tree_ || !record_tree_->Exists()) {
        record_tree_ = std::make_unique<OpenRecordTree>(record_panes_.get());
        if (!record_tree_->CreateTree(strip, kRecordTreeId, area)) return 0;
        record_tree_->AddTopItems();
        // A chosen record shows the editor area (the left column's rows), another item hides it.
        record_tree_->SetEditorAreaHandler([this](bool show) {
            // RestoreTreeRow checks the context again, so showing takes effect only while the
            // record page is current.
            if (show) RestoreTreeRow();
            else CollapseTreeRow();
        });
        record_tree_->SetNavigationRefresh([this] {
            if (navigate_.Exists()) navigate_.Refresh();
        });
    }
    if (!item_tree_ || !item_tree_->Exists()) {
        item_tree_ = std::make_unique<ItemTree>(item_panes_.get());
        if (!item_tree_->Create(strip, kItemTreeId, area)) return 0;
    }
    // Same order as kPages, since one index picks the window, the caption and the image.
    UiWindow *windows[] = {search_tree_.get(), record_tree_.get(), item_tree_.get()};
    for (int page = 0; page < 3; ++page)
        strip->AddPage(windows[page], Caption("MainTab", kPages[page].name, kPages[page].name), kPages[page].image,
                       kPages[page].overview);
    return 1;
}

// ---- Pages and the left column ----

int RegistrarMainFrame::CurrentPage() const {
    MainTabStrip *strip = Strip();
    return strip ? strip->GetCurrentPage() : -1;
}

// Asks for both the record page and a selected record; a record left selected while another page
// is current does not count.
int RegistrarMainFrame::IsEditorContext() const {
    if (CurrentPage() != MainTabStrip::kRecordPage || !record_tree_) return 0;
    return record_tree_->SelectedRecord() ? 1 : 0;
}

void RegistrarMainFrame::CollapseTreeRow() {
    if (!left_.Exists()) return;
    // Saved only on the way from restored to collapsed. If the row is 300 high, the first collapse
    // keeps 300; a second one would otherwise store the collapsed height and lose it.
    if (!collapsed_) saved_upper_ = left_.RowHeight(0);
    // The large height gives the tab row the room of the navigation tree beneath it.
    left_.SetRowInfo(0, 1000, 0);
    left_.RecalcLayout();
    // The tree keeps its window, so it is disabled to take no input while it is covered.
    if (navigate_.Exists()) navigate_.Enable(false);
    collapsed_ = true;
    if (CurrentPage() == MainTabStrip::kRecordPage)
        if (UiWindow *view = views_.GetPane(0, 0); view && CurrentUi()) CurrentUi()->Invalidate(view);
}

void RegistrarMainFrame::RestoreTreeRow() {
    // Callers may ask for the rows whenever the record page comes up: without a selected record
    // the request becomes a collapse.
    if (!IsEditorContext()) {
        CollapseTreeRow();
        return;
    }
    if (!left_.Exists()) return;
    left_.SetRowInfo(0, saved_upper_, 0);
    left_.RecalcLayout();
    if (navigate_.Exists()) navigate_.Enable(true);
    // Lets the next collapse save the height again, including one the user has changed.
    collapsed_ = false;
    if (UiWindow *view = views_.GetPane(0, 0); view && CurrentUi()) CurrentUi()->Invalidate(view);
}

void RegistrarMainFrame::SelectMainTabPage(int page, int64_t node) {
    MainTabStrip *strip = Strip();
    if (!strip || page < 0 || page > MainTabStrip::kItemPage) return;
    strip->SelectPage(page);
    // Read back from the strip, because the rows must suit the page that is really current,
    // whatever was asked for.
    int current = strip->GetCurrentPage();
    if (current == MainTabStrip::kSearchPage || current == MainTabStrip::kItemPage) CollapseTreeRow();
    else if (current == MainTabStrip::kRecordPage) RestoreTreeRow();
    // A node of -1 names no node, so the strip arranges the page itself; otherwise the number is
    // the command of the node to select.
    if (node == -1) {
        strip->ArrangePageRows();
    } else if (auto *tree = dynamic_cast<ABaseSwitchTree *>(strip->GetPageWindow(current))) {
        tree->SelectCommand(int(node));
        if (UiApp *app = CurrentUi()) app->Invalidate(tree);
    }
    // Comes last, so that focus and bar texts follow the page and the node just selected.
    strip->OnPageActivated();
}

// ItemPaneStack::OnItemSelected calls this, and activating the page can report a selection back to
// it; its refreshing_ flag stops the circle.
void RegistrarMainFrame::RefreshMainTab() {
    MainTabStrip *strip = Strip();
    if (!strip) return;
    strip->LoadColors();
    // The trees are made once; the pages are shown anew.
    strip->RefreshCurrentPage();
    strip->ActivateCurrentPage();
}

// The current item is emptied even without a tab strip. The page is shown anew only when it is the
// current one; otherwise its next activation takes care of that.
void RegistrarMainFrame::ResetItemPage() {
    if (item_) item_->Reset();
    MainTabStrip *strip = Strip();
    if (!strip) return;
    SetTabOverview(strip, "", nullptr, 0, MainTabStrip::kItemPage);
    if (strip->GetCurrentPage() == MainTabStrip::kItemPage) {
        strip->SelectPage(MainTabStrip::kItemPage);
        strip->OnPageActivated();
        strip->ArrangePageRows();
    }
}

void RegistrarMainFrame::AddCustomizePages(int *first, int *count) {
    *first = kTabImages;
    *count = kTabImageCount;
}

void RegistrarMainFrame::CreateMainTabPages(std::vector<std::string> *names) {
    for (const PageInfo &page : kPages) names->push_back(page.name);
}

// ---- The library ----

std::string RegistrarMainFrame::GetTemplateLibrary() { return settings_ ? settings_->currentLibrary : ""; }
std::string RegistrarMainFrame::GetServiceParameter() { return settings_ ? settings_->admLibrary : ""; }

// Returns 1 when connected, -1 without settings or a code or when the request failed, and 0 when
// the pack files were not refreshed, by which time the current library has already changed. Each
// way out after SetBusy(1) must clear the busy state, or siblings would go on being refused.
int RegistrarMainFrame::OnLibrarySelect(const std::string &code) {
    if (!settings_ || code.empty()) return -1;
    RegistrarSettings &s = *settings_;
    SetBusy(1);
    RequestC0101 &request = *RequestC0101::Instance();
    if (!s.offline) {
        RequestResult out;
        ServerWaitScope wait;
        request.Send(out, code, s.holItemSupport ? "HOL" : "ADM");
        LastRequestResult = out;
        // Called before the error test, so messages that come with a successful reply are passed
        // on too.
        ShowServerMessages(this, out);
        if (out.error_code != 0) {
            ShowRequestResult(this, out);
            SetBusy(0);
            return -1;
        }
        // Set only after success, so a failed connection leaves the former library current.
        s.currentLibrary = code;
        server_version_ = request.ServerVersion();
        server_build_ = request.ServerBuild();
        server_error_ = out.error_text;
        server_message_ = out.message_text;
        ControlDates().SaveDisplayStyles(request.DateDisplayStyle(), request.TimeDisplayStyle());
    } else {
        // Off line: no request; the tables come from the local pack files.
        server_version_ = "??";
        server_build_ = "?";
        server_error_.clear();
        server_message_.clear();
        s.currentLibrary = code;
    }
    SetCurrentLibrary(code);
    // The print templates follow from the frame's own refresh after the connection.
    if (RefreshPackFiles(this, code, false) != 1) {
        SetBusy(0);
        return 0;
    }
    // The reply's administrative libraries; off line there is no reply and so no list.
    s.libraryCodes.clear();
    if (!s.offline) {
        // Keeps the reply's count within the table: -3 becomes 0, and a count above kRelations
        // becomes kRelations, so Relation is not asked beyond its last place.
        int count = std::clamp(int(request.RelationCount()), 0, int(RequestC0101::kRelations));
        for (int i = 0; i < count; ++i) s.libraryCodes.push_back(request.Relation(i));
    }
    // The remembered choice when it is listed, else the first listed library, written back.
    char remembered[16] = {};
    // Stored under the library's own code, so each library remembers its own administrative
    // library.
    ReadProgramZadIviSetting("ADMLibrary", code.c_str(), "", remembered, sizeof remembered, 5, true);
    auto listed = std::find(s.libraryCodes.begin(), s.libraryCodes.end(), std::string(remembered));
    // With "A50" and "B50" listed, a remembered "B50" is chosen, while a remembered "X50" or none
    // gives "A50".
    if (remembered[0] && listed != s.libraryCodes.end()) s.admLibrary = remembered;
    else s.admLibrary = s.libraryCodes.empty() ? "" : s.libraryCodes.front();
    // Without a list nothing is chosen, and the remembered choice stays for the next connection.
    if (!s.admLibrary.empty()) WriteProgramZadIviSetting("ADMLibrary", code.c_str(), s.admLibrary.c_str());
    s.LoadLibraryTables(code, InterfaceLanguage());
    s.MarkLibraryLoaded(code);
    if (UiApp *app = CurrentUi()) app->Send(this, kMsgConnectionText, 0, reinterpret_cast<int64_t>(code.c_str()));
    SetBusy(0);
    // Needs the list filled above, and refreshes the menu states as well.
    BuildAdmLibraryMenu();
    ShowOfflineState();
    return 1;
}

void RegistrarMainFrame::OnLibraryChanged() {
    if (!settings_) return;
    settings_->ReloadAllLibraryTables(InterfaceLanguage());
    if (settings_->HasCurrentLibrary()) {
        OnLibrarySelect(settings_->currentLibrary);
        // OnLibrarySelect builds this menu only when it reaches its end; this call covers its
        // early returns.
        BuildAdmLibraryMenu();
    }
    // The remote-catalogue commands belong to the record editor, which brings its own menu.
}

void RegistrarMainFrame::OnChangePassword() {
    AMDIMainFrame::OnChangePassword();
    LanguageTable *languages = CurrentLanguageTable();
    // Sends the current language and its direction again once the framework's password dialogue
    // has returned.
    if (UiApp *app = CurrentUi(); app && languages)
        app->Send(this, kMsgLanguageSelected, languages->CurrentIndex(), languages->Direction());
}

void RegistrarMainFrame::ShowOfflineState() {
    if (!settings_ || !settings_->offline) return;
    SetStatusText(Caption("RegistrarMainFrame", "OffLine", "Off line: Registrar sends no requests"));
}

// ---- The administrative libraries ----

void RegistrarMainFrame::BuildAdmLibraryMenu() {
    adm_menu_.items.clear();
    const LibraryDirectory *directory = RequestDirectory();
    if (settings_ && directory) {
        const std::vector<std::string> &codes = settings_->libraryCodes;
        // The command number carries the index into libraryCodes, so a code without a name leaves
        // a gap instead of moving the others: if the second of three has none, the numbers used
        // are kCmdAdmFirst and kCmdAdmFirst + 2. Codes that would pass kCmdAdmLast are not
        // offered.
        for (size_t i = 0; i < codes.size() && kCmdAdmFirst + int(i) <= kCmdAdmLast; ++i) {
            std::string name;
            if (directory->GetLibraryName(codes[i], name))
                AppendMenuUtf8(&adm_menu_, MF_STRING, kCmdAdmFirst + int(i), name.c_str());
        }
        SplitLongMenu(&adm_menu_);
    }
    UpdateMenuStates();
}

void RegistrarMainFrame::SelectAdmLibrary(int index) {
    // The index may come from a menu built for an earlier list, so it is checked against the
    // present one.
    if (!settings_ || index < 0 || size_t(index) >= settings_->libraryCodes.size()) return;
    settings_->admLibrary = settings_->libraryCodes[size_t(index)];
    // Saved under the current library, where OnLibrarySelect looks for it at the next connection.
    WriteProgramZadIviSetting("ADMLibrary", settings_->currentLibrary.c_str(), settings_->admLibrary.c_str());
    // The item on display was chosen under the former administrative library.
    ResetItemPage();
    UpdateMenuStates();
}

bool RegistrarMainFrame::OnUpdateFrameCommand(int command) {
    if (!settings_) return false;
    // The upper bound is exclusive, because the administrative range starts there and was answered
    // above.
    if (command >= kCmdAdmFirst && command <= kCmdAdmLast) return IsRegistrarCommandEnabled(command);
    // The services need a library.
    return settings_->HasCurrentLibrary() && command >= kCmdServiceFirst && command < kCmdAdmFirst;
}

bool RegistrarMainFrame::IsRegistrarCommandEnabled(int command) {
    FrameCommandState state = CommandState(command);
    // Registrar's own rule goes first; the framework is asked only about commands that have none.
    return state.known ? state.enabled : IsCommandEnabled(command);
}

void RegistrarMainFrame::OnMenusReloaded() { UpdateMenuStates(); }

UiMenu RegistrarMainFrame::LiveMenu() {
    // Worked out afresh, so the returned menu reflects the present state and not that of the last
    // command.
    UpdateMenuStates();
    return shown_menu_;
}

void RegistrarMainFrame::UpdateMenuStates() {
    UiApp *app = CurrentUi();
    if (!app || !Exists()) return;
    // The frame's own model stays as loaded.
    UiMenu shown = CopyMenuDeep(Menu());
    // Runs before Registrar's rules, which then have the last word on the commands they know.
    GrayFrameCommands(shown);
    // The administrative libraries replace the loaded popup's place-holder.
    if (UiMenu::Item *adm = PopupHolding(shown, kCmdAdmFirst)) {
        // Gets its own copy of the menu object, so adm_menu_ stays the source for the next update.
        adm->popup = std::make_shared<UiMenu>(adm_menu_);
        bool none = !settings_ || settings_->libraryCodes.empty();
        if (none) adm->flags |= MF_GRAYED;
        else adm->flags &= ~MF_GRAYED;
    }
    // Every command of the frame and of the editor family by its rule.
    FrameCommandInputs inputs = CommandInputs();
    std::function<void(UiMenu &)> apply = [&](UiMenu &menu) {
        for (UiMenu::Item &item : menu.items) {
            if (item.popup) {
                // Popups are only walked through; the rules set flags on the commands inside them.
                apply(*item.popup);
                continue;
            }
            FrameCommandState state = RegistrarCommandState(item.id, inputs);
            // A command without a rule keeps the flags from the loaded menu and GrayFrameCommands.
            if (!state.known) continue;
            // Both directions are written, so a flag set in the loaded menu does not outlast a
            // rule that says otherwise.
            if (state.enabled) item.flags &= ~MF_GRAYED;
            else item.flags |= MF_GRAYED;
            if (state.checked) item.flags |= MF_CHECKED;
            else item.flags &= ~MF_CHECKED;
        }
    };
    apply(shown);
    // Kept because LiveMenu returns it, and the window's menu bar is set from the same object.
    shown_menu_ = shown;
    app->Backend().SetMenuBar(*this, shown_menu_);
    UpdateBarStates();
}

// ---- Messages ----

int64_t RegistrarMainFrame::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_COMMAND: {
        // The command is in the low 16 bits: 0x00010123 gives 0x0123, whatever the upper half says
        // about the sender.
        int command = int(event.wparam & 0xFFFF);
        // Commands without a Registrar rule go on to the framework's handler at the end.
        if (!IsRegistrarCommand(command)) break;
        // Some ids lie in the frame's service range: they never reach a service.
        if (!IsRegistrarCommandEnabled(command)) {
            // Greyed in the menu; a key or a bar that still sends it hears so.
            if (UiApp *app = CurrentUi()) app->Backend().Beep(0);
            return 0;
        }
        RunCommand(command);
        // The command may have changed the selection, the record or the library, on which the
        // states depend.
        UpdateMenuStates();
        return 0;
    }
    case kMsgRefresh:
        if (record_panes_ && settings_) record_panes_->SetTriggersLibrary(settings_->currentLibrary);
        ResetItemPage();
        return 1;
    // An answer of 1 holds the closing back while a record has unsaved changes.
    case kMsgCloseVeto: return record_panes_ && record_panes_->AnyUnsaved() ? 1 : 0;
    case kMsgStatusText: {
        const char *text = reinterpret_cast<const char *>(event.lparam);
        // At most 1000 characters are read from the sender's pointer, and a null pointer gives an
        // empty text.
        std::string copy = text ? std::string(text, strnlen(text, 1000)) : "";
        SetStatusText(copy);
        return 1;
    }
    case kMsgKeyboardChar:
    case kMsgKeyboardCaret: return OnKeyboardMessage(event);
    case kMsgSiblingOwnCommand:
        return OnSiblingRequest(int(event.wparam), event.lparam ? reinterpret_cast<const char *>(event.lparam) : "");
    // Works on the text kept in sibling_text_, as this message's own lparam is not read.
    case kMsgSiblingRun: return RunSiblingRequest(int(event.wparam), sibling_text_);
    case kMsgActivate:
    case UI_SYSCOMMAND:
        // A negative answer means not handled, and the message goes on to the framework; 0 and
        // above is the final result.
        if (int64_t handled = OnActivation(event); handled >= 0) return handled;
        break;
    default: break;
    }
    return AMDIMainFrame::OnMessage(event);
}
