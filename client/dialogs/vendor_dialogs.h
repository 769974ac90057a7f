// The vendors of the three kinds (2 acquisitions "A", 3 interlibrary-loan suppliers "I",
// 4 binders "B"): the list to choose or administer them with its filter, a vendor's
// order-unit records, the vendor form and the form of a vendor's five addresses.
#pragma once

#include <string>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

/// The letter of a vendor kind ("A", "I", "B"; blank for any other).
char VendorKindLetter(int kind);

class VendorListFilter : public AScreenDialog {
public:
    static constexpr int kTemplate = 3109;
    static constexpr int kSubLibrary = 6307, kCurrency = 6309, kStatus = 6559, kClear = 6585;
    /// Reads the saved filter into the vendor-list request, shown or not.
    VendorListFilter(UiWindow *parent, const std::string &library, int kind);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    std::string library_, sub_library_, currency_, status_;
};

class VendorList : public ABaseDialog {
public:
    static constexpr int kTemplate = 3108;
    static constexpr int kName = 6461, kCode = 6459, kStart = 6401, kList = 6379, kNew = 6622, kDuplicate = 6619,
                         kDelete = 6466, kAddress = 6341, kSubLibrary = 6343, kFilter = 6342, kKeyWords = 6344;
    /// Administration mode with admin; status 0, or the first list request's failure (shown).
    VendorList(UiWindow *parent, const std::string &library, int kind, bool admin, bool use_filter, char *code,
               char *name, int *status);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    void ShowHelp() override;

private:
    int LoadList(const std::string &select);
    void OnStartPointReturn();
    void OnNextPage();
    void SetFilterTitle();
    void ReloadAt(const std::string &code);
    bool Usable(int id);
    bool Selected(std::string *code, std::string *name);
    void OnNew();
    void OnDuplicate();
    void OnDelete();
    void OnAddress();
    void OnSubLibrary();
    void OnFilter();
    void OnKeyWords();

    std::string library_, kind_name_;
    int kind_;
    bool admin_, use_filter_, save_start_ = false;
    char *code_, *name_;
};

class OrderUnitSelection : public ABaseDialog {
public:
    static constexpr int kTemplate = 3081;
    static constexpr int kCombo = 6554, kPermission = 6557;
    /// Buffers of 5 and 1 characters with their terminators.
    OrderUnitSelection(UiWindow *parent, const std::string &library, char *order_unit, char *permission);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    std::string Chosen();
    std::string library_;
    char *order_unit_, *permission_;
};

class VendorOrderUnit : public ABaseDialog {
public:
    static constexpr int kTemplate = 3107;
    static constexpr int kList = 6551, kDelete = 6552, kAdd = 6621;
    VendorOrderUnit(UiWindow *parent, const std::string &library, const std::string &vendor, int kind, int *status);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    void ShowHelp() override;

private:
    void Fill();
    void Reload(const std::string &select);
    void OnSelection();
    std::string SelectedUnit();
    std::string library_, vendor_;
    int kind_;
};

class VendorForm : public AScreenDialog {
public:
    static constexpr int kTemplate = 3126;
    enum Mode { Modify = 1, New = 2, Duplicate = 3, ModifyUnit = 4, NewUnit = 5 };
    static constexpr int kOpenDate = 6012, kUpdateDate = 6357, kCataloger = 6205, kCode = 6261, kAddCode = 6361,
                         kName = 6084, kStatus = 6172, kCountry = 6266, kLanguage = 6059, kMaterial = 6230,
                         kNote = 6213, kAccountM = 6347, kAccountS = 6263, kAccount = 6297, kTermsSign = 6268,
                         kTermsPercent = 6289, kDefaultDelivery = 6699, kLeFormat = 6705, kLiFormat = 6299,
                         kEdFormat = 6301, kLeSend = 6303, kLiSend = 6582, kEdSend = 6591, kMessage = 6334;
    static constexpr int kContacts[5] = {6556, 6242, 6259, 6260, 6262};
    static constexpr int kCurrencies[4] = {6355, 6265, 6356, 6267};
    static constexpr int kDeliveries[5] = {6270, 6742, 6761, 6775, 6282};
    static constexpr int kDelays[5] = {6734, 6753, 6770, 6781, 6695};
    /// code: the caller's buffer of 20 characters and its terminator; a new vendor's code is
    /// written there. status 0, or the failure of a first request (shown over the parent).
    VendorForm(UiWindow *parent, const std::string &library, int mode, char *code, int kind, int *status,
               const std::string &order_unit = "", const std::string &permission = "N");

protected:
    bool OnInitDialog() override;
    int64_t OnMessage(const UiEvent &event) override;
    void OnOK() override;

private:
    void FillFields();
    void ReadFields();
    void SetReadOnly(int id);

    std::string library_, source_code_, order_unit_, permission_;
    int mode_, kind_;
    char *code_;
    bool duplicate_address_ = false;
    char flags_[6] = {'Y', 'Y', 'Y', 'Y', 'Y', 'Y'};
};

class VendorAddressForm : public AScreenDialog {
public:
    static constexpr int kTemplate = 3125;
    static constexpr int kMessage = 6334;
    /// The control ids of address n (0 to 4): name, lines 1-4, city, state, country, post
    /// code, phone, fax, e-mail, IP address, note.
    static const int kIds[5][14];
    VendorAddressForm(UiWindow *parent, const std::string &library, const std::string &vendor, int *status);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void FillFields();
    void ReadFields();
    std::string library_, vendor_;
};

/// 1 with the chosen vendor's code (20) and name (150) in the buffers that are not null; 2
/// when cancelled or the first list request failed.
int ShowVendorList(UiWindow *parent, const std::string &library, int x, int y, char *code, char *name, int kind);
void ShowVendorListAdmin(UiWindow *parent, const std::string &library, int kind);
/// 2 when the first list request failed, else the dialog's result.
int ShowVendorOrderUnit(UiWindow *parent, const std::string &library, const std::string &vendor, int kind);
/// The form run modally: IDOK when Server took the record, 2 otherwise.
int ShowVendorForm(UiWindow *parent, const std::string &library, int mode, char *code, int kind,
                   const std::string &order_unit = "", const std::string &permission = "N");
int ShowVendorAddressForm(UiWindow *parent, const std::string &library, const std::string &vendor);
