// The patron letters dialog (bor_print.h).
#include "apps/lender/patron/bor_print.h"
#include "client/core/fields.h"

#include <cstdio>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_print.h"
#include "client/controls/list_box.h"
#include "client/dialogs/server_call.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/common_requests.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// Lists the letters a library defines for patrons and prints the chosen one for a single patron.
// The constructor fetches the rows and declares the controls only when there is at least one
// letter, so the caller has to look at the status before running the dialog. OnInitDialog fills
// the list; from then on the selection drives the Print button, and OnPrint consults that button
// before it asks Server for a letter and hands the file to the print utility. The library is taken
// from the current desk context for each request and is empty when there is no context.
std::string ContextLibrary() {
    LenderContext *context = CurrentLenderContext();
    return context ? context->library : std::string();
}

}  // namespace

BorPrint::BorPrint(UiWindow *parent, const std::string &patronId, int *status)
    : ABaseDialog(parent, "BorPrint", kTemplate) {
    if (status) *status = 0;
    RequestC0104 &letters = *RequestC0104::Instance();
    if (CallServer(parent, status, [&](RequestResult &out) {
            letters.ClearAll();
            letters.ListAll(out, ContextLibrary(), "BOR-PRINT", "", true);
        }) != 0)
        return;
    // Row 0 is the caption line: a table with no row after it defines no letter.
    if (letters.Items().size() <= 1) {
        if (status) *status = 1;
        ::ShowMessage(parent, "EmptyBorPrintSelect", "");
        return;
    }
    patron_ = patronId.substr(0, kPatronIdLength);
    // The rows are copied because the request object is a shared instance, which the next dialog
    // of this kind clears and refills.
    rows_ = letters.Items();
    Controls().AddControl(kList, std::make_unique<AListBox>(this, kList), BDLG_ALISTBOX);
    for (int id : {int(kPrint), int(IDCANCEL), kHelpButton}) Controls().AddButton(id);
}

void BorPrint::ShowLetters() {
    AListBox *list = GetAListBox(kList);
    if (!list) return;
    list->ClearLines();
    if (rows_.empty()) return;
    // Row 0 becomes the caption, so the first letter is rows_[1]: three rows give a caption and
    // two lines to choose from.
    list->SetCaptionLine(rows_[0]);
    for (size_t i = 1; i < rows_.size(); ++i) list->AddLine(rows_[i]);
}

bool BorPrint::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, kList, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    r.AddToResizer(this, kPrint, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, IDCANCEL, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    ShowLetters();
    // The title text is a format of one text, the patron id; any other conversion is refused
    // by the typed formatting and the text is shown as it stands.
    TextResources local;
    // local stands in when no text resources are current; it is declared in this scope so that
    // texts stays valid for the lookup below.
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    const std::string format = texts->GetWindowText(Name(), "Title", "s");
    std::string title;
    if (!FormatArguments(format, {patron_}, &title)) title = format;
    SetTitle(title);
    UpdatePrint();
    return true;
}

void BorPrint::UpdatePrint() {
    AListBox *list = GetAListBox(kList);
    if (UiWindow *print = Item(kPrint)) print->Enable(list && list->Selection() >= 0);
}

bool BorPrint::OnCommand(int id, int code) {
    if (id == kList && code == UI_LBN_SELCHANGE) {
        UpdatePrint();
        return true;
    }
    if (id == kList && (code == UI_LBN_DBLCLK || code == kNotifyEnter)) {
        // OnPrint refuses while the button is disabled, so the button is brought in line with the
        // selection first.
        UpdatePrint();
        OnPrint();
        return true;
    }
    if (id == kPrint && code == UI_BN_CLICKED) {
        OnPrint();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

void BorPrint::OnPrint() {
    UiWindow *button = Item(kPrint);
    AListBox *list = GetAListBox(kList);
    if (!button || !button->Enabled() || !button->Visible() || !list || list->Selection() < 0) return;
    std::string code;
    list->GetLineKey(&code, list->Selection());
    // The key becomes part of a row name that has to match exactly, so blanks around it must go: "
    // 03 " gives the row "BorLetter03".
    code = TrimmedBothEnds(code);
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        // Server would write a letter that nobody fetches.
        std::fprintf(stderr, "lender: BorPrint without a print utility, no letter asked for\n");
        return;
    }
    // Only a row of exactly that name is the letter's own; anything else takes "BorLetter".
    if (print->SelectPrintoutParams("BorLetter" + code) != 1) print->SelectPrintoutParams("BorLetter");
    RequestC0411 &letter = *RequestC0411::Instance();
    const std::string library = ContextLibrary();
    // The parameters are read from the print utility in here, so the row must have been selected
    // before the letter is sent.
    if (CallServer(this, [&](RequestResult &out) {
            letter.Send(out, library, patron_, code, LenderPrintParams(*print));
        }) != 0)
        return;
    print->FetchAndPrint(library, letter.PrintFile(), true);
}
