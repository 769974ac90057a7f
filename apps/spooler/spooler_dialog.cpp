/*
 * Prints in cycles started by a timer: for each library and target it lists the server's print
 * files, fetches them one by one, asks the server to take each away and prints the local copy. The
 * timer is stopped while a cycle runs and armed again at its end, so cycles do not overlap.
 * Between files the pump lets commands in. Those that would change the settings or end the dialog
 * in mid-cycle just set a pending flag, which RunCycle acts on when its loops are done.
 */
#include "apps/spooler/spooler_dialog.h"

#include <cerrno>
#include <ctime>

#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/settings.h"
#include "client/printing/job_file_lists.h"
#include "client/printing/print_utility.h"
#include "client/requests/file_transfer.h"
#include "client/requests/print_requests.h"
#include "client/startup/application.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"
#include "server/foundation/dat.h"

namespace {

// The cycle's start as "Wed Jun 30 21:49:08 1993" and a line end.
std::string LocalTimeText() {
    std::time_t now = DAT_Now();
    std::tm tm{};
    localtime_r(&now, &tm);
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    // The fixed name tables keep the text English in every locale. The day is padded to two
    // places, and with a four-digit year the line takes 25 characters.
    std::snprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %04d\n", days[tm.tm_wday % 7],
                  months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  tm.tm_year + 1900);
    return text;
}

// Now in local time by the strftime format (at most 15 characters).
std::string NowText(const char *format) {
    std::time_t now = DAT_Now();
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[16];
    // A result that does not fit would leave the array undefined; both formats used here give 8
    // characters.
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

std::string Today() { return NowText("%Y%m%d"); }

// "21:49:08"
std::string ClockText() { return NowText("%H:%M:%S"); }

// A path without a slash comes back whole, one that ends in a slash gives an empty name.
std::string BaseName(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Arm(UiWindow *w, int id, int ms) {
    if (UiApp *app = CurrentUi()) app->SetTimer(w, id, ms);
}

void Disarm(UiWindow *w, int id) {
    if (UiApp *app = CurrentUi()) app->KillTimer(w, id);
}

} // namespace

// The wish for a log is read once here; a settings reload in this file does not read it again. The
// list control has to exist before OnInitDialog fills it.
SpoolerDialog::SpoolerDialog(UiWindow *parent, PrintUtility &print,
                             const LibraryDirectory &directory)
    : ABaseDialog(parent, "PrintDaemon", kTemplate), print_(print), directory_(directory),
      settings_(std::make_unique<SpoolerSettings>()), log_wanted_(SpoolerSettings::LogWanted()) {
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    SetUseDialogLocation(0);
    // A working default until SetPump gives a fuller one.
    pump_ = [] { ABaseApp::PumpMessages(); };
}

// No timer may be left that names a window already gone.
SpoolerDialog::~SpoolerDialog() {
    Disarm(this, kCycleTimer);
}

std::string SpoolerDialog::LogPath() {
    return BuildDataProgramPath({"files", "spooler.log"});
}

// The cycle is started by a 1 ms timer and not called directly, so that initialisation returns
// before the server waits begin.
bool SpoolerDialog::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    FillLibraryList();
    ShowStatus(kCycleStatus, "Starting", "", {});
    ShowStatus(kLastPrintout, "NoPrintout", "", {});
    // The first cycle starts at once.
    Arm(this, kCycleTimer, 1);
    return true;
}

// Stopping the timer first makes it one-shot. RunCycle pumps messages, and a timer still running
// could start a second cycle inside the first.
int64_t SpoolerDialog::OnMessage(const UiEvent &event) {
    if (event.message == UI_TIMER && event.wparam == kCycleTimer) {
        Disarm(this, kCycleTimer);
        RunCycle();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

// Runs at the start and after each reload, so it clears the old lines before adding the new ones.
void SpoolerDialog::FillLibraryList() {
    AListBox *list = static_cast<AListBox *>(GetControl(kList, BDLG_ALISTBOX));
    if (!list) return;
    list->ClearLines();
    TabColLine line;
    list->SetCaptionLine(line.BuildHeaderLine(kColumns, 'L'));
    for (const std::string &code : settings_->Libraries()) {
        // Declared inside the loop so that a code without a name cannot show the name of the line
        // before.
        std::string name;
        directory_.GetLibraryName(code, name);
        line.Clear();
        line.AddField('L', code);
        line.AddField('L', name);
        line.SetKey(code);
        list->AddLine(line.BuildLine(kColumns, 'L'));
    }
    TabColLine::FreeColumnTable();
}

// types describes args in order: "d s s" is a number and two strings. If they do not fit the
// format, the raw format is shown instead of nothing.
void SpoolerDialog::ShowStatus(int id, const std::string &key, const std::string &types,
                              const MessageArgs &args) {
    UiWindow *item = Item(id);
    if (!item) return;
    std::string text;
    if (TextResources *texts = CurrentTextResources()) {
        std::string format = texts->GetControlText("PrintDaemon", "Status", key, types);
        if (!FormatArguments(format, args, &text)) text = format;
    }
    item->SetText(text);
}

// A null log is allowed and writes nothing, so callers need not test whether logging is on.
void SpoolerDialog::Log(std::FILE *log, const std::string &id, const std::string &types,
                        const MessageArgs &args) {
    if (log) ShowMessageOrLog(nullptr, log, id, types, args);
}

// Runs one pass over all libraries and targets, then either ends the dialog or arms the timer for
// the next. If a reload during the pass changes the sleep time from 60 to 10 seconds, the wait
// after this pass is still 60.
int SpoolerDialog::RunCycle() {
    in_cycle_ = true;
    // This cycle's interval: a reload during the cycle changes the next one's.
    int interval = settings_->SleepTime() * 1000;
    std::FILE *log = nullptr;
    if (log_wanted_) {
        // Opened for appending in each cycle. A failure is reported on stderr and the cycle prints
        // without a log.
        log = std::fopen(LogPath().c_str(), "a");
        if (!log)
            std::fprintf(stderr, "Spooler: the log %s cannot be opened (%d)\n", LogPath().c_str(),
                         errno);
    }
    print_.SetLogFile(log);
    Log(log, "SpoolerStartLoop", "d s", {cycles_, LocalTimeText()});
    for (const auto &[key, piece] : settings_->Dropped())
        Log(log, "SpoolerSettingDropped", "s s", {key, piece});
    // The indexes stay valid because a reload asked for meanwhile waits until these loops are
    // over. A pending stop ends both loops.
    for (size_t l = 0; l < settings_->Libraries().size() && !stop_pending_; ++l)
        for (size_t t = 0; t < settings_->Targets().size() && !stop_pending_; ++t)
            PrintTargetFiles(l, t, log);
    // The print utility must let go of the file before it is closed.
    print_.SetLogFile(nullptr);
    if (log) std::fclose(log);
    ShowStatus(kCycleStatus, "Waiting", "d s d", {cycles_, ClockText(), interval / 1000});
    ++cycles_;
    // Must come before End, whose handler does not destroy the window while a cycle is marked as
    // running.
    in_cycle_ = false;
    // A stop goes before a reload and returns without arming the timer.
    if (stop_pending_) {
        End();
        return 0;
    }
    if (reload_pending_) {
        reload_pending_ = false;
        settings_->Reload();
        FillLibraryList();
    }
    Arm(this, kCycleTimer, interval);
    return 0;
}

void SpoolerDialog::PrintTargetFiles(size_t libraryIndex, size_t targetIndex, std::FILE *log) {
    const std::string library = settings_->Libraries()[libraryIndex];
    const std::string target = settings_->Targets()[targetIndex];
    RequestResult result;
    RequestC1205 &list = *RequestC1205::Instance();
    list.Send(result, library, target);
    // A failed list gives up this library and target alone; RunCycle goes on with the next. The
    // log gets the control id if there is one, otherwise the error code.
    if (result.error_code != 0) {
        ShowStatus(kCycleStatus, "ListFailed", "d s s", {cycles_, library, target});
        Log(log, "SpoolerListFail", "s s d",
            {library, target,
             result.error_control_id != 0 ? result.error_control_id : result.error_code});
        return;
    }
    Log(log, "SpoolerListSuccess", "s s", {library, target});
    ShowStatus(kCycleStatus, "Listed", "d s s", {cycles_, library, target});
    // The names are copied: the record is the next request's too.
    std::vector<std::string> files;
    // Names beyond kMaxFiles are left alone in this pass.
    for (int32_t i = 0; i < list.Count() && i < kMaxFiles; ++i)
        files.emplace_back(list.FileName(i));
    std::string address;
    directory_.GetServerAddress(library, address);
    std::string folder = print_.PrintFolder(library, true);
    for (size_t i = 0; i < files.size() && !stop_pending_; ++i) {
        const std::string &serverPath = files[i];
        ShowStatus(kCycleStatus, "File", "d s s", {cycles_, library, BaseName(serverPath)});
        // Commands come in here, before anything is fetched, so a stop leaves this file untouched
        // on the server. Once past this point a file is carried through to its end.
        if (pump_) pump_();
        if (stop_pending_) break;
        std::string local = NextLocalFileName();
        // Not BaseName: here a path without a slash must give an empty name, which skips the
        // request below.
        size_t slash = serverPath.rfind('/');
        std::string serverName =
            slash == std::string::npos ? std::string() : serverPath.substr(slash + 1);
        std::string localPath = folder.empty() ? std::string() : folder + "/" + local;
        Log(log, "SpoolerRemoteFile", "d s s", {static_cast<int>(i), localPath, serverPath});
        RequestResult fetched;
        // Without a print folder there is nowhere to put the file, so a local transfer error is
        // set and the server is not asked.
        if (localPath.empty()) {
            fetched.error_code = kTransferLocal;
        } else {
            TransferFile(fetched, address, localPath, serverPath, false, false,
                         SilentFileTransfer::kGet);
        }
        if (fetched.error_code != 0) {
            // The file stays on the server and is listed again in the next cycle.
            Log(log, "SpoolerRemoteFileFail", "d", {fetched.error_code});
            continue;
        }
        if (serverName.empty()) {
            // No bare name to take away: no request with an empty name.
            Log(log, "SpoolerRemoteSaveFail", "d", {-1});
        } else {
            // Sent after the fetch has succeeded, so a failed transfer does not cost the server's
            // file. A refusal is logged and the copy is printed all the same.
            RequestResult taken;
            RequestC1204::Instance()->Send(taken, library, serverName);
            if (taken.error_code != 0) Log(log, "SpoolerRemoteSaveFail", "d", {taken.error_code});
        }
        print_.SelectPrintoutParams(target);
        int processed = print_.ProcessPrintoutFile(library, local);
        // Success needs both a result of 1 and no failed printout within the file.
        if (processed != 1 || print_.FailedPrintouts() > 0) {
            std::string kept = KeepFailedCopy(localPath, log);
            ShowStatus(kLastPrintout, "Failed", "s s s s",
                       {BaseName(serverPath), library, ClockText(), BaseName(kept)});
        } else {
            ShowStatus(kLastPrintout, "Printed", "s s s",
                       {BaseName(serverPath), library, ClockText()});
        }
    }
}

// Gives the copy a lasting name, since the spooler names come round again. Returns the new path,
// or the old one if no rename worked. The path must contain a slash, which the caller's folder +
// "/" + name ensures.
std::string SpoolerDialog::KeepFailedCopy(const std::string &local, std::FILE *log) {
    // The copy the job manager lists: failed-<date>-<n>.prn beside it, never replacing a file.
    std::string folder = local.substr(0, local.rfind('/'));
    std::string date = Today();
    for (int n = 1; n <= 9999; ++n) {
        std::string kept = folder + "/failed-" + date + "-" + std::to_string(n) + ".prn";
        // The rename itself detects a taken name: if failed-19930630-1.prn exists it reports
        // EEXIST and number 2 is tried.
        int e = JobMgrRenameNoReplace(local, kept);
        if (e == 0) {
            Log(log, "SpoolerPrintFail", "s s", {local, kept});
            return kept;
        }
        // Another error would not go away with a higher number.
        if (e != EEXIST) break;
    }
    Log(log, "SpoolerPrintFail", "s s", {local, local});
    return local;
}

// The counter is kept in the settings, so it carries on after a restart. A stored 7 gives
// spooler07.~82 and stores 8; 99 stores 1. The number is used up even if the fetch then fails.
std::string SpoolerDialog::NextLocalFileName() {
    char text[100] = {};
    ReadCommonZadIviSetting("PrintDaemon", "LocalFileNumber", "1", text, sizeof text, 1, false);
    long n = std::strtol(text, nullptr, 10);
    std::string next = n == 99 ? "1" : std::to_string(n + 1);
    WriteCommonZadIviSetting("PrintDaemon", "LocalFileNumber", next.c_str());
    char name[32];
    // Brings any stored number into 0 to 99, so the name keeps two digits: 142 gives 42 and -5
    // gives 95.
    std::snprintf(name, sizeof name, "spooler%02ld.~82", ((n % 100) + 100) % 100);
    return name;
}

// Answers 1 for a command accepted, even if it is put off until the cycle's end, and -3 for an
// unknown one. A reload in mid-cycle would change the lists RunCycle is indexing.
int SpoolerDialog::OnSpoolerCommand(int command, const std::string &) {
    if (command == 31) {
        if (in_cycle_) {
            reload_pending_ = true;
        } else {
            settings_->Reload();
            FillLibraryList();
        }
        return 1;
    }
    if (command == 32) {
        if (in_cycle_)
            stop_pending_ = true;
        else
            End();
        return 1;
    }
    return -3;
}

// The timer goes first so that no further cycle starts; without a handler that is all that
// happens.
void SpoolerDialog::End() {
    Disarm(this, kCycleTimer);
    if (end_) end_();
}
