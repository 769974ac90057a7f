// The form dialog: a resizable modal dialog that shows form views in two rows of a splitter
// instead of a template's controls. A program's dialog derives from it, makes its form (row 0)
// and the companion view (row 1), switches the form into dialog mode, names the two forms and
// starts the start timer. The dialog gives them a title and a stored placement, the visual
// properties entry, closing only with both forms' consent, the first form's focus once the
// timer fires, and Ctrl+Tab between the forms.
#pragma once

#include <string>

#include "client/ui/dialog.h"
#include "client/ui/splitter.h"

class ABaseFormDlg : public UiFormDialog {
public:
    static constexpr int kTemplate = 1028;
    static constexpr int kSplitterId = 59648;
    static constexpr int kVisualProperties = 1104;
    static constexpr int kStartTimer = 1;
    static constexpr int kStartDelayMs = 1000;
    static constexpr int kMargin = 5;

    ABaseFormDlg();
    ABaseFormDlg(UiWindow *parent, const char *name);
    ~ABaseFormDlg() override;

    void SetInitialFocus(UiWindow *first, UiWindow *second);
    /// The focus from a control of one form to the other; 1 when it moved.
    int SwitchFocus();
    /// Free for a program's dialog; the framework never calls it.
    virtual int FormDlgHook(int, int, int64_t, int64_t, void *) { return 0; }
    int ShowVisualProperties();

    UiSplitter &Splitter() { return splitter_; }
    const std::string &Name() const { return name_; }
    UiWindow *FirstForm() const;
    UiWindow *SecondForm() const;

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    bool OnInitDialog() override;
    /// The close box and Escape: closed only when both forms agree.
    void OnCancel() override { OnClose(); }
    void OnClose();
    void OnSize();
    void OnTimer(int timer_id);
    void LayoutSplitter();

private:
    bool FocusForm(UiWindow *form);
    UiWindow *parent_ = nullptr;
    UiSplitter splitter_{2};
    int first_ = 0, second_ = 0;  // handles: the forms belong to the panes
    std::string name_;
};
