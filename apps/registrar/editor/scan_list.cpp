/*
 * Lets the user browse a library's scan list from a record's field and writes the chosen value
 * back into that record. The ScanList constructor does the groundwork: it matches the field
 * against the library's scan code table, settles on a library and code, and sends the first browse
 * request, so Filled() must be checked before the dialog is run. The lines and paging keys stay in
 * the shared RequestC0208 instance, from which the dialog fills its list and fetches further pages
 * in both directions. Row keys of fixed-width parts tie a chosen line to the later requests for
 * its value, its records or a new start text.
 */
#include "apps/registrar/editor/scan_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "apps/registrar/dialogs/dialog_support.h"
#include "apps/registrar/editor/record_editor.h"
#include "apps/registrar/record/library_tables.h"
#include "apps/registrar/record/record_document.h"
#include "apps/registrar/record/registrar_settings.h"
#include "client/controls/combo_box.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/unicode_edit.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/search_requests.h"
#include "client/shared/record_display.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"

using namespace registrar_dialogs;

namespace {

constexpr size_t kScanTextBytes = 2000;
constexpr size_t kLineTextBytes = 1993;
constexpr int kOpenServerRecord = 4;

// Reading past the end gives a blank, so short lines act as if padded and callers need no length
// checks.
char16_t UnitAt(const std::u16string &line, size_t i) { return i < line.size() ? line[i] : u' '; }

// A unit outside ASCII becomes '?', which keeps one byte for each unit, so positions in the narrow
// text match those in the line.
char ByteAt(const std::u16string &line, size_t i) {
    char16_t u = UnitAt(line, i);
    return u < 0x80 ? char(u) : '?';
}

std::string NarrowRange(const std::u16string &line, size_t from, size_t count) {
    std::string out;
    for (size_t i = from; i < from + count; ++i) out += ByteAt(line, i);
    return out;
}

std::string LineText(const std::u16string &line, size_t limit) {
    if (line.size() <= size_t(RecordDocument::kTextStart)) return "";
    return RecordUtf8(line.substr(RecordDocument::kTextStart), limit);
}

// The start is checked because substr throws when it lies beyond the text; a part missing from a
// short key therefore reads as 0.
int32_t Number(const std::string &text, size_t at, size_t width) {
    if (at >= text.size()) return 0;
    return int32_t(std::strtol(text.substr(at, width).c_str(), nullptr, 10));
}

// The vector is static because ScanList keeps a pointer to the rows for as long as it lives.
const std::vector<ScanRow> &NoRows() {
    static const std::vector<ScanRow> none;
    return none;
}

// The scan code table of the library: its tables when they are loaded, else none.
const std::vector<ScanRow> &RowsOf(const std::string &library) {
    RegistrarSettings *settings = CurrentRegistrarSettings();
    if (settings == nullptr) return NoRows();
    int i = settings->FindLibrary(library);
    if (i < 0) return NoRows();
    return settings->TablesAt(size_t(i)).scanRows;
}

// At most n characters (not bytes) of the UTF-8 text, trailing blanks cut.
std::string CutCharacters(const std::string &text, size_t n) {
    size_t at = 0, chars = 0;
    while (at < text.size() && chars < n) {
        // One character is its first byte plus the continuation bytes (binary 10xxxxxx) behind it,
        // so the cut cannot split a sequence. The two bytes C3 A9 count as one character.
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        ++chars;
    }
    return TrimRightBlanks(text.substr(0, at));
}

OpenRecordHandler &Handler() {
    static OpenRecordHandler handler;
    return handler;
}

} // namespace

// ---- The pure steps ----

bool MatchScanPattern(const std::string &pattern, std::string &fieldKey) {
    // The key is three characters of tag, two indicators and a subfield code. It is changed in
    // place before the first return, so Construct can call this with an empty pattern just to turn
    // blank indicators into "-".
    if (fieldKey.size() < 6) fieldKey.resize(6, ' ');
    for (size_t i = 3; i < 5; ++i)
        if (fieldKey[i] == ' ') fieldKey[i] = '-';
    if (pattern.size() < 6) return false;
    // The tag must match exactly, while "#" in a later position accepts anything. Key "1001 a"
    // becomes "1001-a" and matches "100##a" and "1001 a", but not "100 #a", whose blank stands for
    // "-" and differs from "1".
    if (pattern.compare(0, 3, fieldKey, 0, 3) != 0) return false;
    for (size_t i = 3; i < 5; ++i) {
        char p = pattern[i] == ' ' ? '-' : pattern[i];
        if (p != '#' && p != fieldKey[i]) return false;
    }
    return pattern[5] == '#' || pattern[5] == fieldKey[5];
}

ScanCodes ScanCodesFor(const std::vector<ScanRow> &rows, size_t row, const std::string &library) {
    ScanCodes out;
    if (rows.empty() || row >= rows.size()) return out;
    bool ownSeen = false;
    // Row 0 holds the library of each column, and the other rows hold their codes in the same
    // columns. If the row has "AUT" under LIB01 and "SUB" under LIB02, LIB01 gets "AUT" as its own
    // code and LIB02 with "SUB" as a candidate. Columns lacking either value are skipped.
    for (size_t c = 1; c < 10; ++c) {
        const std::string &lib = rows[0].columns[c];
        const std::string &code = rows[row].columns[c];
        if (lib.empty() || code.empty()) continue;
        if (lib == library && !ownSeen) {
            out.ownCode = code;
            ownSeen = true;
        } else {
            out.candidates.emplace_back(lib, code);
        }
    }
    return out;
}

std::string ScanTextOf(const RecordDocument &doc, int line, bool wholeField) {
    if (line < 0 || line >= doc.LineCount()) return "";
    if (!wholeField) return LineText(doc.Line(line), kLineTextBytes);
    std::string text;
    // The text is collected from the field's first line, wherever in the field the given line is.
    // Lines "a" with "Smith" and "b" with "John" give "$$aSmith$$bJohn"; a line with a blank code
    // is joined on without a mark.
    int i = doc.FieldStartOf(line);
    for (bool first = true; i < doc.LineCount(); ++i, first = false) {
        const std::u16string &l = doc.Line(i);
        if (!first && !RecordDocument::IsContinuation(l)) break;
        std::string part = LineText(l, kLineTextBytes);
        // The 3 reserves room for "$$" and the code, also when the line has none. A part that does
        // not fit ends the text, so no subfield is added in halves.
        if (text.size() + part.size() + 3 > kScanTextBytes) break;
        char code = ByteAt(l, 6);
        if (code != ' ') {
            text += "$$";
            text += code;
        }
        text += part;
    }
    return text;
}

// The marker is the fourth character, or the fifth when the fourth is a colon: "ABCD" gives 'D',
// "ABC:X" gives 'X', and "ABC" and "ABC:" give a blank.
char ScanActionMarker(const std::string &scanCode) {
    if (scanCode.size() <= 3) return ' ';
    if (scanCode[3] != ':') return scanCode[3];
    return scanCode.size() > 4 ? scanCode[4] : ' ';
}

std::string StripSubfieldMarks(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 2, "$$") == 0) {
            // A mark is three characters, "$$" and the code, but at the end of the text the code
            // may be missing; the minimum keeps i from passing the end. "$$aSmith$$bJohn" becomes
            // "SmithJohn".
            i += std::min<size_t>(3, text.size() - i);
            continue;
        }
        out += text[i++];
    }
    return out;
}

// ---- The main frame's OpenRecord ----

void SetOpenRecordHandler(OpenRecordHandler handler) { Handler() = std::move(handler); }

std::vector<OpenRecordCall> &OpenRecordStandInCalls() {
    static std::vector<OpenRecordCall> calls;
    return calls;
}

int OpenRecordInFrame(UiWindow *owner, const std::string &library, int32_t number, int mode) {
    if (Handler()) return Handler()(owner, library, number, mode);
    OpenRecordStandInCalls().push_back({library, number, mode});
    std::fprintf(stderr, "registrar: the main frame cannot open records yet (%s %ld, mode %d)\n",
                 library.c_str(), long(number), mode);
    return 0;
}

// ---- LibraryList ----

LibraryList::LibraryList(UiWindow *parent, const std::vector<ScanPair> &pairs, int *out)
    : CatalogueListDialog(parent, "LibraryList"), out_(out) {
    // The pairs kept are the first kPairs in the caller's order, so the index that OnOK returns is
    // also valid in the caller's own list.
    pairs_.assign(pairs.begin(), pairs.begin() + std::min(pairs.size(), kPairs));
    for (ScanPair &p : pairs_) {
        p.first = p.first.substr(0, 5);
        p.second = p.second.substr(0, 5);
    }
    RegisterControls();
}

void LibraryList::Fill(AListBox &list) {
    TabColLine header;
    header.EnsureColumnTable();
    list.SetCaptionLine(header.BuildHeaderLine("CAT_SCAN_LIB_LIST", Direction()));
    LibraryDirectory *directory = RequestDirectory();
    for (const ScanPair &p : pairs_) {
        std::string name;
        if (directory == nullptr || !directory->GetLibraryName(p.first, name)) {
            ShowMessage(this, "NoLibraryInLibraryIni", "s", {p.first});
            // A library without a name gets no row, so row numbers can differ from pair indexes.
            // That is why OnOK looks the pair up by its key.
            continue;
        }
        TabColLine line;
        line.EnsureColumnTable();
        line.AddField('L', name);
        line.AddField('L', p.second);
        line.SetKey(p.first);
        list.AddLine(line.BuildLine("CAT_SCAN_LIB_LIST", Direction()));
    }
}

void LibraryList::OnOK() {
    if (!OkUsable() || Selected() < 0) return;
    const std::string key = Trim(SelectedKey());
    int index = 0;
    for (size_t i = 0; i < pairs_.size(); ++i)
        if (pairs_[i].first == key) {
            index = int(i);
            break;
        }
    if (out_ != nullptr) *out_ = index;
    EndDialog(IDOK);
}

// ---- ScanJump ----

ScanJump::ScanJump(UiWindow *parent, const std::vector<ScanRow> *rows, const std::string &library,
                   std::string *text, std::string *include, std::string *code)
    : ABaseDialog(parent, "ScanJump", kTemplate), rows_(rows), library_(library), text_(text),
      include_(include), code_(code) {
    Controls().AddUnicodeEdit(kText, nullptr, kTextBytes, 0);
    Controls().AddUnicodeEdit(kInclude, nullptr, kTextBytes, 0);
    Controls().AddCombo(kCode);
    for (int id : {6035, 6040, 6051})
        Controls().AddStatic(id, 0);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton})
        Controls().AddButton(id);
}

bool ScanJump::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    if (AUnicodeEdit *edit = GetUnicodeEdit(kText)) edit->SetTextUtf8(text_->c_str());
    if (AUnicodeEdit *edit = GetUnicodeEdit(kInclude)) edit->SetTextUtf8(include_->c_str());
    if (VembaComboBox *combo = GetComboBox(kCode); combo != nullptr && rows_ != nullptr &&
                                                   !rows_->empty()) {
        std::vector<std::string> codes;
        // The codes offered come from the columns headed by this library, from row 1 on since row
        // 0 is the heading. A code used in several rows is listed once.
        for (size_t c = 1; c < 10; ++c) {
            if ((*rows_)[0].columns[c] != library_) continue;
            for (size_t r = 1; r < rows_->size(); ++r) {
                const std::string &code = (*rows_)[r].columns[c];
                if (code.empty() || std::find(codes.begin(), codes.end(), code) != codes.end())
                    continue;
                codes.push_back(code);
                combo->AddEntry(code, code, nullptr, 0);
            }
        }
        combo->SelectByText(*code_);
    }
    UpdateOk();
    return true;
}

void ScanJump::UpdateOk() {
    AUnicodeEdit *edit = GetUnicodeEdit(kText);
    registrar_dialogs::Enable(Item(IDOK), edit != nullptr && !edit->TextUtf8().empty());
}

bool ScanJump::OnCommand(int id, int code) {
    if (id == kText && code == UI_EN_CHANGE) {
        UpdateOk();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void ScanJump::OnOK() {
    if (!Usable(Item(IDOK))) return;
    if (AUnicodeEdit *edit = GetUnicodeEdit(kText)) *text_ = Utf8Cut(edit->TextUtf8(), kTextBytes);
    if (AUnicodeEdit *edit = GetUnicodeEdit(kInclude))
        *include_ = Utf8Cut(edit->TextUtf8(), kTextBytes);
    if (VembaComboBox *combo = GetComboBox(kCode)) {
        std::string code;
        combo->GetSelectedText(&code);
        // With no code selected, the caller's previous code stays in force.
        if (!code.empty()) *code_ = code;
    }
    EndDialog(IDOK);
}

// ---- ScanList ----

ScanList::ScanList(UiWindow *parent, RecordDocument *doc, bool local, bool wholeField)
    : ABaseDialog(parent, "ScanList", kTemplate), doc_(doc), wholeField_(wholeField) {
    // The checks run left to right, so Construct can rely on a document with at least one line. It
    // may show messages, ask for a library and contact the server; if it fails, no controls are
    // registered and List() returns null.
    filled_ = doc_ != nullptr && doc_->LineCount() > 0 && Construct(local);
    if (!filled_) return;
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton, kJumpTo, kExpand, kFull})
        Controls().AddButton(id);
}

bool ScanList::Construct(bool local) {
    RecordDocument &d = *doc_;
    UiWindow *owner = ParentWindow();
    const int line = std::clamp(int(d.cursorLine), 0, d.LineCount() - 1);
    fieldStart_ = d.FieldStartOf(line);
    const std::u16string &first = d.Line(fieldStart_);
    const std::string tag = NarrowRange(first, 1, 5);
    // The sixth character stays blank when the whole field is scanned, so just the patterns ending
    // in a blank or "#" can match. In subfield mode the code of the cursor's line replaces it.
    fieldKey_ = tag + ' ';
    char include[8] = {};
    ReadProgramSetting("Scan", "IncludeAUTData", "Y", include, sizeof include, 0, false);
    includeFlag_ = std::strcmp(include, "Y") == 0;

    if (!wholeField_) {
        const char code = ByteAt(d.Line(line), 6);
        if (code == ' ' || code == '-') {
            ShowMessage(owner, "ScanNoSubField", "", {});
            return false;
        }
        fieldKey_[5] = code;
    }

    const std::string library = d.libraryCode.substr(0, 5);
    rows_ = &RowsOf(library);
    MatchScanPattern("", fieldKey_); // the blank indicators as "-" also when no row matches
    // Row 0 is the library heading and is skipped. The first matching row wins, so the order of
    // the table decides between overlapping patterns.
    for (size_t r = 1; r < rows_->size() && scanRow_ < 0; ++r)
        if (MatchScanPattern((*rows_)[r].columns[0], fieldKey_)) scanRow_ = int(r);
    if (scanRow_ < 0) {
        ShowMessage(owner, "ScanCodeNotDefined", "s", {fieldKey_});
        return false;
    }
    subfields_ = (*rows_)[size_t(scanRow_)].subfields;
    const ScanCodes codes = ScanCodesFor(*rows_, size_t(scanRow_), library);
    if (local) {
        if (codes.ownCode.empty()) {
            ShowMessage(owner, "ScanCodeNotDefinedForLibrary", "s s", {fieldKey_, library});
            return false;
        }
        scanLibrary_ = library;
        scanCode_ = codes.ownCode;
    } else if (codes.candidates.empty()) {
        ShowMessage(owner, "ScanCodeNotOtherDefined", "s s", {fieldKey_, scanLibrary_});
        return false;
    } else if (codes.candidates.size() == 1) {
        scanLibrary_ = codes.candidates[0].first;
        scanCode_ = codes.candidates[0].second;
    } else {
        int chosen = 0;
        LibraryList choice(owner, codes.candidates, &chosen);
        if (choice.DoModal(owner) != IDOK) return false;
        // LibraryList keeps at most kPairs entries, so the chosen index is held within that range
        // as well as within the candidates.
        chosen = std::clamp(chosen, 0, int(std::min(codes.candidates.size(), LibraryList::kPairs)) - 1);
        scanLibrary_ = codes.candidates[size_t(chosen)].first;
        scanCode_ = codes.candidates[size_t(chosen)].second;
    }
    scanCode_ = scanCode_.substr(0, 6);
    alphabet_ = ByteAt(first, 0);
    scanText_ = ScanTextOf(d, line, wholeField_);

    // The whole field, or a subfield on the field's first line, first goes through C0211, and the
    // reply replaces the text to browse from. A subfield on a later line is browsed with its text
    // as it stands.
    if (wholeField_ || line == fieldStart_) {
        RequestResult out;
        ServerWaitScope wait;
        RequestC0211::Instance()->Send(out, library, tag, scanText_);
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(owner, out);
            return false;
        }
        scanText_ = RequestC0211::Instance()->ReplyText();
    }
    // The first page is fetched here, before the dialog opens. Its lines wait in the shared
    // request until OnInitDialog reads them, so no other C0208 browse may come in between.
    return SendText(scanText_, "", owner);
}

bool ScanList::SendText(const std::string &text, const std::string &include, UiWindow *owner) {
    RequestC0208 &browse = *RequestC0208::Instance();
    // The request object is shared and keeps its option, so the flag is set before each browse,
    // here and in RequestPage.
    browse.option = includeFlag_;
    RequestResult out;
    ServerWaitScope wait;
    browse.Text(out, scanLibrary_, scanCode_, alphabet_, text, include);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(owner, out);
        return false;
    }
    return true;
}

AListBox *ScanList::List() { return Controls().Count() > 0 ? GetAListBox(kList) : nullptr; }

std::string ScanList::SelectedKey() {
    std::string key;
    AListBox *list = List();
    if (list != nullptr && list->Selection() >= 0) list->GetLineKey(&key, list->Selection());
    return key;
}

// The first nine characters of a row's key are its sequence number. 0 stands for no selection or a
// key too short to hold one.
int32_t ScanList::SelectedSequence() {
    const std::string key = SelectedKey();
    return key.size() >= 9 ? Number(key, 0, 9) : 0;
}

void ScanList::SetScanTitle() {
    std::string title;
    FormatArguments(WindowText(Name(), "Title", "s s"), {scanLibrary_, scanCode_}, &title);
    if (!title.empty()) SetTitle(title);
}

int ScanList::TakeReplyLines(int at) {
    AListBox *list = List();
    RequestC0208 &browse = *RequestC0208::Instance();
    if (list == nullptr) return 0;
    int taken = 0;
    for (int32_t i = 1; i < browse.LineCount(); ++i) {
        int index = at < 0 ? list->AddLine(browse.Line(i)) : list->InsertLine(browse.Line(i), at + taken);
        if (index < 0) break;
        ++taken;
    }
    return taken;
}

void ScanList::ShowFirstPage() {
    AListBox *list = List();
    if (list == nullptr) return;
    RequestC0208 &browse = *RequestC0208::Instance();
    TakeReplyLines(-1);
    // The line at the start text follows the one line asked for before it.
    int select = browse.LinesBefore() == 1 && browse.LineCount() > 1 ? 1 : 0;
    if (select >= list->Count()) select = 0;
    if (list->Count() > 0) list->SetSelection(select);
    // Run directly so that the Expand button fits the new list, including an empty one, where the
    // missing key disables it.
    OnSelChange();
}

bool ScanList::OnInitDialog() {
    AddListAnchors(*this, kList);
    for (int id : {int(kJumpTo), int(kExpand), int(kFull)})
        DialogResizer().AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    if (!ABaseDialog::OnInitDialog()) return false;
    AListBox *list = List();
    if (list == nullptr) return true;
    SetScanTitle();
    RequestC0208 &browse = *RequestC0208::Instance();
    if (browse.LineCount() > 0) list->SetCaptionLine(browse.Line(0));
    ShowFirstPage();
    // The pages that make the list scroll come once the dialog is on the screen.
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kTimer, 1);
    return true;
}

int64_t ScanList::OnMessage(const UiEvent &event) {
    if (event.message == UI_TIMER && int(event.wparam) == kTimer) {
        // The timer is stopped before the pages are fetched, so the filling runs once and is not
        // started again by a later tick.
        if (UiApp *app = CurrentUi()) app->KillTimer(this, kTimer);
        FillPages();
        UpdateNavKeys();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

namespace {

bool RequestPage(const std::string &library, bool includeFlag, bool forward, RequestResult &out) {
    RequestC0208 &browse = *RequestC0208::Instance();
    browse.option = includeFlag;
    ServerWaitScope wait;
    browse.Seq(out, library, forward);
    return out.error_code == 0;
}

} // namespace

void ScanList::FillPages() {
    AListBox *list = List();
    if (list == nullptr) return;
    RequestC0208 &browse = *RequestC0208::Instance();
    // The loop adds pages until the list has more rows than it can show, following pages first and
    // then preceding ones. A failed request or a page that adds no rows ends it, since otherwise
    // the same request could repeat without end.
    while (!(list->Count() > 0 && list->MaxTopIndex() > 0)) {
        RequestResult out;
        if (browse.HasForwardKey()) {
            if (!RequestPage(scanLibrary_, includeFlag_, true, out) || TakeReplyLines(-1) == 0)
                break;
        } else if (browse.HasBackKey()) {
            const int selected = list->Selection();
            if (!RequestPage(scanLibrary_, includeFlag_, false, out)) break;
            const int inserted = TakeReplyLines(0);
            if (inserted == 0) break;
            // Rows put in above push the selected one down. With row 1 selected and 20 rows
            // inserted, row 21 is the same line.
            if (selected >= 0) list->SetSelection(selected + inserted);
        } else {
            break;
        }
        UpdateNavKeys();
    }
    UpdateNavKeys();
}

void ScanList::UpdateNavKeys() {
    AListBox *list = List();
    if (list == nullptr) return;
    RequestC0208 &browse = *RequestC0208::Instance();
    // The keys belong to the latest reply, so this has to run again after each page or browse that
    // changes them.
    const bool before = browse.HasBackKey(), after = browse.HasForwardKey();
    list->SetBlockedNavKeys(before && after ? 1 : before ? 2 : after ? 3 : 4);
}

// A key longer than nine characters has more than the sequence number, and OnExpand needs that
// part for the library and the record number.
void ScanList::OnSelChange() { registrar_dialogs::Enable(Item(kExpand), SelectedKey().size() > 9); }

void ScanList::OnNextPage() {
    AListBox *list = List();
    if (list == nullptr) return;
    // Notifications are off while rows are added, so a change in the list cannot ask for another
    // page from inside this one. They must be turned on again on every path below, also after a
    // failed request.
    list->SetPagingNotify(false);
    if (RequestC0208::Instance()->HasForwardKey()) {
        // The selection stays where it is: the list moves it after this notification (Down or
        // Page Down on the last line), and a scroll to the bottom moves no selection.
        RequestResult out;
        if (!RequestPage(scanLibrary_, includeFlag_, true, out)) {
            KeepAndShowRequestResult(this, out);
        } else {
            TakeReplyLines(-1);
            UpdateNavKeys();
        }
    }
    list->SetPagingNotify(true);
}

void ScanList::OnPreviousPage() {
    AListBox *list = List();
    if (list == nullptr) return;
    list->SetPagingNotify(false);
    if (RequestC0208::Instance()->HasBackKey()) {
        RequestResult out;
        if (!RequestPage(scanLibrary_, includeFlag_, false, out)) {
            KeepAndShowRequestResult(this, out);
        } else {
            const int inserted = TakeReplyLines(0);
            // After 20 rows are inserted at the top, the row that was first has index 20; making
            // it the top row keeps the view where it was.
            list->SetTopIndex(inserted);
            UpdateNavKeys();
        }
    }
    list->SetPagingNotify(true);
}

void ScanList::OnOK() {
    const std::string key = SelectedKey();
    if (key.size() < 9) return;
    RecordDocument &d = *doc_;
    RequestC0205 &value = *RequestC0205::Instance();
    RequestResult out;
    ServerWaitScope wait;
    value.Send(out, scanLibrary_, Number(key, 0, 9), d.libraryCode.substr(0, 5),
               ScanActionMarker(scanCode_));
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    const std::string reply = value.ReplyText();
    if (wholeField_) {
        // The reply is merged into the field as subfields, guided by the subfields_ of the
        // matching table row. The cursor goes to the field's first line, as the merge may change
        // the lines after it.
        d.MergeSubfields(reply.data(), int(reply.size()), subfields_, fieldStart_);
        d.cursorLine = fieldStart_;
    } else if (d.cursorLine >= 0 && d.cursorLine < d.LineCount()) {
        const std::string text = StripSubfieldMarks(reply);
        // The extra unit stays zero as a terminator, so the length call below finds an end even
        // when the text fills all kTextUnits.
        std::u16string units(size_t(RecordDocument::kTextUnits) + 1, u'\0');
        Utf8ToUtf16(units.data(), text.c_str(), RecordDocument::kTextUnits);
        units.resize(std::char_traits<char16_t>::length(units.data()));
        std::u16string &line = d.LineAt(d.cursorLine);
        // The resize drops the old text but keeps the tag, indicators and code in front of it; a
        // line shorter than that is padded with blanks so the new text starts in its proper
        // column.
        line.resize(size_t(RecordDocument::kTextStart), u' ');
        line += units;
    }
    d.cursorColumn = RecordDocument::kTextStart;
    EndDialog(IDOK);
}

void ScanList::OnJumpTo() {
    const std::string key = SelectedKey();
    if (key.size() < 9) return;
    RequestC0205 &value = *RequestC0205::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // The selected row's text is fetched first to prefill the jump dialog, which the user can then
    // edit before the new browse.
    value.Jump(out, scanLibrary_, Number(key, 0, 9));
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    std::string text = CutCharacters(value.ReplyText(), ScanJump::kTextBytes), include,
                code = scanCode_;
    ScanJump jump(this, rows_, scanLibrary_, &text, &include, &code);
    if (jump.DoModal(this) != IDOK) return;
    // SendText reads scanCode_, so the new code has to be in place before the call. If the browse
    // fails, the old code comes back and still fits the rows left in the list.
    const std::string previous = scanCode_;
    scanCode_ = code.substr(0, 6);
    if (!SendText(text, include, this)) {
        scanCode_ = previous;
        return;
    }
    AListBox *list = List();
    if (list == nullptr) return;
    SetScanTitle();
    list->ClearLines();
    ShowFirstPage();
    // The dialog is already on the screen, so the extra pages are fetched at once, without the
    // timer used at the start.
    FillPages();
    UpdateNavKeys();
}

bool ScanList::SetRecords(const std::string &library, const int32_t *positions, int count,
                          std::vector<int32_t> &numbers) {
    RequestResult out;
    ServerWaitScope wait;
    // Two requests are needed: C1012 turns the positions into a set on the server, and C1010 then
    // reads the record numbers of that set by its SetNumber(). The caller's numbers change only
    // when both succeed.
    RequestC1012::Instance()->Browse(out, library, library, positions, count, false);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    ServerWaitScope wait2;
    RequestC1010::Instance()->GetSet(out, library, RequestC1012::Instance()->SetNumber(), 0);
    wait2.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    numbers = RequestC1010::Instance()->DocNumbers();
    return true;
}

void ScanList::ShowRecords(const std::string &library, const std::vector<int32_t> &numbers) {
    if (numbers.empty()) return;
    std::vector<int32_t> chosen(kShowDocMaxChosen, 0);
    int32_t count = 0;
    if (RunShowDocDialog(this, library, numbers.data(), int32_t(numbers.size()), chosen.data(),
                         &count, "001", false, false) != 1)
        return;
    // The dialog ends with IDCANCEL because nothing was written to the document, so ShowScanList
    // returns 2. The record is then opened with the parent as owner, since this dialog is closing.
    // Of the chosen records the first is opened.
    EndDialog(IDCANCEL);
    OpenRecordInFrame(ParentWindow(), library, chosen[0], kOpenServerRecord);
}

void ScanList::OnExpand() {
    if (!Usable(Item(kExpand))) return;
    const std::string key = SelectedKey();
    if (key.size() <= 9) return;
    // The key is nine characters of sequence, five of library and nine of record number:
    // "000000123LIB01000000456" gives 123, LIB01 and 456.
    int32_t sequence = Number(key, 0, 9);
    const std::string library = Trim(key.substr(9, 5));
    const int32_t number = Number(key, 14, 9);
    std::vector<int32_t> numbers;
    // A record number in the key leads straight to the record. With 0, or a key that ends before
    // it, the server has to find the records of the sequence.
    if (number != 0) numbers.push_back(number);
    else if (!SetRecords(library, &sequence, 1, numbers)) return;
    ShowRecords(library, numbers);
}

void ScanList::OnFull() {
    const std::string key = SelectedKey();
    if (key.size() < 9) return;
    RequestC0210 &positions = *RequestC0210::Instance();
    RequestResult out;
    ServerWaitScope wait;
    // Unlike OnExpand, this needs no more than the sequence number: C0210 returns the library and
    // the positions, which SetRecords then turns into record numbers.
    positions.Send(out, scanLibrary_, Number(key, 0, 9), doc_->libraryCode.substr(0, 5));
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    const std::string library = Trim(positions.ReplyField());
    std::vector<int32_t> sequences;
    for (int32_t i = 0; i < positions.NumberCount(); ++i) sequences.push_back(positions.Number(i));
    if (sequences.empty()) return;
    std::vector<int32_t> numbers;
    if (!SetRecords(library, sequences.data(), int(sequences.size()), numbers)) return;
    ShowRecords(library, numbers);
}

bool ScanList::OnCommand(int id, int code) {
    if (id == kList) {
        switch (code) {
        case UI_LBN_SELCHANGE: OnSelChange(); return true;
        case UI_LBN_DBLCLK: OnOK(); return true;
        case kNotifyNextPage: OnNextPage(); return true;
        case kNotifyPreviousPage: OnPreviousPage(); return true;
        default: break;
        }
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kJumpTo: OnJumpTo(); return true;
        case kExpand: OnExpand(); return true;
        case kFull: OnFull(); return true;
        default: break;
        }
    }
    return ABaseDialog::OnCommand(id, code);
}

// The result is 1 when a value was taken into the document and 2 otherwise, whether the user
// cancelled or the dialog was not opened because its construction failed.
int ShowScanList(UiWindow *parent, RecordDocument *document, int local, int wholeField) {
    auto dialog = std::make_unique<ScanList>(parent, document, local != 0, wholeField != 0);
    if (!dialog->Filled()) return 2;
    return dialog->DoModal(parent) == IDOK ? 1 : 2;
}
