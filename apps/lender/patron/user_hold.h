// The holds page of the patron tab: the current patron's hold requests (`UserHold`, form 5116,
// C0405 page by page) with Delete and Goitem, over the selected request's detail
// (`UserHoldExpand`, form 5165, three screens: the request, its item, the title's summary),
// read with C0406 and C0421 GET and saved with C0421 REPLACE. The layout links the two views.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"
#include "apps/lender/desk/hold_fields.h"
#include "server/codecs/gen/fix.h"

class UserHoldExpand;

class UserHold : public ABaseFormView {
public:
    static constexpr int kTemplate = 5116, kTabs = 7447, kList = 6534, kDelete = 7046, kGoItem = 7047;

    UserHold();
    void SetExpandView(UserHoldExpand *view) { expand_ = view; }
    const PatronHoldKey &Key() const { return key_; }
    /// Whether the last page said that more lines follow.
    bool HaveMore() const { return more_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The patron's first page (C0405 LIST), the first line selected; cleared without a patron.
    void Refresh() override;
    /// The list emptied, the form disabled and the detail cleared.
    void Clear();
    /// The selected line's key kept, the buttons by the selection, the hold into the detail.
    void OnSelChange();
    /// The next page from the last line's hold (Server starts after it), while more follow.
    void OnNextPage();
    /// The hold deleted with its letter ([HoldList]); the line removed without a new request.
    void OnDelete();
    /// The hold's item becomes the current item, shown on the item page.
    void OnGoItem();
    /// After the detail saved a hold: the list read again, the selection kept by its index.
    void ReloadAfterUpdate();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// The last C0405 reply into the list: its caption, its lines; with fresh the list is
    /// emptied first and its first line selected.
    void ShowLines(bool fresh, bool select);
    UserHoldExpand *expand_ = nullptr;
    PatronHoldKey key_{};
    bool more_ = false;
};

class UserHoldExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5165, kTabs = 7233, kBrowser = 7385, kUpdate = 7266;
    enum : int {
        kAuthor = 6563, kTitle = 6921, kPages = 6808, kNote1 = 6764, kNote2 = 6781, kRequesterId = 6833,
        kRequesterName = 6880, kOpenDate = 6796, kRequestDate = 6891, kEndRequestDate = 6685, kHoldDate = 6707,
        kEndHoldDate = 6662, kPickupLocation = 6834, kStatus = 6906, kPrintStatus = 6848, kRecallType = 6881,
        kPriority = 6861, kRush = 6481, kSubLibrary = 6917, kItemStatus = 6752, kProcessStatus = 6007,
        kCollection = 6618, kCopy = 6648, kYear = 6934, kVolume = 6930, kPart = 6014, kIssueNumber = 6735
    };

    UserHoldExpand();
    void SetListView(UserHold *view) { list_ = view; }
    bool HoldShown() const { return shown_; }
    /// [General] SummaryBibInfoFormat as read at construction (-1: the simple summary).
    int32_t SummaryFormat() const { return summaryFormat_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// Reads the hold (C0406, C0421 GET) and the title's summary (C0169) and shows them; "S" as
    /// mark makes EndHoldDate writable. False (cleared) without a patron or document, or when a
    /// read failed (shown).
    bool ShowHold(const PatronHoldKey &key);
    void Clear();
    /// The fields into the hold record and REPLACE; a field Server refuses (status 20) is
    /// focused with its message, success reloads the list.
    void OnUpdate();
    /// With a hold shown: read again, the edits discarded.
    void OnCancel();
    /// Update and Cancel on screens 0 and 1, hidden on the summary.
    void OnShowScreen(int screen);

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    void ShowRecord();
    UserHold *list_ = nullptr;
    PatronHoldKey key_{};
    bool shown_ = false;
    int32_t summaryFormat_ = -1;
    HoldRecord held_{};  // the hold as the last GET or REPLACE gave it
    std::string openDate_;
};
