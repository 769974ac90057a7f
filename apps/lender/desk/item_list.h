// The items of the current item's record (`ItemList`, form 5092, C0414 ITEM or LOAN as a paged
// line source) over `lender::ItemExpand`, with the item commands, the list kind's switch and
// its sort types (C0104 TEXT of ITEM-SORT-TYPE and LOAN-SORT-TYPE, fetched once a library).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

namespace lender {
class ItemExpand;
}

class ItemList : public ABaseFormView {
public:
    static constexpr int kTemplate = 5092, kTabs = 7148, kList = 7147, kHoldReq = 7154, kClaimReturn = 7151,
                         kLost = 7152, kRecall = 7162, kItemSlip = 7155, kPushItem = 7156, kRefresh = 7157,
                         kRfid = 7158, kFilter = 7159, kSortCaption = 7161, kSort = 7160;
    /// A sort code and its text.
    struct SortCode {
        std::string code, text;
    };

    ItemList();
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// Everything read again for the current item (cleared and reset without one).
    void Refresh() override;
    void SetExpandPane(lender::ItemExpand *pane) { expand_ = pane; }
    /// C0414 of the current record with the kind's sort type around the item; 0 or the
    /// error code (shown).
    int LoadList(int32_t itemSequence);
    /// Placeholders for the reply's total, the index (else line 0) selected.
    void ShowList(int index);
    void OnSelChange();
    const LenderItemKey &Key() const { return key_; }
    const std::vector<SortCode> &ItemSorts() const { return itemSorts_; }
    const std::vector<SortCode> &LoanSorts() const { return loanSorts_; }

    void OnHoldReq();
    void OnClaimReturn();
    void OnLost();
    void OnRecall();
    void OnItemSlip();
    void OnPushItem();
    void OnRefresh();
    void OnRfid();
    void OnFilter();
    void OnSortChange();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// The sort types checked against the codes and the combo filled for the kind.
    void FillSorts();
    /// The list read again around the selected item.
    void Reload();
    std::vector<SortCode> itemSorts_, loanSorts_;
    std::string sortLibrary_;
    bool sortsFetched_ = false;
    LenderItemKey key_{};
    lender::ItemExpand *expand_ = nullptr;
};

#include "client/frame/base_dialog.h"

/// One item of a record chosen (dialog 5081): the record's description over its items (C0414
/// ITEM, paged), sorted by an item sort type. The start asks the document number
/// ("DocNoDialog") unless given; a record without items shows "ItemListEmpty".
class UtilItemList : public ABaseDialog {
public:
    static constexpr int kTemplate = 5081, kOk = 6977, kDescription = 6587, kItems = 6627, kSortCaption = 6095,
                         kSort = 6370;
    /// *status: 0 ready to show, 1 cancelled or no items, else the failed request's code.
    UtilItemList(UiWindow *parent, int32_t *docNumber, int32_t *itemSequence, std::string *itemText, int *status);
    /// The item text of a line key: its barcode without trailing blanks, else the document
    /// number as 9 digits, "-" and the key's 6-character item sequence.
    static std::string ItemText(int32_t docNumber, const std::string &key);
    const std::string &SortType() const { return sortType_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    void OnSortChange();
    void SelectReplyLine();
    int32_t *docOut_, *sequenceOut_;
    std::string *textOut_;
    int32_t docNumber_ = 0;
    std::string sortType_;
    std::vector<ItemList::SortCode> sorts_;
};

/// UtilItemList shown modally when it could start: 1 an item chosen (the outputs written), 2
/// otherwise.
int RunUtilItemList(UiWindow *parent, int32_t *docNumber, int32_t *itemSequence, std::string *itemText);
