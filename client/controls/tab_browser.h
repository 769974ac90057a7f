// The tab browser (control kind 28): a tabbed HTML or XML document in the HTML view with a tab
// strip around it. Each "##LABEL <label>##" starts a section shown as a tab (at most 20); a
// text with "::FILENAME=<server path>" names a server file that holds the document; any other
// text is one page without tabs. A "##LABEL " without a "##" after it takes the rest of the
// text as its label and has an empty content.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/controls/control_table.h"
#include "client/ui/html_view.h"

class ATabBrowser;

class ABrowseTabCtrl : public UiWindow, public SelectionReflected {
public:
    static constexpr int kId = 7002;
    ABrowseTabCtrl(UiWindow *parent, ATabBrowser *browser);
    bool IsEmpty() const { return Items().empty(); }
    /// The tab chosen: its section shown (nothing without a selection).
    void OnReflectedSelection() override;
    ATabBrowser *Browser() const { return browser_; }

private:
    UiWindow *parent_;
    ATabBrowser *browser_;
};

class ATabBrowser : public AWebBrowser2 {
public:
    static constexpr int kMaxSections = 20;
    static constexpr size_t kMaxLabel = 51;
    struct Section {
        std::string label;
        std::string content;
        int start = 0, end = 0;
    };

    explicit ATabBrowser(UiWindow *parent = nullptr);
    ~ATabBrowser() override;

    /// Makes the tab strip around the view (once the view's window exists); an existing one
    /// goes first.
    void CreateTabStrip();
    /// Shows the document (see the header comment).
    void LoadTabFile(const std::string &text);
    void ShowTab(int index);
    /// No tabs and an empty page.
    void Clear();
    bool IsEmpty() const { return !strip_ || strip_->IsEmpty(); }

    /// Whether a form's first-focus search may stop at the browser (off after construction:
    /// the search passes over the browser and its tab strip).
    void SetFocusFirst(bool on) { focus_first_ = on; }
    bool FocusFirst() const { return focus_first_; }

    int TabCount() const { return tab_count_; }
    const std::vector<Section> &Sections() const { return sections_; }
    ABrowseTabCtrl *TabStrip() const { return strip_.get(); }

    int64_t OnMessage(const UiEvent &event) override;

    /// The sections of a tabbed document (at most 20); empty without "##LABEL ".
    static std::vector<Section> ParseSections(const std::string &document);

private:
    void PlaceStrip();
    void PlaceInside(const UiRect &strip);
    UiWindow *parent_;
    std::unique_ptr<ABrowseTabCtrl> strip_;
    std::vector<Section> sections_;
    int tab_count_ = 0;
    bool focus_first_ = false;
};

/// Kinds 27 (the HTML view) and 28 (the tab browser) of the control tables, when not
/// registered yet; every control table does it when it is made.
void RegisterBrowserKinds();
