// A patron's addresses: the list of up to five (add, duplicate, change, delete) and the form of
// one address.
#pragma once

#include <string>

#include "client/dialogs/screen_dialog.h"
#include "client/frame/base_dialog.h"

class AddrList : public ABaseDialog {
public:
    static constexpr int kTemplate = 3000;
    static constexpr int kList = 6402, kNew = 6341, kDuplicate = 6342, kDelete = 6343;
    /// Reads the list; status 0, or the failure (shown over the parent).
    AddrList(UiWindow *parent, const std::string &library, const std::string &patron, int *status);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    bool Reload();
    void ShowRows();
    void SelectLast();
    bool Usable(int id);
    bool SelectedKey(std::string *patron, int *sequence);
    void OnNew();
    void OnDuplicate();
    void OnDelete();

    std::string library_, patron_;
};

class AddressForm : public AScreenDialog {
public:
    static constexpr int kTemplate = 3090;
    static constexpr int kLines[5] = {6402, 6403, 6415, 6635, 6641};
    static constexpr int kZip = 6424, kMail = 6416, kValidFrom = 6656, kValidTo = 6668, kType = 6422,
                         kMessage = 6378;
    static constexpr int kPhones[4] = {6683, 6686, 6689, 6692};
    enum Mode { New = 1, Duplicate = 2, Edit = 3 };
    AddressForm(UiWindow *parent, const std::string &library, int mode, const std::string &patron, int sequence,
                int *status);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void LoadFields();
    void StoreFields();

    std::string library_, patron_;
    int sequence_, mode_;
};

void ShowAddressList(UiWindow *parent, const std::string &library, const std::string &patron);
/// 2 when the address could not be read or the form was cancelled, IDOK after an update.
int ShowAddressForm(UiWindow *parent, int mode, const std::string &library, const std::string &patron,
                    int sequence);
