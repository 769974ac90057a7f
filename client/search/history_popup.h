// The popup of a query history: a modeless list beside its button inside the main window (at
// the button's left in a right-to-left language), the current value's line selected. The line
// chosen becomes the owner's value; the owner hears 1350 with 1 (chosen) or 2 (gone without a
// choice, the focus lost).
#pragma once

#include <string>
#include <vector>

#include "client/controls/control_table.h"
#include "client/controls/list_box.h"
#include "client/ui/dialog.h"

constexpr int kMsgHistoryPopupClosed = 1350;

class HistoryPopup;

/// The popup's list: a double click chooses, losing the focus tells the popup.
class HistoryList : public AListBox {
public:
    static constexpr int kId = 6072;
    explicit HistoryList(HistoryPopup *popup);
    int64_t OnMessage(const UiEvent &event) override;

private:
    HistoryPopup *popup_;
};

class HistoryPopup : public UiDialog {
public:
    static constexpr int kTemplate = 1012;
    /// lines: the caption line, then one screen line per history text with the text as its key;
    /// value: the current value in, the chosen key out (cut to key_length bytes, blanks
    /// collapsed); main and button: the main window's and the button's screen rectangles.
    HistoryPopup(UiWindow *owner, const std::vector<std::string> &lines, std::string *value, int key_length,
                 const UiRect &main, const UiRect &button, int template_id = kTemplate);
    ~HistoryPopup() override;
    HistoryList &List() { return *list_; }
    /// The list lost the focus to the window of the handle.
    void OnListFocusLost(int to_handle);
    int64_t OnMessage(const UiEvent &event) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Place();
    void Close(int how);
    ControlTable table_;
    HistoryList *list_;
    UiWindow *owner_;
    std::vector<std::string> lines_;
    std::string *value_;
    int key_length_;
    UiRect main_, button_;
    bool closed_ = false;
};

/// The key cut to at most length bytes (never inside a character), blanks collapsed.
std::string HistoryKey(const std::string &text, int length);
