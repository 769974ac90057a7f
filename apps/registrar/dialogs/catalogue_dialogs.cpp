/*
 * Runs the cataloguing client's modal choice and check dialogs, largely built round a list whose
 * chosen line goes back through a pointer from the caller. The shared list form clears the list,
 * calls the derived Fill and selects the first line; the derived OnOK then stores the choice and
 * ends the dialog. Dialogs that depend on a server reply send the request in their constructor, so
 * their status must be checked before they are run. The alphabet choice is shared through the
 * current RegistrarSettings, and the document check is reached through an installed factory.
 */
#include "apps/registrar/dialogs/catalogue_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/request_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/date_format.h"
#include "client/core/encoding.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/common_requests.h"
#include "client/requests/request_base.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"

using namespace registrar_dialogs;

// ---- The list dialogs' common form ----

CatalogueListDialog::CatalogueListDialog(UiWindow *parent, const std::string &name,
                                         int templateId, int listId)
    : ABaseDialog(parent, name, templateId), listId_(listId) {}

// Derived constructors call this themselves, not the base constructor. CheckDocErrors and DocPrint
// can thus return early after a failed request and leave the dialog without controls.
void CatalogueListDialog::RegisterControls() {
    Controls().AddControl(listId_, std::make_unique<AListBox>(this, listId_), BDLG_ALISTBOX);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

// With no controls registered there is no list to look up, and the null result lets the methods
// below do nothing.
AListBox *CatalogueListDialog::List() {
    return Controls().Count() > 0 ? GetAListBox(listId_) : nullptr;
}

// A result of -1 covers a missing list as well; callers test for a negative index before they use
// it.
int CatalogueListDialog::Selected() {
    AListBox *list = List();
    return list != nullptr ? list->Selection() : -1;
}

std::string CatalogueListDialog::SelectedKey() {
    std::string key;
    AListBox *list = List();
    int index = Selected();
    if (list != nullptr && index >= 0) list->GetLineKey(&key, index);
    return key;
}

bool CatalogueListDialog::OkUsable() { return Usable(Item(IDOK)); }

// The derived Fill runs after the base initialisation, when the list exists, and on an emptied
// list. A derived OnInitDialog that changes the selection or hides a button must therefore do so
// after calling this one.
bool CatalogueListDialog::OnInitDialog() {
    AddListAnchors(*this, listId_);
    if (!ABaseDialog::OnInitDialog())
        return false;
    AListBox *list = List();
    if (list == nullptr) return true;
    list->ClearLines();
    Fill(*list);
    if (list->Count() > 0) list->SetSelection(0);
    else if (disableOkWhenEmpty_) registrar_dialogs::Enable(Item(IDOK), false);
    return true;
}

// Enter in the list acts as OK in each list dialog, a double click only where doubleClickIsOk_
// allows it. The double click counts as handled even when it does nothing.
bool CatalogueListDialog::OnCommand(int id, int code) {
    if (id == listId_ && (code == UI_LBN_DBLCLK || code == kNotifyEnter)) {
        if (code == kNotifyEnter || doubleClickIsOk_) OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// ---- Connect ----

Connect::Connect(UiWindow *parent, std::string *chosen, const std::string &codes)
    : ABaseDialog(parent, "Connect", kTemplate), chosen_(chosen), codes_(codes) {
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
}

// The name is what the user sees and the code is the line's key, which OnOK hands back. A code
// without a name gives a message and no line, and the caller goes on with the next code.
void Connect::AddLibrary(AListBox &list, const std::string &code) {
    std::string name;
    LibraryDirectory *directory = RequestDirectory();
    if (directory == nullptr || !directory->GetLibraryName(code, name)) {
        ShowMessage(this, "NoLibraryInLibraryIni", "s", {code});
        return;
    }
    TabColLine line;
    line.EnsureColumnTable();
    line.AddField('L', name);
    line.SetKey(code);
    list.AddLine(line.BuildLine("CONNECT", Direction()));
}

// Fills the list with the whole directory first and replaces it when codes were passed. With an
// empty code text the directory stays.
bool Connect::OnInitDialog() {
    AddListAnchors(*this, kList);
    if (!ABaseDialog::OnInitDialog())
        return false;
    AListBox *list = GetAListBox(kList);
    if (list == nullptr) return true;
    TabColLine header;
    header.EnsureColumnTable();
    list->SetCaptionLine(header.BuildHeaderLine("CONNECT", Direction()));
    // Runs after either filling. It can disable OK but does not enable it again.
    auto finish = [&] {
        if (list->Count() > 0) list->SetSelection(0);
        else registrar_dialogs::Enable(Item(IDOK), false);
    };
    if (LibraryDirectory *directory = RequestDirectory())
        for (const LibraryEntry &entry : directory->Libraries())
            AddLibrary(*list, entry.code);
    finish();
    std::string codes = CollapseBlankRuns(codes_);
    if (codes.empty()) return true;
    // The closing comma lets the loop treat the last code like the others: "AAA01, BBB01" becomes
    // "AAA01, BBB01," and yields AAA01 and BBB01. Empty pieces, as from two commas in a row, are
    // skipped.
    if (codes.back() != ',') codes += ',';
    list->ClearLines();
    // An empty directory may have disabled OK in the first finish. It is enabled before the second
    // filling, and the second finish disables it again if none of the codes could be added.
    registrar_dialogs::Enable(Item(IDOK), true);
    size_t start = 0;
    for (size_t comma; (comma = codes.find(',', start)) != std::string::npos; start = comma + 1) {
        std::string code = Trim(codes.substr(start, comma - start));
        if (!code.empty()) AddLibrary(*list, code);
    }
    finish();
    return true;
}

// Without a selected line the dialog stays open and the caller's text is untouched.
void Connect::OnOK() {
    AListBox *list = GetAListBox(kList);
    if (!Usable(Item(IDOK)) || list == nullptr || list->Selection() < 0) return;
    std::string key;
    list->GetLineKey(&key, list->Selection());
    if (chosen_ != nullptr) *chosen_ = key;
    EndDialog(IDOK);
}

bool Connect::OnCommand(int id, int code) {
    if (id == kList && (code == UI_LBN_DBLCLK || code == kNotifyEnter)) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// ---- The deletion check ----

CheckDeleteErrors::CheckDeleteErrors(UiWindow *parent, const std::string &library,
                                     const std::string &checkType, const int32_t *numbers,
                                     int32_t count, const std::string &texts,
                                     const std::string &positions, int32_t *status)
    : ABaseDialog(parent, "CheckDeleteErrors", kTemplate), library_(library.substr(0, 5)),
      checkType_(checkType.substr(0, 20)) {
    int32_t local = 0;
    // The status goes through a reference, with a local stand-by for a null pointer, so the code
    // below need not test it again. It is 0 on success and the reply's error code otherwise.
    int32_t &out = status != nullptr ? *status : local;
    out = 0;
    RequestResult result;
    RequestC0209 &check = *RequestC0209::Instance();
    ServerWaitScope wait;
    check.Send(result, library_, checkType_, numbers, count, texts, positions);
    wait.End();
    // After an error the message is shown on the parent, as this dialog has no window yet, and no
    // controls are registered. The caller must not run the dialog when the status is not 0.
    if (result.error_code != 0) {
        ShowRequestResult(parent, result);
        out = result.error_code;
        return;
    }
    mandatory_ = check.Mandatory();
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {kViewRelated, int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool CheckDeleteErrors::OnInitDialog() {
    AddListAnchors(*this, kList);
    DialogResizer().AddToResizer(this, kViewRelated, ANCHOR_RIGHT | ANCHOR_TOP);
    if (!ABaseDialog::OnInitDialog())
        return false;
    if (UiWindow *related = Item(kViewRelated)) related->Show(false);
    // The lines are read from the shared C0209 instance that the constructor filled. Another C0209
    // sent between construction and this point would replace them.
    RequestC0209 &check = *RequestC0209::Instance();
    AListBox *list = GetAListBox(kList);
    if (list != nullptr) {
        list->ClearLines();
        if (check.LineCount() > 0) {
            list->SetCaptionLine(check.Line(0));
            for (int32_t i = 1; i < check.LineCount(); ++i)
                list->AddLine(check.Line(i));
        }
        if (list->Count() > 0) list->SetSelection(0);
    }
    // Hiding the button is not enough for a mandatory check: Enter in the list still reaches OnOK,
    // which tests mandatory_ again.
    if (mandatory_)
        if (UiWindow *ok = Item(IDOK)) ok->Show(false);
    OnSelChange();
    return true;
}

// The button appears when the check type equals the library code without its first two characters:
// library "ABC01" shows it for type "C01". The length test comes first because substr(2) throws on
// a one-character code. The selected line plays no part in the result.
void CheckDeleteErrors::OnSelChange() {
    UiWindow *related = Item(kViewRelated);
    if (related == nullptr) return;
    bool shown = !checkType_.empty() && library_.size() > 2 && checkType_ == library_.substr(2);
    related->Show(shown);
    related->Enable(shown);
}

// A double click in the list comes here too, even while the button is hidden, so its state is
// tested first.
void CheckDeleteErrors::OnViewRelated() {
    if (Usable(Item(kViewRelated))) EndDialog(IDOK);
}

void CheckDeleteErrors::OnOK() {
    if (!mandatory_) EndDialog(IDOK);
}

// Differs from the shared list form: a double click goes to the related view, while Enter goes to
// OK.
bool CheckDeleteErrors::OnCommand(int id, int code) {
    if ((id == kViewRelated && code == UI_BN_CLICKED) || (id == kList && code == UI_LBN_DBLCLK)) {
        OnViewRelated();
        return true;
    }
    if (id == kList && code == UI_LBN_SELCHANGE) {
        OnSelChange();
        return true;
    }
    if (id == kList && code == kNotifyEnter) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// ---- FormFormat ----

FormFormat::FormFormat(UiWindow *parent, const std::string &library, const std::string &form,
                       char *out)
    : CatalogueListDialog(parent, "FormFormat"), library_(library), form_(form.substr(0, 3)),
      out_(out) {
    RegisterControls();
}

// A row holds a one-character code at index 0, the attribute at 2 and the text from 4: "1 L Title"
// shows "Title" with attribute L. The code is stored as the line's data, where OnOK finds it. Rows
// must have at least four characters, since substr(4) throws on shorter ones.
void FormFormat::Fill(AListBox &list) {
    TabColLine line;
    line.EnsureColumnTable();
    list.SetCaptionLine(line.BuildHeaderLine("CAT_FORM_FORMAT", Direction()));
    for (const std::string &row : ReadTableLines(LibraryTablePath(library_, "scr_" + form_), 5)) {
        line.Clear();
        line.AddField(row[2], row.substr(4));
        list.AddLine(line.BuildLine("CAT_FORM_FORMAT", Direction()), row.data(), 1);
    }
}

void FormFormat::OnOK() {
    AListBox *list = List();
    int index = Selected();
    if (!OkUsable() || list == nullptr || index < 0) return;
    std::vector<char> data;
    int length = 0;
    list->GetLineData(&data, &length, index);
    // One character is written and no terminator, so a caller who wants a string must end it.
    // Empty line data leaves the caller's character as it was.
    if (out_ != nullptr && length > 0 && !data.empty()) *out_ = data[0];
    EndDialog(IDOK);
}

// ---- CharacterSet ----

CharacterSet::CharacterSet(UiWindow *parent) : CatalogueListDialog(parent, "CharacterSet") {
    // OK stays usable on an empty list, where it closes the dialog and changes no setting.
    disableOkWhenEmpty_ = false;
    RegisterControls();
}

bool CharacterSet::OnInitDialog() {
    if (!CatalogueListDialog::OnInitDialog())
        return false;
    // The current alphabet is the one selected.
    RegistrarSettings *settings = CurrentRegistrarSettings();
    AListBox *list = List();
    // The base class has already selected the first line; an index outside the list leaves it that
    // way.
    if (settings != nullptr && list != nullptr && settings->currentAlphabet >= 0 &&
        settings->currentAlphabet < list->Count())
        list->SetSelection(settings->currentAlphabet);
    return true;
}

void CharacterSet::Fill(AListBox &list) {
    TabColLine line;
    line.EnsureColumnTable();
    list.SetCaptionLine(line.BuildHeaderLine("CAT_TAG_LNG_LIST", Direction()));
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (settings == nullptr) return;
    // The lines must keep the order of settings->alphabets without skipping an entry, because OnOK
    // stores the selected line number as an index into it.
    for (const AlphabetEntry &entry : settings->alphabets) {
        line.Clear();
        line.AddField(entry.attribute, entry.name);
        line.SetKey(std::string(1, entry.letter));
        list.AddLine(line.BuildLine("CAT_TAG_LNG_LIST", Direction()));
    }
}

// The result goes into the shared settings instead of to the caller. OpenTag reads it there when
// it builds its line start.
void CharacterSet::OnOK() {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    int index = Selected();
    if (!OkUsable()) return;
    if (settings != nullptr && index >= 0 && size_t(index) < settings->alphabets.size())
        settings->currentAlphabet = index;
    EndDialog(IDOK);
}

// ---- SendDoc ----

SendDoc::SendDoc(UiWindow *parent, int32_t recordNumber, const std::string &library,
                 int32_t *level)
    : ABaseDialog(parent, "SendDoc", kTemplate), number_(recordNumber), library_(library),
      level_(level) {
    Controls().AddEdit(kEdit, 2);
    Controls().AddStatic(kText, 0);
    Controls().AddStatic(kLevel, 0);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool SendDoc::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog())
        return false;
    if (VembaEdit *edit = GetEdit(kEdit)) edit->SetInputType(2);
    std::string text;
    // Record number 0 means a new record and takes the text without a number. The types in "s ld"
    // must match the argument list, hence the cast to long.
    if (number_ != 0)
        FormatArguments(ControlText("SendDoc", "Static", "Old", "s ld"), {library_, long(number_)},
                        &text);
    else
        FormatArguments(ControlText("SendDoc", "Static", "New", "s"), {library_}, &text);
    if (UiWindow *label = Item(kText)) label->SetText(text);
    return true;
}

void SendDoc::OnOK() {
    UiWindow *edit = Item(kEdit);
    std::string typed = edit != nullptr ? edit->Text() : std::string();
    // A level of -1 reports that no number was typed. "7" gives 7, "12" gives 12 and "5a" gives 5,
    // while an empty text, a sign or a leading blank keeps -1, as the first character must be a
    // digit.
    int32_t level = -1;
    if (!typed.empty() && std::isdigit(static_cast<unsigned char>(typed[0])))
        level = int32_t(std::strtol(typed.substr(0, 2).c_str(), nullptr, 10));
    if (level_ != nullptr) *level_ = level;
    EndDialog(IDOK);
}

// ---- FixDoc ----

FixDoc::FixDoc(UiWindow *parent, std::string *out, int mode, int32_t recordNumber)
    : CatalogueListDialog(parent, "FixDoc"), out_(out), mode_(mode), number_(recordNumber) {
    RegisterControls();
}

// Mode 0 offers the routines that are neither Y nor C. Mode 1 offers Y and C for a numbered
// record, but just Y when the number is 0; other modes offer nothing. Lower case kinds count like
// upper case, and the cast keeps toupper defined for negative characters.
bool FixDoc::Offered(char kind, int mode, int32_t recordNumber) {
    char k = char(std::toupper(static_cast<unsigned char>(kind)));
    if (mode == 0) return k != 'Y' && k != 'C';
    if (mode == 1) return recordNumber != 0 ? (k == 'Y' || k == 'C') : k == 'Y';
    return false;
}

void FixDoc::Fill(AListBox &list) {
    TabColLine line;
    line.EnsureColumnTable();
    list.SetCaptionLine(line.BuildHeaderLine("CAT_FIX_DOC_LIST", Direction()));
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (settings == nullptr) return;
    for (const FixRoutine &routine : settings->Current().fixRoutines) {
        if (!Offered(routine.kind, mode_, number_)) continue;
        line.Clear();
        line.AddField(routine.attribute, routine.description);
        // The routine's code is the line's key, which OnOK returns; attribute and description are
        // for display.
        line.SetKey(routine.code);
        list.AddLine(line.BuildLine("CAT_FIX_DOC_LIST", Direction()));
    }
}

void FixDoc::OnOK() {
    if (!OkUsable() || Selected() < 0) return;
    if (out_ != nullptr) *out_ = SelectedKey();
    EndDialog(IDOK);
}

// ---- TagText ----

TagText::TagText(UiWindow *parent, const std::u16string &line, std::u16string *out)
    : CatalogueListDialog(parent, "TagText"), out_(out) {
    std::string utf8 = RecordUtf8(line, 2000);
    // The first seven characters are the line's head, in the form OpenTag builds: "L24510 Intro"
    // splits into "L24510 " and the typed text "Intro". Trailing blanks are dropped from the typed
    // part, since they would spoil the prefix comparison in Fill.
    head_ = utf8.substr(0, std::min<size_t>(7, utf8.size()));
    typed_ = utf8.size() > 7 ? TrimRightBlanks(utf8.substr(7)) : std::string();
    RegisterControls();
}

void TagText::Fill(AListBox &list) {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    std::vector<const SuggestedText *> matching;
    if (settings != nullptr)
        for (const SuggestedText &entry : settings->Current().suggestedTexts) {
            // Both sides need seven characters before they are compared. A '#' in the entry's key
            // accepts whatever stands at that place, so "L245## " fits the head "L24510 ".
            bool fits = entry.key.size() >= 7 && head_.size() == 7;
            for (size_t i = 0; fits && i < 7; ++i)
                fits = entry.key[i] == '#' || entry.key[i] == head_[i];
            // The suggestion must begin with what was already typed; with nothing typed, each
            // fitting entry is offered.
            if (fits && entry.text.compare(0, typed_.size(), typed_) == 0)
                matching.push_back(&entry);
        }
    // One "//" among the matching entries is enough to give the whole list two columns. Entries
    // that did not match have no influence on the layout.
    twoColumns_ = std::any_of(matching.begin(), matching.end(), [](const SuggestedText *e) {
        return e->text.find("//") != std::string::npos;
    });
    const char *layout = twoColumns_ ? "CAT_TAG_TEXT_2" : "CAT_TAG_TEXT_1";
    TabColLine line;
    line.EnsureColumnTable();
    list.SetCaptionLine(line.BuildHeaderLine(layout, Direction()));
    for (const SuggestedText *entry : matching) {
        // "one//two" gives "one" as first column and key and "two" as second column. Without "//"
        // the position is npos, so substr takes the whole text and the second column stays empty.
        size_t cut = entry->text.find("//");
        std::string text = entry->text.substr(0, cut);
        // Reading key[0] needs no test here, because a matching entry has at least seven key
        // characters.
        char attribute = entry->key[0];
        line.Clear();
        line.AddField(attribute, text);
        if (twoColumns_)
            line.AddField(attribute, cut == std::string::npos ? "" : entry->text.substr(cut + 2));
        line.SetKey(text);
        // The key as data too: the line's key loses trailing blanks.
        list.AddLine(line.BuildLine(layout, Direction()), text.data(), int(text.size()));
    }
}

void TagText::OnOK() {
    AListBox *list = List();
    int index = Selected();
    if (!OkUsable() || list == nullptr || index < 0) return;
    std::vector<char> data;
    int length = 0;
    list->GetLineData(&data, &length, index);
    // The clamp keeps a negative length, or one beyond the buffer, from reaching the string
    // constructor.
    std::string key(data.data(), size_t(std::clamp(length, 0, int(data.size()))));
    if (out_ != nullptr) {
        // The buffer has one unit more than the 2000 passed to the conversion and starts as zeros,
        // so the assignment below finds an end.
        std::vector<char16_t> units(2001, u'\0');
        Utf8ToUtf16(units.data(), key.c_str(), 2000);
        *out_ = std::u16string(units.data());
    }
    EndDialog(IDOK);
}

// ---- OpenTag ----

OpenTag::OpenTag(UiWindow *parent, std::string *out)
    : CatalogueListDialog(parent, "OpenTag", kTemplate, kList), out_(out) {
    RegisterControls();
    Controls().AddButton(kCharacterSet);
}

bool OpenTag::OnInitDialog() {
    DialogResizer().AddToResizer(this, kCharacterSet, ANCHOR_RIGHT | ANCHOR_TOP);
    return CatalogueListDialog::OnInitDialog();
}

void OpenTag::Fill(AListBox &list) {
    TabColLine line;
    line.EnsureColumnTable();
    list.SetCaptionLine(line.BuildHeaderLine("CAT_OPEN_TAG", Direction()));
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (settings == nullptr) return;
    for (const CodesEntry &entry : settings->Current().codes) {
        // Entries marked 'N' are not offered for opening.
        if (entry.open == 'N') continue;
        std::string tag = entry.tag;
        // Padding to five characters keeps the two single-character columns valid for a short tag:
        // "245" becomes "245  " and shows "245" and two blanks.
        tag.resize(5, ' ');
        line.Clear();
        line.AddField('L', tag.substr(0, 3));
        line.AddField('L', tag.substr(3, 1));
        line.AddField('L', tag.substr(4, 1));
        line.AddField(entry.attribute, entry.description);
        line.SetKey(tag);
        // The padded tag is stored as data too, since the line's key would lose its trailing
        // blanks.
        list.AddLine(line.BuildLine("CAT_OPEN_TAG", Direction()), tag.data(), 5);
    }
}

void OpenTag::OnOK() {
    AListBox *list = List();
    int index = Selected();
    if (!OkUsable() || list == nullptr || index < 0) return;
    std::vector<char> data;
    int length = 0;
    list->GetLineData(&data, &length, index);
    std::string key(data.data(), size_t(std::clamp(length, 0, int(data.size()))));
    key.resize(5, ' ');
    RegistrarSettings *settings = CurrentRegistrarSettings();
    // 'L' is used when there are no settings or the alphabet index lies outside the list.
    char letter = 'L';
    if (settings != nullptr && settings->currentAlphabet >= 0 &&
        size_t(settings->currentAlphabet) < settings->alphabets.size())
        letter = settings->alphabets[size_t(settings->currentAlphabet)].letter;
    // The denial is tested on the padded five-character tag. The dialog stays open after the
    // message, so another tag can be chosen.
    if (settings != nullptr && settings->IsTagDenied(key)) {
        ShowMessage(this, "TagEditDenied", "s", {key});
        return;
    }
    // The result has seven characters, letter, tag and a blank, for instance "L24510 ".
    if (out_ != nullptr) *out_ = std::string(1, letter) + key + " ";
    EndDialog(IDOK);
}

// The alphabet dialog's result needs no handling here: its choice lands in the settings, which
// OnOK reads later, and a cancel leaves them alone.
bool OpenTag::OnCommand(int id, int code) {
    if (id == kCharacterSet && code == UI_BN_CLICKED) {
        CharacterSet alphabets(this);
        alphabets.DoModal(this);
        return true;
    }
    return CatalogueListDialog::OnCommand(id, code);
}

// ---- DocumentFormat ----

DocumentFormat::DocumentFormat(UiWindow *parent, std::string *out, bool cancelAllowed)
    : CatalogueListDialog(parent, "DocumentFormat"), out_(out), cancelAllowed_(cancelAllowed) {
    RegisterControls();
}

bool DocumentFormat::OnInitDialog() {
    if (!CatalogueListDialog::OnInitDialog())
        return false;
    if (!cancelAllowed_)
        if (UiWindow *cancel = Item(IDCANCEL)) cancel->Show(false);
    return true;
}

void DocumentFormat::Fill(AListBox &list) {
    TabColLine line;
    line.EnsureColumnTable();
    list.SetCaptionLine(line.BuildHeaderLine("CAT_DOC_FORMAT", Direction()));
    RegistrarSettings *settings = CurrentRegistrarSettings();
    std::string library = settings != nullptr ? settings->currentLibrary : std::string();
    // A row holds a two-character code, the attribute at index 3 and the text from 5: "BK L Books"
    // gives BK, L and "Books". Rows need at least five characters, as substr(5) throws on shorter
    // ones. Without settings the table path is built with an empty library.
    for (const std::string &row : ReadTableLines(LibraryTablePath(library, "formats"), 6)) {
        line.Clear();
        line.AddField('L', row.substr(0, 2));
        line.AddField(row[3], row.substr(5));
        line.SetKey(row.substr(0, 2));
        list.AddLine(line.BuildLine("CAT_DOC_FORMAT", Direction()), row.data(), 2);
    }
}

void DocumentFormat::OnOK() {
    AListBox *list = List();
    int index = Selected();
    if (!OkUsable() || list == nullptr || index < 0) return;
    std::vector<char> data;
    int length = 0;
    list->GetLineData(&data, &length, index);
    if (out_ != nullptr) *out_ = std::string(data.data(), size_t(std::clamp(length, 0, int(data.size()))));
    EndDialog(IDOK);
}

void DocumentFormat::OnCancel() {
    // Without Cancel a format must be chosen: Escape does not end the dialog either.
    if (Usable(Item(IDCANCEL))) EndDialog(IDCANCEL);
}

// ---- CheckDocErrors ----

CheckDocErrors::CheckDocErrors(UiWindow *parent, const std::string &library,
                               const std::string &checkType, const int32_t *numbers,
                               int32_t count, const std::string &texts,
                               const std::string &positions, int32_t *status)
    : CatalogueListDialog(parent, "CheckDocErrors") {
    // The lines are messages to read, so a double click chooses nothing, and OK remains usable
    // when the reply brought no lines.
    doubleClickIsOk_ = false;
    disableOkWhenEmpty_ = false;
    int32_t local = 0;
    int32_t &out = status != nullptr ? *status : local;
    out = 0;
    RequestResult result;
    RequestC0209 &check = *RequestC0209::Instance();
    ServerWaitScope wait;
    check.Send(result, library, checkType, numbers, count, texts, positions);
    wait.End();
    // On an error the status tells the caller not to run the dialog, which is left without
    // controls.
    if (result.error_code != 0) {
        ShowRequestResult(parent, result);
        out = result.error_code;
        return;
    }
    mandatory_ = check.Mandatory();
    RegisterControls();
}

bool CheckDocErrors::OnInitDialog() {
    if (!CatalogueListDialog::OnInitDialog())
        return false;
    if (mandatory_)
        if (UiWindow *ok = Item(IDOK)) ok->Show(false);
    return true;
}

void CheckDocErrors::Fill(AListBox &list) {
    RequestC0209 &check = *RequestC0209::Instance();
    if (check.LineCount() == 0) return;
    list.SetCaptionLine(check.Line(0));
    for (int32_t i = 1; i < check.LineCount(); ++i)
        list.AddLine(check.Line(i));
}

void CheckDocErrors::OnOK() {
    // Enter in the list calls this even when the button is hidden, so a mandatory check is refused
    // here as well.
    if (!mandatory_) EndDialog(IDOK);
}

// ---- CatalogerInformation ----

std::string CatSubfield(const std::string &line, char code, bool *found) {
    // A subfield starts with "$$" and its code: from "$$aCAT1$$b20$$c20260105" the code b gives
    // "20". An absent subfield and an empty one both return an empty text; the optional found flag
    // tells them apart.
    const char tag[4] = {'$', '$', code, '\0'};
    size_t at = line.find(tag);
    if (found != nullptr) *found = at != std::string::npos;
    if (at == std::string::npos) return "";
    at += 3;
    // The last subfield has no "$$" after it and runs to the end of the line.
    size_t end = line.find("$$", at);
    return TrimRightBlanks(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
}

CatParts ParseCatLine(const std::string &line) {
    auto part = [&](char code) { return CatSubfield(line, code).substr(0, 100); };
    // The braces fill CatParts by position, so this order must follow the order of its members.
    return {part('a'), part('b'), part('c'), part('h')};
}

CatalogerInformation::CatalogerInformation(UiWindow *parent, const RecordDocument &document)
    : CatalogueListDialog(parent, "CatalogerInformation"), document_(document) {
    doubleClickIsOk_ = false;
    disableOkWhenEmpty_ = false;
    RegisterControls();
}

bool CatalogerInformation::OnInitDialog() {
    if (!CatalogueListDialog::OnInitDialog())
        return false;
    // There is nothing to hand back from this list, so OK is hidden.
    if (UiWindow *ok = Item(IDOK)) ok->Show(false);
    return true;
}

void CatalogerInformation::Fill(AListBox &list) {
    TabColLine line;
    line.EnsureColumnTable();
    list.SetCaptionLine(line.BuildHeaderLine("CAT_CATALOGER_LIST", Direction()));
    DateFormat &dates = ControlDates();
    for (int i = 0; i < document_.CatCount(); ++i) {
        CatParts parts = ParseCatLine(document_.CatLine(i));
        // A missing date stays blank and is not passed to the formatter; the time is treated
        // alike.
        std::string date = parts.date.empty() ? "" : std::string(dates.FormatDate(parts.date.c_str()));
        std::string time = parts.time.empty() ? "" : std::string(dates.FormatTime(parts.time.c_str()));
        line.Clear();
        line.AddField('L', parts.cataloguer);
        line.AddField('L', parts.level);
        line.AddField('L', date.substr(0, 100));
        line.AddField('L', time.substr(0, 100));
        list.AddLine(line.BuildLine("CAT_CATALOGER_LIST", Direction()));
    }
}

// ---- DocPrint ----

DocPrint::DocPrint(UiWindow *parent, const RecordDocument &document, std::string *out,
                   int32_t *status)
    : CatalogueListDialog(parent, "DocPrint"), out_(out) {
    // Status 0 means the dialog can be run. A failed request gives its error code and an empty
    // choice gives 1; in both cases a message has been shown on the parent and no controls exist.
    int32_t local = 0;
    int32_t &st = status != nullptr ? *status : local;
    st = 0;
    RequestResult result;
    RequestC0104 &table = *RequestC0104::Instance();
    ServerWaitScope wait;
    table.ListAll(result, document.libraryCode, "CATALOG-PRINT", "", true);
    wait.End();
    if (result.error_code != 0) {
        ShowRequestResult(parent, result);
        st = result.error_code;
        return;
    }
    items_ = table.Items();
    // Item 0 is the caption, so a single item means that there is nothing to choose.
    if (items_.size() <= 1) {
        ShowMessage(parent, "EmptyDocPrintSelect", "");
        st = 1;
        return;
    }
    RegisterControls();
}

void DocPrint::Fill(AListBox &list) {
    // Reading items_[0] relies on the constructor: with fewer than two items no list is
    // registered, and the base class then does not call Fill.
    list.SetCaptionLine(items_[0]);
    for (size_t i = 1; i < items_.size(); ++i)
        list.AddLine(items_[i]);
}

// OK follows the selection, so it is disabled again when no line is selected.
bool DocPrint::OnCommand(int id, int code) {
    if (id == listId_ && code == UI_LBN_SELCHANGE) {
        registrar_dialogs::Enable(Item(IDOK), Selected() >= 0);
        return true;
    }
    return CatalogueListDialog::OnCommand(id, code);
}

void DocPrint::OnOK() {
    if (!OkUsable() || Selected() < 0) return;
    if (out_ != nullptr) *out_ = SelectedKey();
    EndDialog(IDOK);
}

// ---- The record document's check dialog ----

namespace {

// Adapts CheckDocErrors to the interface the record document uses. Creating it already sends the
// check, as the dialog is a member, so Status can be read before RunModal.
class CheckDocErrorsRun : public CheckDocErrorsDialog {
public:
    CheckDocErrorsRun(UiWindow *owner, const CheckDocErrorsArgs &args)
        : owner_(owner),
          dialog_(owner, args.library, args.checkType, args.numbers.data(),
                  int32_t(args.numbers.size()), args.replacements, args.positions, &status_) {}
    int Status() const override { return status_; }
    // After a failed request the dialog has no controls, so it is not opened and the result is the
    // same as for Cancel.
    int RunModal() override { return status_ == 0 ? dialog_.DoModal(owner_) : IDCANCEL; }

private:
    UiWindow *owner_;
    // Must stay declared before dialog_. Members are initialised in this order, and the dialog's
    // constructor writes the status through the pointer; declared later, it would be set back to 0
    // and hide the error.
    int32_t status_ = 0;
    CheckDocErrors dialog_;
};

} // namespace

// Must run before a document check is wanted, since it registers the factory. The caller of the
// factory owns the returned dialog.
void InstallCatalogueDialogs() {
    SetCheckDocErrorsFactory([](UiWindow *owner, const CheckDocErrorsArgs &args) {
        return std::unique_ptr<CheckDocErrorsDialog>(new CheckDocErrorsRun(owner, args));
    });
}
