// The acquisitions vendors of the administration page: the vendor list with its search and
// filters (C0113) above, the vendor form on four screens below (C0114, order units C0145,
// addresses of a new vendor C0143 DUPLICATE); while Server flags sub-library records, the
// list also shows the vendor's sub-library records (C0166).
#pragma once

#include <string>

#include "apps/purveyor/admin/vendor_key.h"
#include "apps/purveyor/frame/purveyor_views.h"
#include "client/frame/form_view.h"

class AListBox;
class VendorsExpand;

/// The vendor form's mode.
enum VendorFormMode {
    kVendorUpdate = 1,
    kVendorNew = 2,
    kVendorDuplicate = 3,
    kSubLibraryUpdate = 4,
    kSubLibraryNew = 5,
};

class Vendors : public ABaseFormView, public LowerViewLinked {
public:
    static constexpr int kTemplate = 5055;
    static constexpr int kTabs = 6888, kGroup = 7505, kModeLabel = 6852, kMode = 6851, kText = 6401, kList = 6850,
                         kSubList = 6860, kNew = 6622, kDuplicate = 6619, kDelete = 6466, kAddress = 6863,
                         kSubAdd = 6864, kSubDelete = 6865, kGo = 6853, kClear = 6855, kSubLabel = 6856,
                         kSubFilter = 6857, kCurrencyLabel = 6858, kCurrencyFilter = 6859, kStatus = 6861;
    /// Server keeps at most this many order units of a vendor.
    static constexpr int kMaxOrderUnits = 20;

    Vendors();

    void SetExpandView(VendorsExpand *form) { form_ = form; }
    void SetLowerView(UiWindow *view) override;
    VendorsExpand *ExpandView() const { return form_; }
    const purveyor::VendorKey &Key() const { return key_; }
    const std::string &LoadedLibrary() const { return loaded_; }
    /// The saved filters: sub-library, currency, status codes.
    const std::string &SubLibraryFilter() const { return subLibrary_; }
    const std::string &CurrencyFilter() const { return currency_; }
    const std::string &StatusFilter() const { return status_; }
    /// The last successful list reply's sub-library flag.
    bool SubLibraryRecords() const;

    void OnInitialUpdate() override;
    void OnFormInitialized() override;
    void Refresh() override;

    void RunList();
    void LoadList();
    void NextPage();
    void OnClear();
    void OnSearchModeChanged();
    void OnSelChange();
    void LoadSubLibraries();
    void OnSubLibrarySelChange();
    void OnNew();
    void OnDuplicate();
    void OnDelete();
    void OnAddress();
    void OnSubLibraryAdd();
    void OnSubLibraryDelete();
    /// After the form's save or Cancel: text null (a new record cancelled), the new vendor's
    /// code (a new vendor saved: the list runs from it in the mode given) or empty (the
    /// selected line read again).
    void Reselect(const char *text, const char *mode);

protected:
    bool OnCommand(int id, int code) override;

private:
    void ClearAll();
    void SetListState();
    void UpdateButtons();
    void ShowSubLibraries();
    int SearchMode();
    AListBox *List();
    AListBox *SubList();

    VendorsExpand *form_ = nullptr;
    purveyor::VendorKey key_;
    std::string subLibrary_, currency_, status_;
    std::string loaded_;
    bool moreHitsShown_ = false;
};

class VendorsExpand : public ABaseFormView {
public:
    static constexpr int kTemplate = 5057;
    static constexpr int kTabs = 6864, kUpdate = 6865, kSubLib = 6869, kOrderUnits = 6868;
    static constexpr int kOpenDate = 6012, kUpdateDate = 6357, kCataloger = 6205, kCode = 6261, kAddCode = 6361,
                         kName = 6084, kStatus = 6172, kLanguage = 6059, kCountry = 6266, kMaterial = 6230,
                         kNote = 6213, kAccountM = 6347, kAccountS = 6263, kAccount = 6297, kTermsSign = 6268,
                         kTermsPercent = 6289, kDefaultDelivery = 6699, kLeFormat = 6705, kLeSend = 6303,
                         kLiFormat = 6299, kLiSend = 6582, kLocateBase = 6348, kLocateBaseLabel = 6306;
    static constexpr int kCurrencies[4] = {6355, 6265, 6356, 6267};
    static constexpr int kContacts[5] = {6556, 6242, 6259, 6260, 6262};
    static constexpr int kDeliveries[5] = {6270, 6742, 6761, 6775, 6282};
    static constexpr int kDelays[5] = {6734, 6753, 6770, 6781, 6695};
    /// A field's label is its control's id plus this.
    static constexpr int kLabelOffset = 20000;

    VendorsExpand();

    void SetListView(Vendors *list) { list_ = list; }
    int Mode() const { return mode_; }
    const purveyor::VendorKey &Key() const { return key_; }
    bool DuplicateAddresses() const { return duplicateAddresses_; }

    void OnInitialUpdate() override;
    void OnFormInitialized() override;

    int SetRecord(const purveyor::VendorKey &key);
    int StartNew();
    int StartDuplicate(const purveyor::VendorKey &key);
    int StartNewSubLibrary(const purveyor::VendorKey &key);
    void Save();
    void OnCancel() override;
    void SaveOrderUnits();
    void ClearForm();
    /// Whether the control is editable now (read-only edits and greyed numbers are not).
    bool Editable(int id);

protected:
    bool OnCommand(int id, int code) override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    int LoadRecord();
    void ShowRecord();
    void ReadForm();
    int OnShowScreen(int screen);
    void SetReadOnly(int id, bool on);
    void StartNewState(int caption, const char *text);
    void SelectFirstTab();
    void EmptyOrderUnits();

    Vendors *list_ = nullptr;
    int mode_ = 0;
    purveyor::VendorKey key_;
    std::string duplicateSource_;
    bool duplicateAddresses_ = false;
};
