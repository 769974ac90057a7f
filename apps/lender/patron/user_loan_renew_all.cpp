// Renew All of the patron's loan list (user_loan.h): the desk sets the terms for the patron,
// every page is fetched, each active loan is renewed by C0445 AUTO, a refusal that may be
// overridden is decided by the desk (or by the settings) and forced by FORCE-AUTO, the result
// lines are kept in the circulation context, the list is reloaded with the unrenewed loans
// flagged, and the renewals are printed for the patron (C0411 RENEW-LIST).
//
// The server calls run under the wait display, whose pump keeps the window alive between and
// during them; a call cancelled there (-22) ends the run after the loan it belonged to, and
// the loans done so far stay renewed and listed.
#include <cctype>
#include <cstdio>
#include <vector>

#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/patron/user_loan.h"
#include "apps/lender/patron/user_loan_support.h"
#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/circulation/desk_requests.h"
#include "client/requests/circulation/item_requests.h"
#include "client/requests/circulation/loan_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/transport/socket_channel.h"

using namespace user_loan;

namespace {

constexpr int kGreen = 9999;  // no_error_lines of a renewal without checks

bool notN(char c) { return std::toupper(static_cast<unsigned char>(c)) != 'N'; }

// A result line as the result list keys it: Server's line, keyed (when Server gave it no key)
// by the loan position counted from 1, the document number and the item sequence.
std::string resultLine(const std::string &line, int position, int32_t doc, int32_t sequence) {
    if (*ScreenLineKey(line.c_str()) != '\0') return line;
    char key[32];
    std::snprintf(key, sizeof key, "%04d%09d%06d", position, int(doc), int(sequence));
    return line + key;
}

// The checks of a refusal: each message of its lines 1 to the last, without the item's
// "[barcode] " prefix, so that the same check on another loan reads the same.
std::set<std::string> checksOf(const std::vector<std::string> &lines) {
    std::set<std::string> checks;
    for (size_t i = 1; i < lines.size(); ++i) {
        const int segments = ScreenLineSegmentCount(lines[i].c_str());
        for (int s = 0; s < segments; ++s) {
            const std::string text = ScreenLineSegmentText(lines[i].c_str(), s);
            for (size_t at = 0; at < text.size();) {
                size_t end = text.find("##", at);
                if (end == std::string::npos) end = text.size();
                std::string message = text.substr(at, end - at);
                if (!message.empty() && message[0] == '[') {
                    size_t close = message.find("] ");
                    if (close != std::string::npos) message.erase(0, close + 2);
                }
                while (!message.empty() && message.back() == ' ') message.pop_back();
                while (!message.empty() && message.front() == ' ') message.erase(0, 1);
                if (!message.empty()) checks.insert(message);
                at = end + 2;
            }
        }
    }
    return checks;
}

bool covered(const std::set<std::string> &checks, const std::set<std::string> &granted) {
    if (checks.empty()) return false;
    for (const std::string &c : checks)
        if (!granted.count(c)) return false;
    return true;
}

}  // namespace

void UserLoan::OnRenewAll() {
    if (!Usable(kRenewAll) || !hasLoans_) return;
    LenderContext *c = Context();
    AListBox *list = GetAListBox(kList);
    if (!c || !list || !PatronAndLibrary()) return;
    RequestC0445 &renew = *RequestC0445::Instance();
    // 1. A run starts from nothing.
    c->renewLines.clear();
    renew.ClearOverrides();
    refused_.clear();
    // 2. The terms for the patron as a whole.
    if (RunLoanRenew(this, PatronId(), 0, 0) == 2) return;
    RenewAllTerms terms;
    const C0445Message &m = renew.Record().Msg();
    terms.dueDate = NumberText(m.due_date);
    terms.dueHour = NumberText(m.due_hour);
    renew.MergeOverrides(OverrideList::FromText(m.override_list));
    // 3. Every loan on the list.
    if (!FetchAllPages()) return;
    // 4. The settings of this run.
    terms.overrideSimilar = notN(ProgramFlag("LoanList", "RenewOverrideAllSimilar", "N"));
    terms.checkWindows = notN(ProgramFlag("LoanList", "DisplayRenewAllCheckWindows", "Y"));
    terms.overrideChecks =
        std::toupper(static_cast<unsigned char>(ProgramFlag("LoanList", "OverrideRenewAllChecks", "N"))) == 'Y';
    // 5. Loan by loan.
    for (int j = 0; j < list->Count() && !terms.cancelled; ++j)
        if (!RenewLine(j, terms)) return;
    // 6. The list from its start, the refusals marked again.
    if (!ReloadAfterRenewAll()) return;
    // 7. The renewals on paper.
    PrintRenewalList();
}

bool UserLoan::FetchAllPages() {
    AListBox *list = GetAListBox(kList);
    if (!list) return false;
    list->SetPagingNotify(false);
    bool ok = true;
    while (more_) {
        RequestResult out;
        ServerWaitScope wait;
        RequestC0407::Instance()->List(out, Library(), PatronId(), sortType_, list->Count());
        wait.End();
        if (out.error_code != 0) {
            KeepAndShowRequestResult(this, out);
            ok = false;
            break;
        }
        ShowLines(false);
    }
    list->SetPagingNotify(true);
    return ok && list->Count() > 0;
}

bool UserLoan::RenewLine(int j, RenewAllTerms &terms) {
    LenderContext *c = Context();
    AListBox *list = GetAListBox(kList);
    list->SetSelection(j);
    const PatronLoanKey key = KeyAt(j);
    c->loanPosition = j;
    c->loanDocument = key.doc_number;
    c->loanSequence = key.item_sequence;
    if (key.status != 'A') return true;
    RequestC0445 &renew = *RequestC0445::Instance();
    const std::string library = Library();
    auto flag = [&] {
        list->SetLineFlag(j, kRefusedFlag);
        refused_.insert(j);
    };
    auto addLines = [&](size_t from, size_t to) {
        const std::vector<std::string> &lines = renew.ErrorLines();
        for (size_t i = from; i < to && i < lines.size(); ++i)
            c->renewLines.push_back(
                resultLine(lines[i], j + 1, key.doc_number, key.item_sequence));
    };
    const OverrideList running = renew.Overrides();
    RequestResult out;
    ServerWaitScope wait;
    renew.Auto(out, library, key.doc_number, key.item_sequence, terms.dueDate, terms.dueHour,
               j + 1, running, running.Count());
    wait.End();
    LastRequestResult = out;
    bool forced = false;
    if (out.error_code == kSocketCancelled) terms.cancelled = true;
    if (out.error_code == 20 && renew.ErrorCount() != kGreen) {
        int answer = 2;
        const std::set<std::string> checks = checksOf(renew.ErrorLines());
        if (terms.checkWindows) {
            if (terms.overrideSimilar && renew.OverPermission() && covered(checks, terms.granted)) {
                // The desk granted these very checks on an earlier loan of this run.
                answer = 1;
            } else {
                std::vector<const char *> texts;
                for (const std::string &line : renew.ErrorLines())
                    texts.push_back(line.c_str());
                answer = RunErrorListDialog(this, "LoanRenewCheck", texts.data(),
                                            int(texts.size()), true, renew.OverPermission(),
                                            false, true, true);
                if (answer == 1 && terms.overrideSimilar) {
                    renew.MergeOverrides(OverrideList::FromText(renew.Record().Msg().override_list));
                    terms.granted.insert(checks.begin(), checks.end());
                }
            }
        } else {
            answer = terms.overrideChecks ? 1 : 2;
        }
        if (answer == 1) {
            const OverrideList overrides = renew.Overrides();
            ServerWaitScope wait;
            renew.ForceAuto(out, library, key.doc_number, key.item_sequence, terms.dueDate,
                            terms.dueHour, j + 1, overrides, overrides.Count());
            wait.End();
            LastRequestResult = out;
            forced = true;
            if (out.error_code == kSocketCancelled) terms.cancelled = true;
            addLines(1, 2);
            if (expand_) expand_->ShowRenewResults(key);
        } else {
            addLines(1, renew.ErrorLines().size());
            flag();
        }
    } else {
        addLines(1, 2);
    }
    // Server keeps the last word: a forced renewal it still answers with checks (20) is
    // renewed with its lines; any other refusal is shown and the loan stays as it was.
    const bool renewed = out.error_code == 0 || (forced && out.error_code == 20);
    if (!renewed && out.error_code != 20 && renew.ErrorCount() != kGreen) {
        // A call the desk cancelled needs no message: the loan stays unrenewed and marked.
        if (out.error_code != kSocketCancelled) KeepAndShowRequestResult(this, out);
        flag();
    }
    if (!renewed) return true;
    RequestC0407 &line = *RequestC0407::Instance();
    ServerWaitScope wait2;
    line.Line(out, library, key.doc_number, key.item_sequence);
    wait2.End();
    if (out.error_code == kSocketCancelled) {
        // The loan is renewed; its line is read again with the whole list at the end.
        terms.cancelled = true;
        return true;
    }
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return false;
    }
    LastRequestResult = out;
    const std::string text = LoanLineOf(line.Lines());
    if (!text.empty()) {
        list->DeleteLine(j);
        list->InsertLine(text, j);
        list->SetSelection(j);
    }
    return true;
}

bool UserLoan::ReloadAfterRenewAll() {
    RequestResult out;
    ServerWaitScope wait;
    RequestC0407::Instance()->List(out, Library(), PatronId(), sortType_, -1);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        Clear();
        return false;
    }
    LastRequestResult = out;
    const std::set<int> refused = refused_;
    ShowLines(true);
    if (expand_) expand_->ShowRenewResults(key_);
    SetOverviewText("", nullptr, 1);
    AListBox *list = GetAListBox(kList);
    refused_.clear();
    for (int j : refused)
        if (list && j < list->Count()) {
            list->SetLineFlag(j, kRefusedFlag);
            refused_.insert(j);
        }
    return true;
}

void UserLoan::PrintRenewalList() {
    char want[16] = "";
    ReadProgramSetting("LoanList", "WantBorListOnRenewAll", "Y", want, sizeof want, 1, false);
    if (std::string(want) == "N") return;
    char present[2] = "";
    BorPresent dialog(this, present);
    if (dialog.DoModal(this) != BorPresent::kContinue) return;
    PrintUtility *print = LenderPrintUtility();
    if (!print) {
        // Server would write a list that nobody fetches.
        std::fprintf(stderr, "lender: UserLoan without a print utility, no renewal list asked for\n");
        return;
    }
    print->SelectPrintoutParams(present[0] == 'Y' ? "BorListRenewAll" : "BorListRenewAllRemote");
    RequestC0411 &letter = *RequestC0411::Instance();
    RequestResult out;
    ServerWaitScope wait;
    letter.Send(out, Library(), PatronId(), "RENEW-LIST", LenderPrintParams(*print));
    wait.End();
    LastRequestResult = out;
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    print->FetchAndPrint(Library(), letter.PrintFile(), true);
}
