// A modal dialog that shows one server text (HTML, optionally split into "##LABEL " tabs) in
// the tab browser, for example a budget's balance.
#pragma once

#include <string>

#include "client/frame/base_dialog.h"

class ATabBrowser;

class HtmlTextDialog : public ABaseDialog {
public:
    static constexpr int kTemplate = 4060;
    static constexpr int kBrowser = 6991;
    /// The text is the caller's and must outlive the dialog; null counts as empty.
    HtmlTextDialog(UiWindow *parent, const std::string &name, const std::string *text);
    /// Loads the text into the browser, or clears it when the text is empty.
    void ShowText();
    ATabBrowser *Browser() const { return browser_; }

protected:
    bool OnInitDialog() override;

private:
    const std::string *text_;
    ATabBrowser *browser_ = nullptr;
};
