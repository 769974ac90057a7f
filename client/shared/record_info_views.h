// The record information views of the item screens: Server's information text of a title
// (BibInfo), of the program's current item (ItemInfo), of an order (OrderShowExpand) and an
// item's circulation summary (ItemLenderSummaryList), each handed to the tab browser; and
// AGenView, the inert first view of a splitter row.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/form_view.h"
#include "client/ui/ui.h"

class ATabBrowser;

/// The program's current record as ItemInfo reads it; each program supplies its own.
class CurrentItemRecord {
public:
    virtual ~CurrentItemRecord() = default;
    virtual std::string CurrentLibrary() const = 0;
    virtual int32_t CurrentDocNumber() const = 0;
    virtual int32_t CurrentItemSequence() const = 0;
};
/// The program's current record (none: ItemInfo shows nothing).
void SetCurrentItemRecord(const CurrentItemRecord *record);

/// The common part: the screen tab and the tab browser following the form's four edges.
class RecordInfoView : public ABaseFormView {
public:
    RecordInfoView(const std::string &name, int templateId, int tabId, int browserId);
    ATabBrowser *Browser() const { return browser_; }

protected:
    void OnFormInitialized() override;
    /// Empty browser, form disabled.
    void ClearAndDisable();
    void ShowText(const std::string &text);
    void ClearBrowser();

private:
    int tab_id_, browser_id_;
    ATabBrowser *browser_ = nullptr;
};

class BibInfo : public RecordInfoView {
public:
    static constexpr int kTemplate = 4053, kTabs = 6002, kBrowser = 6991;
    /// The format from [General] BibInfoFormat (program, then common ini), 999 without it.
    BibInfo();
    void SetRecord(const std::string &library, int32_t document);
    void Refresh() override;
    int32_t Format() const { return format_; }

private:
    std::string library_;
    int32_t document_ = 0;
    int32_t format_ = 999;
};

class ItemInfo : public RecordInfoView {
public:
    static constexpr int kTemplate = 4053, kTabs = 6002, kBrowser = 6991;
    ItemInfo();
    void Refresh() override;
};

class OrderShowExpand : public RecordInfoView {
public:
    static constexpr int kTemplate = 4053, kTabs = 6002, kBrowser = 6991;
    OrderShowExpand();
    /// Loads and shows the order: 1 when shown, else 0 (an empty library, document 0 or
    /// sequence -1 clear the view without a request).
    int ShowOrder(const std::string &library, int32_t document, int32_t sequence);
    void Clear() { ClearAndDisable(); }
    int Mode() const { return mode_; }

private:
    int mode_ = 0;
};

class ItemLenderSummaryList : public RecordInfoView {
public:
    static constexpr int kTemplate = 4036, kTabs = 6858, kBrowser = 6860;
    ItemLenderSummaryList();
    void SetRecord(const std::string &library, int32_t document, int32_t itemSequence);
    void Refresh() override;
    void OnInitialUpdate() override;

private:
    std::string library_;
    int32_t document_ = 0, item_sequence_ = 0;
};

/// The placeholder first view of a splitter row: button face, and a click does not take the
/// focus, so the frame's active view stays as it was.
class AGenView : public UiWindow {
public:
    int64_t OnMessage(const UiEvent &event) override;
};
