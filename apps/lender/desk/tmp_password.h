// The temporary login: a user name and a password valid in another library, asked for one
// operation carried out there (the remote registration of a patron). The dialog only collects
// the two texts; nothing is stored or shown again.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

class TmpPasswordControl : public ABaseDialog {
public:
    static constexpr int kTemplate = 1015;
    enum : int { kUser = 6066, kPassword = 6020, kUserLabel = 6052, kPasswordLabel = 6049, kSave = 6058 };
    static constexpr size_t kMaxText = 10;
    /// OK (1) fills both outputs, trailing blanks cut; Cancel (2) leaves them untouched.
    TmpPasswordControl(UiWindow *parent, std::string *user, std::string *password);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    /// The edit's text with trailing blanks cut.
    std::string Trimmed(int id) const;
    void UpdateOk();
    std::string *user_, *password_;
};
