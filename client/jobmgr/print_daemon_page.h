// The print-daemon page of the job manager sheet: which libraries and targets Spooler serves
// and how long it sleeps between cycles ([PrintDaemon] of the common ini), the known targets
// ([General] Targets, kept with the target setup dialog), starting and ending Spooler over
// the per-user socket, and its log files/spooler.log (previewed or emptied). A store while
// Spooler runs asks it to reload its settings (command 31).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/controls/check_lists.h"
#include "client/frame/base_dialog.h"
#include "client/frame/sheets.h"
#include "client/printing/print_daemon_settings.h"

class PrintUtility;

class JobMgrPrintDeamon : public ABasePropertyPage {
public:
    static constexpr int kTemplate = 4012;
    enum : int { kTargets = 6675, kLibraries = 6676, kIntervalLabel = 6678, kInterval = 6677,
                 kActivate = 6681, kViewLog = 6679, kClearLog = 6680, kSetup = 6693,
                 kApply = 6727 };
    /// The Spooler's program number among the siblings.
    static constexpr int kSpooler = 5;
    static constexpr size_t kMaxKnownTargets = 30;

    /// print: the program's print utility, for the log's preview.
    JobMgrPrintDeamon(void *sheet, PrintUtility &print);

    void LoadTargets();
    void SaveTargets();
    void FillTargetList();
    void FillLibraryList();
    /// Stores the interval, the known targets and, with a target and a library checked, the
    /// checked ones as Spooler's lists.
    void Store();
    void MarkChanged();
    void OnActivate();
    void OnApplyButton();
    void OnViewLog();
    void OnClearLog();
    void OnSetup();
    void OnIntervalChange();

    /// 1 when the page holds nothing unsaved.
    int Saved() const { return saved_; }
    std::vector<std::string> &KnownTargets() { return known_; }
    PrintDaemonSettings &Settings() { return *settings_; }
    int CurrentInterval() const { return interval_; }
    /// The Spooler's log, files/spooler.log of the common folder.
    static std::string LogPath();

    ACheckListCtrl *GetCheckList(int id) {
        return dynamic_cast<ACheckListCtrl *>(GetControl(id, BDLG_CHECK_LISTCTRL));
    }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    /// The sheet's OK stores nothing: the page stores only through its own buttons.
    void OnOK() override {}

private:
    void SetButtonText(bool running);
    void EnableApply(bool on);

    PrintUtility &print_;
    std::unique_ptr<PrintDaemonSettings> settings_;
    std::vector<std::string> known_;
    std::vector<int> libraryRows_;  // entry index in the library directory per row
    int saved_ = 1;
    int interval_ = 30;
    bool putting_back_ = false;
};

/// "JobMgrTargetSetup": the known targets of the page; IDOK when they were changed and the
/// dialog closed with Close.
class JobMgrTargetSetup : public ABaseDialog {
public:
    static constexpr int kTemplate = 4014;
    enum : int { kList = 6696, kNameLabel = 6698, kName = 6697, kAdd = 6694, kDelete = 6695 };
    JobMgrTargetSetup(JobMgrPrintDeamon *page);
    int Run() { return DoModal(ParentWindow()); }
    void FillList();
    void UpdateButtons();
    void OnAdd();
    void OnDelete();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    JobMgrPrintDeamon *page_;
    bool changed_ = false;
};
