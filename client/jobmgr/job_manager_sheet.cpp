// The job manager sheet.
#include "client/jobmgr/job_manager_sheet.h"

#include <cstdio>
#include <cstring>

#include "client/core/settings.h"
#include "client/frame/frame_services.h"
#include "client/frame/main_frame.h"
#include "client/frame/remote_package.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/print_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

constexpr int kSysClose = 0xF060;

std::string SheetText(const std::string &control, const std::string &item) {
    if (TextResources *texts = CurrentTextResources())
        return texts->GetControlText("JobMgrSheet", control, item, "");
    TextResources texts;
    return texts.GetControlText("JobMgrSheet", control, item, "");
}

// A template code of the server used as one folder name: letters, digits, "-" and "_" only.
bool PlainCode(const std::string &code) {
    if (code.empty()) return false;
    for (char c : code)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

} // namespace

JobMgrSheet::JobMgrSheet(const std::string &caption, const std::string &library, PrintUtility &print,
                         int firstPage)
    : CResizablePropertySheet(caption), library_(library), firstPage_(firstPage) {
    daemon_ = std::make_unique<JobMgrPrintDeamon>(this, print);
    fileList_ = std::make_unique<JobMgrFileList>(this, print, library_);
    batchLog_ = std::make_unique<JobMgrBatchLog>(this, library_);
    AddSheetPage(fileList_.get());
    AddSheetPage(batchLog_.get());
    AddSheetPage(daemon_.get());
}

JobMgrSheet::~JobMgrSheet() {
    combo_.reset();
    label_.reset();
}

std::vector<std::string> JobMgrSheet::PadTabTexts(const std::vector<std::string> &texts) {
    size_t width = texts.empty() ? 0 : texts[0].size() + 5;
    for (size_t i = 1; i < texts.size(); ++i) width = std::max(width, texts[i].size());
    std::vector<std::string> padded = texts;
    for (std::string &t : padded) t.resize(width, ' ');
    return padded;
}

bool JobMgrSheet::Open(UiWindow *parent, const UiRect &rect) {
    bool made = Setup(parent, rect);
    if (UiWindow *cancel = FindChild(IDCANCEL)) cancel->SetText(SheetText("Btn", "Cancel"));
    if (UiWindow *ok = FindChild(IDOK)) ok->Show(false);
    label_ = std::make_unique<AStaticText>(0);
    if (!label_->Create(this, kLibraryLabel, {0, 0, 0, 0}, "")) {
        label_.reset();
        return false;
    }
    label_->SetText(SheetText("Static", "ConnectLibrary"));
    combo_ = std::make_unique<AExpand_Combo>(kLibraryCombo, library_.c_str(), "PASS-LIBRARY", "", 0, 0);
    if (!combo_->Create(this, kLibraryCombo, {0, 0, 0, 0}, "", UI_TABSTOP)) {
        combo_.reset();
        return false;
    }
    SetTabTexts();
    combo_->SelectCode(library_);
    OnLibrarySelected();
    PlaceLibraryControls();
    if (firstPage_ > 0) SetActivePage(firstPage_);
    return made;
}

void JobMgrSheet::SetTabTexts() {
    UiWindow *tabs = FindChild(kTabStrip);
    if (!tabs) return;
    std::vector<std::string> texts = PadTabTexts(
        {SheetText("Tab", "FileList"), SheetText("Tab", "BatchLog"), SheetText("Tab", "PrintDeamon")});
    for (size_t i = 0; i < texts.size(); ++i) tabs->SetItemText(static_cast<int>(i), texts[i]);
}

void JobMgrSheet::PlaceLibraryControls() {
    if (!label_ || !combo_ || !label_->Exists() || !combo_->Exists()) return;
    UiRect sheet = ClientRect();
    int y = 19;
    if (UiWindow *cancel = FindChild(IDCANCEL); cancel && cancel->Rect().Height() > 0) y = cancel->Rect().top;
    label_->Move({sheet.left + 15, y, sheet.left + 115, y + 14});
    combo_->Move({sheet.left + 150, y, sheet.left + 300, y + 114});
}

void JobMgrSheet::ImportTemplates() {
    RequestC0180 *request = RequestC0180::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request->Send(out, library_);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    for (int i = 0; i < request->Count() && i < RequestC0180::kPackages; ++i) {
        const RequestC0180::Package &row = request->At(i);
        // The code names a local folder: one that is no plain name is never used as a path.
        if (!PlainCode(row.language)) {
            std::fprintf(stderr, "job manager: print template row %d skipped: its code is no plain name\n", i);
            continue;
        }
        std::string folder = BuildDataCommonPath({"files", library_, "PrintTemplates", row.language, ""});
        RemotePackage package(this);
        package.Import(library_, row.path, row.version, folder, "html.pck");
    }
    fileList_->SetSheetLibrary(library_);
    batchLog_->SetSheetLibrary(library_);
    if (fileList_->Exists()) fileList_->OnLibraryChanged();
    if (batchLog_->Exists()) batchLog_->OnLibraryChanged();
}

void JobMgrSheet::OnLibrarySelected() {
    if (combo_) {
        std::string code;
        combo_->GetSelectedText(&code);
        if (!code.empty()) library_ = code;
    }
    ImportTemplates();
}

void JobMgrSheet::OnCancel() {
    WriteCommonZadIviSetting("JobMgr", "SortFileList", fileList_->SortCode().substr(0, 1).c_str());
    WriteCommonZadIviSetting("JobMgr", "MailSetupFileList", fileList_->MailSetupCode().substr(0, 1).c_str());
    if (daemon_->Saved() == 0 && ShowMessage(this, "SpoolerExitQuestion", "") == 2) {
        SetActivePage(kDaemonTab);
        return;
    }
    ended_ = true;
    CResizablePropertySheet::OnCancel();
}

bool JobMgrSheet::OnCommand(int id, int code) {
    if (id == kLibraryCombo && code == UI_CBN_SELCHANGE) {
        OnLibrarySelected();
        return true;
    }
    if (id == IDCANCEL && code == UI_BN_CLICKED) {
        OnCancel();
        return true;
    }
    return CResizablePropertySheet::OnCommand(id, code);
}

int64_t JobMgrSheet::OnMessage(const UiEvent &event) {
    if (event.message == UI_SYSCOMMAND && (event.wparam & 0xFFF0) == kSysClose) {
        OnCancel();
        return 0;
    }
    int64_t answer = CResizablePropertySheet::OnMessage(event);
    if (event.message == UI_SIZE) PlaceLibraryControls();
    return answer;
}

void InstallJobManager(PrintUtility *print) {
    if (!print) {
        SetJobManagerFactory(nullptr);
        return;
    }
    SetJobManagerFactory([print](AMDIMainFrame &frame, const std::string &library, const std::string &caption) {
        JobMgrSheet sheet(caption, library, *print);
        if (!sheet.Open(&frame, {40, 40, 940, 740})) return -1;
        return sheet.DoModal(&frame);
    });
}
