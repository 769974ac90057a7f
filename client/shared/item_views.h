// The form views of the item screens: an item's loan history (or that of every item of a
// record) as a paged list, its total in the tab caption.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/form_view.h"

/// The loan history of one item (all-items flag 0) or of every item of a record (flag 1, item
/// sequence 0), paged from Server (C0146).
class ItemHistoryList : public ABaseFormView {
public:
    static constexpr int kTemplate = 4043, kTabs = 6867, kList = 6866;
    ItemHistoryList();
    /// Stored only; the next Refresh loads.
    void SetRecord(const std::string &library, int32_t document, int32_t itemSequence,
                   int allItems);
    void OnInitialUpdate() override;
    /// An incomplete record (no document number, or no item sequence without the all-items
    /// flag) empties and disables the view without a request.
    void Refresh() override;
    void OnFormInitialized() override;

private:
    void UpdateTabCaption();
    std::string library_;
    int32_t document_ = 0, itemSequence_ = 0;
    int allItems_ = 0;
};
