// The quick cataloguing form (catalog_doc.h).
#include "apps/lender/desk/catalog_doc.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "apps/lender/desk/item_defaults.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/renewals.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/number_fields.h"
#include "client/core/fields.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/shared/fast_catalogue.h"
#include "client/text/messages.h"

namespace {

// Settles which catalogue library a new title goes to, lets the desk fill in a brief title and its
// item, and has Server create them. RunCatalogDoc starts the form, whose constructor fetches the
// record before any control is made. OnInitDialog then copies the record to the edits, and OnOK
// copies the edits back, writes, and shows the outcome in ItemFormConfirm. Both directions go
// through the one record held by the C0402 request instance, so the edits must be read before a
// WRITE or a saving of defaults. Leaving by Cancel takes back a record that was already written.
bool usable(UiWindow *w) { return w != nullptr && w->Enabled() && w->Visible(); }

// Strips the blanks at the end and leaves leading ones: "AB  " becomes "AB", and an all-blank
// field becomes empty. The field must end in a zero byte.
std::string trimmed(const char *field) {
    std::string s(field);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// CollapseBlanks works in place on a C string, so the text goes through a copy with its own
// terminator; the result runs up to the first zero byte.
std::string collapsed(std::string text) {
    std::vector<char> b(text.begin(), text.end());
    b.push_back('\0');
    CollapseBlanks(b.data());
    return b.data();
}

// A fixed field of the record from its edit, cut to the field's width.
template <size_t N>
void readField(ABaseDialog &dialog, int id, char (&field)[N]) {
    // A missing control counts as empty text, so the record's field is then emptied, not left as
    // it was.
    UiWindow *w = dialog.Item(id);
    // One place is kept for the terminator: a field of 6 takes at most 5 characters.
    std::snprintf(field, N, "%s", (w ? w->Text() : std::string()).substr(0, N - 1).c_str());
}

// A control that does not exist is passed over silently.
void setText(ABaseDialog &dialog, int id, const std::string &text) {
    if (UiWindow *w = dialog.Item(id)) w->SetText(text);
}

void readOnly(ABaseDialog &dialog, int id) {
    if (auto *edit = dynamic_cast<VembaEdit *>(dialog.GetControl(id, BDLG_NONE))) edit->SetReadOnly(true);
}

// Bounds the count that came with the record, since it indexes the id arrays of kRows entries: 12
// gives 10 and -1 gives 0. OnInitDialog and ReadEntries both use it, so the rows read back are the
// rows that were filled.
int entryCount(const C0402Message &m) { return std::clamp(m.no_form_lines, 0, CatalogDoc::kRows); }

}  // namespace

// ---- CatalogDoc ----

CatalogDoc::CatalogDoc(UiWindow *parent, const std::string &bibLibrary, int32_t *docNumber, std::string *barcode)
    : AScreenDialog(parent, "CatalogDoc", 2, kTemplate), library_(DeskLibrary()),
      bibLibrary_(bibLibrary.substr(0, 5)), docNumber_(docNumber), barcode_(barcode), run_(library_, bibLibrary_) {
    // The GET needs run_, which is built from library_ and bibLibrary_; the class must go on
    // declaring those two ahead of it, because members are initialised in declaration order.
    RequestResult out;
    ServerWaitScope wait;
    run_.Get(out);
    wait.End();
    LastRequestResult = out;
    // On failure the dialog is left without controls, so a caller has to look at StartStatus
    // before DoModal, as RunCatalogDoc does.
    if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        startStatus_ = out.error_code;
        return;
    }
    ControlTable &c = Controls();
    for (int row = 0; row < kRows; ++row) {
        c.AddStatic(kLabels[row], 0);
        c.AddStatic(kSubfields[row], 0);
        c.AddEdit(kCodes[row], 5);
        c.AddEdit(kValues[row], 100);
        // The values take positions 1 to 10; the item fields below continue from 11.
        SetControlPosition(kValues[row], row + 1);
        for (int id : {kLabels[row], kSubfields[row], kCodes[row], kValues[row]}) SetControlScreen(id, 0);
    }
    const char *lib = library_.c_str();
    c.AddDateDisplay(kOpenDate);
    c.AddEdit(kSequence, 6);
    c.AddEdit(kBarcode, 30);
    c.AddExpandEdit(kMaterial, lib, 5, kExpandTemplateM, "ITEM-MATERIAL", "", 1);
    c.AddExpandEdit(kSubLibrary, lib, 5, kExpandTemplateM, "SUB-LIBRARY", lib, 1);
    c.AddExpandEdit(kCollection, lib, 5, kExpandTemplateM, "ITEM-COLLECTION", "", 0);
    c.AddExpandEdit(kStatus, lib, 2, kExpandTemplateM, "ITEM-STATUS", "", 0);
    c.AddExpandEdit(kProcessStatus, lib, 2, kExpandTemplateM, "ITEM-PROCESS_STATUS", "", 0);
    c.AddExpandEdit(kLocationType, lib, 1, kExpandTemplateM, "ITEM-LOCATION-TYPE", "", 1);
    c.AddExpandEdit(kLocation, lib, 80, kExpandTemplateM, "ITEM-LOCATION", "", 0);
    c.AddExpandEdit(kLocationType2, lib, 1, kExpandTemplateM, "ITEM-LOCATION-TYPE", "", 1);
    c.AddExpandEdit(kLocation2, lib, 80, kExpandTemplateM, "ITEM-LOCATION-2", "", 0);
    c.AddEdit(kDescription, 200);
    for (int id : {int(kNoteOpac), int(kNoteInternal), int(kNoteLender)}) c.AddEdit(id, 100);
    c.AddButton(kSaveDef);
    for (int id : kItemLabels) c.AddStatic(id, 0);
    const std::pair<int, int> positions[] = {
        {kOpenDate, 11},  {kSequence, 12},      {kBarcode, 14},        {kMaterial, 21},  {kSubLibrary, 17},
        {kCollection, 18}, {kStatus, 22},       {kProcessStatus, 26},  {kLocationType, 23}, {kLocation, 19},
        {kLocationType2, 24}, {kLocation2, 25}, {kDescription, 20}};
    for (auto [id, position] : positions) SetControlPosition(id, position);
    // The casts give the braced list a single element type: the fields are enumerators while
    // kSaveDef is a plain int, and a mix would not compile.
    for (int id : {int(kOpenDate), int(kSequence), int(kBarcode), int(kMaterial), int(kSubLibrary),
                   int(kCollection), int(kStatus), int(kProcessStatus), int(kLocationType), int(kLocation),
                   int(kLocationType2), int(kLocation2), int(kDescription), int(kNoteOpac), int(kNoteInternal),
                   int(kNoteLender), int(kSaveDef)})
        SetControlScreen(id, 1);
    for (int id : kItemLabels) SetControlScreen(id, 1);
    c.AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) {
        c.AddButton(id);
        SetControlScreen(id, kAllScreens);
    }
}

// Takes the row off the screens and hides its windows at once. The text in its edits stays, and
// ReadEntries depends on that for hidden entries.
void CatalogDoc::HideRow(int row) {
    for (int id : {kLabels[row], kSubfields[row], kCodes[row], kValues[row]}) {
        SetControlScreen(id, kNoScreen);
        if (UiWindow *w = Item(id)) w->Show(false);
    }
}

bool CatalogDoc::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    const C0402Message &m = run_.Record().Msg();
    const int count = entryCount(m);
    for (int row = 0; row < count; ++row) {
        const C0402Message::FormLinesEntry &entry = m.form_lines[row];
        setText(*this, kLabels[row], trimmed(entry.label));
        setText(*this, kSubfields[row], trimmed(entry.subfield));
        setText(*this, kCodes[row], trimmed(entry.tag));
        readOnly(*this, kCodes[row]);
        // A hidden entry goes back with its own text as its value.
        if (entry.optional[0] == 'H') {
            setText(*this, kValues[row], std::string(entry.label));
            HideRow(row);
        } else {
            setText(*this, kValues[row], trimmed(entry.data));
        }
    }
    // Rows without an entry disappear: with 4 entries, rows 4 to 9 are hidden.
    for (int row = count; row < kRows; ++row) HideRow(row);
    char number[16];
    // Padded to six digits, so 10 shows as 000010.
    std::snprintf(number, sizeof number, "%06ld", long(m.item_sequence));
    setText(*this, kSequence, number);
    // CatalogRun::Get stores the date as eight digits of text, which atol turns back into the
    // number the display takes. ReadItem does not read this control back.
    if (ADateDisplay *d = GetDateDisplay(kOpenDate)) d->SetDateValue(std::atol(m.f002));
    const std::pair<int, const char *> fields[] = {
        {kBarcode, m.barcode},         {kProcessStatus, m.proc_status}, {kSubLibrary, m.sub_library},
        {kMaterial, m.fa87},           {kStatus, m.item_status},        {kCollection, m.collection},
        {kLocationType, m.f100_t},     {kLocation, m.location},         {kLocationType2, m.f107_t},
        {kLocation2, m.location_2},    {kDescription, m.f125},          {kNoteOpac, m.fa98_b},
        {kNoteInternal, m.fa98_a},     {kNoteLender, m.fa94}};
    for (auto [id, value] : fields) setText(*this, id, trimmed(value));
    // Has to follow the loop above, because it takes the sub-library from the edit just filled.
    OnSubLibraryChanged();
    return true;
}

// Passes the sub-library now in the edit, with blanks collapsed and cut to five characters, to the
// four expand edits that depend on it. It runs once at the start and again on each change of that
// edit.
void CatalogDoc::OnSubLibraryChanged() {
    UiWindow *w = Item(kSubLibrary);
    const std::string sub = collapsed(w ? w->Text() : std::string()).substr(0, 5);
    for (int id : {int(kStatus), int(kCollection), int(kLocation), int(kLocation2)})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(sub.c_str(), nullptr);
}

// Hidden rows are read like the visible ones, which is how an 'H' entry gets its own text as its
// value. Field codes and subfields are not read back.
void CatalogDoc::ReadEntries() {
    C0402Message &m = run_.Record().Msg();
    // Entries past the rows go back as GET gave them.
    for (int row = 0; row < entryCount(m); ++row) readField(*this, kValues[row], m.form_lines[row].data);
}

// Serves both OnOK and SaveDefaults. The open date and sequence are left out; CatalogRun::Write
// sets the sequence to 0 before it sends.
void CatalogDoc::ReadItem() {
    C0402Message &m = run_.Record().Msg();
    readField(*this, kBarcode, m.barcode);
    readField(*this, kSubLibrary, m.sub_library);
    readField(*this, kMaterial, m.fa87);
    readField(*this, kStatus, m.item_status);
    readField(*this, kCollection, m.collection);
    readField(*this, kLocationType, m.f100_t);
    readField(*this, kLocation, m.location);
    readField(*this, kLocationType2, m.f107_t);
    readField(*this, kLocation2, m.location_2);
    readField(*this, kDescription, m.f125);
    readField(*this, kNoteOpac, m.fa98_b);
    readField(*this, kNoteInternal, m.fa98_a);
    readField(*this, kNoteLender, m.fa94);
    readField(*this, kProcessStatus, m.proc_status);
}

void CatalogDoc::OnOK() {
    if (!usable(Item(IDOK))) return;
    ReadEntries();
    ReadItem();
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    run_.Write(out);
    wait.End();
    LastRequestResult = out;
    // For this code the record's barcode is put in the edit before the message appears, so the
    // desk sees what the record now holds. The form stays open for another try.
    if (out.error_code == 20) {
        setText(*this, kBarcode, trimmed(run_.Record().Msg().barcode));
        ShowRequestError(out);
        return;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Taken from the record after the WRITE, not from the edit, so the confirmation and the caller
    // get the barcode as the answer left it.
    const std::string barcode = trimmed(run_.Record().Msg().barcode);
    ItemFormConfirm confirm(this, RequestC0402::Instance()->Lines(), barcode, run_.WrittenDoc(),
                            run_.WrittenSequence());
    // A cancelled confirmation leaves the record written and the form open.
    if (confirm.DoModal(this) != IDOK) return;
    // The caller's variables are set only after confirmation. Until then a second OK makes
    // CatalogRun::Write delete the earlier record before writing anew, and Cancel deletes it.
    if (docNumber_) *docNumber_ = run_.WrittenDoc();
    if (barcode_) *barcode_ = barcode;
    EndDialog(IDOK);
}

// Server is asked only when this run has a written record. The form closes whatever the answer is.
void CatalogDoc::OnCancel() {
    if (run_.Written()) {
        RequestResult out;
        ServerWaitScope wait;
        run_.Cancel(out);
        wait.End();
        LastRequestResult = out;  // kept, not shown
    }
    EndDialog(IDCANCEL);
}

void CatalogDoc::SaveDefaults() {
    if (!usable(Item(kSaveDef))) return;
    const std::string path = ItemDefaultsPath();
    // Reading comes before the question, so a refusal still leaves the edits' text in the record;
    // OnOK reads the edits again before its WRITE.
    ReadItem();
    if (::ShowMessage(this, "SaveItemDefConfirmation", "") != 1) return;
    // Success is silent; the two failures name the path.
    switch (SaveItemDefaults(path, run_.Record())) {
    case ItemDefaultsWrite::CanNotOpen: ::ShowMessage(this, "SaveDefCanNotOpenFile", "s", {path}); break;
    case ItemDefaultsWrite::CanNotWrite: ::ShowMessage(this, "SaveDefCanNotWriteFile", "s", {path}); break;
    case ItemDefaultsWrite::Written: break;
    }
}

bool CatalogDoc::OnCommand(int id, int code) {
    if (id == kSaveDef && code == UI_BN_CLICKED) {
        SaveDefaults();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

int64_t CatalogDoc::OnMessage(const UiEvent &event) {
    // The base class handles the event first and its answer is returned unchanged; the refresh
    // below is an addition for edits of the sub-library.
    int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged && event.wparam == int64_t(kSubLibrary)) OnSubLibraryChanged();
    return answer;
}

// ---- ItemFormConfirm ----

ItemFormConfirm::ItemFormConfirm(UiWindow *parent, std::vector<std::string> lines, std::string barcode,
                                 int32_t docNumber, int32_t sequence)
    : ABaseDialog(parent, "ItemFormConfirm", kTemplate), lines_(std::move(lines)), barcode_(std::move(barcode)),
      docNumber_(docNumber), sequence_(sequence) {
    ControlTable &c = Controls();
    // The dialog takes ownership of the list box through the unique_ptr.
    AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    c.AddStatic(kBarcodeLabel, 0);
    c.AddStatic(kDocNumberLabel, 0);
    c.AddEdit(kBarcode, 30);
    c.AddEdit(kDocNumber, 9);
    c.AddEdit(kSequence, 6);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) c.AddButton(id);
}

bool ItemFormConfirm::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    if (AListBox *list = GetAListBox(kList)) {
        list->ClearLines();
        for (size_t i = 0; i < lines_.size(); ++i) {
            // The first line becomes the caption and the others rows; with no lines the list just
            // stays cleared.
            if (i == 0) list->SetCaptionLine(lines_[0]);
            else list->AddLine(lines_[i]);
        }
    }
    char number[16];
    setText(*this, kBarcode, barcode_);
    // Nine digits fill the edit's width: 1234 shows as 000001234.
    std::snprintf(number, sizeof number, "%09ld", long(docNumber_));
    setText(*this, kDocNumber, number);
    std::snprintf(number, sizeof number, "%06ld", long(sequence_));
    setText(*this, kSequence, number);
    for (int id : {int(kBarcode), int(kDocNumber), int(kSequence)}) readOnly(*this, id);
    return true;
}

// ---- RunCatalogDoc ----

int RunCatalogDoc(UiWindow *parent, int32_t *docNumber, std::string *barcode) {
    // A null context leaves codes empty and so ends in the same message as a desk with no linked
    // library.
    const LenderContext *context = CurrentLenderContext();
    std::vector<std::string> codes;
    if (context)
        for (const std::string &code : context->linked) {
            // Cut to five characters and then trimmed, so a padded "ABC  " gives "ABC" and a blank
            // entry is dropped.
            std::string c = trimmed(code.substr(0, 5).c_str());
            if (!c.empty()) codes.push_back(c);
        }
    if (codes.empty()) {
        ShowMessage(parent, "LibListEmpty", "");
        return 2;
    }
    // Five characters of code and the terminator.
    char chosen[6] = "";
    if (codes.size() == 1) {
        std::snprintf(chosen, sizeof chosen, "%s", codes[0].c_str());
    } else {
        BibLibraryDlg choice(parent, codes, chosen);
        // An OK that leaves no code counts as no choice.
        if (choice.DoModal(parent) != IDOK || chosen[0] == '\0') return 2;
    }
    // Constructing the form already sends the GET, so the library has to be settled by now.
    CatalogDoc form(parent, chosen, docNumber, barcode);
    if (form.StartStatus() != 0) return 2;
    return form.DoModal(parent) == IDOK ? 1 : 2;
}
