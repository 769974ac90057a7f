// The order list: the upper pane of the order page. The current title's orders, one server line
// each, paged from C0502; the selected one is the current order and is shown in the order form
// below. New, Duplicate, Delete (C0516 with the checks, then forced once the user agreed; the
// deletion list printed), Print (the information sheet, the cancellation letter or the vendor's
// letter, C0508) and Send (the vendor's letter; an order that goes by EDI prints nothing).
#pragma once

#include <cstdint>

#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class AListBox;
class OrderForm;

class OrderList : public ABaseFormView, public LowerViewLinked {
public:
    static constexpr int kTemplate = 5033;
    static constexpr int kTabs = 7495, kList = 6780, kNew = 6879, kDuplicate = 6880, kDelete = 6446,
                         kPrint = 6447, kSend = 6448;
    /// The reply code of a letter that went to the vendor by EDI.
    static constexpr int kSentByEdi = 15;

    OrderList();

    void SetExpandView(OrderForm *form) { form_ = form; }
    OrderForm *ExpandView() const { return form_; }
    /// The layout's link: the order form below, which learns its list.
    void SetLowerView(UiWindow *view) override;
    const OrderLineKey &Key() const { return key_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The orders of the current title, positioned on the current order.
    void Refresh() override;
    /// The list again, positioned on the order of the sequence (-1: the selection as it is).
    void ReloadAt(int32_t sequence);
    void OnSelChange();

    void OnNew();
    void OnDuplicate();
    void OnDelete();
    void OnPrint();
    void OnSend();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// The first page positioned on the sequence (0 none); false after a failure (shown, the
    /// list and form cleared).
    bool Load(int32_t sequence);
    void FillFromSource();
    void ClearAll();
    void ReloadKeepingSelection();
    /// The vendor's letter printed; by EDI "EDIPrint"; the list reloaded in every case.
    void SendLetter();
    void Refill(int lines, int select);
    AListBox *List();

    OrderForm *form_ = nullptr;
    OrderLineKey key_{};
};
