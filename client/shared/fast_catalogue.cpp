/*
 * Takes the user from a list of catalogue libraries to a stored brief record, and separately shows
 * the lines of a reply in a list. RunFastCatalogue asks for a library with BibLibraryDlg when
 * there is more than one, then opens FastCatDlg, which fetches the form while it is constructed
 * and writes it back on OK. The form lives in the shared RequestC0161 instance and not in the
 * dialog, so another use of that request while the dialog is open would change the entries under
 * it. The dialogs' end codes carry the outcome back to the caller.
 */
#include "client/shared/fast_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/request_base.h"
#include "client/shared/library_requests.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"

namespace {

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// A button that does not exist counts as unusable, so callers need no null check of their own.
bool usable(UiWindow *button) {
    return button != nullptr && button->Enabled() && button->Visible();
}

// Gives 'L' when there is no language table or its direction is anything but 'R'.
char direction() {
    LanguageTable *languages = CurrentLanguageTable();
    return languages != nullptr && languages->Direction() == 'R' ? 'R' : 'L';
}

} // namespace

// ---- The brief form ----

FastCatDlg::FastCatDlg(UiWindow *parent, const std::string &library,
                       const std::string &catalogue, const std::string &text, int32_t *result)
    : AScreenDialog(parent, "FastCatDlg", 0, kTemplate), library_(library.substr(0, 5)),
      catalogue_(catalogue.substr(0, 5)), result_(result) {
    // The four id arrays run in parallel: index n of each belongs to row n. The controls are made
    // before the request is sent, so they exist even when it fails.
    for (int row = 0; row < kRows; ++row) {
        Controls().AddStatic(kLabels[row], 0);
        Controls().AddEdit(kTags[row], 5);
        Controls().AddStatic(kCodes[row], 0);
        Controls().AddEdit(kValues[row], 100);
        // Positions count from 1, so row 0 has position 1 and row 9 position 10.
        SetControlPosition(kValues[row], row + 1);
    }
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
    Controls().AddStatic(kMessage, 0);
    HideMessage();
    RequestC0161 &form = *RequestC0161::Instance();
    RequestResult out;
    ServerWaitScope wait;
    form.Get(out, library_, catalogue_, text);
    wait.End();
    // A constructor has no result to return, so the failure travels in the form's entry count:
    // OnInitDialog finds 0 and ends with IDCANCEL, which RunFastCatalogue hands on.
    if (out.error_code != 0) {
        form.Form().no_entries = 0; // nothing to show: the dialog closes at once
        KeepAndShowRequestResult(parent, out);
        return;
    }
    SetMessageControl(kMessage, 1);
}

// The row's controls are taken off the dialog's screens as well as hidden. Their texts stay, and
// CollectValues still reads them.
void FastCatDlg::HideRow(int row) {
    for (int id : {kLabels[row], kTags[row], kCodes[row], kValues[row]}) {
        SetControlScreen(id, kNoScreen);
        if (UiWindow *w = Item(id))
            w->Show(false);
    }
}

void FastCatDlg::ShowEntry(int entry, int row) {
    C0161Message &m = RequestC0161::Instance()->Form();
    if (UiWindow *w = Item(kLabels[row]))
        w->SetText(m.label[entry]);
    if (UiWindow *w = Item(kCodes[row]))
        w->SetText(m.subfield[entry]);
    if (UiWindow *w = Item(kTags[row])) {
        // A tag stored as "245  " is shown as "245".
        w->SetText(trimRight(std::string(m.tag[entry]).substr(0, 5)));
        if (auto *edit = dynamic_cast<VembaEdit *>(w))
            edit->SetReadOnly(true);
    }
    // The label is put into the value control although nobody sees it: CollectValues reads the
    // controls, hidden or not, and this is how the label reaches Server as the value.
    if (m.optional[entry][0] == 'H') {
        if (UiWindow *w = Item(kValues[row]))
            w->SetText(m.label[entry]);
        HideRow(row);
    }
}

bool FastCatDlg::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog())
        return false;
    C0161Message &m = RequestC0161::Instance()->Form();
    // A negative count is treated like 0, and either one closes the dialog before a row is filled.
    int count = std::max(m.no_entries, 0);
    if (count == 0) {
        EndDialog(IDCANCEL);
        return true;
    }
    // With 3 entries rows 0 to 2 are filled and rows 3 to 9 hidden; with 12 entries all ten rows
    // are filled and the last two entries get none.
    int shown = std::min(count, int(kRows));
    for (int i = 0; i < shown; ++i)
        ShowEntry(i, i);
    for (int row = shown; row < kRows; ++row)
        HideRow(row);
    return true;
}

// Copies the value controls into the form, with the same bounds as OnInitDialog, so that row i
// still means entry i. Entries without a row are not touched, and a missing control gives an empty
// value.
void FastCatDlg::CollectValues() {
    C0161Message &m = RequestC0161::Instance()->Form();
    int shown = std::min(std::max(m.no_entries, 0), int(kRows));
    for (int i = 0; i < shown; ++i) {
        UiWindow *w = Item(kValues[i]);
        std::snprintf(m.value[i], sizeof m.value[i], "%.100s", w != nullptr ? w->Text().c_str() : "");
    }
}

void FastCatDlg::OnOK() {
    CollectValues();
    RequestC0161 &form = *RequestC0161::Instance();
    RequestResult out;
    // The message of an earlier attempt goes before the new one is sent, or it would still stand
    // there during the wait.
    HideMessage();
    ServerWaitScope wait;
    form.Write(out, library_, catalogue_);
    // The wait ends before any error is shown, so that it does not last while the user reads the
    // message.
    wait.End();
    LastRequestResult = out;
    // Both kinds of error leave the dialog open with what was typed, so the user can correct it
    // and press OK again. Code 20 is shown within the dialog, the others by ShowRequestResult.
    if (out.error_code == 20) {
        ShowRequestError(out); // the message line, and the value the reply names focused
        return;
    }
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    // Written on success alone; after a cancel or an error the caller's number is unchanged. A
    // caller that does not need the number may pass null.
    if (result_ != nullptr)
        *result_ = form.RecordNumber();
    EndDialog(IDOK);
}

// ---- The catalogue libraries ----

BibLibraryDlg::BibLibraryDlg(UiWindow *parent, const std::vector<std::string> &libraries,
                             char *chosen)
    : ABaseDialog(parent, "BibLibrary", kTemplate), chosen_(chosen) {
    // Codes past the sixtieth are dropped. Cutting to 5 characters makes each code fit the 6 bytes
    // of chosen_ with its terminator.
    for (size_t i = 0; i < libraries.size() && i < 60; ++i)
        libraries_.push_back(libraries[i].substr(0, 5));
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool BibLibraryDlg::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog())
        return false;
    AListBox *list = GetAListBox(kList);
    if (list != nullptr) {
        list->ClearLines();
        TabColLine line;
        line.EnsureColumnTable();
        char type = direction();
        list->SetCaptionLine(line.BuildHeaderLine("FAST_CAT_BIB_LIBRARY", type));
        // Lines are added in the order of libraries_, because the other methods use the list's
        // selection directly as an index into it. Sorting or filtering the list would return the
        // wrong code.
        for (const std::string &code : libraries_) {
            std::string name;
            // Without a directory the name stays empty and the line shows the code alone.
            if (LibraryDirectory *directory = RequestDirectory())
                directory->GetLibraryName(code, name);
            line.Clear();
            line.AddField('L', code);
            line.AddField('L', name);
            line.SetKey(code);
            list->AddLine(line.BuildLine("FAST_CAT_BIB_LIBRARY", type));
        }
        if (list->Count() > 0)
            list->SetSelection(0);
    }
    // Called directly so that chosen_ and the OK button agree with the list from the start; with
    // an empty list it clears chosen_ and disables OK.
    OnSelectionChange();
    return true;
}

// Keeps the caller's buffer in step with each selection, so it can hold a code even when the
// dialog is cancelled. The caller has to go by the end code, as RunFastCatalogue does.
void BibLibraryDlg::OnSelectionChange() {
    AListBox *list = GetAListBox(kList);
    int index = list != nullptr ? list->Selection() : -1;
    std::string code = index >= 0 && size_t(index) < libraries_.size() ? libraries_[size_t(index)] : "";
    if (chosen_ != nullptr)
        std::snprintf(chosen_, 6, "%s", code.c_str());
    if (UiWindow *ok = Item(IDOK))
        ok->Enable(index >= 0);
}

void BibLibraryDlg::OnOK() {
    AListBox *list = GetAListBox(kList);
    int index = list != nullptr ? list->Selection() : -1;
    // Enter in the list comes here without passing the OK button, so its disabled state is no
    // protection and the selection is checked again.
    if (index < 0 || size_t(index) >= libraries_.size())
        return;
    if (chosen_ != nullptr)
        std::snprintf(chosen_, 6, "%s", libraries_[size_t(index)].c_str());
    EndDialog(IDOK);
}

bool BibLibraryDlg::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelectionChange();
        return true;
    }
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int RunFastCatalogue(UiWindow *parent, const std::string &library, const std::string &text,
                     const char *catalogues, int count, int32_t *result) {
    std::vector<std::string> codes;
    // Slot i starts at byte 6 * i, so the third code begins at byte 12. At most 5 bytes of a slot
    // are read, which keeps a slot without terminator from running into the next one.
    for (int i = 0; catalogues != nullptr && i < count; ++i)
        codes.push_back(trimRight(std::string(catalogues + 6 * i, ::strnlen(catalogues + 6 * i, 5))));
    if (codes.empty()) {
        ShowMessage(parent, "LibListEmpty", "");
        return IDCANCEL;
    }
    char chosen[6] = "";
    // A single library leaves nothing to choose, so its code is taken without asking.
    if (codes.size() == 1) {
        std::snprintf(chosen, sizeof chosen, "%s", codes[0].c_str());
    } else {
        BibLibraryDlg choice(parent, codes, chosen);
        if (choice.DoModal(parent) != IDOK)
            return IDCANCEL;
    }
    // The constructor already asks Server for the form; after a failure DoModal ends at once with
    // IDCANCEL.
    FastCatDlg form(parent, library, chosen, text, result);
    return form.DoModal(parent);
}

// ---- The reply lines ----

ErrorListDlg::ErrorListDlg(UiWindow *parent, const std::string &name,
                           const std::vector<std::string> &lines, bool okShown, bool okEnabled,
                           bool listInTabOrder, bool cancelShown, bool helpShown)
    : ABaseDialog(parent, name, kTemplate), lines_(lines), okShown_(okShown),
      okEnabled_(okEnabled), listInTabOrder_(listInTabOrder), cancelShown_(cancelShown),
      helpShown_(helpShown) {
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool ErrorListDlg::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, 98, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog())
        return false;
    if (AListBox *list = GetAListBox(kList)) {
        list->ClearLines();
        // Starting at 1 leaves out the first line: four lines show three, and one line or none
        // gives an empty list.
        for (size_t i = 1; i < lines_.size(); ++i)
            list->AddLine(lines_[i]);
    }
    // Enabled and shown are set separately, since the caller may want a visible OK that cannot be
    // pressed; OnOK requires both.
    if (UiWindow *ok = Item(IDOK)) {
        ok->Enable(okEnabled_);
        ok->Show(okShown_);
    }
    if (UiWindow *cancel = Item(IDCANCEL))
        cancel->Show(cancelShown_);
    if (UiWindow *help = Item(kHelpButton))
        help->Show(helpShown_);
    return true;
}

// The button's state decides, so an OK that arrives by another way cannot end the dialog when the
// caller disabled or hid the button.
void ErrorListDlg::OnOK() {
    if (usable(Item(IDOK)))
        EndDialog(IDOK);
}

int RunErrorListDialog(UiWindow *parent, const std::string &name, const char *const *lines,
                       int count, bool okShown, bool okEnabled, bool listInTabOrder,
                       bool cancelShown, bool helpShown) {
    std::vector<std::string> kept;
    // A null line becomes an empty one, as a string cannot be built from null, and the lines after
    // it keep their places. A null array gives no lines.
    for (int i = 0; lines != nullptr && i < count; ++i)
        kept.emplace_back(lines[i] != nullptr ? lines[i] : "");
    ErrorListDlg dialog(parent, name, kept, okShown, okEnabled, listInTabOrder, cancelShown,
                        helpShown);
    return dialog.DoModal(parent);
}
