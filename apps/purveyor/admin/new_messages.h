// The new messages of the administration page: the library's order-log entries that carry a
// reminder date (C0535, paged), the selected order shown in the order display below, opened on
// the order page, or its reminder dismissed (C0526 "RESET-TRIG").
#pragma once

#include <string>

#include "apps/purveyor/admin/line_keys.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"

class AListBox;

class NewMessages : public ABaseFormView, public OrderDisplayLinked {
public:
    static constexpr int kTemplate = 5054;
    static constexpr int kList = 6848, kOrder = 6849, kRefresh = 6850, kDismiss = 6851, kTabs = 7507;

    NewMessages();

    void SetExpandView(OrderShowExpand *view) override { expand_ = view; }
    OrderShowExpand *ExpandView() const { return expand_; }
    const MessageLineKey &Key() const { return key_; }
    /// The library of the last load; empty before one.
    const std::string &LoadedLibrary() const { return loaded_; }

    void OnInitialUpdate() override;
    /// Loads the list for the current library when it changed since the last load.
    void Refresh() override;
    void OnFormInitialized() override;

    /// Refresh: the list again for the library of the last load.
    void OnRefresh();
    void OnOrder();
    void OnDismiss();
    void OnSelChange();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// The first page into the list; false after a failure (nothing changed in the list).
    bool Load();
    void ClearAll();
    void UpdateButtons();
    AListBox *List();

    OrderShowExpand *expand_ = nullptr;
    MessageLineKey key_;
    std::string loaded_;
};
