// The navigation trees of Purveyor's pages: every item stands for a command of the page's
// layout, its caption is window.dat's text of (tree, key) followed by a text of the record the
// page shows; choosing an item shows the command's views. And the main tab view whose strip
// resets the search bars and selects a page's default item when a page is activated.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/frame/main_tab_view.h"
#include "client/frame/switch_tree.h"

class TabLayout;
class IndexPaneStack;

class PurveyorTree : public ABaseSwitchTree {
public:
    /// An item: its command, its parent's command (-1 a root) and its caption key.
    struct Item {
        int command, parent;
        const char *key;
    };
    PurveyorTree(const std::string &name, TabLayout *layout, std::vector<Item> items, int commands);
    /// The tree window, its items, the layout's saved heights and the first captions.
    bool CreatePageTree(UiWindow *parent, int id, const UiRect &rect);
    void OnItemActivated(int item, int command) override;
    int GetCommandCount() override { return commands_; }
    /// The caption of the command's item as shown; "???" for a command the tree does not hold.
    std::string CaptionOf(int command) const;
    /// The item's caption key; empty for a command the tree does not hold.
    std::string KeyOf(int command) const;
    TabLayout *Layout() const { return layout_; }

protected:
    /// The texts appended to the captions (by command); empty: the caption and a blank.
    virtual std::string AppendedText(int command) const;
    /// Sets every caption from window.dat and AppendedText.
    void UpdateCaptions();
    /// The caption from window.dat (the key when there is no text for it).
    std::string BaseCaption(int command, const std::string &key);
    int ItemOf(int command) const;
    virtual bool RefreshesAtCreation() const { return true; }

    TabLayout *layout_;
    std::vector<Item> items_;
    int commands_;
    std::vector<std::string> texts_;  // the appended texts by command
};

/// Orders: the list, the order with its budgets, invoices, arrivals, copies, claims and log,
/// the title and the order's triggers. The appended texts are C0520's of the current order.
class OrderTree : public PurveyorTree {
public:
    static constexpr int kId = 7166, kCommands = 10;
    explicit OrderTree(TabLayout *layout);
    void RefreshItems() override;
};

/// The current invoice: the invoice, its general part and its line items (C0520 "INVOICE").
class InvoiceTree : public PurveyorTree {
public:
    static constexpr int kId = 7168, kCommands = 3;
    explicit InvoiceTree(TabLayout *layout);
    void RefreshItems() override;
};

/// Administration: budgets, vendors, currencies, new messages, triggers, budget transfers.
class AdminTree : public PurveyorTree {
public:
    static constexpr int kId = 7169, kCommands = 8;
    explicit AdminTree(TabLayout *layout);

protected:
    std::string AppendedText(int) const override { return ""; }
    bool RefreshesAtCreation() const override { return false; }
};

/// The order index and the new and cancelled orders list (its line count in parentheses).
class IndexTree : public PurveyorTree {
public:
    static constexpr int kId = 7167, kCommands = 3;
    explicit IndexTree(IndexPaneStack *layout);
    void RefreshItems() override;

protected:
    std::string AppendedText(int command) const override;
};

/// The serials page's tree while no serials part registered its own (purveyor_views.h): no
/// items, the page shows the default panes.
class SerialPlaceholderTree : public PurveyorTree {
public:
    static constexpr int kId = 7170, kCommands = 20;
    explicit SerialPlaceholderTree(TabLayout *layout);
    void OnItemActivated(int item, int command) override;
};

/// The strip of Purveyor's main tab view: its page hooks go to the frame.
class PurveyorTabCtrl : public AMainTabCtrl {
public:
    explicit PurveyorTabCtrl(ABaseMainTabView *view) : AMainTabCtrl(view) {}
    std::function<void()> onPageActivated, onSelectPageCommand;

protected:
    void OnPageActivated() override {
        if (onPageActivated) onPageActivated();
    }
    void SelectPageCommand() override {
        if (onSelectPageCommand) onSelectPageCommand();
    }
};

// Each program's main tab view lives in its program's namespace (the programs share the name).
namespace purveyor {
class MainTabView : public ABaseMainTabView {
public:
    PurveyorTabCtrl *Tabs() const { return static_cast<PurveyorTabCtrl *>(Strip()); }

protected:
    std::unique_ptr<AMainTabCtrl> MakeStrip() override { return std::make_unique<PurveyorTabCtrl>(this); }
};
}  // namespace purveyor
