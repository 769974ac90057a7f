// The EDI error list of the administration page: the errors of the library's interchange with
// its vendors (C0534, paged), positioned by a number and filtered by a message type kept as
// [EDIErrorList] "Fiter" of the program's ZadIvi.ini; a line's order is shown in the order
// display below and opened, or its invoice opened, in the main frame.
#pragma once

#include <string>

#include "apps/purveyor/admin/line_keys.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"

class AListBox;

class EDIErrorList : public ABaseFormView, public OrderDisplayLinked {
public:
    static constexpr int kTemplate = 5053;
    static constexpr int kTabs = 7502, kNumber = 6845, kNumberLabel = 6844, kList = 6841, kOrder = 6842,
                         kInvoice = 6846, kFilter = 7562, kFilterLabel = 7563;

    /// The filter read from ZadIvi.ini.
    EDIErrorList();
    /// The filter written back.
    ~EDIErrorList() override;

    void SetExpandView(OrderShowExpand *view) override { expand_ = view; }
    const EDIErrorKey &Key() const { return key_; }
    int32_t Number() const { return number_; }
    const std::string &Filter() const { return filter_; }
    const std::string &LoadedLibrary() const { return loaded_; }

    void OnInitialUpdate() override;
    /// Loads the list when the current library changed since the last load.
    void Refresh() override;
    void OnFormInitialized() override;

    /// The first page for the current library, the number and the filter.
    void LoadList();
    void OnSelChange();
    void OnOrder();
    void OnInvoice();
    void OnNumberChanged();
    void OnFilterChanged();
    void ClearList();

protected:
    bool OnCommand(int id, int code) override;

private:
    void UpdateButtons();
    AListBox *List();

    OrderShowExpand *expand_ = nullptr;
    EDIErrorKey key_;
    int32_t number_ = 0;
    std::string filter_, loaded_;
    bool load_failed_ = false;
};
