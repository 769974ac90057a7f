// The brief list view of the search page: a found set of Server as a paged list of screen
// lines on its first screen, the user's own list of records (my records, kept in LocalSet
// files) on its second. A single selected line is shown by the full-record view below it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/frame/form_view.h"
#include "client/requests/display_requests.h"
#include "client/requests/search_requests.h"
#include "client/search/full_view.h"

class AListBox;
class PrintUtility;
class SearchBrief;
class SearchPanes;

/// My records: record numbers of one library in the order added, distinct, at most 4000.
struct MyRecordsList {
    static constexpr int kMax = 4000;
    std::string library;  // empty: no list
    std::string base;
    std::string note;
    std::vector<int32_t> numbers;
    bool modified = false;
    std::string file_name;  // the file last saved or loaded, without its folder
};

/// Writes the list as a LocalSet file (UTF-8 with its declaration, texts escaped); false when
/// the file was not written.
bool WriteLocalSetFile(const std::string &path, const MyRecordsList &list);
/// Reads a LocalSet file: library, base, note, the count of "number-of-documents" and the
/// "document" numbers in order (the smaller of the two counts, at most 4000). False for a file
/// that cannot be read or is not well formed. The modified flag is cleared.
bool ReadLocalSetFile(const std::string &path, MyRecordsList *list);
/// The folder of the LocalSet files: files/MyRecords of the common data folder.
std::string MyRecordsFolder();

class SearchBrief : public ABaseFormView {
public:
    static constexpr int kTemplate = 4038;
    enum : int {
        kTabs = 6666, kSetTitle = 6667, kSetList = 6669, kSort = 6674, kSaveSet = 6673, kPrint = 6720,
        kAddMine = 6722, kPrev = 6742, kNext = 6743, kSets = 6741, kJump = 7063, kJumpLabel = 7064,
        kOpen = 6009, kMyList = 6670, kMyTitle = 6827, kNoteLabel = 6828, kNote = 6829, kSaveMine = 6671,
        kLoadMine = 6672, kRemoveMine = 6593, kClearMine = 6596, kPrintMine = 6599, kOpenMine = 6010,
    };
    static constexpr int kMaxSelected = 4000;

    SearchBrief();
    ~SearchBrief() override;

    void SetSearchPanes(SearchPanes *panes);
    SearchPanes *Panes() const { return panes_; }
    void SetFullView(SearchFull *full) { full_ = full; }
    SearchFull *FullView() const { return full_; }
    /// The print utility of the printouts (none: Print fetches nothing).
    void SetPrintUtility(PrintUtility *print) { print_ = print; }
    /// The print templates of a library fetched before a printout: the main frame's
    /// ImportPrintTemplates by default (0 without a main frame: nothing is printed).
    void SetTemplateImporter(std::function<int(UiWindow *, const std::string &)> importer) {
        importer_ = std::move(importer);
    }

    /// The frame's pane layout restored before a selection is saved as a set: the main
    /// frame's RestorePaneLayout by default (nothing without a main frame).
    void SetPaneLayoutRestorer(std::function<void()> restore) { restore_layout_ = std::move(restore); }

    /// Shows the set (add: into the history too).
    void ShowSet(const SearchSetInfo &set, int add);
    /// The set shown; set_number 0 while none is.
    const SearchSetInfo &Set() const { return set_; }
    void MoveSelection(int step);

    // The set's history and the set combo.
    void AddToHistory(const SearchSetInfo &set);
    void UpdateHistoryButtons();
    void UpdateSetList(const SearchSetInfo &set);
    const std::vector<SearchSetInfo> &History() const { return history_; }
    int HistoryIndex() const { return history_index_; }
    void Prev();
    void Next();

    // The result-set screen's commands.
    void Jump();
    void Sort();
    void SaveAsSet();
    void PrintSelected();
    void AddSelectedToMyRecords();
    void OpenSelected();
    /// A double click in the set list: the single selected, paged-in line opened.
    void OpenRecord();

    // My records.
    void AddToMyRecords(const std::string &library, const std::string &base, int count, const int32_t *numbers);
    void ReloadMyRecords();
    void RemoveFromMyRecords();
    /// mode 0: asks before clearing a modified list; 1 asks only when it came from a file.
    void ClearMyRecords(int mode);
    void SaveMyRecords();
    void LoadMyRecords();
    void PrintMyRecords();
    /// A double click in my records: the single selected, paged-in line opened; the open
    /// button opens every selected line.
    void OpenMyRecord();
    void OpenSelectedMyRecords();
    void OnNoteChange();
    const MyRecordsList &MyRecords() const { return mine_; }

    void ResetSetScreen();
    void ResetAll();
    void Refresh() override;

    RequestC1005 &SetRequest() { return set_request_; }
    RequestC1005 &MyRequest() { return my_request_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void OnControlsCreated() override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    void OnSetListSelChange();
    void OnMyListSelChange();
    int OnShowScreen(int index);
    std::vector<int> SelectedLines(int list_id) const;
    int32_t RecordOfLine(AListBox *list, int index) const;
    void SetTitleText();
    void SetMyTitleText();
    void ShowSetPosition(int total, int position);
    bool Enabled(int id) const;
    void Beep() const;
    void Print(const std::string &library, const std::string &base, const std::vector<int32_t> &numbers,
               bool positions);

    SearchPanes *panes_ = nullptr;
    SearchFull *full_ = nullptr;
    PrintUtility *print_ = nullptr;
    std::function<int(UiWindow *, const std::string &)> importer_;
    std::function<void()> restore_layout_;
    SearchSetInfo set_;
    MyRecordsList mine_;
    RequestC1005 set_request_, my_request_;
    std::vector<SearchSetInfo> history_;
    int history_index_ = -1;
    bool loading_ = false;
};
