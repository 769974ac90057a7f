// The view of one HTML page (the batch-service dialog shows a service's help page in it): the
// HTML view of the interface, loading the address set beforehand when it is first shown.
#pragma once

#include <string>

#include "client/ui/html_view.h"

class AHtmlView : public AWebBrowser2 {
public:
    /// The local path or address the first showing loads; a later change loads nothing.
    void SetUrl(const std::string &address) { url_ = address; }
    const std::string &Url() const { return url_; }
    /// Navigates to the address set before (an empty one when none was set).
    void OnInitialUpdate() { Navigate(url_); }

private:
    std::string url_;
};
