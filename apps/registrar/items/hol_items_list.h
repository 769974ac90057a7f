// The holdings items list: the items of the current holdings record, one server screen line
// per item (C0215, paged), in the sort order chosen from code table "HOL-ITEM-SORT-TYPE"
// (C0104), above the holdings item form that shows the selected item. New, Duplicate and Delete
// (C0216 DELETE) act on the items; the sort type is kept in ZadIvi.ini [HolItemList]
// ItemSortType from one run to the next.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/form_view.h"

class CurrentItem;
class HolItemExpand;

class HolItemsList : public ABaseFormView {
public:
    static constexpr int kTemplate = 5108;
    static constexpr int kList = 7147, kSortType = 7160, kSortLabel = 7161, kNew = 6078,
                         kDuplicate = 6604, kDelete = 6126;
    static constexpr const char *kSection = "HolItemList";
    static constexpr const char *kSortKey = "ItemSortType";
    static constexpr const char *kSortTable = "HOL-ITEM-SORT-TYPE";

    HolItemsList();
    /// Writes the sort type back to ZadIvi.ini.
    ~HolItemsList() override;

    void SetItemForm(HolItemExpand *form) { form_ = form; }
    /// The item Registrar is looking at (the frame's); none: no holdings record.
    void SetCurrentItem(CurrentItem *item) { current_ = item; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;

    /// Empties the list and the combo, disables the form and clears the item form.
    void Clear();
    /// The sort types of the holdings library into the combo; a sort type the table does not
    /// hold becomes its first code (empty without rows).
    void LoadSortTypes();
    /// The first page positioned on the item; 0, or the failure's status (shown).
    int QueryItems(int32_t item_sequence);
    /// Placeholders for the reply's total, its caption, its position selected.
    void ShowItems();
    /// After a save (the stored item) or a Cancel (0, the selection shown again).
    void ReloadAfterSave(int32_t item_sequence);

    const std::string &SortType() const { return sort_type_; }
    int32_t SelectedItem() const { return selected_; }

protected:
    bool OnCommand(int id, int code) override;

private:
    bool HasHolding() const;
    void OnSelection();
    void OnSortChanged();
    void OnNew();
    void OnDuplicate();
    void OnDelete();

    HolItemExpand *form_ = nullptr;
    CurrentItem *current_ = nullptr;
    int32_t selected_ = 0;
    std::string sort_type_;
};
