// The transaction log window: the client's last server calls, newest first, in the columns of
// the list "TRANS_LOG_LIST".
#pragma once

#include "client/frame/base_dialog.h"

class TransLogWindow : public ABaseDialog {
public:
    static constexpr int kTemplate = 3113;
    static constexpr int kList = 6796;
    TransLogWindow(UiWindow *parent, int *result);

protected:
    bool OnInitDialog() override;

private:
    void LoadLog();
};

/// Shows the log modally; 0.
int ShowTransLogWindow(UiWindow *parent);
