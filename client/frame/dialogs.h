// Two small dialogs of the client shell: the visual properties dialog, which stores where a
// dialog opens the next time ([DialogLocation] of ZadIvi.ini) and lists its text keys, and the
// input line dialog, which asks for one line of text.
#pragma once

#include <string>
#include <vector>

#include "client/ui/dialog.h"

class VisualPropertiesDlg : public UiDialog {
public:
    static constexpr int kTemplate = 1023;
    enum : int { kDefPosition = 6005, kCurPosition = 6009, kRelocate = 6012, kCenter = 6016,
                 kWinText = 6019, kDefSize = 6022, kCurSize = 6024, kResize = 6026,
                 kAccelerators = 6029 };
    /// kind 0 stores the position ("Center" or "x,y"), kind 3 position and size
    /// ("l,t,w,h"); an owner with a sizing border makes kind 0 kind 3.
    VisualPropertiesDlg(UiWindow *owner, const std::string &name, const std::vector<std::string> *keys,
                        int kind, bool sizing_border = false);
    int Kind() const { return kind_; }
    const std::string &StoredPosition() const { return position_; }
    const UiRect &StoredRect() const { return stored_; }
    /// "l,t,w,h" into the rectangle; any other form is an empty rectangle.
    static UiRect ParseRect(const std::string &value);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool OnCommand(int id, int code) override;

private:
    std::string Field(int id) const;
    UiWindow *owner_;
    std::string name_;
    const std::vector<std::string> *keys_;
    int kind_;
    std::string position_;
    UiRect stored_;
};

class InputLineDlg : public UiDialog {
public:
    static constexpr int kTemplate = 1018;
    enum : int { kPrompt = 6100, kEdit = 6099 };
    /// buffer gives the initial text and receives the result (at most max_length bytes) on OK.
    InputLineDlg(UiWindow *parent, std::string title, std::string prompt, std::string *buffer,
                 int max_length);
    int Run() { return DoModal(parent_); }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    UiWindow *parent_;
    std::string title_, prompt_;
    std::string *buffer_;
    int max_length_;
};

/// Makes the client's input box (InputLineDialog, which the start-up asks the profile with)
/// run InputLineDlg; a program calls it before its start-up.
void UseInputLineDlgForInputBox();
