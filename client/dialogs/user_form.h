// The patron form: one patron record on two screens, made new, changed or copied, and the
// deletion of a patron with its checks.
#pragma once

#include <string>

#include "client/dialogs/screen_dialog.h"

class UserForm : public AScreenDialog {
public:
    static constexpr int kTemplate = 3124;
    enum Mode { New = 0, Edit = 1, Copy = 2, Delete = 3 };
    static constexpr int kOpenDate = 6434, kUpdateDate = 6449, kId = 6453, kBarcode = 6451,
                         kVerification1 = 6455, kVerification2 = 6457, kName = 6432, kTitle = 6447,
                         kBirthDate = 6401, kLanguage = 6430, kHomeLibrary = 6416;
    static constexpr int kDelinquencies[3] = {6634, 6651, 6670};
    static constexpr int kNotes[3] = {6646, 6664, 6682};
    static constexpr int kFields[3] = {6417, 6419, 6420};
    static constexpr int kRefresh = 6000, kUpdateId = 6500, kMessage = 6378;

    /// Modes 1 and 2 read the patron first; status is 0 or the failure (shown over the parent,
    /// the form not to be run). Each buffer may be null: id 12, barcode 20 and name 100
    /// characters with their terminators.
    UserForm(UiWindow *parent, int mode, const std::string &library, const std::string &id, char *id_out,
             char *barcode_out, char *name_out, int *shown, int *status);

    void ShowTitle();
    void LoadFields();
    void StoreFields();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;
    void OnRefresh();

private:
    /// Code 20 in the message line at its field; another failure in a box. True on success.
    bool Answered(const RequestResult &out);

    std::string library_;
    int mode_;
    char *id_out_, *barcode_out_, *name_out_;
    int *shown_;
    std::string id_;  // the id read back from the id edit
};

/// Modes 0 new, 1 edit, 2 copy: the form's result (IDOK after an update; 2 when it could not
/// be set up). Mode 3 deletes the patron after the checks: 1 deleted, 2 otherwise.
int ShowUserForm(UiWindow *parent, int mode, const std::string &library, const std::string &id, char *id_out,
                 char *barcode_out, char *name_out, int *shown);
