// The multiple orders: a title search whose chosen hits become one multi-order on Server
// (C0530, C0531), the form of the order data they share that runs the multi-order's steps
// with their printouts (C0532), and the distribution of the ordered units over sub-libraries
// and collections when items are made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

/// One distribution line as the caller receives it: sub-library and collection (5 characters
/// and a terminator each) and the units.
struct MultiItemRow {
    char subLibrary[6];
    char collection[6];
    int32_t units;
};
static_assert(sizeof(MultiItemRow) == 16, "the distribution line is a 16-byte block");

/// The search of titles and the choice of hits to order.
class MultiOrderDlg : public ABaseDialog {
public:
    static constexpr int kTemplate = 5019;
    static constexpr int kLabel = 6409, kSearch = 6410, kList = 6415, kSearchNow = 6411, kOrder = 6412,
                         kOrderAll = 6413;
    static constexpr int kSearchWidth = 30;
    /// Positions sent per C0531 request.
    static constexpr int kBlock = 20;

    /// The result places are never written; *failed becomes 0.
    MultiOrderDlg(UiWindow *parent, int32_t *document, int32_t *sequence, int *failed);

    void OnSearchNow();
    void OnOrderSelected();
    void OnOrderAll();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    /// Return runs SearchNow: the dialog has no OK.
    void OnOK() override;

private:
    void UpdateSearchNow();
    /// The multi-order form; its answer 1 runs the search again.
    void RunForm();
    AListBox *List();
    std::string library_;
};

/// The order data common to all chosen titles and the multi-order's steps.
class MultiOrderForm : public AScreenDialog {
public:
    static constexpr int kTemplate = 5020;
    static constexpr int kVendorCode = 6418, kVendorButton = 6419, kVendorName = 6421, kUnits = 6424,
                         kQuantityText = 6426, kCreateItems = 6427, kBudget = 6431, kBudgetButton = 6432,
                         kTotalPrice = 6433, kMessage = 6334;

    explicit MultiOrderForm(UiWindow *parent);

    /// The steps of OK; true when all ran (the dialog then closes with OK).
    bool RunSteps();
    void OnVendorList();
    void OnBudgetList();
    void OnVendorConfirmed();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    void UpdateOk();
    void ReadControls();
    void FillControls();
    /// The message line cleared, the step sent, its failure shown: true on success.
    bool Step(int mode, const char *progress);
    void Progress(const char *key);
    std::string library_;
};

/// The distribution of the units of a multi-order over sub-libraries and collections.
class MultiItemsForm : public AScreenDialog {
public:
    static constexpr int kTemplate = 5018;
    static constexpr int kList = 6001, kSubLibrary = 6060, kCollection = 6126, kUnits = 6125,
                         kDistributed = 6085, kTotal = 6136, kAdd = 6029, kDelete = 6038;
    static constexpr int kMaxLines = 100;

    MultiItemsForm(UiWindow *parent, const std::string &library, int32_t total);

    /// Adds the line of the chosen sub-library, collection and units (the checks first).
    void OnAdd();
    void OnDelete();
    int32_t Distributed() const { return distributed_; }
    /// The lines' blocks in list order.
    std::vector<MultiItemRow> Rows();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    void ResetInput();
    void UpdateAdd();
    void ShowDistributed();
    void OnSubLibraryChange();
    std::string SubLibrary();
    std::string Collection();
    AListBox *List();
    std::string library_;
    int32_t total_;
    int32_t distributed_ = 0;
};

/// Runs the distribution dialog; with answer 1 the lines' blocks are in rows (room for 100)
/// and their number in *count. 2 when the dialog was not made.
int RunMultiItemsForm(UiWindow *parent, const std::string &library, int32_t total, MultiItemRow *rows,
                      int32_t *count);

/// The main frame's multiple-orders command: MultiOrderDlg over the parent.
void RunMultiOrderDialog(UiWindow *parent);
