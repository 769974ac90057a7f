// The holds page of the item tab: the current item's hold requests (`ItemHoldList`, form 5036,
// C0415) with Delete, Print (the hold letter) and Borrower, over the selected request's detail
// (`ItemHoldListExpand`, form 5159, two screens), read with C0406 and C0421 GET and saved with
// C0421 REPLACE. The two views are linked both ways by the item page's pane stack.
#pragma once

#include <cstdint>
#include <string>

#include "client/frame/form_view.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/shared/key_parsers.h"
#include "apps/lender/desk/hold_fields.h"
#include "server/codecs/gen/fix.h"

class ItemHoldListExpand;

class ItemHoldList : public ABaseFormView {
public:
    static constexpr int kTemplate = 5036, kTabs = 7177, kList = 6608, kDelete = 6964, kBorrower = 7275,
                         kPrint = 7000;

    ItemHoldList();
    void SetExpandView(ItemHoldListExpand *view) { expand_ = view; }
    ItemHoldListExpand *ExpandView() const { return expand_; }
    const ItemHoldKey &Key() const { return key_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The item's holds listed (C0415) with the remembered line selected, or cleared without
    /// an item.
    void Refresh() override;
    /// The list emptied, the form disabled and the detail cleared.
    void Clear();
    /// After the detail saved a hold: the list read again, the selection kept by its index.
    void ReloadAfterUpdate();
    /// The selected line's key kept, the buttons by the selection, the hold into the detail.
    void OnSelChange();
    /// The hold deleted with its letter ([ItemHoldList] WantDeleteLetter and
    /// WantDeleteLetterNote), the list read again.
    void OnDelete();
    /// The hold letter on "HoldLetter01".."04" (C0429 LETTER, mode "U"), the list read again.
    void OnPrint();
    /// The hold's requester becomes the current patron, shown on the patron page's holds.
    void OnBorrower();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// C0415 into the list, the remembered index (else the last line) selected.
    void LoadAndShow();
    /// The key of the selected line as its text, empty without a selection.
    std::string SelectedKeyText();
    ItemHoldListExpand *expand_ = nullptr;
    ItemHoldKey key_{};
};

class ItemHoldListExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5159, kTabs = 7178, kUpdate = 7260;
    enum : int {
        kId = 6746, kName = 6798, kDescription = 6664, kAuthor = 6565, kTitle = 6936, kPages = 6849,
        kNote1 = 6810, kNote2 = 6823, kOpenDate = 6835, kRequestDate = 6914, kEndRequestDate = 6709,
        kHoldDate = 6729, kEndHoldDate = 6687, kPickupLocation = 6871, kStatus = 6926, kPrintStatus = 6882,
        kRecallType = 6907, kPriority = 6892, kRush = 6482, kSubLibrary = 6935, kItemStatus = 6787,
        kProcessStatus = 6903, kCollection = 6619, kCopy = 6649, kYear = 6945, kVolume = 6940, kPart = 6865,
        kIssueNumber = 6771
    };

    ItemHoldListExpand();
    void SetListView(ItemHoldList *view) { list_ = view; }
    bool HoldShown() const { return shown_; }
    const ItemHoldKey &Key() const { return key_; }

    void OnFormInitialized() override;
    /// Reads the hold (C0406, then C0421 GET) and shows it; "S" as mark makes EndHoldDate
    /// writable. 1 when a hold is shown; 0 (cleared) without an item, library or document, or
    /// when a read failed (shown).
    int ShowHold(int32_t docNumber, int32_t itemSequence, int32_t sequence, int32_t letterNumber, char mark);
    /// The blank record shown, the key forgotten, the form disabled.
    void Clear();
    /// The fields into the hold record and REPLACE; a field Server refuses (status 20) is
    /// focused with its message, success reloads the list.
    void OnUpdate();
    /// With Cancel enabled and visible: the hold read again, the edits discarded.
    virtual void CancelEdit();

protected:
    bool OnCommand(int id, int code) override;

private:
    void ShowRecord();
    ItemHoldList *list_ = nullptr;
    ItemHoldKey key_{};
    bool shown_ = false;
    HoldRecord held_{};  // the hold as the last GET or REPLACE gave it
    std::string openDate_, description_;
};
