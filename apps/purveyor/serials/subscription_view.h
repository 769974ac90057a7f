// The subscription node's single pane: the information document of the serial context's
// current subscription copy (C0153), as Server composes it, in a tabbed browser.
#pragma once

#include "client/frame/form_view.h"

class Subscription : public ABaseFormView {
public:
    static constexpr int kTemplate = 4053, kTabs = 6002, kBrowser = 6991;
    Subscription();
    void OnFormInitialized() override;
    void OnInitialUpdate() override;
    /// The current copy's document, or an empty browser and a disabled form without one.
    void Refresh() override;
};
