// The tab strip above the screens of a form view: tabs named from the text layer and numbered
// from two screens on, drawn by state fonts, disabled tabs refused, and the owner form told
// which screen to show.
#pragma once

#include <string>
#include <vector>

#include "client/text/fonts.h"
#include "client/ui/screen_audit.h"
#include "client/ui/ui.h"

// Tab strip notifications as the system numbers them (WM_NOTIFY: wParam the control's id,
// lParam the code).
enum : int { TCN_SELCHANGE = -551, TCN_SELCHANGING = -552 };

class AScreenTabCtrl : public UiWindow, public UiAuditedTabs {
public:
    static constexpr int kMaxTabs = 20;
    static constexpr size_t kMaxText = 255;
    /// Draw states of a tab.
    enum : int { kStateNormal = 0, kStateSelected = 1 };

    AScreenTabCtrl(UiWindow *owner_form, int screen_count);

    /// Drops the tab-stop style and makes the tabs "Screen0", "Screen1", ... (runs once the
    /// window exists).
    virtual void SetupTabs();
    /// Translated (control "Tab" of the owner form), numbered, inserted and enabled; the index
    /// or -1 (an index above 19 is ignored).
    int InsertTab(int index, const std::string &text);
    /// InsertTab without the translation.
    int AddTab(int index, const std::string &text);
    /// Numbers the text (no translation) and shows it.
    void SetTabText(int index, const std::string &text);
    void TranslateTabTexts();
    void SetTabParam(int index, int enabled);
    void SetTabParamQuiet(int index, int enabled);
    /// Removes the owner form's screen keys, deletes every tab, takes the count and lets the
    /// form add its keys again; the caller adds the tabs.
    void SetScreenCount(int count);
    int ScreenCount() const { return screens_; }
    void SelectTab(int index);
    void RememberSelection() { pending_ = CurrentTab(); }
    void ApplyPendingSelection();
    int PendingSelection() const { return pending_; }
    /// SetControlState of the owner form for each id, up to the first -1.
    void SetFormControlsState(int state, const std::vector<int> &ids);

    int TabCount() const { return int(texts_.size()); }
    int CurrentTab() const { return Selection(); }
    // The screen audit chooses each tab as a click does.
    int AuditTabCount() const override { return TabCount(); }
    int AuditCurrentTab() const override { return CurrentTab(); }
    std::string AuditTabText(int index) const override {
        return index >= 0 && size_t(index) < Items().size() ? Items()[size_t(index)] : std::string();
    }
    void AuditChooseTab(int index) override { SelectTab(index); }
    int PreviousSelection() const { return previous_; }
    bool TabEnabled(int index) const {
        return index >= 0 && index < TabCount() && enabled_[size_t(index)] != 0;
    }
    const std::string &TabText(int index) const { return texts_[size_t(index)]; }

    /// The selection the user (or SelectTab) made: a disabled tab gives way to the previous
    /// one; else the owner form shows the screen and hears 1336. The notification's result.
    int64_t OnSelectionChanged();
    /// Draws the tab in its rectangle with the font of its state.
    void DrawItem(int index, int state);
    /// Draws every tab.
    void Paint();

protected:
    void OnCreated() override;

private:
    std::string FormName() const;
    std::string Numbered(int index, const std::string &text) const;
    void ShowItems();
    UiWindow *owner_;
    int screens_;
    int previous_ = 0;
    int pending_ = -1;
    DcObjectStack stack_;
    std::vector<std::string> texts_;
    std::vector<int> enabled_;
};
