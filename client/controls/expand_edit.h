// Edits whose value is normally a code of a server list. The expand edit has a small list
// button at its end: the button (or F4) asks Server for the whole list of the field (C0104) and
// shows it in a small popup list beside the button; the key of the line chosen becomes the
// edit's value and the owner hears 768, 1344 and 1135. The toolbar's expand edit has a button
// that sends its command to the main window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/controls/buttons.h"
#include "client/controls/control_table.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/ui/dialog.h"

constexpr int kExpandListButtonId = 6071;
constexpr int kExpandListBoxId = 6072;
constexpr int kExpandButtonWidth = 14;
/// The popup closes: wparam 1 a line was chosen, 2 cancelled.
constexpr int kMsgExpandListClosed = 1350;
constexpr int kExpandButtonBitmapLtr = 516;  // up, down, focus, disabled
constexpr int kExpandButtonBitmapRtl = 512;
constexpr int kToolBarButtonBitmap = 548;
/// The popup templates by the answer's list kind: X 110, S 150, M 190, L 230 dialog units wide.
constexpr int kExpandTemplateX = 1024, kExpandTemplateS = 1010, kExpandTemplateM = 1011,
              kExpandTemplateL = 1012;
/// The template of a list kind (0 X, 1 S, 2 M, 3 L; any other one S's).
int ExpandPopupTemplate(int list_kind);

class ExpandListButton;
class ExpandListPopup;

/// The popup's list: a double click is OK; losing the focus tells the popup.
class ExpandListBox : public AListBox {
public:
    explicit ExpandListBox(UiWindow *popup) : AListBox(popup, kExpandListBoxId, false, true), popup_(popup) {}
    int64_t OnMessage(const UiEvent &event) override;

private:
    UiWindow *popup_;
};

/// The small list of a field's server list, modeless and borderless beside the list button.
class ExpandListPopup : public UiDialog {
public:
    /// rows: the answer's screen lines (the first, the heading, is not shown); pick: the edit's
    /// text in, the chosen key out; work and button: the work area and the button's screen
    /// rectangle; button: the window that hears 1350.
    ExpandListPopup(int template_id, VembaEdit *edit, const std::vector<std::string> &rows,
                    std::string *pick, int max_length, const UiRect &work, const UiRect &button_rect,
                    UiWindow *button);
    ~ExpandListPopup() override;
    ExpandListBox &List() { return *list_; }
    VembaEdit *EditWindow() const { return edit_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Place();
    void Close(int how);
    ControlTable table_;
    ExpandListBox *list_;
    VembaEdit *edit_;
    std::vector<std::string> rows_;
    std::string *pick_;
    int max_length_;
    UiRect work_, button_rect_;
    UiWindow *button_;
};

/// The button beside an expand edit: opens the popup with the field's list, takes the key
/// chosen into the edit.
class ExpandListButton : public UiWindow, public ClickReflected {
public:
    ExpandListButton(UiWindow *owner, VembaEdit *edit, const std::string &table,
                     const std::string &filter, const std::string &library, std::string *pick,
                     int max_length, int popup_template, int cache);
    ~ExpandListButton() override;
    /// Asks Server for the list and opens the popup; false when nothing opened.
    bool OpenList();
    ExpandListPopup *Popup() const { return popup_open_ ? popup_.get() : nullptr; }
    int PopupTemplate() const { return popup_template_; }
    void SetTexts(const std::string *filter, const std::string *library);
    const std::string &Filter() const { return filter_; }
    const std::string &Library() const { return library_; }
    const std::vector<std::string> &BitmapFiles() const { return files_; }
    void OnReflectedClick() override;
    int64_t OnMessage(const UiEvent &event) override;

private:
    void ClosePopup(int how);
    UiWindow *owner_;
    VembaEdit *edit_;
    std::string table_, filter_, library_;
    std::string *pick_;
    int max_length_;
    int popup_template_;
    int cache_;
    std::unique_ptr<ExpandListPopup> popup_;
    std::unique_ptr<ExpandListPopup> closed_;  // its window gone; deleted once out of its handlers
    bool popup_open_ = false;
    std::vector<std::string> files_;
};

class AExpandEdit : public VembaEdit {
public:
    /// A negative length: no long-text button (its absolute value the maximum length).
    AExpandEdit(UiWindow *parent, int id, int max_length, int popup_template, const char *library,
                const char *table, const char *filter, int cache);
    ~AExpandEdit() override;
    /// The edit's set-up, then the list button beside it.
    void SetupControl() override;
    /// The list button is enabled only while the edit is editable and enabled.
    void SetReadOnly(bool on) override;
    /// Takes the key of row index + 1 of the field's list without a popup; notify sends 1135.
    void PickEntry(int index, bool notify);
    void SetExpandTexts(const char *filter, const char *library);
    void SetEnterNotify(bool on) { enter_notify_ = on; }
    bool EnterNotify() const { return enter_notify_; }
    ExpandListButton *ListButton() const { return list_button_.get(); }
    const std::string &PickBuffer() const { return pick_; }
    const std::string &TableName() const { return table_; }
    const std::string &Filter() const { return filter_; }
    const std::string &Library() const { return library_; }

    int64_t OnMessage(const UiEvent &event) override;
    bool PreTranslateKey(const UiKey &key) override;

protected:
    void OnCreated() override;

private:
    void PlaceListButton();
    UiWindow *expand_owner_;
    std::string table_, filter_, library_;
    std::string pick_;
    int expand_max_;
    int popup_template_;
    int cache_;
    bool enter_notify_ = false;
    std::unique_ptr<ExpandListButton> list_button_;
};

class ToolBarExpandEdit;

/// The toolbar edit's button: its click goes to the main window as the command of its id.
class ToolBarExpandButton : public VembaBitmapButton, public ClickReflected {
public:
    explicit ToolBarExpandButton(ToolBarExpandEdit *edit) : VembaBitmapButton(nullptr, -1), edit_(edit) {}
    ToolBarExpandEdit *Edit() const { return edit_; }
    void OnReflectedClick() override;

private:
    ToolBarExpandEdit *edit_;
};

/// The edit of the main toolbar with its command button; without a command id (-1) its window
/// is refused.
class ToolBarExpandEdit : public VembaEdit {
public:
    ToolBarExpandEdit() : VembaEdit() {}
    ToolBarExpandEdit(UiWindow *parent, int id, int command_id, int max_length);
    ~ToolBarExpandEdit() override;
    void EnableButton(bool on);
    ToolBarExpandButton *Button() const { return button_.get(); }
    int ButtonId() const { return button_id_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void OnCreated() override;

private:
    std::unique_ptr<ToolBarExpandButton> button_;
    int button_id_ = -1;
};
