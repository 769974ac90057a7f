// The main window of the full client programs and the process-wide client objects it owns.
//
// AMDIMainFrame's constructor creates, in this order: the frame's own AcceleratorTable,
// FontTable, LanguageTable, TextResources, ACommandTable, the common AcceleratorTable,
// DateFormat, LibraryDirectory and the print utility (through the factory the printing layer
// registers; none until it does), then the server connection and the station id. The
// destructor ends the server connection first and deletes the objects in the order of
// ~AMDIMainFrame. FrameObjectTrace records both orders.
//
// Frame keyboard mode 1 (SetFrameKeyboardMode before the frame is made) is the full mode with
// a rebar, split panes and search panes; otherwise the simple mode.
//
// Session start: the login is a sibling's when one was taken over, else password.dat, else the
// login dialog. A cancelled dialog leaves the login empty and "NoVembaLogin" asks whether to go
// on: answer 1 runs without a login (Server refuses every request with its message), any other
// answer ends the program. No made-up login is ever sent.
//
// The stop file <installation root>/<program folder>/tab/stopapp.dat: every 5 s (timer 3) its
// modification time is read; a time other than the one at start (and not "missing") ends the
// frame. An administrator stops every running client by writing it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/controls/frame_services.h"
#include "client/frame/status_bar.h"
#include "client/requests/request_base.h"
#include "client/ui/dialog.h"
#include "client/ui/menu.h"
#include "client/ui/ui.h"

class AcceleratorTable;
class ACommandTable;
class DateFormat;
class FontTable;
class LanguageTable;
class LibraryDirectory;
class OverrideDialog;
class SiblingReceiver;
class TextResources;
class AMDIMainFrame;
class ABaseMainTabView;
class AMainTabCtrl;
class MultiViewSplitter;
class TreeSplitter;

// The frame's own messages.
constexpr int kMsgSiblingCommand = 1124;
constexpr int kMsgPumpStatus = 1128;
constexpr int kMsgSelectLibrary = 1140;
constexpr int kMsgSiblingOwnCommand = 1324;
constexpr int kMsgCloseVeto = 1337;

// The frame's commands.
enum : int {
    kCmdExit = 32768, kCmdTransLog = 32775, kCmdServicesHistory = 32777, kCmdHelpContents = 32778, kCmdHelpKeyword = 32779,
    kCmdHelpOnHelp = 32780, kCmdAbout = 32781, kCmdDelItemDefaults = 32784,
    kCmdDelCopyDefaults = 32785, kCmdDelOrderDefaults = 32786, kCmdPassword = 33850,
    kCmdOverride = 33851, kCmdChangePassword = 33852, kCmdPrintConfNormal = 33854,
    kCmdSetStationId = 33861, kCmdRunPurveyor = 33900, kCmdRunFarlend = 33904,
    kCmdCloseAll = 33905, kCmdLibraryFirst = 33500, kCmdLibraryLast = 33699,
    kCmdPrintHistory = 32769, kCmdCustomize = 32782, kCmdLibraryPlaceholder = 32783,
    kCmdJobManager = 33859, kCmdContextHelp = 33863, kCmdRunOwn = 33901, kCmdServiceFirst = 33200, kCmdServiceLast = 33499,
};
constexpr int kMsgServiceClosed = 1330;


/// The search panes of the search views (their row heights are saved when the frame goes).
class FrameSearchPanes {
public:
    virtual ~FrameSearchPanes() = default;
    virtual void SaveHeights() = 0;
};
/// The makers the printing layer and the search views register; until then the objects are
/// absent.
using PrintUtilityFactory = std::function<std::unique_ptr<FramePrintUtility>(AMDIMainFrame &)>;
using SearchPanesFactory = std::function<std::unique_ptr<FrameSearchPanes>(AMDIMainFrame &)>;
void SetPrintUtilityFactory(PrintUtilityFactory factory);
void SetSearchPanesFactory(SearchPanesFactory factory);
/// The process's print utility (null: none).
FramePrintUtility *CurrentFramePrintUtility();

/// "+Name" as each process-wide object is made, "-Name" as it goes, in order; cleared when a
/// frame is constructed.
const std::vector<std::string> &FrameObjectTrace();
/// The common accelerators the command table fills (null while there is no frame).
AcceleratorTable *CommonAccelerators();
void SetCommonAccelerators(AcceleratorTable *table);

/// The window class of a program: its sibling name ("CirculationNuv.50" for program 3); empty
/// outside 1 to 6.
std::string ProgramWindowClass(int program);

/// The client area behind the program's panes: it only paints its colour, [Main]
/// ApplicationBgColor of the common ini ("255,255,255"; red, green, blue at 0, 4 and 8).
class AMDIClientWnd : public UiWindow {
public:
    static constexpr int kId = 0xE900;
    AMDIClientWnd();
    /// Covers the frame's client area; false when it cannot be made.
    bool Subclass(UiWindow *frame, const UiRect &rect);
    uint32_t Colour() const { return colour_; }
    int64_t OnMessage(const UiEvent &event) override;

private:
    uint32_t colour_;
};

/// "AboutDlg" (template 1000): the program's version and build date, the server's version when
/// one is known; OK (6057) closes it.
class AboutDlg : public UiDialog {
public:
    static constexpr int kTemplate = 1000;
    enum : int { kPicture = 6062, kName = 6043, kVersion = 6047, kOk = 6057 };
    explicit AboutDlg(UiWindow *main);
    static std::string VersionLine();
    /// The server's line: its address and the library the main frame is connected to.
    static std::string ServerLine(UiWindow *main);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    UiWindow *main_;
};
int ShowAboutBox(UiWindow *main);

class FrameServiceDialog;
class AReBar;
class ServicesHistory;
struct FrameServiceFiles;

class AMDIMainFrame : public UiFrameWindow, public FrameServices {
public:
    static constexpr int kStopTimer = 3;
    static constexpr int kStopTimerMs = 5000;
    static constexpr int kRebarId = 0xE804;
    /// The first, third and fourth arguments are not used.
    AMDIMainFrame(void *unused, int menu_id, void *unused2 = nullptr, void *unused3 = nullptr);
    ~AMDIMainFrame() override;

    /// Makes the window (a top-level window at rect) and runs OnCreate; false when it failed
    /// (the window is gone again).
    bool CreateFrame(const UiRect &rect);
    /// 0 created, -1 failed.
    virtual int OnCreate();
    /// Login, texts and menus (1125 with language 0), shown; -1 without a login (the window is
    /// destroyed), 0 the library is left to the library menu, 1 the first library is to be
    /// selected ([Main] DataBaseAutoSelect other than "N").
    virtual int StartSession();
    /// 1 logged in or going on without a login; 0 the program ends.
    virtual int Login();
    virtual void SetTitle(const std::string &utf8);
    /// The title with the library and the connection texts (either may be null).
    void UpdateTitle(const char *library, const char *connection);
    /// "Title" of the program's window class, formatted with the protocol version.
    std::string BaseTitle() const;
    /// The close sequence (the close box and command 32768).
    void Close();
    /// The message to each descendant of parent in z-order, depth first, until one answers 1.
    int SendToWindowTree(UiWindow *parent, int message, int64_t wparam, int64_t lparam);
    /// 1 when both view panes exist and each is no form view or agrees to close.
    int CanCloseViewPanes();
    /// The two view panes of the program's view splitter (until the splitters exist).
    void SetViewPanes(UiWindow *upper, UiWindow *lower) { upper_ = upper; lower_ = lower; }
    /// The search views' panes (null while the search views did not register their maker).
    FrameSearchPanes *GetSearchPanes() const { return search_panes_.get(); }
    /// The sibling commands 0, 2, 3, 4, 5, 6 and from 7 on (as message 1324) into the receiver.
    void AttachReceiver(SiblingReceiver &receiver);
    /// Whether a command of the frame's menu is enabled (the saved-defaults commands only while
    /// their files exist).
    bool IsCommandEnabled(int command) const;
    /// Whether the frame's own command handling carries the command out (the commands of the
    /// framework, its services, print configurations, program switches and libraries).
    static bool IsFrameCommand(int command);
    /// Every item of the frame's own commands greyed or not by IsCommandEnabled.
    void GrayFrameCommands(UiMenu &menu) const;
    /// The menu bar of a desk program as it stands now: a deep copy of the loaded menu (which
    /// stays as loaded) with the frame's commands and the program's own (owns) greyed by
    /// enabled, changed by adjust when given, kept in shown and set as the menu bar. False
    /// (nothing done) without a UI or a window.
    bool ShowMenuStates(UiMenu &shown, const std::function<bool(int)> &owns, const std::function<bool(int)> &enabled,
                        const std::function<void(UiMenu &)> &adjust = {});
    /// A desk program's command message: the pane-size button cycles the layout of the views'
    /// active row, a command the program owns is run. True when the event was one of them.
    bool RunDeskCommand(const UiEvent &event, MultiViewSplitter &views, const std::function<bool(int)> &owns,
                        const std::function<void(int)> &run);
    /// The saved-defaults files of the commands 32784 to 32786.
    static std::string DefaultsPath(int command);

    bool FullMode() const { return full_mode_; }
    AStatusBar *StatusBar() const { return status_bar_.get(); }
    AMDIClientWnd &ClientWnd() { return client_; }
    UiWindow *Rebar() const { return rebar_; }
    AReBar *ReBar() const { return rebar_obj_.get(); }
    /// A toolbar (an AToolBar or a CommandToolBar) made as a band of the rebar with the id;
    /// bands 0, 1, 2 ... in order; 1 made, 0 not (also without a rebar).
    int AddToolBar(int band, UiWindow *toolbar, int id, bool command_bar);
    /// AddToolBar under the name the programs' bar tables use.
    int CreateToolBars(int band, UiWindow *toolbar, int resource, bool command_bar) {
        return AddToolBar(band, toolbar, resource, command_bar);
    }
    const std::vector<UiWindow *> &ToolBars() const { return toolbars_; }
    /// Ctrl+5 to Ctrl+7: the first input field of the field toolbar of band number digit - 5
    /// gets the focus; 1 when it did.
    int FocusToolbarBand(int digit);
    /// Full mode: the window joins the toolbar fields Tab runs through (an expand edit with
    /// its button after it).
    void RegisterView(UiWindow *window);
    const std::vector<UiWindow *> &ToolbarFields() const { return fields_; }
    /// The next focusable field at or after the index (at or before it, backward) gets the
    /// focus; 1 when one did.
    int FocusToolbarField(int index, bool backward);
    /// Tab in a toolbar field: the next focusable one, from the start after the last.
    int FocusNextToolbarField();
    bool IsToolbarFieldFocused() const;
    /// A help request for the control id (above 0 only): for a menu item its command's topic;
    /// for a window in full mode "Main" (shown, or named in a box with [Main] F1Help not "Y").
    /// The topic asked for; empty when none was.
    std::string OnHelpInfo(int id, bool menu_item);

    // The panes of full mode (pane_layout.cpp).
    /// The navigation splitter (one row, two columns), the left-column splitter in its first
    /// column (the main pane above), the view splitter in its second (the upper and the lower
    /// view pane) and the main tab view in the main pane; the program makes them.
    void SetPaneSplitters(TreeSplitter *navigation, TreeSplitter *left_column, MultiViewSplitter *views,
                          ABaseMainTabView *main_pane);
    TreeSplitter *NavigationSplitter() const { return navigation_; }
    TreeSplitter *LeftColumnSplitter() const { return left_column_; }
    MultiViewSplitter *ViewSplitter() const { return view_splitter_; }
    ABaseMainTabView *GetMainPane() const { return main_pane_; }
    UiWindow *GetUpperViewPane() const;
    UiWindow *GetLowerViewPane() const;
    /// 0 normal, 1 one view pane enlarged, 2 also the left column hidden.
    int PaneLayoutState() const { return layout_state_; }
    /// The layout command: 0 -> 1 -> 2 -> 0 (row 0 the upper pane, 1 the lower one).
    void CyclePaneLayout(int row);
    /// The first two steps of the cycle.
    void MaximisePane(int row);
    void MaximisePaneFull(int row);
    /// State 0 with the saved column width and row height (full mode, another state only).
    void RestorePaneLayout();
    /// Button and menu item 33906 show the state's picture (bitmap 176, 175, 177).
    void UpdatePaneLayoutCommand();
    /// The bitmap of the layout state: 176 in state 0, 175 in 1, 177 in 2.
    static int PaneLayoutBitmap(int state);
    void SetFocusHighlight(bool flag);
    void ClearFocusHighlight(bool tree_flag, bool view_flag);
    /// With the flag and a row: the view column and that row active, the view splitter's focus
    /// flag set and its bars drawn again; 0 without the splitters.
    int ActivatePaneRow(bool flag, int row);
    // The pane moves (1 moved, else 0).
    int FocusMainPane();
    int ActivateViewPane(int row);
    /// Ctrl+Tab: toolbar fields, main pane, upper pane, lower pane and back to the fields.
    int FocusNextPane();
    /// Ctrl+Alt+Tab: the other way round.
    int FocusPrevPane();
    /// Ctrl+1 to Ctrl+7 (the digit key's code, Shift with 2).
    int OnPaneDigitKey(int vk, bool shift);
    /// Ctrl+Alt hot keys: the main tab view's switch, then its current tree.
    bool KeyToMainTabView(char32_t key);
    bool KeyToMainTree(char32_t key);
    /// The overview of the page (text, data, flag); the current page's switch enabled when
    /// the text is not empty and data is given.
    void SetTabOverview(AMainTabCtrl *strip, const std::string &text, const void *data, int flag, int page);
    /// Every page's overview but the last cleared; the result of selecting the current page
    /// again, or the last page's index when it is current; 0 without a main pane.
    int ClearTabOverviews();
    /// After a mouse activation with the platform's answer (3 and 4: no activation): every
    /// focus frame off, 1346 to the view panes, 1352 (0) to the frame; the answer.
    int64_t OnMouseActivate(int64_t answer);
    /// The context-help item 33863: the focused window's help, as F1 in it.
    void OnContextHelp();
    /// Full mode: the top-level item 33863 shows bitmap 20501 (a plain item with a picture).
    void MakeContextHelpItemOwnerDrawn();
    /// The frame's key filter: the frame's and the common accelerators, then in full mode the
    /// toolbar fields, the panes, Enter in a field, the Ctrl+Alt hot keys and the digit keys;
    /// true when the key was taken.
    bool PreTranslateMessage(const UiKey &key);
    // The customisation (customize.cpp).
    /// Command 32782: the customisation sheet (in full mode with the main-tab page when the
    /// program names its pages); the sheet's end code.
    int OnCustomize();
    /// 10 the toolbar rebuilt, 11 menus and accelerators reloaded, 12 both; else nothing.
    void ApplyCustomizeResult(int code);
    /// Simple mode: the command toolbar's buttons anew.
    void RedockSimpleToolBar();
    /// The frame's own accelerators (consulted before the common ones).
    AcceleratorTable *FrameAccelerators() const { return frame_accels_.get(); }
    int MenuId() const { return menu_id_; }
    int ExpandLength() const { return expand_length_; }
    bool AlwaysMaximized() const { return always_maximized_; }
    bool NeverClose() const { return never_close_; }
    int64_t StopFileTime() const { return stop_time_; }
    static std::string StopFilePath();
    static int64_t ReadStopFileTime();
    int Busy() const { return busy_; }
    void SetBusy(int busy) { busy_ = busy; }
    const std::string &CurrentLibrary() const { return library_; }
    void SetCurrentLibrary(const std::string &code) { library_ = code; }
    bool ExternalInterlibraryLoan() const { return external_ill_; }
    bool SpoolerAutoActivate() const { return spooler_start_; }
    bool SpoolerAutoDeactivate() const { return spooler_stop_; }
    bool Docking() const { return docking_; }
    const UiMenu &Menu() const { return menu_; }
    /// The menu bar as it shows now, its items enabled by their commands' present states: what
    /// a pop-up taken from it (a pane's right-click menu) offers.
    virtual UiMenu LiveMenu() { return menu_; }
    /// Whether the program asked for the end (the stop file, sibling command 3, a close).
    bool Ended() const { return ended_; }

    // The frame's services to the controls.
    std::string TemplateLibrary() override { return GetTemplateLibrary(); }
    int ExpandTextLength() override { return expand_length_; }
    void SetStatusText(const std::string &utf8) override;
    bool TranslateFrameKey(const UiKey &key) override;

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

    // Hooks of the programs.
    /// The library whose code tables the controls and the station id check use.
    virtual std::string GetTemplateLibrary() { return library_; }
    virtual void OnChangePassword();
    /// A library of the library menu chosen (33500 + its index): 1140 with its code; the
    /// answer of 1140 (0 for an id outside the directory).
    virtual int OnLibraryMenu(int command);
    /// The program connects to the library: -1 refuses, 0 accepts, a positive value accepts
    /// and refreshes the print templates.
    virtual int OnLibrarySelect(const std::string & /*code*/) { return 1; }
    /// OnLibrarySelect, and while Server refuses the login there (an unknown user, a wrong
    /// password, a missing right) the login dialog with the refused name ready to change and
    /// the library once more; the answer of the last OnLibrarySelect, -1 when the dialog is
    /// cancelled. The programs connect through it at start and from the library menu.
    int ConnectLibrary(const std::string &code);
    /// Whether a reply refuses the login itself: message 124 unknown user, 125 wrong password,
    /// 129 no right (at a session's start request the right of the program).
    static bool LoginRefused(const RequestResult &result);
    /// After every language switch: the program selects its library again.
    virtual void OnLibraryChanged() {}
    virtual void OnMenusReloaded() {}
    /// A menu of the menu bar is about to open (UI_INITMENU): the program shows its commands'
    /// present states.
    virtual void OnInitMenu() {}
    /// The library menu's items (33500 + n for each named library n); 0 leaves it empty.
    virtual int BuildLibraryMenu(UiMenu *popup);
    /// Whether a library item is enabled, and whether it carries the check mark.
    virtual bool OnUpdateLibraryMenu(int command, bool *checked);
    /// The enable state of a service command (33200 to 33499): none by default.
    virtual bool OnUpdateFrameCommand(int /*command*/) { return false; }
    virtual std::string GetServiceParameter() { return ""; }
    virtual void OpenSearchRecord(void * /*buffer*/, const std::string & /*reference*/, int /*mode*/) {}
    virtual void OnRecordsChanged(int64_t, int64_t, int64_t, int64_t) {}
    virtual void SelectMainTabPage(int /*page*/, int64_t /*argument*/) {}
    virtual int GetSearchTabIndex() { return -1; }
    virtual void RefreshMainTab() {}
    virtual void OnProgramNotify(int64_t, int64_t) {}
    virtual void OnReturnKey() {}
    virtual void AddCustomizePages(int *first, int *count) { *first = -1; *count = -1; }
    virtual void CreateMainTabPages(std::vector<std::string> * /*names*/) {}
    virtual void RegisterProgramWindows(void * /*receiver*/) {}
    virtual UiWindow *GetActiveProgramPane() { return nullptr; }
    virtual UiWindow *GetLowerProgramPane() { return nullptr; }
    virtual int FocusNextInView(UiWindow * /*focused*/) { return 0; }
    virtual int FocusPrevInView(UiWindow * /*focused*/) { return 0; }
    virtual int HandleNavKey() { return 0; }
    virtual int HandleNavKeyArg(int /*flag*/) { return 0; }

    // Library menu and switching (library_menu.cpp, language_switch.cpp).
    /// The library popup: the first popup of the menu's first popup; null without one.
    UiMenu *LibraryMenu();
    void RebuildLibraryMenu();
    /// Message 1140: the hook's answer, 0 for a null code.
    int64_t OnSelectLibrary(const char *code);
    /// The menu read again in the current language, its keys registered anew.
    void ReloadMenusAndToolBars();
    void RefitMenus();
    /// The steps of the last language switch in order ("select", "menu", "texts", ...).
    const std::vector<std::string> &LanguageSteps() const { return language_steps_; }

    // Spooler, print templates and services (frame_services.cpp).
    /// -1 when the Spooler runs already, else the start's result.
    int StartSpooler();
    void AutoStartSpooler();
    /// Command 32 to the Spooler when no other client runs.
    void StopSpoolerWhenLast();
    bool FindSpoolerWindow() const;
    void RefreshPrintTemplates();
    /// 1 done, 0 the list request failed (shown on the window).
    int ImportPrintTemplates(UiWindow *window, const std::string &library);
    /// 1 fetched (page_out: the page, empty without one), 0 the XML could not be fetched.
    int FetchServiceFiles(const std::string &library, const std::string &xml_path,
                          const std::string &page_path, std::string *page_out,
                          const std::string &server_xml, const std::string &server_page);
    void RewriteServicePage(const std::string &page_path);
    /// The service dialog (an open one closes first); null when it could not be made.
    FrameServiceDialog *OpenServiceDialog(const FrameServiceFiles &files);
    FrameServiceDialog *ServiceDialog() const { return service_dialog_.get(); }
    /// The open service dialog closed and deleted; nothing without one.
    void CloseServiceDialog();
    void ResetServicesHistory(const std::string &library, bool create);
    ServicesHistory *History() const { return history_.get(); }
    /// A service of the services popup chosen (33200 to 33499): Server names its files
    /// (C0171), they are fetched into files/<library>/Services and the dialog opens.
    void OnServiceCommand(int command);
    /// The service file name of a command of the "XML_SERVICES" popup; empty when the popup
    /// has no such item or its name is no plain file name.
    std::string ServiceEntryName(int command) const;
    /// Command 32777: the template library's history, without creating its file.
    void OnServicesHistory();
    /// Whether the template library's history file exists with read and write access.
    bool ServicesHistoryAvailable() const;
    /// After 1157 closed the override dialog; the answer of 1157 (non-zero: the connection is
    /// given up, which the status bar's disconnect shows).
    virtual int64_t OnWindowClosed(int64_t /*wparam*/, int64_t /*lparam*/) { return 0; }
    /// The program's end: the window goes, and with it the program's loop.
    virtual void EndProgram(int exit_code);

protected:
    /// The program's client area and splitters (the platform's creation step); false fails it.
    virtual bool CreateClientArea() { return true; }
    /// The status bar; false fails the creation.
    virtual bool CreateStatusBar();
    /// The rebar of full mode; false fails the creation.
    virtual bool CreateRebar();

private:
    void Layout();
    /// 1346 to every view of the view splitter (the view panes lose their focus marks).
    void NotifyViewPanesLeft();
    static bool IsDescendant(const UiWindow *ancestor, const UiWindow *w);
    /// F1 that no window took: a toolbar's help, else the frame's for the focused control.
    bool OnFrameF1();
    void OnCommand(int id);
    void OnTimer(int id);
    int64_t OnLanguageSelected(int index, char direction);
    int64_t LanguageSwitch(int index);
    int64_t OnConnectionTexts(int64_t wparam, int64_t lparam);
    bool ServiceCommand(int id);
    int TakeSiblingLogin(const std::string &text);
    void DeleteDefaults(int command);
    void OpenOverride();
    int SiblingCommand(int command, const std::string &text, std::string *answer);

    // The frame's own state, as the process-wide objects above it.
    int expand_length_ = 100;
    int busy_ = 0;
    UiWindow *rebar_ = nullptr;
    std::unique_ptr<AReBar> rebar_obj_;
    std::vector<UiWindow *> toolbars_;
    std::vector<UiWindow *> fields_;
    bool external_ill_ = false;
    AMDIClientWnd client_;
    int menu_id_;
    std::unique_ptr<AStatusBar> status_bar_;
    bool always_maximized_ = false, never_close_ = false;
    int64_t stop_time_ = 0;
    std::string library_;
    std::unique_ptr<OverrideDialog> override_;
    bool docking_ = false;
    bool full_mode_ = false;
    bool spooler_start_ = false, spooler_stop_ = false;
    bool ended_ = false;
    UiWindow *upper_ = nullptr, *lower_ = nullptr;
    TreeSplitter *navigation_ = nullptr, *left_column_ = nullptr;
    MultiViewSplitter *view_splitter_ = nullptr;
    ABaseMainTabView *main_pane_ = nullptr;
    int layout_state_ = 0;
    int saved_width_ = 0, saved_height_ = 0;
    UiMenu menu_;
    std::vector<std::string> language_steps_;
    std::unique_ptr<FrameServiceDialog> service_dialog_;
    std::unique_ptr<ServicesHistory> history_;

    std::unique_ptr<AcceleratorTable> frame_accels_;
    std::unique_ptr<FontTable> fonts_;
    std::unique_ptr<LanguageTable> languages_;
    std::unique_ptr<TextResources> texts_;
    std::unique_ptr<ACommandTable> commands_;
    std::unique_ptr<AcceleratorTable> common_accels_;
    std::unique_ptr<DateFormat> dates_;
    std::unique_ptr<LibraryDirectory> directory_;
    std::unique_ptr<FramePrintUtility> print_;
    std::unique_ptr<FrameSearchPanes> search_panes_;
};
