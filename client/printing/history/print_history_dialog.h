// The print history browser: the day and hour folders of a library's print history in a tree
// (newest first), the files of the selected hour (newest first, several may be selected), the
// first lines of the selected file, and the re-print options; the re-print button processes
// the selected printouts again, XSLCreator opens the form designer on an XML printout.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/base_dialog.h"
#include "client/printing/print_history.h"

class ADlgSplitter;

/// The first lines of the selected printout, shaped and in visual order.
class AFilePreView : public UiWindow {
public:
    AFilePreView() : UiWindow(UiKind::Custom) {}
    /// An empty path clears the view.
    void ShowFile(PrintUtility &utility, const std::string &path);
    std::string GetMailAddress() const { return preview_.email; }
    const std::vector<std::string> &Lines() const { return preview_.lines; }
    /// The lines as they are drawn (visual order).
    std::vector<std::string> VisualLines() const;
    int64_t OnMessage(const UiEvent &event) override;

private:
    PrintHistoryPreview preview_;
};

class PrintHistory : public ABaseDialog {
public:
    static constexpr int kTemplate = 3037;
    static constexpr int kGo = 1, kHelp = 9, kRefresh = 6570, kXslCreator = 6809;
    static constexpr int kTree = 6571, kSplitter = 6572, kFiles = 6573, kPreview = 6574;
    static constexpr int kConfig = 6561, kConfigLabel = 6562, kSetupTypeLabel = 6563, kMailSetup = 6564,
                         kPrintSetupLabel = 6565, kPrintSetup = 6566, kAddress = 6567, kAddressLabel = 6568;
    static constexpr int kRoot = 0;

    PrintHistory(UiWindow *parent, PrintUtility &utility, const std::string &library);
    ~PrintHistory() override;

    const std::vector<PrintHistoryDay> &Days() const { return days_; }
    PrintHistoryOptions &Options() { return options_; }
    AFilePreView *Preview() const { return preview_; }
    UiWindow *Tree() const { return tree_; }
    UiWindow *Files() const { return files_; }
    /// The files shown, in list order.
    const std::vector<PrintHistoryFile> &ShownFiles() const { return shown_; }
    /// The path of the one selected file, empty unless exactly one is selected.
    const std::string &CurrentFile() const { return current_; }
    /// Selects the tree item (as a click does) and shows what it holds.
    void SelectTreeItem(int item);
    /// Selects exactly these lines of the file list (as the user does).
    void SelectFiles(const std::vector<int> &lines);
    /// The designer's run; the default runs XslCreator modally (tests record it).
    std::function<void(const std::string &path, const PrintHistoryXslScan &scan)> runDesigner;

    void OnRefresh();
    void OnXslCreator();

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void FillTree();
    void RebuildTree(int selectDay);
    void ClearFileView();
    void ShowHourFiles(int day, int hour, bool reload);
    void OnFileSelection();
    void OnTreeSelChanged();
    void Layout();
    void FillForm();
    void ApplyOptions();
    std::vector<int> SelectedLines() const;

    PrintUtility &utility_;
    std::string library_, folder_;
    std::vector<PrintHistoryDay> days_;
    // Tree item -> (day, hour); hour -1 for a day item, both -1 for the root.
    std::vector<std::pair<int, int>> items_;
    std::vector<PrintHistoryFile> shown_;
    std::string current_;
    PrintHistoryOptions options_;
    UiWindow *tree_ = nullptr, *files_ = nullptr;
    AFilePreView *preview_ = nullptr;
    std::unique_ptr<UiWindow> treeWindow_, filesWindow_;
    std::unique_ptr<AFilePreView> previewWindow_;
    std::unique_ptr<ADlgSplitter> splitter_;
};

/// Fills the main frame's print-history slot (command 32769): the frame's library opens
/// `PrintHistory` over this print utility, modally; the slot answers the dialog's end code.
/// The utility must outlive the frame's use of the slot; UninstallPrintHistory empties it.
void InstallPrintHistory(PrintUtility &utility);
void UninstallPrintHistory();
