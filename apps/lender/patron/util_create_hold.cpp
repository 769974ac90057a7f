// The hold created from the circulation menu (util_create_hold.h).
#include "apps/lender/patron/util_create_hold.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "apps/lender/desk/due_dates.h"
#include "apps/lender/desk/hold_creation.h"
#include "apps/lender/desk/hold_fields.h"
#include "apps/lender/desk/lender_context.h"
#include "apps/lender/desk/renewals.h"
#include "apps/lender/patron/user_item_dialog.h"
#include "client/controls/buttons.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/frame/request_errors.h"
#include "client/frame/server_wait.h"
#include "client/requests/circulation/hold_requests.h"
#include "client/shared/fast_catalogue.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// Creates a hold for one patron and one item. The constructor sends the GET of C0425 and builds
// the controls when that succeeds, OnInitDialog fills them from the fetched record, and OnOK
// writes the form back into the same record and sends the PUT. Record, patron and item numbers
// live in the one shared RequestC0425 object, so another C0425 request run while the dialog is
// open would change what OnOK sends. RunUtility repeats the round of asking, fetching and showing
// until the patron and item dialog is left.
std::string currentLibrary() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : std::string();
}

// A reference into the shared request's record, not a copy: what OnOK reads into it is already in
// the message when Put runs.
HoldRecord &heldRecord() { return *RequestC0425::Instance()->Record().Msg().hold; }

// The documents, the patron and the name: read-only texts of screen 0.
const std::pair<int, int> kOwnTexts[] = {
    {UtilCreateHold::kDocument, 9}, {UtilCreateHold::kSequence, 6}, {UtilCreateHold::kPatron, 20}, {UtilCreateHold::kName, 100}};

const int kCaptions0[] = {6172, 6214, 6094, 6300, 6259, 6239, 6250, 6157, 6306, 6273, 6285, 6187, 7181};
const int kCaptions1[] = {6030, 6033, 6037, 6115, 6040, 6043, 6311, 6046, 6005};
// What the form shows on opening: every hold field but the two boxes.
HoldFormControls shownOnOpen() {
    HoldFormControls c = HoldControlsOf<UtilCreateHold>();
    // Id 0 leaves the rush box out of the filling from the record; OnInitDialog clears both boxes
    // itself.
    c.rush = 0;
    return c;
}

}  // namespace

// The library is taken once, here, so GET and PUT go to the same one. When the status ends up
// other than 0 the constructor stops before making any control, and the caller must not run the
// dialog.
UtilCreateHold::UtilCreateHold(UiWindow *parent, const std::string &patronId, int32_t docNumber,
                               int32_t itemSequence, int *status)
    : AScreenDialog(parent, "UtilCreateHold", 2, kTemplate), library_(currentLibrary()) {
    // Stands in for a null status pointer, so the code below can write its answer without testing.
    int dummy = 0;
    int &answer = status ? *status : dummy;
    RequestC0425 &hold = *RequestC0425::Instance();
    RequestResult out;
    ServerWaitScope wait;
    hold.Get(out, library_, patronId, docNumber, itemSequence);
    wait.End();
    LastRequestResult = out;
    // Has to be set before StartHoldCreation, whose callback AcceptChecks reads it.
    overrideAllowed_ = hold.OverrideAllowed();
    answer = StartHoldCreation(parent, out, [&] { return AcceptChecks(parent); });
    if (answer != 0) return;
    ControlTable &c = Controls();
    for (auto [id, width] : kOwnTexts) {
        c.AddEdit(id, width);
        SetControlScreen(id, 0);
    }
    const HoldFormControls ids = HoldControlsOf<UtilCreateHold>();
    AddHoldDialogTexts(*this, ids, HoldCreationPositions(), true);
    AddControl(kLines, std::make_unique<AListBox>(this, kLines), BDLG_ALISTBOX);
    SetControlScreen(kLines, 0);
    AddHoldDialogDates(*this, ids, HoldCreationPositions(), true);
    // The pickup list depends on the document, the item and the fetched record, so this can only
    // come after a successful GET.
    AddHoldDialogCodeLists(*this, ids, HoldCreationPositions(), true, library_,
                           HoldPickupListText(hold.DocNumber(), hold.ItemSequence(), heldRecord()));
    c.AddCheck(kRush);
    SetControlScreen(kRush, 0);
    c.AddCheck(kExact);
    SetControlScreen(kExact, 1);
    for (int id : kCaptions0) {
        c.AddStatic(id, 0);
        SetControlScreen(id, 0);
    }
    for (int id : kCaptions1) {
        c.AddStatic(id, 0);
        SetControlScreen(id, 1);
    }
    c.AddStatic(kMessage, 0);
    SetMessageControl(kMessage, 1);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) {
        c.AddButton(id);
        SetControlScreen(id, kAllScreens);
    }
}

bool UtilCreateHold::AcceptChecks(UiWindow *parent) {
    // Only a patron whom GET allowed an override may go on; Server still decides on "Y".
    return AcceptHoldChecks(parent, RequestC0425::Instance()->ErrorLines(), overrideAllowed_);
}

// Puts the fetched values into the controls made by the constructor. FollowSubLibrary comes last
// because it works on the form as filled.
bool UtilCreateHold::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    for (auto [id, width] : kOwnTexts)
        if (UiWindow *w = Item(id)) w->SetReadOnlyStyle(true);
    SetHoldDialogDigits(*this, HoldControlsOf<UtilCreateHold>());
    RequestC0425 &hold = *RequestC0425::Instance();
    const C0425Message &m = hold.Record().Msg();
    char number[16];
    // Numbers are shown zero-padded to their key widths: document 123 becomes 000000123, sequence
    // 10 becomes 000010. The buffer of 16 also takes the 12 digits of the patron number with the
    // terminator.
    std::snprintf(number, sizeof number, "%09ld", long(hold.DocNumber()));
    if (UiWindow *w = Item(kDocument)) w->SetText(number);
    std::snprintf(number, sizeof number, "%06ld", long(hold.ItemSequence()));
    if (UiWindow *w = Item(kSequence)) w->SetText(number);
    std::snprintf(number, sizeof number, "%012ld", long(hold.Id()));
    if (UiWindow *w = Item(kPatron)) w->SetText(number);
    if (UiWindow *w = Item(kName)) w->SetText(m.name);
    if (AListBox *list = GetAListBox(kLines)) {
        list->ClearLines();
        const std::vector<std::string> &lines = hold.TitleLines();
        // Starts at 1, so the first title line is left out; with one line or none the list stays
        // empty.
        for (size_t i = 1; i < lines.size(); ++i) list->AddLine(lines[i]);
    }
    ShowHoldControls(HoldAccessOf(*this), shownOnOpen(), heldRecord());
    for (int id : {int(kRush), int(kExact)})
        if (UiWindow *w = Item(id)) w->SetCheck(0);
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    // The patron by name: the zero-padded patron number means nothing at the desk.
    const std::string format = texts->GetWindowText(Name(), "Title", "s");
    std::string title;
    // If the arguments cannot be put into the format, the unformatted text serves as the title.
    if (!FormatArguments(format, {std::string(m.name)}, &title))
        title = format;
    SetTitle(title);
    FollowSubLibrary();
    return true;
}

void UtilCreateHold::FollowSubLibrary() { FollowHoldSubLibrary(*this, HoldControlsOf<UtilCreateHold>(), library_); }

// The form follows the sub-library again only when the toggle returns true. The member filters_ is
// handed over each time, so it keeps its content from one toggle to the next.
void UtilCreateHold::OnExactRequest() {
    if (ToggleHoldExactRequest(*this, kExact, HoldControlsOf<UtilCreateHold>(), filters_)) FollowSubLibrary();
}

int64_t UtilCreateHold::OnMessage(const UiEvent &event) {
    // The base handles the event first and its answer is what is returned; the follow-up below
    // does not alter it.
    const int64_t answer = AScreenDialog::OnMessage(event);
    if (event.message == kMsgEditChanged) {
        switch (int(event.wparam)) {
        case kSubLibrary: case kPickupLocation: case kAuthor: case kTitle: case kPages: case kNote1: case kNote2:
        case kRequestDate: case kEndRequestDate: FollowSubLibrary(); break;
        default: break;
        }
    }
    return answer;
}

bool UtilCreateHold::OnCommand(int id, int code) {
    if (id == kExact && (code == UI_BN_CLICKED || code == kNotifyButtonClicked)) {
        OnExactRequest();
        return true;
    }
    return AScreenDialog::OnCommand(id, code);
}

void UtilCreateHold::OnOK() {
    UiWindow *ok = Item(IDOK);
    // With OK missing or disabled nothing is read from the form and nothing is sent.
    if (!ok || !ok->Enabled()) return;
    HoldRecord &h = heldRecord();
    // Must precede Put, which works from the shared record that h refers to.
    ReadHoldCreation(*this, HoldControlsOf<UtilCreateHold>(), kExact, h);
    RequestC0425 &hold = *RequestC0425::Instance();
    char id[16];
    std::snprintf(id, sizeof id, "%012ld", long(hold.Id()));
    const std::string patron = id;
    // Patron, document and sequence are copied out so that a second Put gets the same values
    // whatever the first reply left in the request.
    const int32_t doc = hold.DocNumber(), sequence = hold.ItemSequence();
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    hold.Put(out, library_, patron, doc, sequence, false);
    wait.End();
    LastRequestResult = out;
    // The first Put went out with false as its last argument. The second callback repeats it with
    // true, the override, and AcceptChecks is the question that goes with it. Unless FinishHoldPut
    // returns true the dialog stays open with the entries in place.
    if (FinishHoldPut(*this, out, !hold.ErrorLines().empty(), [this] { return AcceptChecks(this); },
                      [&](RequestResult &o) { hold.Put(o, library_, patron, doc, sequence, true); }))
        EndDialog(IDOK);
}

// Modes 0 and 1 hand over to their own loops and return their result. The loop of mode 2 has no
// way out except the returns of 2.
int RunUtility(UiWindow *parent, int mode) {
    switch (mode) {
    case 0: return RunChangeDueDates(parent);
    case 1: return RunUtilLoanRenewLoop(parent);
    case 2: break;
    default: return 2;
    }
    UiApp *app = CurrentUi();
    // The handle is noted before the loop because the parent may be closed while a dialog runs;
    // looking the number up again does not touch a window that is gone.
    const int handle = parent ? parent->Handle() : 0;
    for (;;) {
        if (parent && app && !app->FromHandle(handle)) return 2;
        std::string patron;
        int32_t doc = 0, sequence = 0;
        if (RunUserItemDialog(parent, &patron, &doc, &sequence, 1) != 1) return 2;
        int status = 0;
        UtilCreateHold dialog(parent, patron, doc, sequence, &status);
        // After a declined check or a failed GET the dialog has no controls, so it is not run and
        // the loop asks for the next patron and item.
        if (status == 0) dialog.DoModal(parent);
    }
}

void WireHoldCreationUtility() { SetHoldCreationUtility([](UiWindow *parent) { return RunUtility(parent, 2); }); }
