// The job manager's batch-log page.
#include "client/jobmgr/batch_log_page.h"

#include <cstring>

#include "client/controls/screen_line.h"
#include "client/controls/masked_edit.h"
#include "client/core/date_format.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/file_transfer.h"
#include "client/requests/print_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/ui/ui.h"

namespace {

// Fills a job list and a detail list from the one LocalBatchLog the page holds. Refresh is the way
// new data comes in: Fetch sends the request, transfers the file and loads it, stopping at the
// first failure; then the filter is read from the combo and FillJobList rebuilds the upper list
// and, through FillDetailList, the lower one. The lists keep no job data: the number of the
// selected line is an index into ShownJobs, so lines and log have to be built with the same
// filter.
constexpr const char *kJobColumns = "JOBMGR_BATCH_LOG";
constexpr const char *kDetailColumns = "JOBMGR_BATCH_DETAIL";
constexpr const char *kErrorColumns = "JOBMGR_ERR_BATCH_LOG";

std::string ControlText(const std::string &control, const std::string &item) {
    if (TextResources *texts = CurrentTextResources())
        return texts->GetControlText("JobMgrBatchLog", control, item, "");
    TextResources texts;  // none of the process's: one for the call
    return texts.GetControlText("JobMgrBatchLog", control, item, "");
}

} // namespace

JobMgrBatchLog::JobMgrBatchLog(void *sheet, const std::string &library)
    : ABasePropertyPage(sheet, "JobMgrBatchLog", kTemplate), sheetLibrary_(library),
      library_(library), targets_(ReadKnownTargets()), maxLogSize_(ReadMaxBatchLogSize()) {
    AddControl(kJobList, std::make_unique<AListBox>(this, -1, false, true), BDLG_ALISTBOX);
    AddControl(kDetailList, std::make_unique<AListBox>(this, -1, true, false), BDLG_ALISTBOX);
    Controls().AddCombo(kFilter);
    Controls().AddStatic(kFilterLabel, 0);
    Controls().AddButton(kRefresh);
    Controls().AddButton(kHelpButton);
}

bool JobMgrBatchLog::OnInitDialog() {
    if (!ABasePropertyPage::OnInitDialog()) return false;
    library_ = sheetLibrary_;
    log_ = std::make_unique<LocalBatchLog>(library_);
    Resizer &r = PageResizer();
    r.AddToResizer(this, kJobList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    // Only this list is tied to both top and bottom, so it takes up the extra height when the
    // sheet grows; the job list keeps its own.
    r.AddToResizer(this, kDetailList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kFilter, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kFilterLabel, ANCHOR_LEFT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kRefresh, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    // The filter comes before Refresh, which reads the combo's selection.
    FillFilter();
    filter_ = 0;
    Refresh();
    return true;
}

bool JobMgrBatchLog::OnSetActive() {
    // The targets are read first because FillFilter builds the combo's entries from them.
    targets_ = ReadKnownTargets();
    FillFilter();
    return ABasePropertyPage::OnSetActive();
}

bool JobMgrBatchLog::OnCommand(int id, int code) {
    switch (id) {
    case kRefresh:
        // The page's own controls are reported as handled for other notification codes too; only
        // unlisted ids, such as the help button, go on to the base page.
        if (code == UI_BN_CLICKED) Refresh();
        return true;
    case kFilter:
        if (code == UI_CBN_SELCHANGE) Refresh();
        return true;
    case kJobList:
        if (code == UI_LBN_SELCHANGE) OnJobSelected();
        return true;
    default:
        return ABasePropertyPage::OnCommand(id, code);
    }
}

void JobMgrBatchLog::FillFilter() {
    VembaComboBox *combo = GetComboBox(kFilter);
    if (!combo) return;
    combo->ClearEntries();
    combo->AddEntry("All", "0", nullptr, 0);
    // "All" takes entry 0, so target i stands at entry i + 1 and the combo's selection can serve
    // as the filter number unchanged. With two targets the second is entry 2, which is
    // targets_[1].
    for (size_t i = 0; i < targets_.size(); ++i)
        combo->AddEntry(targets_[i], std::to_string(i + 1), nullptr, 0);
    combo->SetSelection(0);
}

void JobMgrBatchLog::Refresh() {
    library_ = sheetLibrary_;
    // OnLibraryChanged can call this before OnInitDialog has made the log.
    if (!log_) log_ = std::make_unique<LocalBatchLog>(library_);
    log_->SetLibrary(library_);
    bool failed = Fetch() != 0;
    if (failed) {
        for (int id : {kJobList, kDetailList})
            if (AListBox *list = GetAListBox(id)) list->ClearLines();
    }
    VembaComboBox *combo = GetComboBox(kFilter);
    int at = combo ? combo->Selection() : 0;
    // Anything that is not a target's entry falls back to 0, "All". With two targets, 1 and 2 are
    // kept, while -1 (no selection) and 3 become 0.
    filter_ = at > 0 && at <= static_cast<int>(targets_.size()) ? at : 0;
    FillJobList(failed);
}

int JobMgrBatchLog::Fetch() {
    RequestResult result;
    ServerWaitScope wait;
    RequestC1202::Instance()->Send(result, library_, static_cast<int32_t>(maxLogSize_));
    // The wait ends before a possible error box, so the user does not answer the box in the
    // waiting state. The two steps below do the same.
    wait.End();
    if (result.error_code != 0) {
        ShowRequestResult(this, result);
        return result.error_code;
    }
    // The path follows the library that Refresh has just set in the log, so transfer and load work
    // on the same file.
    std::string local = log_->Path();
    std::string address;
    if (LibraryDirectory *directory = RequestDirectory()) directory->GetServerAddress(library_, address);
    ServerWaitScope wait2;
    TransferFile(result, address, local, RequestC1202::Instance()->FileName(), false, false, 1);
    wait2.End();
    if (result.error_code != 0) {
        ShowRequestResult(this, result);
        return result.error_code;
    }
    ServerWaitScope wait3;
    int loaded = log_->Load();
    wait3.End();
    if (loaded != 0) {
        ShowMessage(this, "ErrorLoadLocalBatchLog", "s", {library_});
        return loaded;
    }
    return 0;
}

// The pointers lead into the log's own jobs, so callers take them anew each time and do not keep
// them over a reload. Without a log the result is empty.
std::vector<const BatchLogJob *> JobMgrBatchLog::ShownJobs() const {
    return log_ ? log_->Shown(targets_, filter_) : std::vector<const BatchLogJob *>();
}

void JobMgrBatchLog::FillJobList(bool failed) {
    AListBox *list = GetAListBox(kJobList);
    if (!list) return;
    list->ClearLines();
    // An earlier failed refresh may have left the list disabled.
    list->EnableWindow(true);
    TabColLine line;
    list->SetCaptionLine(line.BuildHeaderLine(kJobColumns, 'L'));
    if (failed) {
        line.Clear();
        line.AddField('L', ControlText("Msg", "Error"));
        list->AddLine(line.BuildLine(kErrorColumns, 'L'));
        // Disabling also marks the line as no job: FillDetailList ignores the selection of a
        // disabled list, so the error line is not taken for job 0.
        list->EnableWindow(false);
        FillDetailList();
        return;
    }
    for (const BatchLogJob *job : ShownJobs()) {
        line.Clear();
        line.AddField('L', job->name);
        line.AddField('L', job->number);
        line.AddField('L', job->target);
        list->AddLine(line.BuildLine(kJobColumns, 'L'));
    }
    if (list->Count() > 0) list->SetSelection(0);
    FillDetailList();
    if (CurrentUi()) CurrentUi()->SetFocus(list);
}

void JobMgrBatchLog::FillDetailList() {
    AListBox *details = GetAListBox(kDetailList);
    AListBox *jobs = GetAListBox(kJobList);
    if (!details) return;
    TabColLine line;
    details->SetCaptionLine(line.BuildHeaderLine(kDetailColumns, 'L'));
    details->ClearLines();
    int at = jobs && jobs->Enabled() ? jobs->Selection() : -1;
    std::vector<const BatchLogJob *> shown = ShownJobs();
    // Covers no selection, the error line and an empty log alike: the details keep their header
    // and no lines.
    if (at < 0 || at >= static_cast<int>(shown.size())) return;
    DateFormat &dates = ControlDates();
    for (const std::string &detail : shown[static_cast<size_t>(at)]->details) {
        // A log line is 8 characters of date, 4 of time, then the text. One of 20 characters gives
        // 8 of text; one of 12 or fewer has none and is skipped.
        if (detail.size() <= 12) continue;
        line.Clear();
        line.AddField('L', dates.FormatDate(detail.substr(0, 8).c_str()));
        line.AddField('L', dates.FormatTime(detail.substr(8, 4).c_str()));
        line.AddField('L', detail.substr(12));
        details->AddLine(line.BuildLine(kDetailColumns, 'L'));
    }
}
