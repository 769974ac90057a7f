/*
 * Builds the objects the rest of the program reaches through process-wide pointers, opens the
 * dialog as the main window and loops until it closes. Interface events, sibling commands and the
 * flag set by SIGTERM are taken in turn on each pass of Run. A print cycle runs inside that loop,
 * so the same three sources are also served by Pump between files and by the connection's callback
 * during server waits. Closing in mid-cycle therefore marks the frame closed and leaves its window
 * standing until the cycle has returned. Teardown withdraws each pointer or callback before the
 * object behind it goes.
 */
#include "apps/spooler/spooler_app.h"

#include <poll.h>

#include <chrono>
#include <csignal>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/requests/request_base.h"
#include "client/startup/application.h"
#include "client/startup/siblings.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/backend.h"
#include "client/ui/helpers.h"
#include "client/ui/print.h"

namespace {

// Written by the signal handler, read and cleared by TakeStopRequest; volatile sig_atomic_t is the
// type the standard lets a handler write.
volatile std::sig_atomic_t stopRequested = 0;

} // namespace

// ---- SpoolerFrame ----

SpoolerFrame::SpoolerFrame(PrintUtility &print, const LibraryDirectory &directory)
    : dialog_(std::make_unique<SpoolerDialog>(nullptr, print, directory)) {
    // The dialog's End comes back through this handler, so command 32 and SIGTERM both finish in
    // Close.
    dialog_->SetEndHandler([this] { Close(); });
}

SpoolerFrame::~SpoolerFrame() {
    if (dialog_->Exists()) dialog_->Destroy();
}

bool SpoolerFrame::Create() {
    UiApp *app = CurrentUi();
    if (!app || !dialog_->ShowModeless(nullptr)) return false;
    app->SetMainWindow(dialog_.get());
    // Room for six characters and the terminator.
    char version[7] = {};
    ReadCommonSetting("Main", "Version", "??.?", version, sizeof version, 1, false);
    // The dialog name is the window class "PrintDaemonNuv.50" before its dot.
    std::string title = "Spooler";
    // The plain name stays when there are no texts. It is set again after a failed format, as
    // FormatArguments writes into title itself.
    if (TextResources *texts = CurrentTextResources()) {
        std::string format = texts->GetWindowText("PrintDaemonNuv", "Title", "s");
        if (!FormatArguments(format, {std::string(version)}, &title)) title = "Spooler";
    }
    dialog_->SetTitle(title);
    Place();
    return true;
}

// Position is either "Center" or "x,y", counted from the top-left corner of the work area. On a
// work area 1920 wide starting at 0, a dialog 400 wide is centred at x = 760.
void SpoolerFrame::Place() {
    UiApp *app = CurrentUi();
    UiRect desk = app->Backend().WorkArea(), r = dialog_->Rect();
    int w = r.Width(), h = r.Height();
    std::string position = SpoolerSettings::Position();
    int x, y;
    if (position == "Center") {
        x = desk.left + (desk.Width() - w) / 2;
        y = desk.top + (desk.Height() - h) / 2;
    } else {
        // atoi stops at the comma, so "30,50" gives 30 and then 50. Without a comma y is the top
        // edge, and text that is no number counts as 0.
        size_t comma = position.find(',');
        x = desk.left + std::atoi(position.c_str());
        y = desk.top + (comma == std::string::npos ? 0 : std::atoi(position.c_str() + comma + 1));
        // Kept inside the desktop.
        x = std::max(desk.left, std::min(x, desk.right - w));
        // The outer max decides last: a dialog taller than the desktop keeps its top edge in view
        // and runs over the bottom. With a desktop of 0 to 1000 and a height of 300, a y of 900
        // becomes 700.
        y = std::max(desk.top, std::min(y, desk.bottom - h));
    }
    dialog_->Move({x, y, x + w, y + h});
}

// Both tests are needed: closed_ covers a window still standing because a cycle runs, Exists a
// window that went without Close.
bool SpoolerFrame::IsOpen() const {
    return !closed_ && dialog_->Exists();
}

// A running cycle still uses the window, so it is not destroyed under it; Run calls Close again
// once its loop has ended. Repeated calls do no harm.
void SpoolerFrame::Close() {
    closed_ = true;
    if (dialog_->Exists() && !dialog_->InCycle()) dialog_->Destroy();
}

int SpoolerFrame::OnProgramCommand(int command, const std::string &text) {
    if (command == 0) {
        if (UiApp *app = CurrentUi(); app && dialog_->Exists()) {
            dialog_->Show(true);
            app->SetFocus(dialog_.get());
        }
        return 0;
    }
    if (command == 1) return 0;
    return dialog_->OnSpoolerCommand(command, text);
}

// ---- SpoolerApp ----

SpoolerApp::SpoolerApp(SiblingReceiver *receiver) : receiver_(receiver) {
    dates_ = std::make_unique<DateFormat>();
    SetControlDates(dates_.get());
    directory_ = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory_.get());
    fonts_ = std::make_unique<FontTable>(0);
    SetCurrentFontTable(fonts_.get());
    languages_ = std::make_unique<LanguageTable>();
    SetCurrentLanguageTable(languages_.get());
    texts_ = std::make_unique<TextResources>();
    SetCurrentTextResources(texts_.get());
    print_ = std::make_unique<PrintUtility>();
    print_->SetLibraryDirectory(directory_.get());
    // HTML printouts print unattended: the page's PDF to the printer's queue.
    HtmlOutputHooks output;
    output.replacePrintBrowser = [this](const std::string &printer) {
        printer_ = printer;
        return true;
    };
    // A job that names no printer goes to the one last given to replacePrintBrowser.
    output.printFile = [this](const std::string &html, bool, int, const std::string &printer) {
        UiHtmlPrintJob job;
        job.html_path = html;
        job.printer = printer.empty() ? printer_ : printer;
        return UiPrintHtml(job);
    };
    SetHtmlOutputHooks(output);
    // The siblings' commands are served inside every server wait too.
    CreateServerConnection([this] {
        // This can run before frame_ exists, which is why TakeStopRequest tests the pointer.
        if (UiPumpForTransport()) SetSocketCancel(true);
        if (receiver_) receiver_->Serve(0);
        TakeStopRequest();
    });
    if (!CustomControl::WindowClassRegistered()) CustomControl::RegisterWindowClass();
    RegisterListBoxKind();
    frame_ = std::make_unique<SpoolerFrame>(*print_, *directory_);
    // Replaces the dialog's default pump, which handles interface messages alone; with this one a
    // cycle also notices sibling commands and SIGTERM.
    frame_->Dialog().SetPump([this] { Pump(); });
    // Comes last because the handlers use frame_ without testing it.
    if (receiver_)
        for (int command : {0, 1, 31, 32})
            receiver_->SetHandler(command, [this](int c, const std::string &text, std::string *) {
                return frame_->OnProgramCommand(c, text);
            });
}

// The receiver is not owned here and can outlive this object, so handlers that hold this are first
// replaced by ones that answer failure. The frame goes before print_ and directory_, to which its
// dialog was given references.
SpoolerApp::~SpoolerApp() {
    if (receiver_)
        for (int command : {0, 1, 31, 32})
            receiver_->SetHandler(
                command, [](int, const std::string &, std::string *) { return kSiblingFailed; });
    frame_.reset();
    // The hooks hold this too and must not stay behind.
    SetHtmlOutputHooks({});
    print_.reset();
    DestroyServerConnection();
    TabColLine::FreeColumnTable();
    RequestRegistry::DeleteAll();
    SetCurrentTextResources(nullptr);
    texts_.reset();
    SetCurrentLanguageTable(nullptr);
    languages_.reset();
    SetCurrentFontTable(nullptr);
    fonts_.reset();
    SetRequestDirectory(nullptr);
    directory_.reset();
    SetControlDates(nullptr);
    dates_.reset();
    if (CustomControl::WindowClassRegistered()) CustomControl::UnregisterWindowClass();
    SocketCleanup();
}

// Called by the dialog before each file. A stop taken here sets the dialog's pending flag, which
// it tests as soon as the pump returns.
void SpoolerApp::Pump() {
    ABaseApp::PumpMessages();
    if (receiver_) receiver_->Serve(0);
    TakeStopRequest();
}

void SpoolerApp::RequestStop() { stopRequested = 1; }

// The flag is cleared before acting, so a signal that arrives meanwhile is kept for the next pass.
void SpoolerApp::TakeStopRequest() {
    if (!stopRequested) return;
    stopRequested = 0;
    if (frame_ && frame_->IsOpen()) frame_->OnProgramCommand(32, "");
}

int SpoolerApp::Run(bool realTime) {
    UiApp *ui = CurrentUi();
    if (!ui || !frame_->Create()) return 1;
    auto last = std::chrono::steady_clock::now();
    while (frame_->IsOpen()) {
        bool any = ui->Pump();
        if (receiver_ && receiver_->Serve(0) > 0) any = true;
        TakeStopRequest();
        // A command or a stop may just have closed the frame; waiting now would delay the exit.
        if (!frame_->IsOpen()) break;
        if (any) continue;
        // Without a receiver the descriptor is -1, which poll ignores, leaving a plain wait of up
        // to 20 ms.
        if (realTime) {
            // Nothing to do: wait for a sibling a little, then let the clock catch up.
            pollfd p{receiver_ ? receiver_->fd() : -1, POLLIN, 0};
            ::poll(&p, 1, 20);
            auto now = std::chrono::steady_clock::now();
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
            if (ms > 0) {
                // Moves on by the whole milliseconds counted, not to now, so fractions are not
                // lost: after 20.7 ms the clock gets 20 and 0.7 counts towards the next pass.
                last += std::chrono::milliseconds(ms);
                ui->AdvanceClock(ms);
            }
        } else if (!ui->Backend().WaitNative()) {
            break; // nothing could end the wait
        }
    }
    // Destroys the window when the first Close came during a cycle and had to leave it.
    frame_->Close();
    return 0;
}
