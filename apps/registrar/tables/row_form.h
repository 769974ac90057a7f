// The row form of the table editor's key layout: the scrolling dialog base it stands on, the
// form itself (a container of the labels and field editors the table makes, one pair per
// column) and its labels, which carry the column's hint as a tip and open the column's help on
// a right click.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/tables/table_owner.h"
#include "client/dialogs/scroll_dialog.h"

/// A child dialog whose contents scroll by 8 x 4 pixel units, with a size grip (59936) while
/// nothing needs scrolling: the shared scrolling dialog under the names the table uses.
class CScrollDialog : public AScrollDialog {
public:
    CScrollDialog(int templateId, UiWindow *parent) : AScrollDialog(templateId, parent, "Form") {}
    /// The contents back at the origin, both positions 0.
    void ScrollToOrigin() { ResetScroll(); }
    /// Ranges and positions from the content rectangle and the client area; the grip placed.
    void UpdateScrollRanges() { UpdateScrollBars(); }
};

class CForm : public CScrollDialog, public RowForm {
public:
    static constexpr int kTemplate = 5512;
    CForm() : CScrollDialog(kTemplate, nullptr) {}
    ~CForm() override { ClearControls(); }

    /// Made as a child window of the parent (a dialog template would make a top-level one).
    bool CreateIn(UiWindow *parent);
    /// Every label and field destroyed, the last first; the form stays.
    void ClearControls();
    void ResetLayout() {
        ScrollToOrigin();
        UpdateScrollRanges();
    }
    bool PreTranslateKey(const UiKey &key) override;

    std::vector<std::unique_ptr<UiWindow>> labels;
    std::vector<std::unique_ptr<UiWindow>> fields;

protected:
    void OnOK() override {}      // Enter never closes the form
    void OnCancel() override {}  // nor does Escape: it goes to the focused field
};

/// A label of the row form: the column's heading, its hint as the tip; a right click opens the
/// column's help at the label.
class CFormLabel : public UiWindow {
public:
    static constexpr int kHelpWidth = 300, kHelpHeight = 100;
    CFormLabel(int column_, std::string tip) : UiWindow(UiKind::Static), column(column_), tipText(std::move(tip)) {}
    int64_t OnMessage(const UiEvent &event) override;

    int column;
    std::string tipText;

protected:
    void OnCreated() override { SetToolTip(tipText); }
};

/// The window's top left corner in screen coordinates.
void ScreenOrigin(const UiWindow &window, int *x, int *y);
