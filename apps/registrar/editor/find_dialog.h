// FindReplaceDialog: the record editor's modeless find and replace window (template 5020). It
// keeps nothing of its own: each button hands a FindReplaceRecord with the texts and options
// to the editor (RecordEditor::OnFindReplace); Close tells the editor, which deletes it.
#pragma once

#include <string>

#include "client/ui/dialog.h"

class RecordEditor;
struct FindReplaceRecord;

class FindReplaceDialog : public UiDialog {
public:
    static constexpr int kTemplate = 5020;
    static constexpr int kFindText = 6101, kReplaceText = 6102, kWholeWord = 6103,
                         kMatchCase = 6104, kUp = 6105, kDown = 6106, kReplace = 6107,
                         kReplaceAll = 6108, kFindLabel = 6109, kReplaceLabel = 6110;

    /// replace: the replace form (else the replace row and its buttons are hidden).
    FindReplaceDialog(RecordEditor *editor, bool replace, std::string findText,
                      std::string replaceText);
    bool CreateModeless();
    void SetFocusToText();
    bool ReplaceForm() const { return replace_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int code) override;

private:
    FindReplaceRecord Record() const;
    RecordEditor *editor_;
    bool replace_;
    std::string findText_, replaceText_;
};
