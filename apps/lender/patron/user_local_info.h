// The current patron's local records on the patron page: one line per sublibrary in which he
// is registered (C0438) with the buttons DeleteBor and RenewBor (`UserLocalInfo`), over the
// form of the selected one (`UserLocalExpand`, C0439 GET, PUT, DEFAULT): status, type, expiry,
// cash limit, delinquencies, notes and ten Yes/No permissions.
#pragma once

#include <string>

#include "client/frame/form_view.h"

class UserLocalExpand;
struct C0439Message;

class UserLocalInfo : public ABaseFormView {
public:
    static constexpr int kTemplate = 5180, kTabs = 7455, kList = 6526, kDeleteBor = 7085,
                         kRenewBor = 7086;

    UserLocalInfo();
    void SetExpandView(UserLocalExpand *view) { expand_ = view; }
    UserLocalExpand *ExpandView() const { return expand_; }
    /// The selected line's key: its flag ("N" holds deleting and renewing back) and sublibrary.
    char Flag() const { return flag_; }
    const std::string &Sublibrary() const { return sublibrary_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// C0438 for the current patron; the first line selected and loaded below.
    void Refresh() override;
    void OnSelChange();
    void Clear();
    /// After a save below or a deletion: the list again, the same line selected.
    void Reload();
    void OnDeleteBor();
    void OnRenewBor();

protected:
    bool OnCommand(int id, int code) override;

private:
    void ShowLines();
    /// C0438 again, the index selected (0 when it is gone) and loaded; false on a failure.
    bool ListAgain(int index);
    UserLocalExpand *expand_ = nullptr;
    char flag_ = 0;
    std::string sublibrary_;
};

class UserLocalExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5156, kTabs = 7207, kUpdate = 6993, kDefaults = 6957;
    enum : int {
        kId = 6815,
        kSublibrary = 6905,
        kBarcode = 6789,
        kName = 6827,
        kTitle = 6913,
        kNote = 6853,
        kStatus = 6897,
        kType = 6919,
        kExpiryDate = 6773,
        kCashLimit = 6622,
        kDelinquency1 = 6638,
        kDelinquencyNote1 = 6666,
        kDelinquency2 = 6689,
        kDelinquencyNote2 = 6711,
        kDelinquency3 = 6747,
        kDelinquencyNote3 = 6730,
        kBlockDate = 6580,
        kNote1 = 6836,
        kNote2 = 6863,
        kNote3 = 6873,
    };
    /// A permission's Yes and No radios and their group box, with its record field.
    struct Permission {
        int yes, no, group;
        char *(*field)(C0439Message &);
    };
    static const Permission kPermissions[10];

    UserLocalExpand();
    void SetListView(UserLocalInfo *view) { list_ = view; }
    const std::string &Sublibrary() const { return sublibrary_; }
    bool Loaded() const { return loaded_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    /// C0439 GET of the sublibrary's record; 1 when shown, 0 when cleared.
    int LoadRecord(const std::string &sublibrary);
    void Clear();
    void ShowRecord();
    /// The expiry date, cash limit and permissions.
    void ShowFlags();
    void ReadRecord();
    /// Update: PUT; Server's 15 asks "ForceUpdateBorrower" and sends again with force.
    void Save();
    /// DEFAULT: the defaults of the typed status on the screen, nothing saved.
    void OnDefaults();
    void OnStatusChange();
    void OnCancel() override;
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnCommand(int id, int code) override;

private:
    UserLocalInfo *list_ = nullptr;
    std::string sublibrary_;
    bool loaded_ = false;
};
