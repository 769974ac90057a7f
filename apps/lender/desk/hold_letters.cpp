// The hold steps the hold lists share (hold_letters.h).
#include "apps/lender/desk/hold_letters.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "apps/lender/desk/lender_print.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/desk/stand_ins.h"
#include "client/controls/edit.h"
#include "client/core/settings.h"
#include "client/dialogs/html_text_dialog.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/requests/circulation/list_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/shared/key_parsers.h"
#include "client/text/messages.h"

namespace {

// One request inside the server wait; its result kept as the client's last one and, on a
// failure, shown over the owner. True on success.
template <typename Call> bool call(UiWindow *owner, RequestResult &out, Call &&send) {
    ServerWaitScope wait;
    send(out);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 0) return true;
    KeepAndShowRequestResult(owner, out);
    return false;
}

// A yes/no setting of at most 10 characters (default "Y"): yes only for exactly "Y".
bool wanted(const std::string &section, const char *key) {
    char value[11] = "";
    ReadProgramSetting(section.c_str(), key, "Y", value, sizeof value, 1, false);
    return std::strcmp(value, "Y") == 0;
}

// The printout's row selected and its parameters as the print requests send them (the
// utility's defaults without a frame).
RequestPrintParams selectPrintout(const std::string &name) {
    PrintUtility *print = LenderPrintUtility();
    if (!print) return {};
    print->SelectPrintoutParams(name);
    return LenderPrintParams(*print);
}

void fetchAndPrint(const std::string &library, const std::string &file) {
    if (PrintUtility *print = LenderPrintUtility())
        print->FetchAndPrint(library, file, true);
    else
        std::fprintf(stderr, "lender: no print utility for the hold letter %s\n", file.c_str());
}

HoldDeleteUtility &utility() {
    static HoldDeleteUtility u;
    return u;
}

}  // namespace

// ---- DeleteHoldNote ----

DeleteHoldNote::DeleteHoldNote(UiWindow *parent, char *note)
    : ABaseDialog(parent, "DeleteHoldNote", kTemplate), note_(note) {
    Controls().AddEdit(kNote, kNoteLength);
    Controls().AddStatic(kCaption, 0);
    for (int id : {int(IDOK), kHelpButton})
        Controls().AddButton(id);
}

bool DeleteHoldNote::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    r.AddToResizer(this, kHelpButton, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    for (int id : {int(kCaption), int(kNote)})
        r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    if (!ABaseDialog::OnInitDialog()) return false;
    if (UiWindow *edit = Item(kNote)) edit->SetText(note_ ? note_ : "");
    return true;
}

void DeleteHoldNote::OnOK() {
    if (note_) {
        UiWindow *edit = Item(kNote);
        std::string text = edit ? edit->Text().substr(0, kNoteLength) : std::string();
        std::snprintf(note_, kNoteLength + 1, "%s", text.c_str());
    }
    EndDialog(IDOK);
}

// ---- The steps ----

std::string HoldLetterPrintout(const std::string &prefix, int32_t letterNumber) {
    char number[4];
    std::snprintf(number, sizeof number, "%02d", letterNumber >= 1 && letterNumber <= 4 ? letterNumber : 1);
    return prefix + number;
}

int DeleteHoldWithLetter(UiWindow *owner, const std::string &section, const std::string &key) {
    if (ShowMessage(owner, "ConfirmHoldDelete", "") != 1) return kHoldStepDeclined;
    const HoldKey hold = HoldKey::FromText(key);
    const std::string library = DeskLibrary();
    const bool letter = wanted(section, "WantDeleteLetter");
    RequestResult out;
    RequestC0448 &letters = *RequestC0448::Instance();
    std::string printFile;
    if (letter) {
        char note[DeleteHoldNote::kNoteLength + 1] = "";
        if (wanted(section, "WantDeleteLetterNote")) {
            // The note is asked for; how the dialog ends does not stop the deletion.
            DeleteHoldNote dialog(owner, note);
            dialog.DoModal(owner);
        }
        const RequestPrintParams params = selectPrintout("HoldDelete");
        // The letter is asked for while the hold still exists; no letter, no deletion.
        if (!call(owner, out, [&](RequestResult &o) {
                letters.DeleteHold(o, library, hold.docNumber, hold.itemSequence, hold.sequence, note, params);
            }))
            return kHoldStepFailed;
        printFile = letters.PrintFile();
    }
    if (!call(owner, out, [&](RequestResult &o) { RequestC0421::Instance()->Delete(o, library, 2, hold); }))
        return kHoldStepFailed;
    // Printed only now that the hold is gone: a refused deletion leaves no letter in the post.
    if (letter) fetchAndPrint(library, printFile);
    return kHoldStepDone;
}

int PrintHoldLetter(UiWindow *owner, const std::string &key, const std::string &printoutPrefix,
                    const std::string &subFunction, char mode) {
    ItemHoldKey parsed{};
    ParseItemHoldKey(&parsed, key.c_str());
    const RequestPrintParams params = selectPrintout(HoldLetterPrintout(printoutPrefix, parsed.kind));
    const std::string library = DeskLibrary();
    RequestC0429 &request = *RequestC0429::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.SendByKey(out, library, key, false, mode, params, subFunction);
    wait.End();
    LastRequestResult = out;
    if (out.error_code == 20) {
        // Server's checks: the desk may confirm them where Server allows it.
        std::vector<const char *> lines;
        for (const std::string &l : request.ErrorLines())
            lines.push_back(l.c_str());
        const bool allowed = request.ReplyFlag();
        if (RunErrorListDialog(owner, "LoanCheck", lines.data(), int(lines.size()), true, allowed, false, true,
                               true) != 1)
            return kHoldStepDeclined;
        if (!call(owner, out, [&](RequestResult &o) {
                request.SendByKey(o, library, key, true, mode, params, subFunction);
            }))
            return kHoldStepFailed;
    } else if (out.error_code != 0) {
        KeepAndShowRequestResult(owner, out);
        return kHoldStepFailed;
    }
    fetchAndPrint(library, request.PrintFile());
    return kHoldStepDone;
}

void ShowHoldRequestInfo(UiWindow *parent, const std::string &dialogName, const std::string &library,
                         int32_t docNumber, int32_t itemSequence, int32_t sequence) {
    RequestC0470 &info = *RequestC0470::Instance();
    RequestResult out;
    if (!call(parent, out, [&](RequestResult &o) { info.Send(o, library, docNumber, itemSequence, sequence); }))
        return;
    // The dialog's browser shows the page without its scripts.
    const std::string text = info.Text();
    HtmlTextDialog dialog(parent, dialogName, &text);
    dialog.DoModal(parent);
}

void SetHoldDeleteUtility(HoldDeleteUtility u) { utility() = std::move(u); }

int RunHoldDeleteUtilityOf(UiWindow *parent, int mode) {
    if (!utility()) return RunMissingDialog("DeleteHoldUtility");
    return utility()(parent, mode);
}
