// The order index: a form view that browses one of Server's order indexes (an index type, a
// search text and ten filters kept in the common ZadIvi.ini) in pages of 20 both ways, shows
// the selected order in a linked OrderShowExpand, prints its information sheet and hands the
// chosen order to the main frame or to its hosting dialog; and that modal dialog, which
// returns the chosen order to its caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/frame/form_dialog.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class OrderShowExpand;
class AListBox;
class PrintUtility;

/// The print utility the order index prints with where its view was given none (null: the
/// view's Print asks Server for nothing).
void SetOrderIndexPrintUtility(PrintUtility *print);

/// What a caller sets the index dialog to before it opens. Only a flag of exactly "N" is
/// applied: the index type and the search text go into their edits and the dialog searches
/// at once. The other fields belong to the caller; the index ignores them.
struct OrderIndexPreset {
    std::string flag;         // 1 character
    std::string index_type;   // up to 5 characters
    std::string search_text;  // up to 35 characters
    std::string second_flag;  // 1 character, ignored
    std::string several;      // "Y" for several entries, ignored
};

class IndexList : public ABaseFormView {
public:
    static constexpr int kTemplate = 4055;
    static constexpr int kTabs = 6001, kIndexType = 7001, kSearchText = 6999, kList = 7000,
                         kFilter = 7003, kClearFilter = 7017, kPrint = 7034, kOk = 1, kCancel = 2;
    static constexpr int kSubLibrary = 7010, kOrderStatus = 7011, kOrderGroup = 7013,
                         kOrderType = 7015, kOrderMethod = 7014, kArrivalStatus = 7016,
                         kInvoiceStatus = 7020, kRushIndicator = 7024, kFromDate = 7022,
                         kToDate = 7023;
    /// A page of Server's order index.
    static constexpr int kPageLines = 20;
    /// Filling the visible area stops after this many pages.
    static constexpr int kMaxFillPages = 50;

    IndexList();
    ~IndexList() override;

    void SetLibrary(const std::string &library) { library_ = library.substr(0, 5); }
    const std::string &Library() const { return library_; }
    void SetOrderView(OrderShowExpand *view) { order_view_ = view; }
    void SetPrintUtility(PrintUtility *print) { print_ = print; }
    /// Empties the filters, puts the index type and the search text (each when given) into
    /// their edits and searches, at once outside dialog mode, else at the first refresh.
    void Preset(const char *flag, const char *indexType, const char *searchText,
                const char *further);

    const OrderKey &Key() const { return key_; }
    bool MoreBefore() const { return more_before_; }
    bool MoreAfter() const { return more_after_; }
    int LineCount() const { return line_count_; }
    bool AutoFilter() const { return auto_filter_; }
    bool SearchOnStart() const { return search_on_start_; }

    void OnInitialUpdate() override;
    void Refresh() override;
    void OnFormInitialized() override;
    /// The filters are taken as they stand, for the settings written when the view goes.
    bool CanClose() override;

    /// "Filter": the filters and the index from the search text; 0 or Server's error.
    virtual int Search();
    /// "Ok" and a double click: the selected order to the hosting dialog or the main frame.
    virtual void Choose();
    /// "Print": the selected order's information sheet.
    virtual void Print();
    /// "ClearFilter": every filter emptied, then a search.
    void ClearFilter();

protected:
    bool OnCommand(int id, int code) override;

private:
    void ReadSettings();
    /// The index type, the filters and the dates as the controls show them, while they exist.
    void CaptureFilters();
    void WriteSettings();
    void ClearView();
    void OnSelection();
    void SetNavigationMarks();
    void FillVisibleArea();
    /// A page after the last line ('N') or before the first ('P'): the lines added, -1 on
    /// error (shown).
    int FetchPage(char direction);
    void OnPastBottom();
    void OnPastTop();
    void OnFilterChanged(int id);
    std::string EditText(int id);
    void SetEditText(int id, const std::string &text);
    AListBox *List();

    std::string library_, shown_library_;
    OrderShowExpand *order_view_ = nullptr;
    PrintUtility *print_ = nullptr;
    OrderKey key_{};
    int line_count_ = 0;
    bool more_before_ = false, more_after_ = false;
    bool auto_filter_ = true, search_on_start_ = true;
    bool preset_ = false, once_ = false, settings_read_ = false, paging_ = false, searched_ = false;
    OrderIndexPreset preset_buffer_;
    struct Kept {
        std::string index_type = "ONX";
        std::string filters[8];
        long from_date = 0, to_date = 0;
    } kept_;
};

/// The modal order index: IndexList above an OrderShowExpand.
class IndexListDlg : public ABaseFormDlg {
public:
    IndexListDlg(UiWindow *parent, const std::string &library, int32_t *document,
                 int32_t *orderSequence, std::string *orderNumber, const OrderIndexPreset *preset);
    ~IndexListDlg() override;
    /// The chosen order (document number, order sequence, order number text) into the
    /// caller's variables; the dialog ends with OK.
    int FormDlgHook(int, int, int64_t, int64_t, void *) override;
    IndexList *ListView() const { return list_; }
    OrderShowExpand *OrderView() const { return order_; }

protected:
    bool OnInitDialog() override;

private:
    std::string library_;
    int32_t *document_, *order_sequence_;
    std::string *order_number_;
    const OrderIndexPreset *preset_;
    IndexList *list_ = nullptr;
    OrderShowExpand *order_ = nullptr;
    std::unique_ptr<ABaseFormView> views_[2];
};

/// Runs the order index modally for the library: 1 when an order was chosen (its document
/// number, order sequence and, when orderNumber is given, order number written), 2 when
/// cancelled (the three left as they were). preset may be null.
int RunIndexListDialog(UiWindow *parent, const std::string &library, int32_t *document,
                       int32_t *orderSequence, std::string *orderNumber,
                       const OrderIndexPreset *preset = nullptr);
