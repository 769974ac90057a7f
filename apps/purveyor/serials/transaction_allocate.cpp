// The allocation dialog (transaction_allocate.h).
#include "apps/purveyor/serials/transaction_allocate.h"

#include <cstdio>

#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/core/date_format.h"
#include "client/frame/server_wait.h"
#include "client/shared/acquisition_requests.h"

namespace {

constexpr int kFieldError = 20;

// A missing control counts as unusable, just like a disabled or hidden one.
bool usable(UiWindow *w) { return w && w->Enabled() && w->Visible(); }

}  // namespace

// The two result pointers are kept until OnOK writes through them, so what they point at must
// outlive the dialog. Either may be null.
TransactionAllocate::TransactionAllocate(UiWindow *parent, const std::string &library, const std::string &budget,
                                         int32_t *first, int32_t *second)
    : AScreenDialog(parent, "TransactionAllocate", 0, kTemplate), library_(library.substr(0, 5)),
      budget_(budget.substr(0, 50)), first_(first), second_(second) {
    ControlTable &c = Controls();
    for (int id : {kDateLabel, kCurrencyLabel, kCurrencyDateLabel, kAmountLabel, kNoteLabel, kMessage})
        c.AddStatic(id, 0);
    for (int id : {kKindGroup, kSignGroup}) c.AddGroup(id);
    c.AddDateEdit(kDate);
    c.AddDateEdit(kCurrencyDate);
    for (int id : {kInitial, kRegular, kDebit, kCredit}) c.AddRadio(id);
    // The expand edit gets the text of the member library_, already cut to five characters, and
    // not of the constructor's argument, which ends sooner.
    c.AddExpandEdit(kCurrency, library_.c_str(), 3, kExpandTemplateS, "Z82-CURRENCY-NAME", nullptr, 1);
    c.AddFloatEdit(kAmount, 12, 2);
    c.AddEdit(kNote, 200);
    for (int id : {int(IDOK), int(IDCANCEL), kHelp}) c.AddButton(id);
    SetControlPosition(kDate, 0);
    SetControlPosition(kCurrency, 2);
    SetControlPosition(kCurrencyDate, 3);
    SetControlPosition(kAmount, 5);
    SetMessageControl(kMessage, 1);
}

bool TransactionAllocate::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    for (int id : {kKindGroup, kSignGroup})
        if (UiWindow *w = Item(id)) w->Show(false);
    // Today is read once for both fields, so they cannot differ if midnight passes in between.
    const long today = ControlDates().TodayNumber();
    for (int id : {kDate, kCurrencyDate})
        if (auto *d = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE))) d->SetDateValue(today);
    for (int id : {kNote, kCurrency})
        if (UiWindow *w = Item(id)) w->SetText("");
    // Both halves of each radio pair are set one by one. An OK without further changes books a
    // regular credit: "ALC" and "C".
    for (int id : {kCredit, kRegular})
        if (UiWindow *w = Item(id)) w->SetCheck(1);
    for (int id : {kDebit, kInitial})
        if (UiWindow *w = Item(id)) w->SetCheck(0);
    return true;
}

// Fills the shared C0127 message from the controls, sends it and closes the dialog only when the
// reply has no error.
void TransactionAllocate::OnOK() {
    if (!usable(Item(IDOK))) return;
    RequestC0127 &request = *RequestC0127::Instance();
    C0127Message &m = request.Transaction();
    // The message belongs to a shared instance, so a missing date must be written as an empty text
    // or an earlier booking's date could remain. A set date takes eight digits and a terminator,
    // for instance "20260305", so the field needs nine characters.
    auto date = [this](int id, char *field) {
        auto *d = dynamic_cast<ADateEdit *>(GetControl(id, BDLG_NONE));
        const long value = d ? d->GetDateValue() : 0;
        if (value > 0) std::snprintf(field, 9, "%08ld", value);
        else field[0] = '\0';
    };
    auto text = [this](int id) {
        UiWindow *w = Item(id);
        return w ? w->Text() : std::string();
    };
    date(kDate, m.f210);
    UiWindow *regular = Item(kRegular);
    // Whatever is not a checked regular button becomes "ILC", a missing control included; below, a
    // missing debit button gives "C" in the same way.
    std::snprintf(m.f211, sizeof m.f211, "%s", regular && regular->Check() == 1 ? "ALC" : "ILC");
    std::snprintf(m.f212, sizeof m.f212, "%s", text(kNote).substr(0, 200).c_str());
    UiWindow *debit = Item(kDebit);
    std::snprintf(m.extra_15, sizeof m.extra_15, "%s", debit && debit->Check() == 1 ? "D" : "C");
    std::snprintf(m.f213_c, sizeof m.f213_c, "%s", text(kCurrency).substr(0, 3).c_str());
    date(kCurrencyDate, m.f213_d);
    // Server books field 221 (the amount in the budget's currency): the amount goes to both.
    if (auto *a = dynamic_cast<ANumberEdit *>(GetControl(kAmount, BDLG_NONE))) m.f220 = m.f221 = a->GetValue();
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    request.Add(out, library_, budget_);
    // The wait is ended before the result is looked at, so an error message does not come up while
    // the wait is still on.
    wait.End();
    // A field error points at its control; any other error is shown too; the dialog stays.
    if (out.error_code == kFieldError || out.error_code != 0) {
        ShowRequestError(out);
        return;
    }
    // The caller's numbers are written on success alone; after an error or a cancel they keep
    // their old values.
    if (first_) *first_ = request.first_number;
    if (second_) *second_ = request.second_number;
    EndDialog(IDOK);
}
