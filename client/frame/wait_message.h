// The small modeless window without caption that shows one message in the middle of the
// desktop while the program works (template 1001: the message in static 6001). While it stands
// the cursor is the wait cursor; Escape leaves it open.
#pragma once

#include <string>

#include "client/ui/dialog.h"

class WaitMessageDlg : public UiDialog {
public:
    static constexpr int kTemplate = 1001;
    static constexpr int kMessage = 6001;
    /// Keeps the UTF-8 text; Create shows the window, owned by owner.
    WaitMessageDlg(UiWindow *owner, const std::string &utf8);
    /// Destroys the window and gives the cursor back as it was before.
    ~WaitMessageDlg() override;
    bool Create();
    const std::string &Message() const { return text_; }

protected:
    bool OnInitDialog() override;
    void OnCancel() override {}

private:
    UiWindow *owner_;
    std::string text_;
    bool busy_ = false;  // this window turned the wait cursor on
};
