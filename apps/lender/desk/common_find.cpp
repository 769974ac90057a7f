// One record found by the library's find codes (common_find.h).
#include "apps/lender/desk/common_find.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "apps/lender/desk/lender_context.h"
#include "client/controls/combo_box.h"
#include "client/controls/unicode_edit.h"
#include "client/core/encoding.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/request_base.h"
#include "client/shared/library_requests.h"
#include "client/shared/record_display.h"
#include "client/text/messages.h"
#include "client/transport/library_directory.h"

namespace {

// Turns what the desk types against the library's find codes into one record number.
// RunCommonFindAtDesk collects libraries and codes from the desk's context, and RunCommonFind runs
// the dialog on them. OnOK joins the filled rows into a query and Find sends it, lets the desk
// pick among several hits, and exchanges a hit in another library for the own library's linked
// record. The dialog closes with IDOK only once Find has a positive number; otherwise it stays
// open for another try.
bool usable(UiWindow *w) { return w && w->Enabled() && w->Visible(); }

// The codes whose value Term writes without parentheses.
bool isKeyCode(const std::string &code) {
    return code == "BAR" || code == "SICI" || code == "ADM" || code == "BIB";
}

}  // namespace

// The values stand in the class; language rules before C++17 also ask for these definitions
// outside it when the arrays are used by reference.
constexpr int CommonFind::kCaptions[];
constexpr int CommonFind::kEdits[];

CommonFind::CommonFind(UiWindow *parent, const std::string &ownLibrary, const std::vector<std::string> &libraries,
                       const std::vector<std::string> &codes, const std::vector<std::string> &captions,
                       int32_t *recordNumber, int32_t *numbers)
    : ABaseDialog(parent, "CommonFind", kTemplate), own_(ownLibrary.substr(0, 5)), recordNumber_(recordNumber) {
    for (const std::string &code : libraries) libraries_.push_back(code.substr(0, 5));
    // Codes past kRows are dropped, and a code without a caption gets an empty one, so the two
    // vectors stay equally long.
    for (size_t i = 0; i < codes.size() && i < size_t(kRows); ++i) {
        codes_.push_back(codes[i].substr(0, 5));
        captions_.push_back(i < captions.size() ? captions[i].substr(0, 30) : std::string());
    }
    // A caller that passes numbers must provide room for RequestC0140::kDocs values.
    if (numbers) std::fill(numbers, numbers + RequestC0140::kDocs, 0);
    Controls().AddCombo(kLibrary);
    Controls().AddStatic(kLibraryCaption, 0);
    for (int row = 0; row < kRows; ++row) {
        Controls().AddStatic(kCaptions[row], 0);
        // Unused rows get controls too, with the default width for an empty code; OnInitDialog
        // hides them.
        const std::string code = row < UsedRows() ? codes_[size_t(row)] : std::string();
        Controls().AddUnicodeEdit(kEdits[row], nullptr, EditWidth(code), 0);
    }
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

// The width 9 has a second meaning: OnInitDialog makes edits of that width digits-only, so another
// code given 9 here would refuse letters as well.
int CommonFind::EditWidth(const std::string &code) {
    if (code == "BAR") return 30;
    if (code == "ADM" || code == "BIB") return 9;
    return 50;
}

// With value 123, BAR gives "BAR=123", while a code such as XYZ gives "XYZ=(123)".
std::string CommonFind::Term(const std::string &code, const std::string &value) {
    return isKeyCode(code) ? code + "=" + value : code + "=(" + value + ")";
}

bool CommonFind::OnInitDialog() {
    if (!ABaseDialog::OnInitDialog()) return false;
    for (int row = 0; row < kRows; ++row) {
        const bool used = row < UsedRows();
        if (UiWindow *label = Item(kCaptions[row])) {
            if (used) label->SetText(captions_[size_t(row)]);
            label->Show(used);
        }
        if (UiWindow *edit = Item(kEdits[row])) edit->Show(used);
        if (AUnicodeEdit *edit = GetUnicodeEdit(kEdits[row]))
            edit->SetDigitsOnly(used && EditWidth(codes_[size_t(row)]) == 9);
    }
    shown_.clear();
    LibraryDirectory *directory = RequestDirectory();
    VembaComboBox *combo = GetComboBox(kLibrary);
    if (combo) combo->ClearEntries();
    for (const std::string &code : libraries_) {
        std::string name;
        // Without a directory no name can be found, so each library is reported and left out.
        if (!directory || !directory->GetLibraryName(code, name)) {
            ShowMessage(this, "NoLibraryInLibraryIni", "s", {code});
            continue;
        }
        // Each entry keeps its own code: a library left out shifts no later one.
        if (combo) combo->AddEntry(name, code, nullptr, 0);
        shown_.push_back(code);
    }
    if (combo && !shown_.empty()) combo->SetSelection(0);
    // Disabled until OnFindEditChange sees a filled row.
    if (UiWindow *ok = Item(IDOK)) ok->Enable(false);
    return true;
}

std::string CommonFind::RowText(int row) {
    AUnicodeEdit *edit = GetUnicodeEdit(kEdits[row]);
    if (!edit) return std::string();
    const std::u16string text = edit->Text16().substr(0, kValueChars);
    // A UTF-16 unit needs at most three bytes in UTF-8, and a surrogate pair needs four for its
    // two units. Ten units thus get 31 bytes, of which 30 are offered to the conversion and one
    // stays for the terminator.
    std::string utf8(text.size() * 3 + 1, '\0');
    Utf16ToUtf8(&utf8[0], text.c_str(), int(utf8.size() - 1));
    // Drops the unused tail, so that empty input gives a truly empty string, which the callers
    // test for.
    utf8.resize(std::char_traits<char>::length(utf8.c_str()));
    return utf8;
}

// Joins the terms of filled rows with "#", as in "BAR=123#XYZ=(abc)". Empty rows leave no
// separator behind, and no filled row gives an empty query.
std::string CommonFind::FindText() {
    std::string query;
    for (int row = 0; row < UsedRows(); ++row) {
        const std::string value = RowText(row);
        if (value.empty()) continue;
        if (!query.empty()) query += "#";
        query += Term(codes_[size_t(row)], value);
    }
    return query;
}

// Gives the entry's code, not the name shown. Without a combo or a valid selection the search
// falls back to the own library.
std::string CommonFind::ChosenLibrary() {
    VembaComboBox *combo = GetComboBox(kLibrary);
    if (!combo) return own_;
    const int at = combo->Selection();
    if (at < 0 || at >= int(combo->Entries().size())) return own_;
    return combo->Entries()[size_t(at)].value.substr(0, 5);
}

void CommonFind::OnFindEditChange() {
    bool filled = false;
    // Stops at the first filled row; clearing the last one disables OK again.
    for (int row = 0; row < UsedRows() && !filled; ++row) filled = !RowText(row).empty();
    if (UiWindow *ok = Item(IDOK)) ok->Enable(filled);
}

bool CommonFind::Find(const std::string &query) {
    const std::string library = ChosenLibrary();
    RequestC0140 &search = *RequestC0140::Instance();
    RequestResult out;
    ServerWaitScope wait;
    search.Send(out, own_, library, query);
    // The wait ends before a message or another dialog can open.
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    const std::vector<int32_t> found = search.DocNumbers();
    // No hit ends without a message here.
    if (found.empty()) return false;
    int32_t number = found[0];
    if (found.size() > 1) {
        // Filled with zeros, so a first entry left unset fails the check for a positive number
        // below.
        std::vector<int32_t> chosen(500, 0);
        int32_t chosenCount = 0;
        if (RunShowDocDialog(this, library, found.data(), int32_t(found.size()), chosen.data(), &chosenCount,
                             "001", false, false) != 1)
            return false;
        number = chosen[0];
    }
    if (number <= 0) return false;
    // A hit in the own library is already the number wanted and needs no link lookup.
    if (library == own_) {
        if (recordNumber_) *recordNumber_ = number;
        return true;
    }
    // A record of another library: the own library's record linked to it.
    RequestC0102 &adm = *RequestC0102::Instance();
    ServerWaitScope wait2;
    // ListAdm is sent twice, differing only in its fifth argument. The first answer supplies
    // ItemLink, so the desk can still cancel before the second call, whose KeyOfLine1 gives the
    // linked record.
    adm.ListAdm(out, own_, number, library, false, 0);
    wait2.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    if (adm.ItemLink() && ShowMessage(this, "BIBHasITMLink", "") == IDCANCEL) return false;
    ServerWaitScope wait3;
    adm.ListAdm(out, own_, number, library, true, 0);
    wait3.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    const int32_t linked = adm.KeyOfLine1();
    // Without a linked record the caller's number stays untouched and the dialog remains open.
    if (linked <= 0) return false;
    if (recordNumber_) *recordNumber_ = linked;
    return true;
}

void CommonFind::OnOK() {
    // OnCommand calls this directly, so the state of the button is checked here.
    if (!usable(Item(IDOK))) return;
    const std::string query = FindText();
    if (query.empty()) return;
    // Every library is searched the same way, whatever its terms: C0140 takes the library.
    if (Find(query)) EndDialog(IDOK);
}

bool CommonFind::OnCommand(int id, int code) {
    // A change in a control other than the find edits falls through to the base class.
    if (code == UI_EN_CHANGE) {
        for (int edit : kEdits)
            if (edit == id) {
                OnFindEditChange();
                return true;
            }
    }
    if (id == IDOK && code == UI_BN_CLICKED) {
        OnOK();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

// Returns 1 when a record was found and 2 otherwise. The dialog keeps the recordNumber pointer and
// writes through it while it runs.
int RunCommonFind(UiWindow *parent, const std::string &ownLibrary, const std::vector<std::string> &libraries,
                  const std::vector<std::string> &codes, const std::vector<std::string> &captions,
                  int32_t *recordNumber, int32_t *numbers) {
    CommonFind dialog(parent, ownLibrary, libraries, codes, captions, recordNumber, numbers);
    return dialog.DoModal(parent) == IDOK ? 1 : 2;
}

int RunCommonFindAtDesk(UiWindow *parent, int32_t *recordNumber) {
    const LenderContext *context = CurrentLenderContext();
    if (!context || !context->IsLibrarySet()) return 2;
    // The own library goes first, which makes it the initial selection when the directory knows
    // its name.
    std::vector<std::string> libraries{context->library.substr(0, 5)};
    for (const std::string &code : context->linked)
        if (std::find(libraries.begin(), libraries.end(), code.substr(0, 5)) == libraries.end())
            libraries.push_back(code.substr(0, 5));
    std::vector<std::string> codes, captions;
    const RequestC0101 &start = *RequestC0101::Instance();
    for (int i = 0; i < start.FindCodeCount() && i < CommonFind::kRows; ++i) {
        codes.push_back(start.FindCode(i).code);
        // A find code without text is labelled with the code itself.
        captions.push_back(start.FindCode(i).text.empty() ? start.FindCode(i).code : start.FindCode(i).text);
    }
    return RunCommonFind(parent, libraries[0], libraries, codes, captions, recordNumber);
}
