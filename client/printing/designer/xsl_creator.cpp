/*
 * Passes the designer's events to model_ under section numbers counted from 1 and redraws the
 * lists from it, so the grid never holds state of its own. NameTheForm has to succeed before
 * anything else, since it fixes formPath_ and the backup that writing and cancelling rely on.
 * Saving and previewing both write the form to formPath_ first; cancelling restores the backup or
 * removes the file. currentSection_ follows the screen shown and is 0 on the first one, which
 * turns the row commands off. One floating edit and one floating combo serve the cells of all the
 * lists.
 */
#include "client/printing/designer/xsl_creator.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/grid_list.h"
#include "client/core/settings.h"
#include "client/dialogs/input_dialogs.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/file_transfer.h"
#include "client/requests/print_requests.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"

namespace fs = std::filesystem;

namespace {

// The labels and codes run in parallel: entry k of one belongs to entry k of the other. The model
// is given the codes, the user sees the labels.
const char *const kLayoutLabels[] = {"Free", "Grid", "Split"};
const char *const kLayoutCodes[] = {"free", "grid", "split"};

// "rrr,ggg,bbb" as 0x00BBGGRR; the fallback when the text is not of that form.
uint32_t Colour(const char *key, const char *fallback) {
    // "255,000,000" becomes 0x000000FF and "000,255,030" becomes 0x001EFF00, as %u reads decimal
    // despite the leading zeros.
    char text[32] = {};
    ReadCommonSetting("XslCreator", key, fallback, text, sizeof text, 0, false);
    unsigned r, g, b;
    // A text such as "300,0,0" does parse but fails the range test. The fallback then sets all
    // three parts, so nothing of a half-read text is left; it must itself be well formed.
    if (std::sscanf(text, "%u,%u,%u", &r, &g, &b) != 3 || r > 255 || g > 255 || b > 255)
        std::sscanf(fallback, "%u,%u,%u", &r, &g, &b);
    return r | (g << 8) | (b << 16);
}

std::string FileName(const std::string &path) { return fs::path(path).filename().string(); }

// With the error_code overload a missing or unreadable path answers false instead of throwing.
bool FileExists(const std::string &path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

} // namespace

// The base dialog gets one screen more than there are sections, for screen 0: three sections make
// four screens. The count is clamped to 1..kXslSections because it also indexes the control ids
// below.
XslCreator::XslCreator(UiWindow *parent, PrintUtility &utility, const std::string &samplePath,
                       int sections, bool sublib, bool patron, bool vendor, bool transfer,
                       const std::string &library)
    : AScreenDialog(parent, "XslCreator", std::clamp(sections, 1, kXslSections) + 1, kTemplate),
      utility_(utility), model_(sections), samplePath_(samplePath), library_(library),
      sectionCount_(std::clamp(sections, 1, kXslSections)), sublib_(sublib), patron_(patron),
      vendor_(vendor), transfer_(transfer), anyAddress_(sublib || patron || vendor || transfer) {
    for (int n = 0; n < kXslSections; ++n) {
        Controls().AddGridListCtrl(kFirstList + n);
        Controls().AddStatic(kFirstCaption + n, 0);
        Controls().AddCombo(kFirstCombo + n);
    }
    for (int id : {kSignatureLabel, kTitleLabel, kSublibLabel, kPatronLabel, kVendorLabel, kTransferLabel})
        Controls().AddStatic(id, 0);
    Controls().AddEdit(kSignature, 200);
    Controls().AddEdit(kTitle, 200);
    for (int id : {kSignatureBox, kSublibBox, kPatronBox, kVendorBox, kTransferBox, kBold, kItalic, kUnderline})
        Controls().AddCheck(id);
    for (int id : {kSave, kPreview, int(IDCANCEL), kHelp}) Controls().AddButton(id);
    Controls().AddBitmapButton(kUp, 544);
    Controls().AddBitmapButton(kDown, 508);

    SetControlsScreen(0, kSignatureLabel, kSignatureBox, kSignature, kTitle, kTitleLabel, -1);
    for (int n = 0; n < kXslSections; ++n) {
        // Sections past the sample's count are on no screen: always hidden.
        bool used = n < sectionCount_;
        // With sectionCount_ 3, the lists for n = 0, 1 and 2 lie on screens 1, 2 and 3, while
        // their captions and combos lie together on screen 0.
        SetControlScreen(kFirstList + n, used ? n + 1 : kNoScreen);
        SetControlScreen(kFirstCaption + n, used ? 0 : kNoScreen);
        SetControlScreen(kFirstCombo + n, used ? 0 : kNoScreen);
    }
    // The pairs and the flags below share their order; a new address kind needs an entry at the
    // same place in both and a higher loop bound.
    const std::pair<int, int> addresses[] = {{kSublibLabel, kSublibBox}, {kPatronLabel, kPatronBox},
                                             {kVendorLabel, kVendorBox}, {kTransferLabel, kTransferBox}};
    const bool present[] = {sublib, patron, vendor, transfer};
    for (int i = 0; i < 4; ++i) {
        SetControlScreen(addresses[i].first, present[i] ? 0 : kNoScreen);
        SetControlScreen(addresses[i].second, present[i] ? 0 : kNoScreen);
    }
    // The row and style buttons are placed on all screens, so GoToScreen has to hide them itself
    // on screen 0.
    SetControlsScreen(kAllScreens, kSave, kPreview, IDCANCEL, kHelp, kUp, kDown, kBold, kItalic,
                      kUnderline, -1);
}

// The editors' windows are destroyed explicitly before the unique_ptr members free the objects
// behind them.
XslCreator::~XslCreator() {
    if (floatEdit_) floatEdit_->Destroy();
    if (floatCombo_) floatCombo_->Destroy();
}

// Takes the section number from 1, not the array index. Section 0, the value of currentSection_ on
// the first screen, gives null, so callers test the result.
AGridListCtrl *XslCreator::List(int section) {
    if (section < 1 || section > kXslSections) return nullptr;
    return GetGridListCtrl(kFirstList + section - 1);
}

// Copies the sample line by line into a temporary file and swaps it in at the end. A line counts
// only when the element stands at its very start; an indented one is copied unchanged.
bool XslCreator::SetSampleFormFormat(PrintUtility &utility, const std::string &samplePath,
                                     const std::string &format) {
    std::ifstream in(samplePath, std::ios::binary);
    if (!in) return false;
    std::string temp = utility.MakeTempFileName();
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (temp.empty() || !out) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Both files are binary, so getline leaves the '\r' of a CRLF line in place. It is put
        // back on a replaced line to keep the sample's line ends.
        bool cr = !line.empty() && line.back() == '\r';
        if (line.rfind("<form-format>", 0) == 0)
            line = "<form-format>" + format + "</form-format>" + (cr ? "\r" : "");
        out << line << '\n';
    }
    out.close();
    in.close();
    // Tested after close, because buffered data may fail to reach the disk only then. The sample
    // has not been touched at this point, so dropping the copy is enough.
    if (!out) {
        std::remove(temp.c_str());
        return false;
    }
    std::error_code ec;
    fs::rename(temp, samplePath, ec);
    if (ec) {
        // Another file system: copied over the sample, then the copy removed.
        fs::copy_file(temp, samplePath, fs::copy_options::overwrite_existing, ec);
        fs::remove(temp);
    }
    // copy_file sets ec anew, so after a failed rename the answer is that of the copy.
    return !ec;
}

// Steps of the set-up before the screens: the form's name and the backup of an existing one.
bool XslCreator::NameTheForm() {
    PrintForm form;
    utility_.ReadFormHeader(samplePath_, form);  // a missing part is reported there
    // Only parts of the form-name rules become part of the file name: never a path.
    auto part = [](std::string &text, size_t most) {
        bool ok = !text.empty() && text.size() <= most;
        for (char c : text)
            ok = ok && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-');
        if (!ok) text.clear();
    };
    part(form.name, 40);
    part(form.format, 9);
    part(form.language, 9);
    if (form.name.empty() || utility_.TemplateFolder(library_).empty()) return false;
    std::string found;
    std::string dir;
    if (utility_.FindXslForm(library_, form, found)) {
        dir = fs::path(found).parent_path().string() + "/";
    } else {
        // Where the lookup ended: its last candidate lies in the English folder.
        dir = utility_.TemplateFolder(library_) + "/eng/";
    }
    // Name "invoice" with format "a4" gives "invoice-a4.xsl" and "invoice.xsl". The first is taken
    // without a question when it already exists.
    std::string withFormat = form.name + "-" + form.format + ".xsl";
    std::string plain = form.name + ".xsl";
    formPath_ = dir + withFormat;
    if (!FileExists(formPath_)) {
        // Answer 3 gives up and 2 takes the name without a format; any other answer goes on to ask
        // for a format number.
        int answer = ::ShowMessage(this, "NewXslCreateQuestion", "s s", {withFormat, plain});
        if (answer == 3) return false;
        if (answer == 2) {
            formPath_ = dir + plain;
        } else {
            long number = 0;
            if (AskNumber(this, "XslFormat", &number, 2) != IDOK) return false;
            char nn[8];
            // The format is always two digits here: 7 gives "07" and so "invoice-07.xsl", and 107
            // gives "07" as well through the remainder.
            std::snprintf(nn, sizeof nn, "%02ld", number % 100);
            formPath_ = dir + form.name + "-" + nn + ".xsl";
            // The sample must carry the same format as the new file name, so its form-format line
            // is rewritten to the number chosen.
            SetSampleFormFormat(utility_, samplePath_, nn);
        }
    }
    // The plain or numbered name may belong to an existing form too, so existence is tested again
    // on the final path. The copy has to be taken before WriteForm first overwrites that file.
    backupPath_ = formPath_ + ".orig";
    backupMade_ = false;
    if (FileExists(formPath_)) {
        std::error_code ec;
        fs::copy_file(formPath_, backupPath_, fs::copy_options::overwrite_existing, ec);
        backupMade_ = !ec;
    }
    return true;
}

// Replaces both editors by hidden ones that are children of parent. Any pointer to the former
// editors is dead afterwards. It runs again for each section screen, since an editor has to lie
// inside the list whose cell it covers.
bool XslCreator::MakeFloatingEditors(UiWindow *parent) {
    if (floatEdit_) floatEdit_->Destroy();
    if (floatCombo_) floatCombo_->Destroy();
    floatCombo_ = std::make_unique<FloatCombo>();
    floatEdit_ = std::make_unique<FloatEdit>();
    if (!floatCombo_->Create(parent, kFloatCombo, {0, 0, 0, 0}, "", UI_HIDDEN) ||
        !floatEdit_->Create(parent, kFloatEdit, {0, 0, 0, 0}, "", UI_HIDDEN | UI_TABSTOP))
        return false;
    // The edit refuses apostrophes, as StripApostrophes and WriteForm do for the title and the
    // signature.
    floatEdit_->SetForbiddenChars("'");
    return true;
}

bool XslCreator::OnInitDialog() {
    // Comes before the base set-up, so that nothing is built for a form that has no name.
    if (!NameTheForm()) {
        if (UiApp *app = CurrentUi()) app->Post(this, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
        EndDialog(IDCANCEL);
        return false;
    }
    if (!AScreenDialog::OnInitDialog()) return false;
    Resizer &resizer = DialogResizer();
    for (int n = 0; n < kXslSections; ++n) {
        resizer.AddToResizer(this, kFirstList + n, 15);
        resizer.AddToResizer(this, kFirstCombo + n, 5);
        resizer.AddToResizer(this, kFirstCaption + n, 5);
    }
    for (int id : {kSignatureLabel, kSignatureBox, kSignature, kTitle, kTitleLabel, kSublibLabel,
                   kPatronLabel, kVendorLabel, kTransferLabel, kSublibBox, kPatronBox, kVendorBox,
                   kTransferBox})
        resizer.AddToResizer(this, id, 5);
    for (int id : {kSave, kUp, kDown, kBold, kItalic, kUnderline, kPreview}) resizer.AddToResizer(this, id, 6);
    for (int id : {int(IDCANCEL), kHelp}) resizer.AddToResizer(this, id, 10);
    resizer.AddToResizer(this, kTabControlId, 7);

    // The signature stays read-only until its box is checked; OnCommand switches it.
    if (VembaEdit *signature = GetEdit(kSignature)) signature->SetReadOnly(true);
    for (int n = 0; n < kXslSections; ++n) {
        VembaComboBox *combo = GetComboBox(kFirstCombo + n);
        if (!combo) continue;
        // Holds the codes this combo really offers, in its own order. With an address present,
        // section 1 offers "Free" and "Split" only, so index 1 there means "split" and not "grid".
        // OnLayoutChanged needs this table to turn the index back into a code.
        layoutCodes_[n].clear();
        for (int k = 0; k < 3; ++k) {
            if (n == 0 && anyAddress_ && k == 1) continue;  // no grid above the addresses
            combo->AddEntry(kLayoutLabels[k], kLayoutCodes[k], nullptr, 0);
            layoutCodes_[n].push_back(kLayoutCodes[k]);
        }
        const std::string &code = model_.Section(n + 1).layout;
        for (size_t k = 0; k < layoutCodes_[n].size(); ++k)
            if (layoutCodes_[n][k] == code) combo->SetSelection(static_cast<int>(k));
    }
    uint32_t split = Colour("SplitColor", "255,000,000");
    uint32_t address = Colour("AddressColor", "000,255,030");
    for (int n = 1; n <= kXslSections; ++n) {
        AGridListCtrl *list = List(n);
        if (!list) continue;
        list->InitGrid();
        list->SetCheckBoxes(true);
        list->SetSplitColour(split);
        list->SetAddressColour(address);
        list->EnableDrag(true);
    }
    // Fills the model from the sample. The lists are mirrored only after it succeeds, as they take
    // their rows from the model.
    if (!model_.ReadSample(samplePath_)) {
        if (UiApp *app = CurrentUi()) app->Post(this, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
        EndDialog(IDCANCEL);
        return false;
    }
    for (int n = 1; n <= kXslSections; ++n) Mirror(n);
    if (!MakeFloatingEditors(this)) return false;
    FitColumns();
    // Comes last because it needs the finished controls; it also hides the row buttons, which
    // belong to no list on screen 0.
    GoToScreen(0, 0, 1);
    return true;
}

// Rebuilds the whole list from the model instead of patching rows. It has to follow each model
// change that alters rows, or later row numbers from the grid would no longer match the model's.
void XslCreator::Mirror(int section) {
    AGridListCtrl *list = List(section);
    if (!list) return;
    const XslSection &s = model_.Section(section);
    static const char *const kTitles[] = {"Label", "Data", "Field Type", "Display"};
    // The columns are rebuilt only when their number changes, for example from three to four with
    // "Display". kTitles has four entries, so a section may not have more columns. The zero widths
    // last until FitColumns runs at the end.
    if (list->ColumnCount() != s.columns) {
        list->ClearColumns();
        for (int c = 0; c < s.columns; ++c) list->AddColumn(kTitles[c], c == 3 ? kDisplayWidth : 0);
    }
    list->ClearRows();
    for (size_t i = 0; i < s.items.size(); ++i) {
        const XslListItem &item = s.items[i];
        // Only the first s.columns cells are shown; with three columns the fourth cell stays in
        // the model and out of the list.
        std::vector<std::string> cells(item.cells.begin(), item.cells.begin() + s.columns);
        int row = list->AddRow(cells, item.data);
        list->SetRowChecked(row, item.checked);
    }
    // Clearing the rows lost the focused row, so it is set again from the model's selection.
    list->SetFocusedRow(s.selected);
    // The row buttons are shared by all sections and must show the state of the visible one only.
    if (section == currentSection_) UpdateRowButtons(section);
    FitColumns();
}

// Sets the widths of each list from its present client width, so it runs after every resize,
// rebuild and screen change. Lists with neither three nor four columns are left alone.
void XslCreator::FitColumns() {
    for (int n = 1; n <= kXslSections; ++n) {
        AGridListCtrl *list = List(n);
        if (!list) continue;
        int w = list->ClientRect().Width();
        int count = list->ColumnCount();
        if (count == 3) {
            // Whole-number division: a width of 350 gives three columns of 116 and leaves 2 pixels
            // free.
            for (int c = 0; c < 3; ++c) list->SetColumnWidth(c, w / 3);
        } else if (count == 4) {
            // The Display column keeps its 50 pixels; the other three share the rest.
            int rest = std::max(w - kDisplayWidth, 0);
            // A width of 350 leaves 300, so the columns become 100, 100, 100 and 50. The max above
            // keeps a very narrow list from getting negative widths.
            for (int c = 0; c < 3; ++c) list->SetColumnWidth(c, rest / 3);
            list->SetColumnWidth(3, kDisplayWidth);
        }
    }
}

// The base call comes first because it shows and hides controls by screen; the row buttons are
// corrected afterwards. A section's screen number is also its section number.
void XslCreator::GoToScreen(int screen, int focus, int force) {
    AScreenDialog::GoToScreen(screen, focus, force);
    if (screen <= 0) {
        for (int id : {kUp, kDown, kBold, kItalic, kUnderline})
            if (UiWindow *w = Item(id)) w->Show(false);
        // Zero makes the move and style handlers return at once and keeps OnMessage from passing
        // drag messages to the model.
        currentSection_ = 0;
        return;
    }
    AGridListCtrl *list = List(screen);
    if (!list || !list->Exists()) return;
    if (UiApp *app = CurrentUi()) app->SetFocus(list);
    currentSection_ = screen;
    // The editors move to the new list by being made anew with it as their parent.
    MakeFloatingEditors(list);
    for (int id : {kUp, kDown, kBold, kItalic, kUnderline})
        if (UiWindow *w = Item(id)) w->Show(true);
    UpdateRowButtons(screen);
    FitColumns();
}

// The model decides what the selected row allows; this only carries its answer to the buttons. The
// up and down buttons are set even without a selected row.
void XslCreator::UpdateRowButtons(int section) {
    XslRowButtons b = model_.UpdateRowButtons(section);
    const XslSection &s = model_.Section(section);
    bool selected = s.selected >= 0 && s.selected < static_cast<int>(s.rows.size());
    if (UiWindow *w = Item(kUp)) w->Enable(b.up);
    if (UiWindow *w = Item(kDown)) w->Enable(b.down);
    if (s.rows.empty() || !selected) return;
    const std::pair<int, bool> boxes[] = {{kBold, b.bold}, {kItalic, b.italic}, {kUnderline, b.underline}};
    for (const auto &[id, on] : boxes)
        if (UiWindow *w = Item(id)) {
            w->Enable(b.style);
            // A row that takes no style shows its boxes unchecked as well as disabled, whatever
            // the model's flags say.
            w->SetCheck(b.style && on ? 1 : 0);
        }
}

// Translates the combo's index through layoutCodes_, since the first combo may lack the grid
// entry. An index of -1, for no selection, is ignored.
void XslCreator::OnLayoutChanged(int section) {
    VembaComboBox *combo = GetComboBox(kFirstCombo + section - 1);
    if (!combo) return;
    int index = combo->Selection();
    const auto &codes = layoutCodes_[section - 1];
    if (index < 0 || index >= static_cast<int>(codes.size())) return;
    model_.OnLayoutChanged(section, codes[index]);
    Mirror(section);
    // Screen 0 holds the combos while the lists lie on other screens, so the focus moves only if
    // the list can be seen.
    if (AGridListCtrl *list = List(section); list && list->Visible())
        if (UiApp *app = CurrentUi()) app->SetFocus(list);
}

void XslCreator::OnMoveUp() {
    if (currentSection_ < 1) return;
    model_.OnMoveUp(currentSection_);
    Mirror(currentSection_);
}

void XslCreator::OnMoveDown() {
    if (currentSection_ < 1) return;
    model_.OnMoveDown(currentSection_);
    Mirror(currentSection_);
}

// Anything but bold or italic counts as underline, so only the three style ids may be routed here.
void XslCreator::OnStyle(int id) {
    if (currentSection_ < 1) return;
    UiWindow *box = Item(id);
    bool on = box && box->Check() != 0;
    if (id == kBold) model_.OnBold(currentSection_, on);
    else if (id == kItalic) model_.OnItalic(currentSection_, on);
    else model_.OnUnderline(currentSection_, on);
}

// Selects the row and asks the model which editor the cell takes. The model may answer None, and
// then the cell cannot be edited.
void XslCreator::OnBeginCellEdit(int section, int row, int column) {
    AGridListCtrl *list = List(section);
    model_.Select(section, row);
    XslCellEditor editor = model_.OnBeginCellEdit(section, row, column);
    if (!list || editor.kind == XslCellEditor::None) return;
    if (editor.kind == XslCellEditor::Edit && floatEdit_) {
        floatEdit_->Open(row, column, editor.text, "", 0);
        // The editor is shown and focused only once the list has placed it over the cell;
        // otherwise it stays hidden.
        if (list->PlaceEditor(floatEdit_.get(), row, column)) {
            floatEdit_->Show(true);
            if (UiApp *app = CurrentUi()) app->SetFocus(floatEdit_.get());
        }
    } else if (editor.kind == XslCellEditor::Combo && floatCombo_) {
        floatCombo_->Open(row, column, editor.entries, editor.select);
        if (list->PlaceEditor(floatCombo_.get(), row, column)) {
            floatCombo_->Show(true);
            if (UiApp *app = CurrentUi()) app->SetFocus(floatCombo_.get());
        }
    }
}

// A null text is handed on as null, so the model can tell it from a cell that was emptied. Mirror
// then shows what the model made of the value, not the typed text.
void XslCreator::OnEndCellEdit(int section, int row, int column, const char *text) {
    if (floatEdit_) floatEdit_->Show(false);
    if (floatCombo_) floatCombo_->Show(false);
    std::string value = text ? text : "";
    model_.OnEndCellEdit(section, row, column, text ? &value : nullptr);
    Mirror(section);
}

void XslCreator::StripApostrophes(int id) {
    VembaEdit *edit = GetEdit(id);
    if (!edit) return;
    std::string text;
    edit->GetTextUtf8(&text);
    // Without an apostrophe nothing is set, which keeps the caret in place while typing. It also
    // ends the round if SetText reports a change of its own: the second pass finds nothing to
    // remove.
    if (text.find('\'') == std::string::npos) return;
    std::erase(text, '\'');
    edit->SetText(text);
    edit->SetEditSelection(int(text.size()), int(text.size()));  // the caret at the end
}

// Gathers the settings from the controls and has the model write formPath_. False means that the
// file was not written, and the user has already been told.
bool XslCreator::WriteForm() {
    XslFormSettings &set = model_.Settings();
    auto text = [this](int id) {
        std::string t;
        if (VembaEdit *e = GetEdit(id)) e->GetTextUtf8(&t);
        std::erase(t, '\'');
        return t;
    };
    auto checked = [this](int id) {
        UiWindow *w = Item(id);
        return w && w->Check() != 0;
    };
    set.title = text(kTitle);
    set.signatureText = text(kSignature);
    set.signature = checked(kSignatureBox);
    // An address goes into the form only if the sample holds it and its box is checked.
    set.sublibAddress = sublib_ && checked(kSublibBox);
    set.patronAddress = patron_ && checked(kPatronBox);
    set.vendorAddress = vendor_ && checked(kVendorBox);
    set.transferAddress = transfer_ && checked(kTransferBox);
    XslWriteResult result = model_.WriteXsl(formPath_);
    if (!result.written) {
        ::ShowMessage(this, "XslCannotWrite", "s", {formPath_});
        return false;
    }
    if (!result.refused.empty()) {
        std::string names;
        // Refused names are joined as "a, b" for one message. They do not make the call fail,
        // because the form itself has been written.
        for (const std::string &n : result.refused) names += (names.empty() ? "" : ", ") + n;
        ::ShowMessage(this, "XslBadElementName", "s", {names});
    }
    return true;
}

// Writes the form locally, asks, and then sends it in three steps: get the server folder, transfer
// the file, have the server copy it and put it into use. Each step runs only if the one before
// left error_code at 0. A failure or a refusal leaves the dialog open with its state.
void XslCreator::OnSave() {
    if (!WriteForm()) return;
    std::string name = FileName(formPath_);
    if (::ShowMessage(this, "ChangeXslFileOnServer", "s", {name}) != 1) return;
    RequestC0181 &request = *RequestC0181::Instance();
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    request.Get(out, library_);
    if (out.error_code != 0) {
        // The wait ends before any message is shown, here and on the paths below.
        wait.End();
        ShowRequestResult(this, out);
        return;
    }
    std::string folder = request.Folder();
    std::string address;
    if (LibraryDirectory *directory = RequestDirectory()) directory->GetServerAddress(library_, address);
    TransferFile(out, address, formPath_, folder, false, false, SilentFileTransfer::kPut);
    wait.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    std::string backup;
    ServerWaitScope wait2 = ServerCallWait();
    request.Copy(out, library_, name, folder, backup);
    // Runs only after a successful Copy, so a form that was not copied is never put into use.
    if (out.error_code == 0) request.Implement(out, library_);
    wait2.End();
    if (out.error_code != 0) {
        ShowRequestResult(this, out);
        return;
    }
    if (!backup.empty()) ::ShowMessage(this, "BackupXslFileName", "s", {backup});
    else ::ShowMessage(this, "NewXslFileName", "s", {name});
    // Ends the dialog directly and not through OnCancel, which would undo the form just written.
    EndDialog(IDCANCEL);
}

// The print reads the form from disk, so the current state is written first. This overwrites an
// existing form even if the user never saves; OnCancel takes it back.
void XslCreator::OnPreview() {
    if (!WriteForm()) return;
    utility_.PrintPrintout(library_, samplePath_, "", PRINT_CONF_VIEW, 0, "", true);
}

// Undoes what WriteForm left at formPath_. The error code is not looked at, so a form that was
// never written does no harm to the closing.
void XslCreator::OnCancel() {
    std::error_code ec;
    if (backupMade_) fs::copy_file(backupPath_, formPath_, fs::copy_options::overwrite_existing, ec);
    else if (!formPath_.empty()) fs::remove(formPath_, ec);
    EndDialog(IDCANCEL);
}

bool XslCreator::OnCommand(int id, int code) {
    // The combo ids are consecutive, so the distance from kFirstCombo gives the section: the first
    // combo is section 1.
    if (id >= kFirstCombo && id < kFirstCombo + kXslSections && code == UI_CBN_SELCHANGE) {
        OnLayoutChanged(id - kFirstCombo + 1);
        return true;
    }
    switch (id) {
    case kSave: OnSave(); return true;
    case kPreview: OnPreview(); return true;
    case kUp: OnMoveUp(); return true;
    case kDown: OnMoveDown(); return true;
    case kBold:
    case kItalic:
    case kUnderline: OnStyle(id); return true;
    // The text stays in the edit when the box is cleared; only typing is blocked.
    case kSignatureBox:
        if (VembaEdit *e = GetEdit(kSignature)) {
            UiWindow *box = Item(kSignatureBox);
            e->SetReadOnly(!(box && box->Check()));
        }
        return true;
    case kTitle:
    case kSignature:
        if (code == UI_EN_CHANGE) StripApostrophes(id);
        return code == UI_EN_CHANGE;
    default:
        break;
    }
    return AScreenDialog::OnCommand(id, code);
}

// Handles sizes, edit changes, list notifications and row dragging itself and leaves the rest to
// the base class. List notifications carry their own section; drag messages do not, so they count
// for the section on screen.
int64_t XslCreator::OnMessage(const UiEvent &event) {
    int section = currentSection_;
    if (event.message == UI_SIZE) {
        // The base class resizes the lists first; FitColumns then reads their new widths.
        int64_t done = AScreenDialog::OnMessage(event);
        FitColumns();
        return done;
    }
    if (event.message == kMsgEditChanged && (event.wparam == kTitle || event.wparam == kSignature)) {
        StripApostrophes(int(event.wparam));
        return 0;
    }
    // The lparam is read as a pointer below, so small values, which cannot be one, are kept out.
    if (event.message == UI_NOTIFY && event.lparam > 0x10000) {
        auto *info = reinterpret_cast<const ListDisplayInfo *>(event.lparam);
        int list = info->sender_id - kFirstList + 1;
        if (list >= 1 && list <= kXslSections) {
            AGridListCtrl *grid = List(list);
            if (info->code == kLvnItemChanged && grid) {
                // The row is selected before its check state is passed on, so that Mirror puts the
                // focus on the row just clicked.
                model_.Select(list, info->row);
                model_.OnItemChanged(list, info->row, grid->RowChecked(info->row));
                Mirror(list);
                return 0;
            }
            if (info->code == kLvnBeginLabelEdit) {
                OnBeginCellEdit(list, info->row, info->column);
                return 0;
            }
            if (info->code == kLvnEndLabelEdit) {
                OnEndCellEdit(list, info->row, info->column, info->text);
                return 0;
            }
        }
    }
    if (section >= 1 && (event.message == kMsgGridMayDrag || event.message == kMsgGridMayDrop ||
                         event.message == kMsgGridMoveRow)) {
        int row = static_cast<int>(event.wparam), target = static_cast<int>(event.lparam);
        if (event.message == kMsgGridMayDrag) {
            bool ok = model_.OnCanDragRow(section, row);
            if (ok) {
                // An editor left open would stay where it is while its row moves away beneath it.
                if (floatEdit_) floatEdit_->Show(false);
                if (floatCombo_) floatCombo_->Show(false);
            }
            return ok ? 1 : 0;
        }
        if (event.message == kMsgGridMayDrop) return model_.OnCanDropRow(section, row, target) ? 1 : 0;
        // Reached for kMsgGridMoveRow only, since both question messages have returned above. The
        // list follows the model through Mirror.
        model_.OnDropRow(section, row, target);
        Mirror(section);
        return 0;
    }
    if (event.message == UI_COMMAND && section >= 1) {
        // The list's selection follows into the model (and the row buttons).
        int id = int(event.wparam & 0xFFFF);
        // The low word of wparam holds the control id and the next 16 bits the notification code.
        // Only the visible section's list counts here.
        if (id == kFirstList + section - 1 && int((event.wparam >> 16) & 0xFFFF) == UI_LBN_SELCHANGE) {
            if (AGridListCtrl *grid = List(section)) model_.Select(section, grid->FocusedRow());
            UpdateRowButtons(section);
            return 0;
        }
    }
    return AScreenDialog::OnMessage(event);
}
