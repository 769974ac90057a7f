// The main frame and its process-wide objects (main_frame.h).
#include "client/frame/main_frame.h"

#include "client/frame/command_toolbar.h"
#include "client/frame/splitters.h"
#include "client/frame/toolbar.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/encoding.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/busy_indicator.h"
#include "client/frame/command_table.h"
#include "client/frame/form_view.h"
#include "client/frame/frame_services.h"
#include "client/frame/services_history.h"
#include "client/frame/help.h"
#include "client/frame/login.h"
#include "client/frame/server_wait.h"
#include "client/frame/splash.h"
#include "client/frame/station.h"
#include "client/requests/request_base.h"
#include "client/startup/application.h"
#include "client/startup/siblings.h"
#include "client/text/accelerators.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/backend.h"
#include "client/ui/helpers.h"
#include "client/ui/minimum_size.h"
#include "client/ui/resources.h"

namespace {

// Both factories are read once, in the AMDIMainFrame constructor, so one set after the frame
// exists changes nothing for it. An empty factory, or one that returns null, leaves its object
// out, and the code using that object tests for null.
PrintUtilityFactory g_print_factory;
SearchPanesFactory g_panes_factory;
// Borrowed from the frame's print_, which owns the object. The destructor clears this pointer
// before it deletes the utility, so CurrentFramePrintUtility() gives null before the frame is
// made, after it is gone, and when no factory was set.
FramePrintUtility *g_print = nullptr;
// Normally points into the frame's common_accels_, but SetCommonAccelerators can put another table
// here, which the frame does not own. The frame's own key translation goes through its member, not
// through this pointer.
AcceleratorTable *g_common_accels = nullptr;
AMDIMainFrame *g_frame = nullptr;
// The order in which the frame's objects came and went, "+FontTable" when made and "-FontTable"
// when deleted. The next frame's constructor empties it, so after a frame is gone its whole
// history can still be read.
std::vector<std::string> g_trace;

void Made(const char *name) { g_trace.push_back(std::string("+") + name); }
void Gone(const char *name) { g_trace.push_back(std::string("-") + name); }

// Deletes the object and records it (nothing for one that was never made).
template <typename T>
void Delete(std::unique_ptr<T> &object, const char *name) {
    if (!object) return;
    object.reset();
    // Recorded after the destructor has returned, so an entry means the object is really gone.
    Gone(name);
}

// Reads one setting from the program's own settings or from the common ones. The buffer holds one
// zeroed byte more than size, so the text stays terminated even when a value fills all size
// characters.
std::string Setting(bool program, const char *section, const char *key, const char *fallback, int size,
                    int min_length, bool exact) {
    std::vector<char> out(size_t(size) + 1, 0);
    if (program) ReadProgramSetting(section, key, fallback, out.data(), size, min_length, exact);
    else ReadCommonSetting(section, key, fallback, out.data(), size, min_length, exact);
    return out.data();
}

// Judges by the first letter alone: "Y", "yes" and "Yellow" count as yes, an empty value as no.
// StartSession compares with "Y" as a whole instead, which is stricter.
bool YesFlag(const std::string &value) { return !value.empty() && (value[0] == 'Y' || value[0] == 'y'); }

// Installed as the accelerator text hook, so it can be called at times when no command table is
// current. No table, no name and no text found all give the empty string.
std::string AcceleratorText(const char *name) {
    ACommandTable *commands = CurrentCommandTable();
    if (!commands || !name) return "";
    return commands->FindText(kAccelText, name).value_or("");
}

void CloseApplication(int /*exit_code*/) {
    // After "ExitApp" was answered yes elsewhere: the frame goes without asking again.
    if (g_frame) g_frame->EndProgram(0);
}

// Indexed by the distance of the command from kCmdDelItemDefaults, so the order here must follow
// the order of the three delete commands; see DefaultsPath.
constexpr const char *kDefaultsFiles[] = {"itemdef.dmp", "copydef.dmp", "orderdef.dmp"};
// The smallest frame the pages are laid out for, as far as the screen's work area holds it: a
// frame dragged smaller keeps this size. At this width the widest form of the programs' pages
// (420 dialog units) has its template's room beside the navigation tree; narrower, the
// buttons that follow the form's right edge would slide over its fields.
constexpr int kSmallestFrameWidth = 1200, kSmallestFrameHeight = 600;

} // namespace

void SetPrintUtilityFactory(PrintUtilityFactory factory) { g_print_factory = std::move(factory); }
void SetSearchPanesFactory(SearchPanesFactory factory) { g_panes_factory = std::move(factory); }
FramePrintUtility *CurrentFramePrintUtility() { return g_print; }
const std::vector<std::string> &FrameObjectTrace() { return g_trace; }
AcceleratorTable *CommonAccelerators() { return g_common_accels; }
void SetCommonAccelerators(AcceleratorTable *table) { g_common_accels = table; }

// Programs count from 1: 2 gives "CatalogNuv.50", while 0 or 7 gives an empty string. BaseTitle
// cuts the part before the dot out of this name to look up the window title, so changing a name
// changes that key as well.
std::string ProgramWindowClass(int program) {
    static const char *const kNames[] = {"AcquisitionNuv.50", "CatalogNuv.50", "CirculationNuv.50",
                                         "FarlendNuv.50", "PrintDaemonNuv.50", "VembaAdmNuv.50"};
    return program >= 1 && program <= 6 ? kNames[program - 1] : "";
}

// ---- The client area ----

AMDIClientWnd::AMDIClientWnd() : UiWindow(UiKind::Window) {
    // The three numbers are taken from fixed columns 0, 4 and 8, not by looking for the commas, so
    // each needs three digits: "000,128,255" is read correctly, while "0,128,255" would be read
    // from the wrong columns.
    std::string text = Setting(false, "Main", "ApplicationBgColor", "255,255,255", 20, 11, false);
    int red = FieldToInt(text.c_str(), 3);
    int green = text.size() > 4 ? FieldToInt(text.c_str() + 4, 3) : 0;
    int blue = text.size() > 8 ? FieldToInt(text.c_str() + 8, 3) : 0;
    // Red lies in the lowest byte and blue in the third: "255,128,000" becomes 0x0080FF. The masks
    // keep a number above 255 from running into its neighbour's byte; 256 turns into 0.
    colour_ = uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
}

bool AMDIClientWnd::Subclass(UiWindow *frame, const UiRect &rect) {
    return frame && UiWindow::Create(frame, kId, rect, "", UI_OWNERDRAW);
}

int64_t AMDIClientWnd::OnMessage(const UiEvent &event) {
    if (event.message == UI_PAINT) {
        // A sender may pass the painter to draw with in wparam; with 0 there the window's own
        // painter is used.
        UiPainter &painter = event.wparam ? *reinterpret_cast<UiPainter *>(event.wparam) : PainterOf(*this);
        painter.FillRect(ClientRect(), colour_);
        return 0;
    }
    return UiWindow::OnMessage(event);
}

// ---- The About dialog ----

AboutDlg::AboutDlg(UiWindow *main) : UiDialog(kTemplate), main_(main) {}

// Gives "5.00 Patch 3" followed by the compile date in brackets. __DATE__ is that of this source
// file, so the date moves on when this file is compiled again, not with each build of the program.
std::string AboutDlg::VersionLine() {
    char line[96];
    std::snprintf(line, sizeof line, "%d.%02d Patch %d (%s)", 5, 0, 3, __DATE__);
    return line;
}

std::string AboutDlg::ServerLine(UiWindow *main) {
    // The login state knows no server version: the line names the server and the library the
    // frame is connected to, " - " while it is not.
    auto *frame = dynamic_cast<AMDIMainFrame *>(main);
    const LibraryDirectory *directory = RequestDirectory();
    std::string library = frame ? frame->CurrentLibrary() : "", address, name;
    // Every condition must hold before a server is named. A frame without a status bar counts as
    // connected here, because there is nothing to say otherwise.
    if (library.empty() || !directory || !directory->GetServerAddress(library, address) || address.empty() ||
        (frame->StatusBar() && !frame->StatusBar()->Connected()))
        return " - ";
    std::string line = address + " (" + library;
    // The name is optional: with it the line reads "host:port (LIB Name)", without it "host:port
    // (LIB)".
    if (directory->GetLibraryName(library, name) && !name.empty()) line += " " + name;
    return line + ")";
}

bool AboutDlg::OnInitDialog() {
    // Stands in when no text table is current, so the dialog still gets its fallback format. It
    // must live as long as texts is used, hence a local of the whole function.
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    std::string format = texts->GetControlText("AboutDlg", "Static", "Version", "s s");
    std::string text;
    // A format the arguments do not fit is shown as it stands rather than leaving the line empty.
    if (!FormatArguments(format, {VersionLine(), ServerLine(main_)}, &text)) text = format;
    if (UiWindow *version = Item(kVersion)) version->SetText(Utf8ToAnsi(text.c_str()));
    // The picture at (5,5), the texts beside it, OK centred below; the dialog fits them.
    UiWindow *picture = Item(kPicture), *name = Item(kName), *line = Item(kVersion), *ok = Item(kOk);
    // x and y are where the next text goes, right and bottom the extent so far. With a 32 by 32
    // picture x becomes 47 and bottom 37; two texts of 200 by 16 then stand at y 5 and 25 and
    // leave right 247 and bottom 45.
    int x = 5, y = 5, right = 5, bottom = 5;
    if (picture) {
        UiRect r = picture->Rect();
        picture->Move({5, 5, 5 + r.Width(), 5 + r.Height()});
        x = 5 + r.Width() + 10;
        right = x;
        bottom = 5 + r.Height();
    }
    // A missing item is skipped and takes no room, so the rest moves up.
    for (UiWindow *t : {name, line}) {
        if (!t) continue;
        UiRect r = t->Rect();
        t->Move({x, y, x + r.Width(), y + r.Height()});
        y += r.Height() + 4;
        right = std::max(right, x + r.Width());
        bottom = std::max(bottom, y);
    }
    // Continuing those numbers, the width is 252; an OK button of 80 by 24 goes to left 86 and top
    // 51, bottom becomes 75 and the dialog is 83 high.
    int width = right + 5;
    if (ok) {
        UiRect r = ok->Rect();
        int left = (width - r.Width()) / 2;
        ok->Move({left, bottom + 6, left + r.Width(), bottom + 6 + r.Height()});
        bottom += 6 + r.Height();
    }
    int height = bottom + 8;
    // Centred over the main window, or over the desktop when there is none. This comes last
    // because it needs the final width and height.
    UiRect centre = main_ ? main_->Rect() : (CurrentUi() ? CurrentUi()->Backend().Desktop() : UiRect{});
    int left = centre.left + (centre.Width() - width) / 2, top = centre.top + (centre.Height() - height) / 2;
    Move({left, top, left + width, top + height});
    return true;
}

bool AboutDlg::OnCommand(int id, int) {
    // False tells the caller that the command was not handled here.
    if (id != kOk) return false;
    EndDialog(IDOK);
    return true;
}

int ShowAboutBox(UiWindow *main) {
    AboutDlg dialog(main);
    return dialog.DoModal(main);
}

// ---- The frame ----

// The pump of a waiting server call: only the back end's own events (drawing, the user's keys
// and clicks, the cancel) are served. Posted messages wait until the call has returned: a
// list's page fetch, posted while a list is drawn, would start a request of its own, which the
// running call refuses ("Another request is still running").
namespace {
void ServeEventsDuringCall() {
    UiApp *app = CurrentUi();
    if (!app) return;
    // Must be paired with the release below: while posted messages are held, none of them is
    // delivered, and one left held would stall the lists' page fetches.
    app->HoldPosted(true);  // also through the timers the back end's clock fires
    // Empties the queue of native events and returns as soon as none is left; it does not wait for
    // one, so the server call gets control back quickly.
    while (app->Backend().ProcessNative()) {
    }
    app->HoldPosted(false);
    // TakeCancel hands over the user's wish to stop, and the socket layer is told here, outside
    // the event loop, so the running call can end itself.
    if (app->TakeCancel()) SetSocketCancel(true);
}
}  // namespace

// Builds the shared tables one after another and makes each one current at once, so that what is
// created later can already use it. The trace is emptied first and so begins with this frame's own
// objects. No window exists yet; CreateFrame makes it.
AMDIMainFrame::AMDIMainFrame(void *, int menu_id, void *, void *) : menu_id_(menu_id) {
    g_trace.clear();
    full_mode_ = FrameKeyboardMode() == 1;
    frame_accels_ = std::make_unique<AcceleratorTable>();
    Made("AcceleratorTable");
    // The time a stop file already has at the start is the one to compare with. A file left from
    // earlier therefore does not end this program, but a newer write to it does.
    stop_time_ = ReadStopFileTime();

    fonts_ = std::make_unique<FontTable>(0);
    SetCurrentFontTable(fonts_.get());
    Made("FontTable");
    languages_ = std::make_unique<LanguageTable>();
    SetCurrentLanguageTable(languages_.get());
    Made("LanguageTable");
    texts_ = std::make_unique<TextResources>();
    SetCurrentTextResources(texts_.get());
    Made("TextResources");
    commands_ = std::make_unique<ACommandTable>();
    SetCurrentCommandTable(commands_.get());
    SetAcceleratorTextHook(AcceleratorText);
    Made("ACommandTable");
    common_accels_ = std::make_unique<AcceleratorTable>();
    g_common_accels = common_accels_.get();
    Made("CommonAccelerators");
    dates_ = std::make_unique<DateFormat>();
    SetControlDates(dates_.get());
    Made("DateFormat");
    directory_ = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory_.get());
    Made("LibraryDirectory");
    if (g_print_factory) {
        // The factory receives a frame still under construction: the tables and the library
        // directory stand, but the server connection, the settings below and the frame services do
        // not. It may keep the reference but should not count on those.
        print_ = g_print_factory(*this);
        g_print = print_.get();
        if (print_) Made("PrintUtility");
    }
    // The connection gets the event pump here, so that the frame is drawn and Cancel is noticed
    // while a server call waits.
    CreateServerConnection(ServeEventsDuringCall);
    Made("ServerConnection");
    LoadStationId();
    Made("StationId");

    std::string expand = Setting(false, "Edit", "ExpandTextLength", "100", 10, 1, false);
    expand_length_ = FieldToInt(expand.c_str(), int(expand.size()));
    // A length of 0 would leave no room for text, so it means the default of 100.
    if (expand_length_ == 0) expand_length_ = 100;

    // Docking toolbars and search panes belong to the full mode; otherwise neither the setting nor
    // the factory is looked at.
    if (full_mode_) {
        docking_ = YesFlag(Setting(true, "AdditionalToolBars", "Docking", "N", 11, 1, false));
        if (g_panes_factory) {
            search_panes_ = g_panes_factory(*this);
            if (search_panes_) Made("SearchPanes");
        }
    }
    external_ill_ = YesFlag(Setting(false, "Main", "ExternalFARLEND", "N", 10, 1, true));
    spooler_start_ = YesFlag(Setting(false, "PrintDaemon", "SpoolerAutoActivate", "N", 10, 1, true));
    spooler_stop_ = YesFlag(Setting(false, "PrintDaemon", "SpoolerAutoDeactivate", "N", 10, 1, true));
    SetFrameServices(this);
    SetCloseApplicationHook(CloseApplication);
    // Set as the last step, so CloseApplication cannot reach a frame that is still being built.
    g_frame = this;
}

// Takes down what the constructor and OnCreate set up. For each shared object the current pointer
// is cleared before the object is deleted, so no one finds a dead table through it; keep that
// order when adding one. The timer goes first, so that no tick arrives during the teardown.
AMDIMainFrame::~AMDIMainFrame() {
    if (UiApp *app = CurrentUi()) app->KillTimer(this, kStopTimer);
    // The connection ends while the texts, the library directory and the status bar still exist;
    // they are deleted further down.
    DestroyServerConnection();
    Gone("ServerConnection");
    TabColLine::FreeColumnTable();
    if (search_panes_) search_panes_->SaveHeights();
    Delete(frame_accels_, "AcceleratorTable");
    SetAcceleratorTextHook(nullptr);
    SetCurrentCommandTable(nullptr);
    Delete(commands_, "ACommandTable");
    SetCurrentTextResources(nullptr);
    Delete(texts_, "TextResources");
    SetControlDates(nullptr);
    Delete(dates_, "DateFormat");
    SetRequestDirectory(nullptr);
    Delete(directory_, "LibraryDirectory");  // saves the transaction log
    g_print = nullptr;
    Delete(print_, "PrintUtility");
    SetCurrentFontTable(nullptr);
    Delete(fonts_, "FontTable");
    SetCurrentLanguageTable(nullptr);
    Delete(languages_, "LanguageTable");
    g_common_accels = nullptr;
    Delete(common_accels_, "CommonAccelerators");
    // The indicator is part of the status bar, so both global pointers must be cleared before the
    // bar is deleted.
    SetServerWaitIndicator(nullptr);
    SetCurrentStatusBar(nullptr);
    Delete(status_bar_, "StatusBar");
    SocketCleanup();
    Gone("SocketLayer");
    Delete(override_, "OverrideDialog");
    Delete(search_panes_, "SearchPanes");
    if (service_dialog_) service_dialog_->Close();
    service_dialog_.reset();
    history_.reset();
    // The print daemon closes when no other client runs any more (its command 32).
    if (spooler_stop_) StopSpoolerWhenLast();
    SetFrameServices(nullptr);
    SetCloseApplicationHook(nullptr);
    // A frame made in the meantime has put itself here and keeps its place.
    if (g_frame == this) g_frame = nullptr;
    // Called from a destructor, so virtual functions reached from here are those of this class; a
    // derived frame's part is already gone.
    Destroy();
}

std::string AMDIMainFrame::StopFilePath() { return BuildInstallProgramPath({"tab"}) + "/stopapp.dat"; }

// The file's modification time in nanoseconds, or 0 when it cannot be found. 5 seconds and 7
// nanoseconds give 5000000007. The fine unit lets two writes within one second differ, as far as
// the file system records it.
int64_t AMDIMainFrame::ReadStopFileTime() {
    struct stat st {};
    std::string path = StopFilePath();
    // When the installation path is empty, StopFilePath yields just "/stopapp.dat". That would
    // name a file at the root of the disk, so it counts as no file.
    if (path == "/stopapp.dat" || ::stat(path.c_str(), &st) != 0) return 0;
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool AMDIMainFrame::CreateFrame(const UiRect &rect) {
    if (!Create(nullptr, 0, rect, "", 0)) return false;
    // OnCreate is called directly here, once the window exists. If it fails the window is
    // destroyed again, so false leaves no half-made frame behind.
    if (OnCreate() != 0) {
        Destroy();
        return false;
    }
    return true;
}

bool AMDIMainFrame::CreateStatusBar() {
    status_bar_ = std::make_unique<AStatusBar>(this);
    if (!status_bar_->Create()) {
        // The member goes back to null because the rest of the frame takes a non-null status_bar_
        // for a working one.
        status_bar_.reset();
        return false;
    }
    Made("StatusBar");
    return true;
}

// The bar begins with height 0 and grows with its bands. It moves into the member after Create has
// succeeded, so AddToolBar and Layout can take a null member to mean that there is no bar.
bool AMDIMainFrame::CreateRebar() {
    auto rebar = std::make_unique<AReBar>();
    if (!rebar->Create(this, kRebarId, {0, 0, ClientRect().right, 0})) return false;
    rebar_obj_ = std::move(rebar);
    rebar_ = rebar_obj_.get();
    return true;
}

namespace {
constexpr int kPlacementNone = 3;       // a command toolbar sized to its buttons
constexpr int kMsgPaneActivated = 1352;  // to the frame: (1, lower pane) or (0, 0)
}  // namespace

int AMDIMainFrame::AddToolBar(int band, UiWindow *toolbar, int id, bool command_bar) {
    (void)band;  // the bands come in order: the rebar counts them itself
    if (!toolbar || !rebar_obj_) return 0;
    // The toolbar's class decides how it is created. A window that is neither of the two kinds is
    // never created and ends in the return of 0 below.
    bool made = false;
    if (auto *fields = dynamic_cast<AToolBar *>(toolbar)) made = fields->Create(rebar_obj_.get(), id);
    else if (auto *commands = dynamic_cast<CommandToolBar *>(toolbar))
        made = commands->Create(rebar_obj_.get(), kPlacementNone);
    if (!made) return 0;
    toolbar->SetControlId(id);
    // The last argument lets a band dock: just command bars may, and those when the Docking
    // setting is on.
    rebar_obj_->AddBand(toolbar, id, command_bar, command_bar && docking_);
    toolbars_.push_back(toolbar);
    // A new band can make the rebar taller, which moves the top of the client area.
    Layout();
    return 1;
}

// The order of registration is the order in which the keyboard walks through the fields. An
// expanding edit is followed directly by its button, and FocusToolbarField relies on the two being
// neighbours.
void AMDIMainFrame::RegisterView(UiWindow *window) {
    if (!full_mode_ || !window) return;
    fields_.push_back(window);
    if (auto *expand = dynamic_cast<ToolBarExpandEdit *>(window))
        if (expand->Button()) fields_.push_back(expand->Button());
}

namespace {

bool IsExpandButton(const UiWindow *w) { return dynamic_cast<const ToolBarExpandButton *>(w) != nullptr; }
bool IsReadOnlyEdit(const UiWindow *w) { return w->Kind() == UiKind::Edit && (w->Style() & UI_READONLY); }

}  // namespace

// Looks for the first field from index on, in the given direction, that can take the focus, and
// moves the focus there. Returns 1 on success; an index outside the list, or no fitting field,
// returns 0 and changes nothing.
int AMDIMainFrame::FocusToolbarField(int index, bool backward) {
    UiApp *app = CurrentUi();
    int n = int(fields_.size());
    if (!app || n == 0 || index < 0) return 0;
    UiWindow *found = nullptr;
    if (!backward) {
        for (int i = index; i < n && !found; ++i) {
            UiWindow *w = fields_[size_t(i)];
            // Skips two entries, this one and, through the loop's own step, its button. With a
            // read-only edit at 0, its button at 1 and a combo at 2, a search from 0 goes straight
            // to the combo.
            if (IsReadOnlyEdit(w)) ++i;  // and the expand button after it
            else if (!IsExpandButton(w) || w->Enabled()) found = w;
        }
    } else {
        for (int i = std::min(index, n - 1); i >= 0 && !found && index < n; --i) {
            UiWindow *w = fields_[size_t(i)];
            if (!IsReadOnlyEdit(w) && !(IsExpandButton(w) && !w->Enabled())) found = w;
        }
    }
    if (!found) return 0;
    // The panes give up their active state and highlight before the focus moves, so that no pane
    // still looks active while a toolbar field has the focus.
    if (navigation_) navigation_->SetActivePane(0, 0);
    if (left_column_) left_column_->SetActivePane(0, 0);
    ClearFocusHighlight(false, false);
    NotifyViewPanesLeft();
    app->SetFocus(found);
    return 1;
}

// Goes round in a circle: with three fields and the focus on the last, index + 1 is 3, past the
// end, and the search begins again at 0. When the focus is not on a registered field it returns 0
// and leaves the focus alone.
int AMDIMainFrame::FocusNextToolbarField() {
    UiApp *app = CurrentUi();
    UiWindow *focus = app ? app->Focus() : nullptr;
    auto at = std::find(fields_.begin(), fields_.end(), focus);
    if (!focus || at == fields_.end()) return 0;
    int index = int(at - fields_.begin());
    if (index + 1 < int(fields_.size()) && FocusToolbarField(index + 1, false)) return 1;
    return FocusToolbarField(0, false);
}

bool AMDIMainFrame::IsToolbarFieldFocused() const {
    UiApp *app = CurrentUi();
    UiWindow *focus = app ? app->Focus() : nullptr;
    if (!focus || std::find(fields_.begin(), fields_.end(), focus) == fields_.end()) return false;
    // Being registered is not enough: a window of another kind in the list does not count as a
    // field.
    return focus->Kind() == UiKind::Edit || focus->Kind() == UiKind::Combo || IsExpandButton(focus);
}

// Returns the help topic it opened, or an empty string if there was none. For a menu item the
// topic is the command's name; elsewhere it is "Main", and that in full mode only.
std::string AMDIMainFrame::OnHelpInfo(int id, bool menu_item) {
    if (id <= 0) return "";
    if (menu_item) {
        ACommandTable *table = CurrentCommandTable();
        std::optional<std::string> name = table ? table->GetCommandName(id) : std::nullopt;
        if (!name) return "";
        ShowHelp(this, *name);
        return *name;
    }
    if (!full_mode_) return "";
    HandleF1Help(this, "Main");
    return "Main";
}

int AMDIMainFrame::FocusToolbarBand(int digit) {
    // Digit 5 stands for the first band, 6 for the second. A digit without a band, or a band whose
    // toolbar is not an AToolBar, leaves bar null and gives 0.
    auto *bar = rebar_obj_ ? dynamic_cast<AToolBar *>(rebar_obj_->BandToolbar(digit - 5)) : nullptr;
    UiApp *app = CurrentUi();
    if (!bar || !app) return 0;
    for (int i = 0; i < int(bar->Buttons().size()); ++i) {
        int command = bar->Buttons()[size_t(i)].command;
        // These two hold no input, so the search goes on to the first button with an embedded
        // control.
        if (command == AToolBar::kInfoFieldId || command == AToolBar::kBitmapFieldId) continue;
        UiWindow *field = bar->GetEmbeddedControl(i);
        if (!field) continue;
        // No view pane keeps the focus.
        NotifyViewPanesLeft();
        app->Send(this, kMsgPaneActivated, 0, 0);
        ClearFocusHighlight(false, false);
        app->SetFocus(field);
        return 1;
    }
    return 0;
}

// Builds the window's contents in the order they depend on each other: the status bar before the
// wait indicator that is part of it, the rebar before the layout. Any -1 makes CreateFrame destroy
// the window.
int AMDIMainFrame::OnCreate() {
    if (!CreateClientArea()) return -1;
    if (!client_.Subclass(this, ClientRect())) return -1;
    if (!CreateStatusBar()) return -1;
    SetCurrentStatusBar(status_bar_.get());
    // g_print is null when no print factory was set or it made nothing.
    status_bar_->SetPrintUtility(g_print);
    SetServerWaitIndicator(status_bar_->Indicator());
    SetTitle(BaseTitle());
    // Indexed by program number, with 0 for no icon: program 2 takes 203, program 5 keeps the
    // default one. Entry 0 just fills the place, as programs count from 1.
    static const int kIcons[] = {0, 206, 203, 207, 211, 0, 201};
    int program = ProgramNumber();
    if (program >= 1 && program <= 6 && kIcons[program]) {
        SetWindowIconResource(this, kIcons[program], false);
        SetWindowIconResource(this, kIcons[program], true);
    }
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kStopTimer, kStopTimerMs);
    // The print browser comes with the browser dialogs; the print utility prints without it.
    if (full_mode_ && !CreateRebar()) return -1;
    Layout();
    return 0;
}

// Divides the height: the rebar on top at its own height, the status bar at the bottom, the client
// window between them. Parts that do not exist yet take no room, so this can run at any stage of
// the creation.
void AMDIMainFrame::Layout() {
    // The native client area: on wx the menu bar takes its room from the frame.
    UiApp *app = CurrentUi();
    UiRect all = app ? app->Backend().NativeClientRect(*this) : ClientRect();
    int top = 0, bottom = all.bottom;
    if (rebar_) {
        rebar_->Move({0, 0, all.right, rebar_->Rect().Height()});
        top = rebar_->Rect().Height();
    }
    if (status_bar_) {
        status_bar_->Move({0, all.bottom - AStatusBar::kHeight, all.right, all.bottom});
        bottom = all.bottom - AStatusBar::kHeight;
    }
    // In a very low window the status bar's top can lie above the rebar's bottom; the maximum then
    // gives the client area a height of 0 instead of a negative one.
    if (client_.Exists()) client_.Move({0, top, all.right, std::max(top, bottom)});
}

std::string AMDIMainFrame::BaseTitle() const {
    std::string window_class = ProgramWindowClass(ProgramNumber());
    // "CatalogNuv.50" becomes "CatalogNuv", the name the title is stored under. Without a dot, as
    // for an unknown program's empty class, the whole string is taken.
    std::string name = window_class.substr(0, window_class.find('.'));
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    std::string format = texts->GetWindowText(name, "Title", "s");
    std::string title;
    if (!FormatArguments(format, {CurrentLogin().version}, &title)) title = format;
    return title;
}

// Builds the title anew each time, so earlier additions do not pile up. A null argument leaves its
// part out, and program 6 always shows the bare title.
void AMDIMainFrame::UpdateTitle(const char *library, const char *connection) {
    std::string title = BaseTitle();
    if (ProgramNumber() != 6) {
        if (library) title += std::string(10, ' ') + library;
        if (connection) title += std::string(10, ' ') + connection;
    }
    SetTitle(title);
}

void AMDIMainFrame::SetTitle(const std::string &utf8) { SetText(Utf8ToAnsi(utf8.c_str())); }

void AMDIMainFrame::SetStatusText(const std::string &utf8) {
    if (status_bar_) status_bar_->SetMessageText(utf8);
}

bool AMDIMainFrame::TranslateFrameKey(const UiKey &key) {
    return common_accels_ && common_accels_->TranslateKey(this, key);
}

bool AMDIMainFrame::PreTranslateKey(const UiKey &key) {
    // With a menu command highlighted, F1 asks for help on that command. The status bar notes it
    // and the key is swallowed here, so the general key handling does not open another help topic.
    if (key.vk == VK_F1 && status_bar_ && !status_bar_->HighlightedCommand().empty()) {
        status_bar_->NoteHelpKey();
        return true;
    }
    return PreTranslateMessage(key);
}

// Tries the login already set, then the saved one, then the dialog. A result of 1 means that the
// session may go on, which includes the user's choice to continue with an empty login; 0 ends the
// program.
int AMDIMainFrame::Login() {
    const LoginState &login = CurrentLogin();
    if (!login.userName.empty() && !login.password.empty()) return 1;
    LoadSavedLogin();
    if (!CurrentLogin().userName.empty() && !CurrentLogin().password.empty()) return 1;
    // The frame stays hidden behind the login dialog; StartSession shows it again.
    Show(false);
    if (RunLoginDialog(this) == IDOK) return 1;
    // No made-up login: the session goes on with an empty one, which Server refuses.
    LoginState empty = CurrentLogin();
    empty.userName.clear();
    empty.password.clear();
    SetLoginState(empty);
    return ShowMessage(this, "NoVembaLogin", "") == 1 ? 1 : 0;
}

// Returns -1 when the program has ended, in which case the window is already destroyed and the
// caller must not go on with it; 0 when DataBaseAutoSelect is "N"; otherwise 1.
int AMDIMainFrame::StartSession() {
    UiApp *app = CurrentUi();
    if (!Login()) {
        ended_ = true;
        Destroy();
        return -1;
    }
    // Sent before the frame is shown, so the language with index 0 is in place when the user first
    // sees the window.
    if (app) app->Send(this, kMsgBarLanguage, 0, 0);
    Show(true);
    Layout();
    always_maximized_ = Setting(false, "Main", "AlwaysMaximized", "Y", 20, 1, true) == "Y";
    never_close_ = Setting(false, "Main", "NeverClose", "N", 20, 1, true) == "Y";
    if (Setting(false, "Main", "ActivateSplashWindow", "Y", 20, 1, true) == "Y") ShowSplash(this);
    return Setting(false, "Main", "DataBaseAutoSelect", "Y", 20, 1, true) == "N" ? 0 : 1;
}

void AMDIMainFrame::EndProgram(int) {
    // Set before the window is destroyed, so code that runs during the destruction can already see
    // that the program is ending.
    ended_ = true;
    Destroy();
}

// The user's way out, with its questions. The order matters: NeverClose refuses without a word,
// then the user is asked, then the panes and a kMsgCloseVeto handler may refuse, and after that
// the pane layout and the help are put away. EndProgram skips all of this.
void AMDIMainFrame::Close() {
    if (never_close_) return;
    // "ExitApp" speaks of a server that cannot be reached: connected, the plain question.
    bool connected = status_bar_ && status_bar_->Connected();
    if (ShowMessage(this, connected ? "ExitProgram" : "ExitApp", "") != 1) return;
    UiApp *app = CurrentUi();
    if (full_mode_ && (CanCloseViewPanes() == 0 || (app && app->Send(this, kMsgCloseVeto) != 0))) return;
    RestorePaneLayout();
    CloseHelp();
    EndProgram(0);
}

// 1 needs both panes to exist and each form among them to agree; the first refusal stops the
// round, so the lower form is then not asked. A pane that is not an ABaseFormView has no say.
int AMDIMainFrame::CanCloseViewPanes() {
    UiWindow *upper = GetUpperViewPane(), *lower = GetLowerViewPane();
    if (!upper || !lower || !upper->Exists() || !lower->Exists()) return 0;
    for (UiWindow *pane : {upper, lower})
        if (auto *form = dynamic_cast<ABaseFormView *>(pane))
            if (!form->CanClose()) return 0;
    return 1;
}

// Offers the message to the descendants, each child before its own children, until one answers 1.
// The parent itself does not get it. A 0 means that no one took the message.
int AMDIMainFrame::SendToWindowTree(UiWindow *parent, int message, int64_t wparam, int64_t lparam) {
    UiApp *app = CurrentUi();
    if (!parent || !app) return 0;
    // A copy, because a handler may change the parent's list of children while the loop runs.
    std::vector<UiWindow *> children = parent->Children();
    for (UiWindow *child : children) {
        if (app->Send(child, message, wparam, lparam) == 1) return 1;
        if (SendToWindowTree(child, message, wparam, lparam) == 1) return 1;
    }
    return 0;
}

std::string AMDIMainFrame::DefaultsPath(int command) {
    // Keeps the index below within the three names. The command after kCmdDelItemDefaults has the
    // distance 1 and so gets copydef.dmp.
    if (command < kCmdDelItemDefaults || command > kCmdDelOrderDefaults) return "";
    return BuildDataProgramPath({"tab"}) + "/" + kDefaultsFiles[command - kCmdDelItemDefaults];
}

bool AMDIMainFrame::IsCommandEnabled(int command) const {
    if (command >= kCmdDelItemDefaults && command <= kCmdDelOrderDefaults) {
        // With the error code, exists() answers false instead of throwing when the path cannot be
        // examined, so the menu item is simply grey.
        std::error_code ignored;
        return std::filesystem::exists(DefaultsPath(command), ignored);
    }
    int program = ProgramNumber();
    switch (command) {
    // A program is not offered a start of itself.
    case kCmdRunPurveyor: return program != 1;
    case kCmdRunOwn: return program != 6;
    case kCmdRunPurveyor + 2: return program != 2;
    case kCmdRunPurveyor + 3: return program != 3;
    // Also off when the ExternalFARLEND setting says yes.
    case kCmdRunFarlend: return program != 4 && !external_ill_;
    case kCmdServicesHistory: return ServicesHistoryAvailable();
    case kCmdTransLog: return bool(CurrentTransLogFactory());
    case kCmdPrintHistory:
    case kCmdJobManager: return !const_cast<AMDIMainFrame *>(this)->GetTemplateLibrary().empty();
    default: break;
    }
    if (command >= kCmdLibraryFirst && command <= kCmdLibraryLast)
        return const_cast<AMDIMainFrame *>(this)->OnUpdateLibraryMenu(command, nullptr);
    if (command >= kCmdServiceFirst && command <= kCmdServiceLast)
        return const_cast<AMDIMainFrame *>(this)->OnUpdateFrameCommand(command);
    // A command unknown here counts as enabled, so commands of the views are not blocked by the
    // frame.
    return true;
}

// Tells which commands the frame answers for. GrayFrameCommands leaves others alone, so a new
// frame command has to be added here too, or its menu item will not follow IsCommandEnabled.
bool AMDIMainFrame::IsFrameCommand(int command) {
    switch (command) {
    case kCmdExit:
    case kCmdTransLog:
    case kCmdHelpContents:
    case kCmdHelpKeyword:
    case kCmdHelpOnHelp:
    case kCmdAbout:
    case kCmdPassword:
    case kCmdOverride:
    case kCmdChangePassword:
    case kCmdSetStationId:
    case kCmdCloseAll:
    case kCmdContextHelp:
    case kCmdPrintHistory:
    case kCmdJobManager:
    case kCmdServicesHistory:
    case kCmdCustomize: return true;
    default: break;
    }
    return (command >= kCmdDelItemDefaults && command <= kCmdDelOrderDefaults) ||
           (command >= kCmdServiceFirst && command <= kCmdServiceLast) ||
           (command >= kCmdPrintConfNormal && command <= kCmdPrintConfNormal + 3) ||
           (command >= kCmdRunPurveyor && command <= kCmdRunFarlend) ||
           (command >= kCmdLibraryFirst && command <= kCmdLibraryLast);
}

void AMDIMainFrame::GrayFrameCommands(UiMenu &menu) const {
    GrayMenuCommands(
        menu, [](int id) { return IsFrameCommand(id); }, [this](int id) { return IsCommandEnabled(id); });
}

// Greys a copy of the menu in three rounds: the frame's commands, those the caller owns, then the
// caller's free adjustment. A later round sees, and can overrule, what an earlier one did. Returns
// false without a window or application, with shown left as it was.
bool AMDIMainFrame::ShowMenuStates(UiMenu &shown, const std::function<bool(int)> &owns,
                                   const std::function<bool(int)> &enabled,
                                   const std::function<void(UiMenu &)> &adjust) {
    UiApp *app = CurrentUi();
    if (!app || !Exists()) return false;
    // The frame's own model stays as loaded.
    UiMenu copy = CopyMenuDeep(Menu());
    GrayFrameCommands(copy);
    GrayMenuCommands(copy, owns, enabled);
    if (adjust) adjust(copy);
    shown = copy;
    // The back end is given the caller's menu, which lives on after the return, and not the local
    // copy.
    app->Backend().SetMenuBar(*this, shown);
    return true;
}

bool AMDIMainFrame::RunDeskCommand(const UiEvent &event, MultiViewSplitter &views, const std::function<bool(int)> &owns,
                                   const std::function<void(int)> &run) {
    if (event.message != UI_COMMAND) return false;
    // The command's number is in the low 16 bits of wparam; what lies above them is dropped.
    int command = int(event.wparam & 0xFFFF);
    if (command == AToolBar::kPaneSizeId) {
        // Row 0 stands unless GetActivePane fills in another.
        int row = 0;
        views.GetActivePane(&row);
        CyclePaneLayout(row);
        return true;
    }
    // False passes the event back to the caller, for the frame's own handling.
    if (!owns(command)) return false;
    run(command);
    return true;
}

// For the order defaults the three values kept in the settings are blanked along with the file;
// the other two kinds have just their file.
void AMDIMainFrame::DeleteDefaults(int command) {
    if (command == kCmdDelOrderDefaults)
        for (const char *key : {"BudgetCode", "ItemCollection", "OrderStatus"})
            WriteProgramZadIviSetting("OrderDefaults", key, "");
    std::string path = DefaultsPath(command);
    // A file that is already missing is the wanted result, so ENOENT raises no message.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT)
        ShowMessage(this, "DeleteDefCanNotDelFile", "s", {path});
}

void AMDIMainFrame::OnChangePassword() {
    // Another user's login: the dialog, and the library connected again under the new login.
    if (CurrentLogin().overrideLogin) {
        ShowMessage(this, "PasswordChangeOnOverride", "");
        return;
    }
    if (RunLoginDialog(this) != IDOK) return;
    const LibraryDirectory *directory = RequestDirectory();
    if (!directory || directory->Libraries().empty()) return;
    std::string library = GetTemplateLibrary();
    size_t index = 0;
    while (index < directory->Libraries().size() && directory->Libraries()[index].code != library) ++index;
    // The library may no longer be listed after the new login; the first one is then taken. The
    // list was tested for being empty above, so index 0 exists.
    if (index == directory->Libraries().size()) index = 0;
    // Goes the same way as a click in the library menu: the third library has index 2 and the
    // command kCmdLibraryFirst + 2.
    OnLibraryMenu(kCmdLibraryFirst + int(index));
}

void AMDIMainFrame::OpenOverride() {
    // One override window at a time. An object whose window is already gone does not block a new
    // one; the assignment below deletes it.
    if (override_ && override_->Exists()) return;
    override_ = std::make_unique<OverrideDialog>(this);
    if (!override_->Open()) override_.reset();
}

// Single commands come first, then the services, then the ranges. A number that matches nothing is
// ignored.
void AMDIMainFrame::OnCommand(int id) {
    switch (id) {
    case kCmdExit:
    case IDCANCEL:  // the close box
        Close();
        return;
    case kCmdTransLog:
        // The window belongs to the shared dialogs, which register it.
        if (TransLogFactory &open = CurrentTransLogFactory()) open(*this);
        return;
    case kCmdHelpContents: OpenHelpContents(this); return;
    case kCmdHelpKeyword: OpenHelpSearch(this, ""); return;
    case kCmdHelpOnHelp: OpenHelpOnHelp(this); return;
    case kCmdAbout: ShowAboutBox(this); return;
    case kCmdDelItemDefaults:
    case kCmdDelCopyDefaults:
    case kCmdDelOrderDefaults:
        // A command need not come from the greyed menu, so the state is tested again before
        // anything is deleted.
        if (IsCommandEnabled(id)) DeleteDefaults(id);
        return;
    case kCmdPassword: OnChangePassword(); return;
    case kCmdOverride: OpenOverride(); return;
    case kCmdChangePassword:
        if (CurrentLogin().overrideLogin) ShowMessage(this, "PasswordChangeOnOverride", "");
        else RunChangePasswordDialog(this);
        return;
    case kCmdSetStationId: {
        std::string library = GetTemplateLibrary();
        if (!library.empty()) RunStationIdDialog(this, library);
        return;
    }
    case kCmdCloseAll: CloseAllClients(ProgramNumber()); return;
    case kCmdRunOwn: return;  // the program's own command (its frame class handles it)
    case kCmdContextHelp:
        if (full_mode_) OnContextHelp();
        return;
    default: break;
    }
    if (ServiceCommand(id)) return;
    if (id >= kCmdPrintConfNormal && id <= kCmdPrintConfNormal + 3) {
        // The distance from kCmdPrintConfNormal, 0 to 3, is the configuration's number.
        if (print_) print_->SetPrintConfiguration(id - kCmdPrintConfNormal);
        return;
    }
    if (id >= kCmdRunPurveyor && id <= kCmdRunFarlend) {
        if (IsCommandEnabled(id)) StartSiblingProgram(this, id - kCmdRunPurveyor + 1);
        return;
    }
    if (id >= kCmdLibraryFirst && id <= kCmdLibraryLast) OnLibraryMenu(id);
}

// Ends the program without a question once the stop file is newly written, even if NeverClose is
// set. With no file at the start stop_time_ is 0, so creating one is enough; deleting the file
// gives 0 now and does nothing.
void AMDIMainFrame::OnTimer(int id) {
    if (id != kStopTimer) return;
    int64_t now = ReadStopFileTime();
    if (now != 0 && now != stop_time_) EndProgram(0);
}

int64_t AMDIMainFrame::OnLanguageSelected(int index, char) { return LanguageSwitch(index); }

// Answers a command sent by another program of the family. The result goes back to the sender;
// kSiblingBusy means that the command was not carried out.
int AMDIMainFrame::SiblingCommand(int command, const std::string &text, std::string *answer) {
    UiApp *app = CurrentUi();
    // Busy is a running operation or a frame that is disabled. Commands 0, 1 and 3 are still
    // served then.
    bool busy = busy_ != 0 || !Enabled();
    if (busy && (command == 2 || command >= 7)) return kSiblingBusy;
    switch (command) {
    case 0:
        SetMinimised(false);
        Show(true);
        if (app) app->SetFocus(this);
        return 0;
    case 1:
    // Command 2 thereby serves as a question: 0 when the frame is free, kSiblingBusy when it is
    // not. Command 1 gets 0 in both cases.
    case 2: return 0;
    case 3:
        // The close sequence: "ExitApp" asks first, NeverClose keeps the frame.
        Close();
        return 0;
    default: break;
    }
    // The login and station commands 4 to 6 have handlers of their own and are not dealt with
    // here.
    if (command < 7 || !app) return 0;
    std::string copy = text;
    // The handler receives a bare pointer into copy, which is valid until Send returns; text
    // needed for longer must be copied.
    int64_t result = app->Send(this, kMsgSiblingOwnCommand, command, reinterpret_cast<int64_t>(copy.c_str()));
    if (answer) *answer = copy;
    return int(result);
}

void AMDIMainFrame::AttachReceiver(SiblingReceiver &receiver) {
    InstallLoginHandlers(receiver);  // 4 login change, 5 login query, 6 station id
    // Must come after InstallLoginHandlers, since it replaces the handler set there for command 4.
    // The handlers hold this frame's pointer, so the receiver must not run them once the frame is
    // gone.
    receiver.SetHandler(4, [this](int, const std::string &t, std::string *) { return TakeSiblingLogin(t); });
    for (int command : {0, 1, 2, 3})
        receiver.SetHandler(command, [this](int c, const std::string &t, std::string *a) { return SiblingCommand(c, t, a); });
    for (int command = 7; command < 64; ++command)
        receiver.SetHandler(command, [this](int c, const std::string &t, std::string *a) { return SiblingCommand(c, t, a); });
}

int64_t AMDIMainFrame::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_TIMER:
        OnTimer(int(event.wparam));
        return 0;
    case UI_COMMAND:
        OnCommand(int(event.wparam & 0xFFFF));
        return 0;
    // Keeps the frame from getting smaller than the pages need. On a work area 1024 wide the least
    // width drops from 1200 to 1024, so a frame of 900 by 700 is moved to 1024 by 700, with its
    // left and top edges kept.
    case UI_SIZE: {
        UiRect r = Rect();
        int least_w = kSmallestFrameWidth, least_h = kSmallestFrameHeight;
        if (UiApp *app = CurrentUi()) {
            UiRect area = app->Backend().WorkAreaOf(*this);
            // An empty work area tells nothing about the screen, so the fixed minimum stays.
            if (area.Width() > 0) least_w = std::min(least_w, area.Width());
            if (area.Height() > 0) least_h = std::min(least_h, area.Height());
        }
        UiTellMinimumSize(*this, least_w, least_h);
        if (r.Width() < least_w || r.Height() < least_h) {
            Move({r.left, r.top, r.left + std::max(r.Width(), least_w), r.top + std::max(r.Height(), least_h)});
            return 0;  // the move laid the frame out
        }
        Layout();
        return 0;
    }
    case UI_INITMENU:
        OnInitMenu();
        return 0;
    case UI_SYSCOMMAND:
        // Restore, move and size are ignored while the frame stays maximised.
        if (always_maximized_ && (event.wparam == 0xF120 || event.wparam == 0xF010 || event.wparam == 0xF000))
            return 0;
        return UiWindow::OnMessage(event);
    case kMsgPumpStatus:
        // Runs until the status bar has no message left, then lets the idle work happen once.
        if (status_bar_)
            while (ABaseApp::PumpWindowMessages(status_bar_.get())) {
            }
        if (UiApp *app = CurrentUi()) app->RunIdleHook();
        return 1;
    case kMsgBarLanguage:
        if (UiWindow::OnMessage(event)) return 1;  // a program's own handler
        return OnLanguageSelected(int(event.wparam), char(event.lparam));
    case kMsgShowConnection:
        return OnConnectionTexts(event.wparam, event.lparam);
    case kMsgSelectLibrary:
        // A handler's answer other than 0 is final; with 0 the frame selects the library itself.
        if (int64_t own = UiWindow::OnMessage(event)) return own;  // a handler set on the window
        return OnSelectLibrary(reinterpret_cast<const char *>(event.wparam));
    case kMsgServiceClosed:
        // Deletes the dialog object, so the sender must not touch the dialog after this message.
        service_dialog_.reset();
        return 1;
    case kMsgOverrideClosed:
        Delete(override_, "OverrideDialog");
        return 1;
    case kMsgDisconnect:
        // Closes the override window before the disconnection is handled. The object itself stays
        // until kMsgOverrideClosed or the next OpenOverride deletes it.
        if (override_) override_->Destroy();
        return OnWindowClosed(event.wparam, event.lparam);
    default:
        return UiWindow::OnMessage(event);
    }
}
