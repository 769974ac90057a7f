// The find view of the search page: simple, CCL and fixed find on the tabs FindTypes lists,
// with their query histories, and below them the list of the sets found, from which a set is
// shown, refined, combined, removed, printed, saved in a set file of Server or loaded again.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/frame/form_view.h"
#include "client/requests/search_requests.h"
#include "client/search/base_list.h"
#include "client/search/find_parts.h"

class HistoryPopup;
class PrintUtility;
class SearchPanes;

class SearchFind : public ABaseFormView {
public:
    static constexpr int kTemplate = 4037;
    static constexpr int kMaxQuery = 500;   // the query field Server reads
    static constexpr int kMaxCross = 150;   // the set list of a combination
    enum : int {
        kTabs = 6638, kSimpleBase = 6640, kSimpleBaseLabel = 6641, kSimpleAdjacent = 6639,
        kCode1 = 6657, kCode2 = 6658, kCode3 = 6659, kText1 = 6648, kText2 = 6650, kText3 = 6652,
        kHistory1 = 6649, kHistory2 = 6651, kHistory3 = 6653, kAnd2 = 7060, kOr2 = 7061, kNot2 = 7062,
        kAnd3 = 6606, kOr3 = 6662, kNot3 = 6663,
        kCclBases = 6642, kCclAdjacent = 6643, kCclLabel = 6598, kCclText = 6595, kCclHistory = 6597,
        kFixedLabel = 6007, kFixedBase = 6008, kFixedLabel1 = 7068,
        kOk = 1, kClear = 7067,
        kResults = 6644, kShow = 6603, kDelete = 6647, kPrint = 6726, kSave = 6600, kLoad = 6602,
        kRefineGroup = 6655, kRefineCodeLabel = 6656, kRefineCode = 6665, kRefineAdjacent = 6604,
        kRefineAnd = 6605, kRefineOr = 6660, kRefineNot = 6661, kRefineLabel = 6611, kRefineText = 6607,
        kRefineHistory = 6664, kRefine = 6645,
        kCrossGroup = 6654, kCrossAnd = 6668, kCrossOr = 6608, kCross1Not2 = 6609, kCross2Not1 = 6610,
        kCross = 6646,
    };
    /// The eight fixed edits in field order.
    static const int kFixedEdits[8];

    SearchFind();
    ~SearchFind() override;

    void SetSearchPanes(SearchPanes *panes);
    SearchPanes *Panes() const { return panes_; }
    void SetPrintUtility(PrintUtility *print) { print_ = print; }
    /// The print templates of a library fetched before a printout, and the library of Load:
    /// the main frame's ImportPrintTemplates and GetTemplateLibrary by default.
    void SetTemplateImporter(std::function<int(UiWindow *, const std::string &)> importer) {
        importer_ = std::move(importer);
    }
    void SetTemplateLibrary(std::function<std::string()> library) { template_library_ = std::move(library); }

    // Sets and queries handed over by other views.
    void AddSets(const SearchSetInfo *sets, int count, int autoShow);
    void AddQueryToHistory(const std::string &text);
    /// The descriptors of the result lines in list order.
    std::vector<SearchSetInfo> Sets();
    const QueryHistory &History() const { return history_; }
    const FindModes &Modes() const { return modes_; }
    int AutoShow() const { return auto_show_; }
    const std::vector<FixedFindField> &FixedFields() const { return fixed_; }

    // The find modes and their screens.
    void FindSimple();
    void FindCcl();
    void FindFixed();
    void Clear();
    void SimpleBaseChanged();
    void FixedBaseChanged();
    void UpdateOk();
    /// The mode letter of the current tab ('S', 'C', 'F'; 0 without tabs).
    char CurrentMode() const;

    // The result list.
    void UpdateButtons();
    void Show();
    void Refine();
    void Cross();
    void Delete();
    void Print();
    void SaveToFile();
    void LoadFromFile();
    int GetSingleSelection();

    // History popups: the one open (none: null).
    void OpenHistory(int button);
    HistoryPopup *Popup() const { return popup_.get(); }

    void Refresh() override;
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void OnControlsCreated() override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    void AddSetLines(const SearchSetInfo *sets, int count);
    /// Server numbers every find anew: the lines an earlier find of the same query made (same
    /// library, base, query kind, query text and adjacency) give way to the new set, so running
    /// a find again leaves one line. Lines of refines, combinations and loads are not touched.
    void AddFoundSets(const SearchSetInfo *sets, int count, int autoShow, bool adjacent);
    void SetupCcl();
    void EnableRefine(bool on);
    void ShowFixedFields();
    /// The fixed edit sized for its field code: BAR 30 characters, ADM and BIB 9 digits, any
    /// other 50.
    void SizeFixedEdit(int id, const std::string &code);
    bool Usable(int id);
    bool Checked(int id);
    void SetChecked(int id, bool on);
    std::string Utf8Of(int id, size_t max);
    void SetUtf8(int id, const std::string &text);
    std::string CodeOf(int id);
    int EditOfHistoryButton(int button) const;

    SearchPanes *panes_ = nullptr;
    PrintUtility *print_ = nullptr;
    std::function<int(UiWindow *, const std::string &)> importer_;
    std::function<std::string()> template_library_;
    BaseListFile bases_;
    std::string simple_library_, simple_base_, fixed_library_, fixed_base_;
    bool adjacent_ = false;
    FindModes modes_;
    int auto_show_ = 0;
    std::vector<FixedFindField> fixed_;
    QueryHistory history_;
    /// The set numbers of the lines made by a find, with the adjacency that find was sent with.
    std::map<int32_t, bool> found_by_find_;
    std::unique_ptr<HistoryPopup> popup_, closed_popup_;
    int popup_target_ = 0;
    std::string popup_value_;
    bool first_update_ = true;
};

/// The query of the simple find as RequestC1011::Find builds it: "(c1 = (t1))", then
/// " op (c = (t))" for each further line with text; a later line takes the place of an empty
/// first one and loses its operator. Not cut: the caller refuses one longer than 500.
std::string SimpleFindQuery(const std::string &c1, const std::string &t1, const std::string &c2,
                            const std::string &t2, const std::string &c3, const std::string &t3,
                            const std::string &op2, const std::string &op3);
