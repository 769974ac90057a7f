// The address page of the patron tab: the list of the current patron's addresses with its
// New, Duplicate and Delete buttons (`UserAddress`) over the form of one address
// (`UserAddressExpand`), which shows, adds, duplicates and changes it. What the desk may do
// follows Server's answer on the user's rights in the patron's home sublibrary (C0452).
#pragma once

#include <string>

#include "client/frame/form_view.h"
#include "client/shared/key_parsers.h"

class UserAddressExpand;

class UserAddress : public ABaseFormView {
public:
    static constexpr int kTemplate = 5181, kTabs = 7456, kList = 6508, kNew = 7072,
                         kDuplicate = 7040, kDelete = 7037;
    /// A patron has at most this many addresses.
    static constexpr int kMaxAddresses = 6;

    UserAddress();
    void SetExpandView(UserAddressExpand *view) { expand_ = view; }
    UserAddressExpand *ExpandView() const { return expand_; }
    const AddressKey &Key() const { return key_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// The patron's addresses listed (C0438, C0124), the first selected, the rights asked
    /// (C0452) and the selection shown.
    void Refresh() override;
    /// The buttons by the selection and the rights; the selected address into the form below.
    void OnSelChange();
    void OnNewAddr();
    void OnDuplicateAddr();
    /// Asks "DeleteAddressConfirmation" (only Cancel stops) and deletes the selected address.
    void OnDeleteAddr();
    /// After the form below saved (mode: the form's mode then) or cancelled a new address or a
    /// duplicate (mode 0).
    void Reload(int mode);
    /// The list emptied, the form disabled and the form below cleared.
    void Clear();

protected:
    bool OnCommand(int id, int code) override;

private:
    /// The last C0124 reply in the list: its first row the caption line.
    void ShowLines();
    /// C0452 for the current patron; true when its first flag is "Y".
    bool AskRights();
    void EnableButtons(bool fresh, bool duplicate, bool remove);
    UserAddressExpand *expand_ = nullptr;
    AddressKey key_{};
    bool allowed_ = false;
};

class UserAddress;

class UserAddressExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5109, kTabs = 7457, kName = 6402, kLine1 = 6403, kLine2 = 6415,
                         kLine3 = 6635, kLine4 = 6641, kZip = 6424, kMail = 6416, kPhone1 = 6683,
                         kPhone2 = 6686, kPhone3 = 6689, kPhone4 = 6692, kValidFrom = 6656,
                         kValidTo = 6668, kType = 6422;
    enum Mode : int { kNone = 0, kExisting = 1, kNewMode = 2, kDuplicateMode = 3 };

    UserAddressExpand();
    void SetListView(UserAddress *view) { list_ = view; }
    int Mode() const { return mode_; }
    const AddressKey &Key() const { return key_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// One address of Server shown (mode Existing); cleared for sequence 0 or without patron.
    void LoadAddress(const AddressKey &key);
    /// A new address of the patron: today as valid-from, the first address type. True when the
    /// form entered the mode.
    bool StartNew(const std::string &patronId);
    /// The shown address as the start of a new one.
    bool StartDuplicate();
    /// Update: REPLACE in mode Existing, else NEW (sequence 0); status 20 shows the record as
    /// Server gave it back and goes to the field Server named.
    virtual void Save();
    void OnCancel() override;
    void Clear();
    /// The C0125 record into the edits; a name that is empty or all blanks shows the patron's
    /// display name.
    void ShowRecord();
    /// The edits into the C0125 record.
    void ReadRecord();
    /// The patron's name of his global record (C0121), "Surname, Given" as "Given Surname";
    /// at most 50 characters.
    std::string PatronDisplayName();
    /// "Surname, Given names" as "Given names Surname"; a text without a comma unchanged.
    static std::string DisplayNameOf(const std::string &name);
    /// True when the stored name counts as missing: empty or only blanks.
    static bool NameMissing(const std::string &name);

protected:
    bool OnCommand(int id, int code) override;

private:
    UserAddress *list_ = nullptr;
    AddressKey key_{};
    int mode_ = kNone;
    std::string display_name_; // at most 50 characters
};
