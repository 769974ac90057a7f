// The job manager sheet: for one library the file-list, batch-log and print-daemon pages, a
// library combo at the bottom left (PASS-LIBRARY) whose switch imports the library's print
// templates from the server and refreshes the first two pages, and a close that keeps the
// file-list page's order and mail setup and protects unsaved print-daemon settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/controls/buttons.h"
#include "client/controls/combo_box.h"
#include "client/frame/sheets.h"
#include "client/jobmgr/batch_log_page.h"
#include "client/jobmgr/file_list_page.h"
#include "client/jobmgr/print_daemon_page.h"

class PrintUtility;

/// The main frame's job-manager command opens a modal JobMgrSheet on its first page with the
/// frame's template library and the caption the frame hands over (null: the frame's stand-in).
void InstallJobManager(PrintUtility *print);

class JobMgrSheet : public CResizablePropertySheet {
public:
    enum : int { kLibraryLabel = 7000, kLibraryCombo = 7001 };
    /// The tab of the print-daemon page.
    static constexpr int kDaemonTab = 2;

    /// Creates the print-daemon, file-list and batch-log pages (the file-list page loads both
    /// print lists at once) and adds them as file list, batch log, print daemon.
    JobMgrSheet(const std::string &caption, const std::string &library, PrintUtility &print,
                int firstPage = 0);
    ~JobMgrSheet() override;

    /// Makes the sheet and its pages, then the library controls, the tab texts, the library
    /// switch and the placing; false when a library control could not be made.
    bool Open(UiWindow *parent, const UiRect &rect);
    /// The three texts padded with blanks to one length: the first one's plus 5, or a longer
    /// second or third one's.
    static std::vector<std::string> PadTabTexts(const std::vector<std::string> &texts);

    const std::string &Library() const { return library_; }
    void OnLibrarySelected();
    /// Cancel and the close of the title menu: stores the two file-list settings, then asks
    /// "SpoolerExitQuestion" when the print-daemon page holds unsaved settings.
    void OnCancel() override;
    /// True once the sheet ended.
    bool Ended() const { return ended_; }

    JobMgrFileList &FileList() { return *fileList_; }
    JobMgrBatchLog &BatchLog() { return *batchLog_; }
    JobMgrPrintDeamon &PrintDaemon() { return *daemon_; }
    AExpand_Combo *LibraryCombo() { return combo_.get(); }
    AStaticText *LibraryLabel() { return label_.get(); }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    void SetTabTexts();
    void PlaceLibraryControls();
    void ImportTemplates();

    std::string library_;
    int firstPage_;
    std::unique_ptr<JobMgrPrintDeamon> daemon_;
    std::unique_ptr<JobMgrFileList> fileList_;
    std::unique_ptr<JobMgrBatchLog> batchLog_;
    std::unique_ptr<AStaticText> label_;
    std::unique_ptr<AExpand_Combo> combo_;
    bool ended_ = false;
};
