// The items list: the items of a record, of a subscription copy or of an order in the sort
// order the user picks, paged from Server (C0122), above the item editing pane that shows the
// selected item; its buttons make, duplicate and delete items, print an item's label, write
// its RFID tag and open the global-change, binding and completed-volume dialogs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/frame/form_view.h"
#include "client/shared/item_expand.h"
#include "client/shared/key_parsers.h"

class PrintUtility;
class RfidReader;

/// What the list tells its host of the current line: flag 0, the item (null without a selected
/// line), the item sequence and three zeros (the host's `PaneStack::OnItemNotify`).
using ItemsListNotify = std::function<void(int flag, void *item, int64_t a, int64_t b, int64_t c, int64_t d)>;

/// The dialogs the list opens, replaced by tests: each returns what the dialog returned
/// (global changes: 1 changed; binding: negative when it did not open). Unset, they are
/// `RunGlobalChangesDialog`, `RunBindListDialog` and `RunCompletedVolDialog`.
struct ItemsListDialogs {
    std::function<int(UiWindow *parent, const std::string &library, int32_t document, int32_t item)> global_changes;
    std::function<int(UiWindow *parent, const std::string &library, int32_t document, int32_t item)> bind_list;
    std::function<int(UiWindow *parent, const std::string &library, int32_t document)> completed_volumes;
};
void SetItemsListDialogs(ItemsListDialogs dialogs);

class ItemsList : public ABaseFormView, public ItemListLink {
public:
    static constexpr int kTemplate = 4044;
    static constexpr int kTabs = 6015, kList = 6871, kSortType = 6872, kSortLabel = 6873, kNew = 6868,
                         kDuplicate = 6870, kDelete = 6869, kLabel = 6875, kGlobalChanges = 6988,
                         kBindDiscard = 6877, kCompletedVol = 6879, kRefresh = 7050, kRfid = 6997;
    static constexpr const char *kSection = "ItemList";

    ItemsList();
    ~ItemsList() override;

    void SetExpandView(ItemExpand *view) { expand_ = view; }
    void SetNotify(ItemsListNotify notify) { notify_ = std::move(notify); }
    /// The print utility of the labels (none: the process's of the order index, else no label).
    void SetPrintUtility(PrintUtility *print) { print_ = print; }

    /// Mode 0: the items of a record, positioned on an item (0 none). Nothing is loaded until
    /// the next Refresh; an empty library or document 0 clears the view then.
    void SetRecord(const std::string &library, int32_t document, int32_t position_item);
    /// Mode 2: the items of an order; an empty order number clears the view at the refresh.
    void SetOrderRecord(const std::string &library, int32_t document, int32_t position_item,
                        const std::string &order_number);
    /// Mode 1: the items of a subscription copy, sorted by the serial sort type.
    void SetSubscriptionRecord(const std::string &library, int32_t document, int32_t copy_sequence);

    void OnItemChanged(int32_t item_sequence) override;

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;

    const ItemKey &CurrentItem() const { return current_; }
    const std::string &SortType() const { return sort_type_; }
    int SortMode() const { return sort_mode_; }
    int Mode() const { return mode_; }

protected:
    bool OnCommand(int id, int code) override;

private:
    void SetSortMode(int mode);
    void ReadSortType();
    int LoadItems(int32_t position_item);
    void FillList();
    void ReloadAndFill();
    void ClearView();
    void OnSelection();
    void UpdateButtons();
    ItemKey BaseKey() const;
    void OnNew();
    void OnDuplicate();
    void OnDelete();
    void OnLabel();
    void OnGlobalChanges();
    void OnBind();
    void OnCompletedVolumes();
    void OnRfid();
    void OnSortChanged();
    void FocusList();

    ItemExpand *expand_ = nullptr;
    ItemsListNotify notify_;
    PrintUtility *print_ = nullptr;
    std::unique_ptr<RfidReader> rfid_;
    ItemKey current_{};
    std::string library_, shown_library_, order_number_, sort_type_;
    int32_t document_ = 0, position_item_ = 0, copy_sequence_ = 0;
    int mode_ = 0, sort_mode_ = 1;
};
