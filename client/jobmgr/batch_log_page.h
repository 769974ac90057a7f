// The batch-log page of the job manager sheet: the jobs of the server's condensed batch log of
// the sheet's library, one line per job, all of them or those of one print target, and below
// them the log lines of the selected job. Every refresh asks the server for the condensed log
// (C1202), fetches it into logs/<library>/batch.log and reads it into jobs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/frame/sheets.h"
#include "client/printing/batch_log.h"

class JobMgrBatchLog : public ABasePropertyPage {
public:
    static constexpr int kTemplate = 4010;
    enum : int { kJobList = 6832, kDetailList = 6831, kFilter = 6833, kFilterLabel = 6834,
                 kRefresh = 6835 };

    /// sheet: the owning sheet; library: the sheet's library now.
    JobMgrBatchLog(void *sheet, const std::string &library);

    /// The sheet's library after a switch; OnLibraryChanged refreshes with it.
    void SetSheetLibrary(const std::string &library) { sheetLibrary_ = library; }
    void OnLibraryChanged() { Refresh(); }
    const std::string &Library() const { return library_; }
    const std::vector<std::string> &Targets() const { return targets_; }
    long MaxLogSize() const { return maxLogSize_; }
    int Filter() const { return filter_; }
    const LocalBatchLog *Log() const { return log_.get(); }

    void Refresh();
    /// The page comes to the front: the targets are read again and the filter starts at "All".
    bool OnSetActive() override;
    void OnJobSelected() { FillDetailList(); }
    void FillDetailList();

    VembaComboBox *GetComboBox(int id) { return dynamic_cast<VembaComboBox *>(GetControl(id, BDLG_COMBO)); }
    AListBox *GetAListBox(int id) { return dynamic_cast<AListBox *>(GetControl(id, BDLG_ALISTBOX)); }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void FillFilter();
    /// 0, or the status of the failed request, transfer or load (already shown).
    int Fetch();
    void FillJobList(bool failed);
    /// The jobs the current filter shows, in file order.
    std::vector<const BatchLogJob *> ShownJobs() const;

    std::string sheetLibrary_, library_;
    std::vector<std::string> targets_;
    int filter_ = 0;
    long maxLogSize_;
    std::unique_ptr<LocalBatchLog> log_;
};
