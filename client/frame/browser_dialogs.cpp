/*
 * Prints HTML documents through a hidden dialog and shows them in a modal browser window. A print
 * job reaches the callback set by InstallPrintBrowserPrinting, which opens the modal window for a
 * preview and otherwise passes the job to one hidden browser, kept in a global between jobs and
 * replaced when the printer name changes. The hidden browser pumps interface events until its page
 * is loaded and then prints or saves it. The modal window has two faces, browsing and preview,
 * chosen once in the constructor; set-up, layout and the OK button branch on that flag. Its HTML
 * view reports back through callbacks that update the tools and the current address.
 */
#include "client/frame/browser_dialogs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "client/controls/edit.h"
#include "client/core/settings.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/print.h"
#include "client/ui/resources.h"

// ---- Print browser ----

APrintBrowserDlg::APrintBrowserDlg(UiWindow *) : UiDialog(kTemplate) {}

bool APrintBrowserDlg::CreateHidden() {
    if (!ShowModeless(nullptr)) return false;
    Move({0, 0, 0, 0});
    Show(false);
    return true;
}

// The view is looked up among the dialog's items at each call. The result is null while the item
// does not exist or is of another class, and PrintUrl tests for that.
AWebBrowser2 *APrintBrowserDlg::Browser() const { return dynamic_cast<AWebBrowser2 *>(Item(kBrowser)); }

void APrintBrowserDlg::SelectPrinter(const std::string &printer) { printer_ = printer; }

void APrintBrowserDlg::RestorePrinter() { printer_.clear(); }

bool APrintBrowserDlg::PrintUrl(const std::string &address, int prompt, int kind,
                                const std::string &printer) {
    UiApp *app = CurrentUi();
    AWebBrowser2 *browser = Browser();
    if (!app || !browser) return false;
    browser->Navigate(address);
    char value[32];
    ReadCommonSetting("Print", "LoadTimeout", "60", value, sizeof value, 1, false);
    // Text that is not a number and negative values both become 0. With a limit of 0 the page gets
    // a single run of the pump before the wait is given up.
    int64_t limit_ms = int64_t(std::max(0, std::atoi(value))) * 1000;
    // The wait runs the interface's pump, never a sleep: a back end that can wait for its own
    // events waits a little for them (real time passes); one where no event can come moves
    // the interface's clock on by a second, so that its timers run.
    int64_t start = app->Now();
    auto wall_start = std::chrono::steady_clock::now();
    while (browser->ReadyState() < AWebBrowser2::READYSTATE_LOADED) {
        app->RunUntilIdle();
        app->RunIdleHook();
        // The pump may have finished the load just now. Without this second test a page that
        // became ready in the last round could still be reported as timed out.
        if (browser->ReadyState() >= AWebBrowser2::READYSTATE_LOADED) break;
        int64_t wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - wall_start).count();
        // The larger of two clocks counts, because either may stand still: waiting for native
        // events lets real time pass, while AdvanceClock moves the interface's clock without any
        // real delay. With the default of 60 seconds and no native events, the clock is moved on
        // 60 times and the next round gives up, even if hardly any real time has passed.
        if (std::max(app->Now() - start, wall) >= limit_ms) {
            ShowMessage(nullptr, "IDS_LOAD_FAILED", "s", {address});
            return false;
        }
        if (!app->Backend().WaitNative()) app->AdvanceClock(1000);
    }
    // Saving returns before the printer is touched, so a name selected earlier stays in place.
    if (kind == kSaveAs)
        return browser->ExecWB(AWebBrowser2::OLECMDID_SAVEAS, AWebBrowser2::OLECMDEXECOPT_PROMPTUSER);
    // The printer comes from this call's argument and not from an earlier SelectPrinter, since
    // RestorePrinter empties the name after each print, whether or not the print succeeded.
    SelectPrinter(printer);
    browser->SetPrinter(printer_);
    bool printed = browser->ExecWB(AWebBrowser2::OLECMDID_PRINT,
                                   prompt ? AWebBrowser2::OLECMDEXECOPT_PROMPTUSER
                                          : AWebBrowser2::OLECMDEXECOPT_DONTPROMPTUSER);
    RestorePrinter();
    return printed;
}

namespace {

std::unique_ptr<APrintBrowserDlg> g_print_browser;
std::string g_print_browser_printer;

}  // namespace

// The returned pointer stays owned by the global and is valid until another printer is asked for
// or DropPrintBrowser runs. Asking for A, A and then B gives the same browser twice and then a new
// one.
APrintBrowserDlg *PrintBrowserFor(const std::string &printer) {
    if (!g_print_browser || printer != g_print_browser_printer) {
        auto made = std::make_unique<APrintBrowserDlg>(nullptr);
        // The new dialog is held locally until its window exists. If that fails, the previous
        // browser and its printer name remain as they were.
        if (!made->CreateHidden()) return nullptr;
        g_print_browser = std::move(made);
        g_print_browser_printer = printer;
        g_print_browser->SelectPrinter(printer);
    }
    return g_print_browser.get();
}

void DropPrintBrowser() {
    // The window is destroyed while its object is still alive. A second call finds no browser and
    // does nothing more.
    if (g_print_browser) g_print_browser->Destroy();
    g_print_browser.reset();
    g_print_browser_printer.clear();
}

void InstallPrintBrowserPrinting() {
    SetHtmlPrinter([](UiHtmlPrintJob &job) {
        if (job.preview) {
            ABrowserDlg preview(nullptr, "file://" + job.html_path, 1);
            // Any result but -1 counts as success, so closing the preview without printing does
            // not make the job fail.
            return preview.DoModal(nullptr) != -1;
        }
        APrintBrowserDlg *browser = PrintBrowserFor(job.printer);
        // UiPrintHtml has asked already when the job wants a print dialog.
        if (!browser || !browser->PrintUrl("file://" + job.html_path, 0, 0, job.printer)) return false;
        // The path is read at once, because the same browser serves the next job for this printer.
        job.pdf_path = browser->Browser()->LastPdf();
        return true;
    });
}

// ---- Browser dialog ----

ABrowserDlg::ABrowserDlg(UiWindow *parent, const std::string &address, int preview)
    : ABaseDialog(parent, "ABrowserDlg", kTemplate), address_(address), preview_(preview) {
    Controls().AddStatic(kAddressLabel, 0);
    Controls().AddButton(kHelpButton);
    Controls().AddEdit(kAddress, -1000);
    Controls().AddButton(kGo);
    Controls().AddButton(kCloseAll);
    Controls().AddButton(IDOK);
    Controls().AddButton(IDCANCEL);
    auto browser = std::make_unique<AWebBrowser2>();
    // Ownership of the view passes to the control table in the next statement, which empties the
    // unique_ptr, so the plain pointer has to be taken first.
    browser_ = browser.get();
    Controls().AddControl(kBrowser, std::move(browser), BDLG_BROWSER);
    browser_->on_download_begin = [this] { OnDownloadBegin(); };
    browser_->on_download_complete = [this] { OnDownloadComplete(); };
    browser_->on_command_state_change = [this](int command, bool on) { OnCommandStateChange(command, on); };
}

std::string ABrowserDlg::ControlText(const std::string &control, const std::string &item) const {
    // The local table stands in when the interface has no current one. It lives until the function
    // returns, and the text is handed out as a string of its own.
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return text->GetControlText("ABrowserDlg", control, item, "");
}

bool ABrowserDlg::OnInitDialog() {
    // The base runs first: it ends the binding of the registered controls, which SetUp then
    // captions and arranges.
    if (!ABaseDialog::OnInitDialog()) return false;
    Move({0, 0, 0, 0});
    Show(false);
    SetIconId(402, true);
    if (!SetUp()) {
        // The modal loop starts after this returns: the cancel comes through it.
        if (UiApp *app = CurrentUi()) app->Post(this, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
        EndDialog(IDCANCEL);
        return false;
    }
    return true;
}

void ABrowserDlg::PlaceWindow() {
    char where[20];
    // The value read here just chooses between the two ways of placing; the stored placement
    // itself is left to RestoreWindowPlacement.
    ReadAnyZadIviSetting("DialogLocation", "ABrowserDlg", "Center", where, sizeof where, 1, false);
    UiApp *app = CurrentUi();
    if (std::string(where) == "Center") {
        UiWindow *main = app ? app->MainWindow() : nullptr;
        if (!main) return;  // stays hidden
        UiRect r = main->Rect();
        // An empty main window gives no usable size, so its corner is kept and the desktop's size
        // is taken. In the "Center" case the dialog covers the main window's rectangle exactly; it
        // is not a smaller window centred in it.
        if (r.Empty()) {
            UiRect desktop = app->Backend().Desktop();
            r.right = r.left + desktop.Width();
            r.bottom = r.top + desktop.Height();
        }
        Move(r);
    } else {
        RestoreWindowPlacement(this, "ABrowserDlg", "DialogLocation");
    }
    Show(true);
    if (Item(IDCANCEL)) LayoutControls();
}

bool ABrowserDlg::CreateToolbar() {
    UiDialogTemplate t;
    if (!LoadDialogTemplate(kToolbarResource, &t)) return false;
    UiApp *app = CurrentUi();
    // Template sizes are in dialog units and the back end converts them to pixels. Without an
    // interface a factor of 2 is used, so a height of 14 becomes 28.
    int height = app ? app->Backend().DialogUnitsY(t.h) : t.h * 2;
    toolbar_ = AddChild(UiKind::Toolbar, kToolbar, {0, 0, ClientRect().Width(), height});
    if (!toolbar_) return false;
    // The tools' commands are the dialog's.
    toolbar_->On(UI_COMMAND, [this](const UiEvent &e) {
        UiApp *ui = CurrentUi();
        return ui ? ui->Send(this, UI_COMMAND, e.wparam, e.lparam) : 0;
    });
    for (const UiTemplateItem &item : t.items) {
        int x = app ? app->Backend().DialogUnitsX(item.x) : item.x * 2;
        int w = app ? app->Backend().DialogUnitsX(item.w) : item.w * 2;
        int h = app ? app->Backend().DialogUnitsY(item.h) : item.h * 2;
        // The tools keep their horizontal places from the template but all start at the toolbar's
        // top edge.
        toolbar_->AddChild(item.kind, item.id, {x, 0, x + w, h}, item.text, item.style);
    }
    return true;
}

void ABrowserDlg::EnableTool(int id, bool on) {
    // In preview mode there is no toolbar, yet the view's callbacks arrive in both modes and end
    // here.
    if (!toolbar_) return;
    if (UiWindow *tool = toolbar_->FindChild(id)) tool->Enable(on);
}

bool ABrowserDlg::SetUp() {
    PlaceWindow();
    SetTitle(ControlText("Title", preview_ ? "Preview" : "Browser"));
    // The load starts before the toolbar exists, so events raised during this call cannot change
    // any tool. The starting states are therefore set below, once the tools are there.
    browser_->Navigate(address_);
    auto caption = [&](int id, const char *item) {
        if (auto *b = GetButton(id)) b->SetCaption(ControlText("Btn", item));
    };
    if (!preview_) {
        if (!CreateToolbar()) return false;
        caption(IDOK, "OK");
        caption(IDCANCEL, "Cancel");
        if (UiWindow *w = Item(kCloseAll)) w->Show(false);
        // PlaceWindow may already have laid out the controls, but without a toolbar. This pass
        // moves them down by its height.
        if (Item(IDCANCEL)) LayoutControls();
        // What the first load left.
        if (auto *edit = static_cast<VembaEdit *>(GetControl(kAddress, BDLG_EDIT))) edit->SetText(address_);
        EnableTool(kStop, false);
        EnableTool(kBack, false);
        EnableTool(kForward, false);
    } else {
        for (int id : {kAddressLabel, kHelpButton, kAddress, kGo, kSeparator})
            if (UiWindow *w = Item(id)) w->Show(false);
        // The OK button carries the caption for printing here because OnOK prints in preview mode.
        caption(IDOK, "Print");
        caption(IDCANCEL, "Close");
        caption(kCloseAll, "CloseAll");
        if (Item(IDCANCEL)) LayoutControls();
    }
    return true;
}

// Each place is computed from the rectangle of a control moved just before, so the order of the
// moves matters. The Cancel button's size serves for the whole column of buttons, and it is read
// before anything moves.
void ABrowserDlg::LayoutControls() {
    UiApp *app = CurrentUi();
    UiWindow *cancel = Item(IDCANCEL);
    if (!app || !cancel) return;
    UiRect W = ClientRect();
    UiRect B = cancel->Rect();
    int bw = B.Width(), bh = B.Height();
    int c = app->Backend().CaptionHeight();
    auto place = [](UiWindow *w, int x, int y, int width, int height) {
        if (w) w->Move({x, y, x + width, y + height});
    };
    if (!preview_) {
        int t = toolbar_ ? toolbar_->Rect().Height() : 0;
        if (toolbar_) toolbar_->Move({0, 0, W.Width(), t});
        UiWindow *label = Item(kAddressLabel), *edit = Item(kAddress), *go = Item(kGo);
        place(label, W.left + 10, W.top + c + t + 10, 50, 20);
        UiRect L = label ? label->Rect() : UiRect{};
        int e = 0;  // the address field has no long-text button
        int go_w = go ? go->Rect().Width() : 0;
        // The 46 makes Go end level with the view's right edge. With a client width of 800,
        // buttons 80 wide and Go 40 wide, the field gets 800 - 80 - 50 - 40 - 46 = 584 and runs
        // from 65 to 649; Go then spans 650 to 690, and the view spans 10 to 690.
        place(edit, L.right + 5, L.top, W.Width() - bw - L.Width() - go_w - e - 46, 20);
        UiRect E = edit ? edit->Rect() : UiRect{};
        place(go, E.right + e + 1, E.top, go_w, 20);
        place(browser_, W.left + 10, L.bottom + 10, W.Width() - bw - 40, W.Height() - L.Height() - c - t - 30);
        UiRect R = browser_->Rect();
        place(Item(kSeparator), R.right + 10, L.top, 3, W.Height() - 20);
        place(Item(IDOK), W.right - bw - 10, L.top, bw, bh);
        place(Item(kHelpButton), W.right - bw - 10, W.bottom - bh - 10, bw, bh);
        place(cancel, W.right - bw - 10, W.bottom - 2 * bh - 15, bw, bh);
    } else {
        place(browser_, W.left + 5, W.top + c + 5, W.Width() - 10, W.Height() - bh - c - 30);
        UiRect R = browser_->Rect();
        // The three buttons spread evenly about the middle. At a width of 800 with buttons 80
        // wide, Print starts at 200, Close at 360 and Close all at 520.
        place(Item(IDOK), W.left + W.Width() / 4, R.bottom + 10, bw, bh);
        place(Item(kCloseAll), W.right - W.Width() / 4 - bw, R.bottom + 10, bw, bh);
        place(cancel, W.right - W.Width() / 2 - bw / 2, R.bottom + 10, bw, bh);
    }
}

void ABrowserDlg::OnOK() {
    // In preview mode OK prints and leaves the dialog open.
    if (preview_) {
        OnPrint();
        return;
    }
    EndDialog(IDOK);
}

void ABrowserDlg::OnPrint() {
    browser_->ExecWB(AWebBrowser2::OLECMDID_PRINT, print_prompt_ ? AWebBrowser2::OLECMDEXECOPT_PROMPTUSER
                                                                 : AWebBrowser2::OLECMDEXECOPT_DONTPROMPTUSER);
}

void ABrowserDlg::OnStop() {
    browser_->Stop();
    EnableTool(kStop, false);
}

void ABrowserDlg::OnGo() {
    auto *edit = static_cast<VembaEdit *>(GetControl(kAddress, BDLG_EDIT));
    if (!edit) return;
    std::string typed = edit->Value();
    if (typed.empty()) {
        // An emptied field loads nothing and gets the current address back.
        edit->SetText(address_);
        return;
    }
    address_ = typed;
    browser_->Navigate(address_);
}

void ABrowserDlg::OnDownloadBegin() { EnableTool(kStop, true); }

void ABrowserDlg::OnCommandStateChange(int command, bool enable) {
    if (command == AWebBrowser2::CSC_NAVIGATEFORWARD) EnableTool(kForward, enable);
    else if (command == AWebBrowser2::CSC_NAVIGATEBACK) EnableTool(kBack, enable);
}

void ABrowserDlg::OnDownloadComplete() {
    int state = browser_->ReadyState();
    // After a failed or unfinished load the address and the field keep what they had, so the user
    // can correct the text and try again.
    if (browser_->LocationName() == "Cannot find server" || state < AWebBrowser2::READYSTATE_LOADED) {
        EnableTool(kStop, false);
        return;
    }
    std::string url = browser_->LocationURL();
    if (url == "http:///") url = "http://";
    else if (!url.empty() && url.back() == '/') url.pop_back();
    address_ = url;
    if (auto *edit = dynamic_cast<VembaEdit *>(Item(kAddress))) edit->SetText(address_);
    EnableTool(kStop, false);
}

bool ABrowserDlg::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kBack: browser_->GoBack(); return true;
        case kForward: browser_->GoForward(); return true;
        case kRefresh: browser_->Refresh(); return true;
        case kStop: OnStop(); return true;
        case kPrint: OnPrint(); return true;
        case kGo: OnGo(); return true;
        case kCloseAll: OnCloseAll(); return true;
        default: break;
        }
    }
    // Other codes and ids go on to the base, which answers the help button and the visual
    // properties entry.
    return ABaseDialog::OnCommand(id, code);
}

int64_t ABrowserDlg::OnMessage(const UiEvent &event) {
    // The base goes first because it may enlarge a window that is below its minimum size, and the
    // layout must see the final size. The guards skip size messages that arrive before the
    // controls exist.
    int64_t answer = ABaseDialog::OnMessage(event);
    if (event.message == UI_SIZE && Item(IDCANCEL) && browser_->Exists()) LayoutControls();
    return answer;
}

bool ABrowserDlg::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    // Plain Enter in the address field loads the page and is kept from the base's key handling.
    // Enter with a modifier, or with the focus elsewhere, takes the normal path.
    if (!preview_ && key.vk == VK_RETURN && key.modifiers == 0 && app && app->Focus() == Item(kAddress)) {
        OnGo();
        return true;
    }
    return ABaseDialog::PreTranslateKey(key);
}
