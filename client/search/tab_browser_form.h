// A form in a pane that shows one server text (HTML, optionally split into "##LABEL " tabs)
// in the tab browser.
#pragma once

#include <string>

#include "client/frame/form_view.h"

class ATabBrowser;

class TabBrowserForm : public ABaseFormView {
public:
    static constexpr int kTemplate = 4053;
    static constexpr int kScreenTab = 6002, kBrowser = 6991;
    TabBrowserForm();
    /// Loads the text into the browser; an empty or null text clears it.
    void ShowText(const std::string *text);
    ATabBrowser *Browser() const { return browser_; }

protected:
    void OnFormInitialized() override;

private:
    ATabBrowser *browser_ = nullptr;
};
