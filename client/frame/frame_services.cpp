// The main frame's services to the programs: the Spooler, the print templates, the batch
// services' files and dialog, the print history and job manager, the sibling login command
// (main_frame.h, frame_services.h).
#include "client/frame/frame_services.h"

#include <cctype>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "client/core/files.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/remote_package.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/frame/services_history.h"
#include "client/frame/station.h"
#include "client/requests/file_transfer.h"
#include "client/requests/print_requests.h"
#include "client/requests/request_base.h"
#include "client/startup/application.h"
#include "client/startup/siblings.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/core/encoding.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/ui/resources.h"

namespace fs = std::filesystem;

namespace {

ServiceDialogFactory g_service_factory;
FrameDialogFactory g_history_factory, g_jobs_factory;
CustomizeFactory g_customize_factory;
TransLogFactory g_trans_log_factory;
std::vector<std::string> g_requests;

// The service dialog until the batch-services layer registers its own.
class RecordedServiceDialog : public FrameServiceDialog {
public:
    void Close() override { g_requests.push_back("ServiceClosed"); }
};

// A print-template row names its folder by a three-character language code: letters and digits
// only, so no row reaches outside PrintTemplates.
bool PlainCode(const std::string &code) {
    if (code.size() != 3) return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// A service's name is sent to Server and names its local files: no separator, no "..", no
// leading "." and no control character, at most the request's 30 characters.
bool PlainServiceName(const std::string &name) {
    if (name.empty() || name.size() > 30 || name[0] == '.' || name.find("..") != std::string::npos) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// The item of the command in a popup or its sub-popups.
const UiMenu::Item *FindItem(const UiMenu &menu, int command) {
    for (const UiMenu::Item &item : menu.items) {
        if (item.popup) {
            if (const UiMenu::Item *found = FindItem(*item.popup, command)) return found;
        } else if (item.id == command) {
            return &item;
        }
    }
    return nullptr;
}

std::string ReplaceAll(std::string line, const std::string &from, const std::string &to) {
    for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + to.size()))
        line.replace(at, from.size(), to);
    return line;
}

} // namespace

void SetServiceDialogFactory(ServiceDialogFactory factory) { g_service_factory = std::move(factory); }
void SetPrintHistoryFactory(FrameDialogFactory factory) { g_history_factory = std::move(factory); }
void SetJobManagerFactory(FrameDialogFactory factory) { g_jobs_factory = std::move(factory); }
void SetCustomizeFactory(CustomizeFactory factory) { g_customize_factory = std::move(factory); }
void SetTransLogFactory(TransLogFactory factory) { g_trans_log_factory = std::move(factory); }
TransLogFactory &CurrentTransLogFactory() { return g_trans_log_factory; }
ServiceDialogFactory &CurrentServiceDialogFactory() { return g_service_factory; }
FrameDialogFactory &CurrentPrintHistoryFactory() { return g_history_factory; }
FrameDialogFactory &CurrentJobManagerFactory() { return g_jobs_factory; }
CustomizeFactory &CurrentCustomizeFactory() { return g_customize_factory; }
std::vector<std::string> &FrameDialogRequests() { return g_requests; }

// ---- Spooler ----

bool AMDIMainFrame::FindSpoolerWindow() const { return FindProgramWindow(5); }

int AMDIMainFrame::StartSpooler() {
    if (FindSpoolerWindow()) return -1;
    // [PrintDaemon] Iconize is read, but another process's window cannot be minimised from
    // here: the Spooler opens as it opens itself.
    std::vector<char> iconize(102, 0);
    ReadCommonSetting("PrintDaemon", "Iconize", "Y", iconize.data(), 101, 1, false);
    return StartSiblingProgram(this, 5);
}

void AMDIMainFrame::AutoStartSpooler() {
    if (spooler_start_) StartSpooler();
}

void AMDIMainFrame::StopSpoolerWhenLast() {
    if (!FindSpoolerWindow()) return;
    for (int program : {1, 2, 3, 4, 6})
        if (program != ProgramNumber() && FindProgramWindow(program)) return;
    SendToSibling(5, 32);
}

// ---- Print templates ----

void AMDIMainFrame::RefreshPrintTemplates() {
    std::string library = GetTemplateLibrary();
    if (library.empty()) return;
    busy_ = 1;
    ImportPrintTemplates(nullptr, library);
    busy_ = 0;
}

int AMDIMainFrame::ImportPrintTemplates(UiWindow *window, const std::string &library) {
    RequestC0180 *request = RequestC0180::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request->Send(out, library);
    wait.End();
    if (out.error_code != 0) {
        if (window) {
            RequestErrorFields f = RequestErrorFieldsOf(out);
            ShowRequestError(window, f, true);
        }
        return 0;
    }
    for (int i = 0; i < request->Count() && i < RequestC0180::kPackages; ++i) {
        const RequestC0180::Package &row = request->At(i);
        if (!PlainCode(row.language)) {
            std::fprintf(stderr, "frame: print template row %d skipped: its code is no plain name\n", i);
            continue;
        }
        std::string folder = BuildDataCommonPath({"files", library, "PrintTemplates", row.language});
        RemotePackage package(window ? window : this);
        package.Import(library, row.path, row.version, folder, "html.pck");
    }
    return 1;
}

// ---- Services ----

int AMDIMainFrame::FetchServiceFiles(const std::string &library, const std::string &xml_path,
                                     const std::string &page_path, std::string *page_out,
                                     const std::string &server_xml, const std::string &server_page) {
    if (page_out) page_out->clear();
    std::string address;
    if (const LibraryDirectory *directory = RequestDirectory()) directory->GetServerAddress(library, address);
    RequestResult out;
    TransferFile(out, address, xml_path, server_xml, false, false, SilentFileTransfer::kGet);
    if (out.error_code != 0) {
        RequestErrorFields f = RequestErrorFieldsOf(out);
        ShowRequestError(this, f, true);
        return 0;
    }
    if (!server_page.empty()) {
        RequestResult page;
        TransferFile(page, address, page_path, server_page, false, false, SilentFileTransfer::kGet);
        if (page.error_code == 0 && page_out) *page_out = page_path;
    }
    if (page_out && !page_out->empty()) RewriteServicePage(*page_out);
    return 1;
}

void AMDIMainFrame::RewriteServicePage(const std::string &page_path) {
    std::ifstream in(page_path);
    std::string temp;
    if (!in || !MakeUniqueTempPath(temp)) return;
    std::string icons = GetRootFolder(ProgramNumber(), 4) + "/bmp/";
    std::string library = GetTemplateLibrary();
    {
        std::ofstream out(temp);
        if (!out) return;
        std::string line;
        while (std::getline(in, line)) {
            line = ReplaceAll(line, "PCB_ICON_PATH/", icons);
            out << ReplaceAll(line, "&library", library) << '\n';
        }
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            return;
        }
    }
    in.close();
    // Renamed over the page when complete; a temporary folder on another file system first
    // gets a copy beside the page, which is renamed in turn.
    std::error_code ec;
    fs::rename(temp, page_path, ec);
    if (!ec) return;
    std::string beside = page_path + ".new";
    ec.clear();
    fs::copy_file(temp, beside, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(beside, page_path, ec);
    if (ec) fs::remove(beside, ec);
    fs::remove(temp, ec);
}

void AMDIMainFrame::CloseServiceDialog() {
    if (!service_dialog_) return;
    service_dialog_->Close();
    service_dialog_.reset();
}

FrameServiceDialog *AMDIMainFrame::OpenServiceDialog(const FrameServiceFiles &files) {
    CloseServiceDialog();
    if (g_service_factory) {
        service_dialog_ = g_service_factory(*this, GetServiceParameter(), files);
    } else {
        std::fprintf(stderr, "frame: the service dialog is not there yet (%s)\n", files.server_xml.c_str());
        g_requests.push_back("Service " + files.library + " " + files.xml_path + " " + files.page_path);
        service_dialog_ = std::make_unique<RecordedServiceDialog>();
    }
    return service_dialog_.get();
}

std::string AMDIMainFrame::ServiceEntryName(int command) const {
    if (command < kCmdServiceFirst || command > kCmdServiceLast) return "";
    // The menu as loaded: its item texts are the names the shown menu translates.
    UiMenu resource;
    if (!LoadMenu(menu_id_, &resource)) return "";
    for (const UiMenu::Item &top : resource.items) {
        if (!top.popup || top.text.substr(0, 40) != "XML_SERVICES") continue;
        const UiMenu::Item *item = FindItem(*top.popup, command);
        if (!item) continue;
        if (PlainServiceName(item->text)) return item->text;
        std::fprintf(stderr, "frame: service command %d skipped: \"%s\" is no plain file name\n", command,
                     item->text.c_str());
        return "";
    }
    return "";
}

void AMDIMainFrame::OnServiceCommand(int command) {
    std::string library = GetTemplateLibrary();
    std::string name = ServiceEntryName(command);
    if (library.empty() || name.empty()) return;
    RequestC0171 *request = RequestC0171::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request->Send(out, library, ProgramNumber(), name);
    wait.End();
    if (out.error_code != 0) {
        RequestErrorFields f = RequestErrorFieldsOf(out);
        ShowRequestError(this, f, true);
        return;
    }
    // The reply's names are copied: the history's fetch may send C0171 again.
    FrameServiceFiles files;
    files.library = library;
    files.server_xml = request->DefinitionFile();
    files.server_page = request->HelpFile();
    std::string folder = BuildDataProgramPath({"files", library, "Services", ""});
    files.xml_path = folder + name + ".xml";
    // An open dialog of the same service deletes these files as it closes: it closes before
    // they are fetched again.
    if (service_dialog_ && (service_dialog_->HoldsFile(files.xml_path) ||
                            service_dialog_->HoldsFile(folder + name + ".htm")))
        CloseServiceDialog();
    if (!FetchServiceFiles(library, files.xml_path, folder + name + ".htm", &files.page_path, files.server_xml,
                           files.server_page))
        return;
    OpenServiceDialog(files);
}

bool AMDIMainFrame::ServicesHistoryAvailable() const {
    std::string library = const_cast<AMDIMainFrame *>(this)->GetTemplateLibrary();
    if (library.empty()) return false;
    return ::access(ServicesHistory::PathOf(library).c_str(), R_OK | W_OK) == 0;
}

void AMDIMainFrame::OnServicesHistory() {
    if (!ServicesHistoryAvailable()) return;
    ResetServicesHistory(GetTemplateLibrary(), false);
    history_->ShowHistory(this, "");
}

void AMDIMainFrame::ResetServicesHistory(const std::string &library, bool create) {
    history_.reset();
    history_ = std::make_unique<ServicesHistory>(library, create);
}

// Commands of the services, the print history, the job manager and customisation; false for
// another command.
bool AMDIMainFrame::ServiceCommand(int id) {
    std::string library = GetTemplateLibrary();
    switch (id) {
    case kCmdPrintHistory:
        if (library.empty()) return true;
        if (g_history_factory) g_history_factory(*this, library, "");
        else {
            std::fprintf(stderr, "frame: the print history is not there yet\n");
            g_requests.push_back("PrintHistory " + library);
        }
        return true;
    case kCmdJobManager: {
        if (library.empty()) return true;
        TextResources local;
        TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
        std::string caption = Utf8ToAnsi(texts->GetControlText("JobMgrSheet", "Caption", "Text", "").c_str());
        if (g_jobs_factory) g_jobs_factory(*this, library, caption);
        else {
            std::fprintf(stderr, "frame: the job manager is not there yet\n");
            g_requests.push_back("JobManager " + library + " " + caption);
        }
        return true;
    }
    case kCmdServicesHistory: OnServicesHistory(); return true;
    case kCmdCustomize:
        // A registered maker stands in for the frame's own sheet.
        ApplyCustomizeResult(g_customize_factory ? g_customize_factory(*this) : OnCustomize());
        return true;
    default: break;
    }
    if (id >= kCmdServiceFirst && id <= kCmdServiceLast) {
        // A service the program's update hook disables is not run.
        if (IsCommandEnabled(id)) OnServiceCommand(id);
        return true;
    }
    return false;
}

// Command 4: a login of "user/password" that fits the fields (10 characters each).
int AMDIMainFrame::TakeSiblingLogin(const std::string &text) {
    std::string cut = text.substr(0, 999);
    size_t slash = cut.find('/');
    if (slash == std::string::npos || slash > 10 || cut.size() - slash - 1 > 10) return kSiblingFailed;
    bool override = CurrentLogin().overrideLogin;
    if (!TakeLoginFromSibling(cut)) return kSiblingFailed;
    if (!override)
        if (UiApp *app = CurrentUi()) {
            app->Post(this, kMsgShowConnection, 1, 0);
            app->Post(this, kMsgLoginChanged, 0, 0);
        }
    return kSiblingDone;
}
