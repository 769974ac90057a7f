// The bases every screen derives from: dialogs (modal with an end code, or modeless) built
// from their templates, form dialogs, frames, views and property sheets with their pages.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/ui/resources.h"
#include "client/ui/ui.h"

/// Makes the control of a template item: GTK cannot attach an object to a control made
/// elsewhere, so every control is made by the factory of its kind. The default makes a plain
/// control of the item's kind.
using UiControlFactory =
    std::function<std::unique_ptr<UiWindow>(const UiTemplateItem &item)>;
void RegisterControlFactory(UiKind kind, UiControlFactory factory);
/// The control a kind's item is without a factory (a UiGrid for a grid).
std::unique_ptr<UiWindow> MakePlainControl(UiKind kind);
/// The kind's items are made as plain controls again.
void UnregisterControlFactory(UiKind kind);
bool ControlFactoryRegistered(UiKind kind);

class UiDialog : public UiWindow {
public:
    explicit UiDialog(int template_id, UiKind kind = UiKind::Dialog);
    int TemplateId() const { return template_id_; }
    /// Builds the window and its controls from the template; OnInitDialog runs last.
    bool CreateFromTemplate(UiWindow *parent);
    /// Shows the dialog and runs the interface until EndDialog; the end code (-1 when the
    /// dialog cannot be made or nothing is left that could end it).
    int DoModal(UiWindow *parent);
    bool ShowModeless(UiWindow *parent);
    void EndDialog(int code);
    bool Ended() const { return ended_; }
    int EndCode() const { return end_code_; }
    UiWindow *Item(int id) const { return FindChild(id); }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    /// A command of a control other than OK and Cancel; true when handled.
    virtual bool OnCommand(int /*id*/, int /*code*/) { return false; }

private:
    int template_id_;
    bool ended_ = false;
    bool modal_ = false;
    int end_code_ = 0;
    std::vector<std::unique_ptr<UiWindow>> controls_;
};

/// A form dialog: without a stored place it opens at the main window's corner with two thirds
/// of the work area.
class UiFormDialog : public UiDialog {
public:
    using UiDialog::UiDialog;
    bool IsFormDialog() const override { return true; }
};

class UiFrameWindow : public UiWindow {
public:
    UiFrameWindow() : UiWindow(UiKind::Frame) {}
};

class UiView : public UiWindow {
public:
    UiView() : UiWindow(UiKind::View) {}
};

class UiPropertyPage : public UiDialog {
public:
    UiPropertyPage(int template_id, std::string caption)
        : UiDialog(template_id, UiKind::PropertyPage), caption_(std::move(caption)) {}
    const std::string &Caption() const { return caption_; }
    virtual bool OnSetActive() { return true; }
    virtual bool OnKillActive() { return true; }

private:
    std::string caption_;
};

/// A sheet of pages behind a tab strip; OK and Cancel end it like a dialog.
class UiPropertySheet : public UiDialog {
public:
    explicit UiPropertySheet(std::string title);
    void AddPage(UiPropertyPage *page) { pages_.push_back(page); }
    bool CreateSheet(UiWindow *parent, const UiRect &rect);
    int ActivePage() const { return active_; }
    /// The page shown; false when the page shown refuses to be left.
    bool SetActivePage(int index);

private:
    std::string title_;
    std::vector<UiPropertyPage *> pages_;
    int active_ = -1;
};
