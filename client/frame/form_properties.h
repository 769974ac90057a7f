// The form properties dialog that F1 opens in a form view when [Main] F1Help is not "Y": the
// text keys the form looked up and those of its screen tabs, for the people who adapt the
// texts, and the screen the form opens with ([FirstTab], counted from 1).
#pragma once

#include <string>
#include <vector>

#include "client/ui/dialog.h"

class FormPropertiesDlg : public UiDialog {
public:
    static constexpr int kTemplate = 1029;
    enum : int { kKeysLabel = 6120, kKeys = 6121, kFirstTabLabel = 6122, kFirstTab = 6123 };
    static constexpr int kMaxFirstTab = 3;

    FormPropertiesDlg(UiWindow *parent, const std::string &form_name,
                      const std::vector<std::string> *keys, int screen_count);
    int StoredFirstScreen() const { return stored_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    void OnOK() override;

private:
    int TypedNumber() const;
    void SetTexts();
    std::string form_;
    const std::vector<std::string> *keys_;
    int screens_;
    int stored_ = 0;
};
