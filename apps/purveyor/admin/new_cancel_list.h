// The order index page's list of the library's new and cancelled orders (C0517, paged), filtered
// by order type, material, order group, vendor and open dates; the selected order shown in the
// order display below, opened on the order page, its information sheet printed (C0508
// "P-INFO"), and one, several or all listed orders deleted (C0516) with their deletion lists
// printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"

class AListBox;

/// The key at the end of a line of the list: document number 9 | order sequence 5.
struct OrderIndexKey {
    int32_t docNumber = 0;
    int32_t sequence = 0;
    /// The shared parser's reading (`ParseCancelIndexKey`); a null key gives 0 and 0.
    static OrderIndexKey Parse(const char *key);
};

class NewCanIndexList : public ABaseFormView, public OrderDisplayLinked, public LineCountedView {
public:
    static constexpr int kTemplate = 5068;
    static constexpr int kOrderType = 6386, kMaterial = 6388, kOrderGroup = 6390, kVendor = 6392,
                         kVendorButton = 6376, kDateFrom = 6394, kDateTo = 6396;
    static constexpr int kFilter = 6401, kClearFilter = 6402, kPrint = 6400, kExpand = 6403, kDelete = 6404,
                         kDeleteAll = 6405, kList = 6398, kTabs = 7509;
    /// Positions sent per deletion request.
    static constexpr int kChunk = 20;

    NewCanIndexList();
    ~NewCanIndexList() override;

    void SetExpandView(OrderShowExpand *view) override { expand_ = view; }
    OrderShowExpand *ExpandView() const { return expand_; }
    /// The lines of the list, placeholders of pages not fetched included.
    int GetLineCount() override;
    const OrderIndexKey &Key() const { return key_; }
    const std::string &RefreshedLibrary() const { return library_; }
    bool RefreshOnFilterEnter() const { return refresh_filter_; }
    bool RefreshOnLibraryChange() const { return refresh_on_start_; }

    void OnInitialUpdate() override;
    void Refresh() override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnFormInitialized() override;

    void RunFilter();
    void OnClearFilter();
    void OnFilterEnter();
    void OnSelChange();
    void OnExpand();
    void OnPrint();
    void OnDelete();
    void OnDeleteAll();
    void OnVendorList();
    /// 1 when the order was deleted, 0 when not.
    int DeleteOrder(int32_t docNumber, int32_t sequence);

protected:
    bool OnCommand(int id, int code) override;

private:
    void LoadFilters();
    void SaveFilters();
    /// The six filter values of the controls into the copy that is saved as the view goes
    /// (its controls are gone by then).
    void TakeFilters();
    void ApplyFilters();
    void ClearAll();
    void UpdateButtons();
    /// The positions (1-based, list order) in chunks: asked first, the titles, the lists
    /// printed, the result shown, the filter run again.
    void DeleteMany(const std::vector<int32_t> &positions);
    std::vector<int> SelectedLines();
    std::string FieldText(int id, size_t width);
    AListBox *List();

    OrderShowExpand *expand_ = nullptr;
    OrderIndexKey key_;
    std::string library_;
    bool refresh_filter_ = true, refresh_on_start_ = true;
    bool loaded_filters_ = false;
    std::string filter_texts_[4];
    long filter_dates_[2] = {0, 0};
};
