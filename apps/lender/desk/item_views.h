// The item tab's tree and its item views: `ItemTree` (7163) with the pages of the item tab and
// Server's texts behind the captions (C0460 ITEM); `lender::ItemExpand` (form 4053), the
// item under the item list (C0152); `ItemExpandItem` (form 5136), the current item with its
// commands; `ItemLoan` (form 5173), the item's current loan (C0462) with Bor and Renew.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/form_view.h"
#include "client/frame/switch_tree.h"

class ATabBrowser;

class ItemTree : public ABaseSwitchTree {
public:
    static constexpr int kPages = 11;
    ItemTree() : ABaseSwitchTree("ItemTree") {}
    /// Makes the tree with its nodes (roots bold and expanded), the item panes' 11 page
    /// heights loaded from [ItemTree] and the captions refreshed; false when the tree cannot be
    /// made (no nodes then).
    bool Create(UiWindow *parent, int id, const UiRect &rect);
    void OnItemActivated(int item, int command) override;
    /// Each node's caption followed by its Server text (C0460 ITEM for the current item):
    /// "%s %s"; "???" for a page without caption.
    void RefreshItems() override;
    int GetCommandCount() override { return kPages; }

    /// The caption key of a page, null for a page without one.
    static const char *CaptionKey(int page);
    /// The C0460 text index (0-based) of a page, -1 for none.
    static int TextIndex(int page);
};

/// The lender-side C0423 LOST and C0450 bill of an item: asks "ConfirmLoanLost", reads the
/// cost (C0450 GET), asks it with ManualReplacement, marks the loan lost (C0423 LOST) and
/// prints the bill (C0450 PUT on "LostMaterialBill"); a bill that fails once the loan is lost
/// is offered again ("LostBillRetry"). 1 when the loan was marked lost.
int RunItemLost(UiWindow *owner, const std::string &library, int32_t docNumber, int32_t itemSequence);

namespace lender {

class ItemExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 4053, kTabs = 6002, kBrowser = 6991;
    ItemExpand();
    void OnFormInitialized() override;
    /// C0152 of the item into the browser: 1 shown; 0 (cleared and disabled) without library
    /// or document, or when the request failed (not shown).
    int ShowItem(int32_t docNumber, int32_t itemSequence);
    void ClearItem();
    bool Shown() const { return shown_; }
    ATabBrowser *Browser() const { return browser_; }

private:
    ATabBrowser *browser_ = nullptr;
    bool shown_ = false;
};

}  // namespace lender

class ItemExpandItem : public ABaseFormView {
public:
    static constexpr int kTemplate = 5136, kTabs = 7459, kBrowser = 7380, kHoldReq = 7154, kClaimReturn = 7151,
                         kLost = 7152, kItemSlip = 7155, kPushItem = 7156, kRefresh = 7157;
    ItemExpandItem();
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The current item's text (C0152) and the buttons by its loan letter; cleared and
    /// disabled without item or library, or when C0152 fails (not shown).
    void Refresh() override;
    ATabBrowser *Browser() const { return browser_; }

    void OnHoldReq();
    void OnClaimReturn();
    void OnLost();
    void OnItemSlip();
    void OnPushItem();
    void OnRefresh();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// Steps 2 and 3 of the refresh: C0152 and the buttons.
    void Load();
    void ClearAndDisable();
    ATabBrowser *browser_ = nullptr;
};

class ItemLoan : public ABaseFormView {
public:
    static constexpr int kTemplate = 5173, kBrowser = 7381, kBor = 7273, kRenew = 7274;
    ItemLoan();
    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The item's loan (C0462): Bor with a borrower, Renew for the letter A.
    void Refresh() override;
    ATabBrowser *Browser() const { return browser_; }

    /// The loan's borrower (C0413) becomes the current patron, shown on the patron page.
    void OnBor();
    /// The loan renewed through the renewal dialog, then read again.
    void OnRenew();

protected:
    bool OnCommand(int id, int code) override;

private:
    void ClearAndDisable();
    ATabBrowser *browser_ = nullptr;
};
