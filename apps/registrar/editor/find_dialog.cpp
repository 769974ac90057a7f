/*
 * Turns the state of the dialog's controls into a request for the editor. Record reads texts and
 * options afresh at each button press, the handler adds the one flag that says what was pressed,
 * and the editor does the searching and replacing.
 */
#include "apps/registrar/editor/find_dialog.h"

#include "apps/registrar/editor/record_editor.h"

FindReplaceDialog::FindReplaceDialog(RecordEditor *editor, bool replace, std::string findText,
                                     std::string replaceText)
    : UiDialog(kTemplate), editor_(editor), replace_(replace), findText_(std::move(findText)),
      replaceText_(std::move(replaceText)) {}

bool FindReplaceDialog::CreateModeless() { return ShowModeless(editor_); }

void FindReplaceDialog::SetFocusToText() {
    if (UiWindow *text = Item(kFindText))
        if (UiApp *app = CurrentUi()) app->SetFocus(text);
}

bool FindReplaceDialog::OnInitDialog() {
    if (UiWindow *w = Item(kFindText)) w->SetText(findText_);
    if (UiWindow *w = Item(kReplaceText)) w->SetText(replaceText_);
    if (UiWindow *w = Item(kDown)) w->SetCheck(1);
    // The find and replace forms share one template, so the controls of the replace row are shown
    // or hidden here.
    for (int id : {kReplaceText, kReplaceLabel, kReplace, kReplaceAll})
        if (UiWindow *w = Item(id)) w->Show(replace_);
    SetFocusToText();
    return true;
}

FindReplaceRecord FindReplaceDialog::Record() const {
    FindReplaceRecord record;
    // A control that does not exist counts as unchecked.
    auto checked = [this](int id) { return Item(id) && Item(id)->Check() != 0; };
    if (UiWindow *w = Item(kFindText)) record.findText = w->Text();
    if (UiWindow *w = Item(kReplaceText)) record.replaceText = w->Text();
    record.wholeWord = checked(kWholeWord);
    record.matchCase = checked(kMatchCase);
    // The direction comes from the Up button alone, so with neither button checked the search goes
    // down.
    record.searchDown = !checked(kUp);
    return record;
}

void FindReplaceDialog::OnOK() {
    FindReplaceRecord record = Record();
    record.findNext = true;
    editor_->OnFindReplace(record);
}

void FindReplaceDialog::OnCancel() {
    // The controls are read before the editor is told. After that call no member may be touched.
    FindReplaceRecord record = Record();
    record.closing = true;
    editor_->OnFindReplace(record); // the editor deletes this dialog
}

bool FindReplaceDialog::OnCommand(int id, int) {
    // Returning false marks other commands as not handled here.
    if (id != kReplace && id != kReplaceAll) return false;
    FindReplaceRecord record = Record();
    (id == kReplace ? record.replaceCurrent : record.replaceAll) = true;
    editor_->OnFindReplace(record);
    return true;
}
