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

std::string currentLibrary() {
    const LenderContext *c = CurrentLenderContext();
    return c ? c->library : std::string();
}

HoldRecord &heldRecord() { return *RequestC0425::Instance()->Record().Msg().hold; }

// Server's field positions of the C0425 record a refusal names.
enum : int {
    kPosPickupLocation = 1, kPosRequestDate = 2, kPosEndRequestDate = 3, kPosSubLibrary = 4, kPosItemStatus = 5,
    kPosRecallType = 6, kPosProcessStatus = 7, kPosPriority = 8, kPosCollection = 9
};

struct TextField {
    int id, width, screen;
    bool digits, readOnly;
};
const TextField kTextFields[] = {
    {UtilCreateHold::kDocument, 9, 0, false, true},  {UtilCreateHold::kSequence, 6, 0, false, true},
    {UtilCreateHold::kPatron, 20, 0, false, true},   {UtilCreateHold::kName, 100, 0, false, true},
    {UtilCreateHold::kAuthor, 50, 0, false, false},  {UtilCreateHold::kTitle, 50, 0, false, false},
    {UtilCreateHold::kPages, 30, 0, false, false},   {UtilCreateHold::kNote1, 50, 0, false, false},
    {UtilCreateHold::kNote2, 50, 0, false, false},   {UtilCreateHold::kCopy, 5, 1, true, false},
    {UtilCreateHold::kYear, 9, 1, false, false},     {UtilCreateHold::kVolume, 15, 1, false, false},
    {UtilCreateHold::kPart, 15, 1, false, false},    {UtilCreateHold::kIssueNumber, 20, 1, false, false},
};

struct CodeField {
    int id;
    const char *table;
    int width, position, screen;
    bool digits;
};
const CodeField kCodeFields[] = {
    {UtilCreateHold::kPickupLocation, "HOLD-PICKUP-LOCATION", 5, kPosPickupLocation, 0, false},
    {UtilCreateHold::kRecallType, "RECALL-TYPE", 2, kPosRecallType, 0, true},
    {UtilCreateHold::kPriority, "HOLD-PRIORITY", 2, kPosPriority, 0, true},
    {UtilCreateHold::kSubLibrary, "SUB-LIBRARY", 5, kPosSubLibrary, 1, false},
    {UtilCreateHold::kItemStatus, "ITEM-STATUS", 2, kPosItemStatus, 1, false},
    {UtilCreateHold::kProcessStatus, "ITEM-PROCESS-STATUS", 2, kPosProcessStatus, 1, false},
    {UtilCreateHold::kCollection, "ITEM-COLLECTION-BY-LIBRARY", 5, kPosCollection, 1, false},
};

const int kCaptions0[] = {6172, 6214, 6094, 6300, 6259, 6239, 6250, 6157, 6306, 6273, 6285, 6187, 7181};
const int kCaptions1[] = {6030, 6033, 6037, 6115, 6040, 6043, 6311, 6046, 6005};
const std::vector<int> kFilterIds = {UtilCreateHold::kSubLibrary, UtilCreateHold::kItemStatus, UtilCreateHold::kProcessStatus,
                          UtilCreateHold::kCollection, UtilCreateHold::kCopy,       UtilCreateHold::kYear,
                          UtilCreateHold::kVolume,     UtilCreateHold::kPart,       UtilCreateHold::kIssueNumber};

HoldFormControls filtersOnly() {
    HoldFormControls c;
    c.subLibrary = UtilCreateHold::kSubLibrary;
    c.itemStatus = UtilCreateHold::kItemStatus;
    c.processStatus = UtilCreateHold::kProcessStatus;
    c.collection = UtilCreateHold::kCollection;
    c.copy = UtilCreateHold::kCopy;
    c.year = UtilCreateHold::kYear;
    c.volume = UtilCreateHold::kVolume;
    c.part = UtilCreateHold::kPart;
    c.issueNumber = UtilCreateHold::kIssueNumber;
    return c;
}

// What the form shows on opening: every hold field but the two boxes.
HoldFormControls shownOnOpen() {
    HoldFormControls c = filtersOnly();
    c.requestDate = UtilCreateHold::kRequestDate;
    c.endRequestDate = UtilCreateHold::kEndRequestDate;
    c.author = UtilCreateHold::kAuthor;
    c.title = UtilCreateHold::kTitle;
    c.pages = UtilCreateHold::kPages;
    c.note1 = UtilCreateHold::kNote1;
    c.note2 = UtilCreateHold::kNote2;
    c.pickupLocation = UtilCreateHold::kPickupLocation;
    c.recallType = UtilCreateHold::kRecallType;
    c.priority = UtilCreateHold::kPriority;
    return c;
}

}  // namespace

UtilCreateHold::UtilCreateHold(UiWindow *parent, const std::string &patronId, int32_t docNumber,
                               int32_t itemSequence, int *status)
    : AScreenDialog(parent, "UtilCreateHold", 2, kTemplate), library_(currentLibrary()) {
    int dummy = 0;
    int &answer = status ? *status : dummy;
    RequestC0425 &hold = *RequestC0425::Instance();
    RequestResult out;
    ServerWaitScope wait;
    hold.Get(out, library_, patronId, docNumber, itemSequence);
    wait.End();
    LastRequestResult = out;
    overrideAllowed_ = hold.OverrideAllowed();
    if (out.error_code == 20) {
        if (!AcceptChecks(parent)) {
            answer = 1;
            return;
        }
    } else if (out.error_code != 0) {
        KeepAndShowRequestResult(parent, out);
        answer = out.error_code;
        return;
    }
    answer = 0;
    ControlTable &c = Controls();
    for (const TextField &f : kTextFields) {
        c.AddEdit(f.id, f.width);
        SetControlScreen(f.id, f.screen);
    }
    AddControl(kLines, std::make_unique<AListBox>(this, kLines), BDLG_ALISTBOX);
    SetControlScreen(kLines, 0);
    for (auto [id, position] : {std::pair{int(kRequestDate), int(kPosRequestDate)},
                                {int(kEndRequestDate), int(kPosEndRequestDate)}}) {
        c.AddDateEdit(id);
        SetControlScreen(id, 0);
        SetControlPosition(id, position);
    }
    const std::string pickupKey = HoldPickupListText(hold.DocNumber(), hold.ItemSequence(), heldRecord());
    for (const CodeField &f : kCodeFields) {
        const char *filter = f.id == kPickupLocation ? pickupKey.c_str()
                             : f.id == kSubLibrary   ? library_.c_str()
                                                     : nullptr;
        c.AddExpandEdit(f.id, library_.c_str(), f.width, kExpandTemplateS, f.table, filter, 0);
        SetControlScreen(f.id, f.screen);
        SetControlPosition(f.id, f.position);
    }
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
    const std::vector<std::string> &lines = RequestC0425::Instance()->ErrorLines();
    std::vector<const char *> texts;
    for (const std::string &line : lines) texts.push_back(line.c_str());
    // Only a patron whom GET allowed an override may go on; Server still decides on "Y".
    return RunErrorListDialog(parent, "CreateHoldRequestErrors", texts.data(), int(texts.size()), true,
                              overrideAllowed_, false, true, true) == 1;
}

bool UtilCreateHold::OnInitDialog() {
    if (!AScreenDialog::OnInitDialog()) return false;
    for (const TextField &f : kTextFields) {
        if (f.readOnly)
            if (UiWindow *w = Item(f.id)) w->SetReadOnlyStyle(true);
        if (f.digits)
            if (VembaEdit *e = GetEdit(f.id)) e->SetInputType(2);
    }
    for (const CodeField &f : kCodeFields)
        if (f.digits)
            if (VembaEdit *e = GetEdit(f.id)) e->SetInputType(2);
    RequestC0425 &hold = *RequestC0425::Instance();
    const C0425Message &m = hold.Record().Msg();
    char number[16];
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
        for (size_t i = 1; i < lines.size(); ++i) list->AddLine(lines[i]);
    }
    ShowHoldControls({[this](int id) { return Item(id); }, [this](int id) { return GetDateEdit(id); }},
                     shownOnOpen(), heldRecord());
    for (int id : {int(kRush), int(kExact)})
        if (UiWindow *w = Item(id)) w->SetCheck(0);
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    // The patron by name: the zero-padded patron number means nothing at the desk.
    const std::string format = texts->GetWindowText(Name(), "Title", "s");
    std::string title;
    if (!FormatArguments(format, {std::string(m.name)}, &title))
        title = format;
    SetTitle(title);
    FollowSubLibrary();
    return true;
}

void UtilCreateHold::FollowSubLibrary() {
    UiWindow *sub = Item(kSubLibrary);
    const std::string filter = CollapsedHoldText(sub ? sub->Text() : std::string(), 5);
    if (auto *status = dynamic_cast<AExpandEdit *>(GetControl(kItemStatus, BDLG_NONE)))
        status->SetExpandTexts(filter.c_str(), library_.c_str());
    if (auto *collection = dynamic_cast<AExpandEdit *>(GetControl(kCollection, BDLG_NONE)))
        collection->SetExpandTexts(HoldCollectionListText(library_, filter).c_str(), library_.c_str());
}

void UtilCreateHold::OnExactRequest() {
    UiWindow *box = Item(kExact);
    if (!box) return;
    const HoldFormAccess form{[this](int id) { return Item(id); }, [this](int id) { return GetDateEdit(id); }};
    SetExactRequestFilters(form, box->Check() == 1, filtersOnly(), kFilterIds, filters_);
    FollowSubLibrary();
}

int64_t UtilCreateHold::OnMessage(const UiEvent &event) {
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
    if (!ok || !ok->Enabled()) return;
    HoldRecord &h = heldRecord();
    ReadHoldControls({[this](int id) { return Item(id); }, [this](int id) { return GetDateEdit(id); }},
                     HoldControlsOf<UtilCreateHold>(), h);
    UiWindow *exact = Item(kExact);
    std::snprintf(h.f220, sizeof h.f220, "%s", exact && exact->Check() == 1 ? "Y" : "N");
    RequestC0425 &hold = *RequestC0425::Instance();
    char id[16];
    std::snprintf(id, sizeof id, "%012ld", long(hold.Id()));
    const std::string patron = id;
    const int32_t doc = hold.DocNumber(), sequence = hold.ItemSequence();
    RequestResult out;
    ServerWaitScope wait = ServerCallWait();
    hold.Put(out, library_, patron, doc, sequence, false);
    wait.End();
    LastRequestResult = out;
    if (FinishHoldPut(*this, out, !hold.ErrorLines().empty(), [this] { return AcceptChecks(this); },
                      [&](RequestResult &o) { hold.Put(o, library_, patron, doc, sequence, true); }))
        EndDialog(IDOK);
}

int RunUtility(UiWindow *parent, int mode) {
    switch (mode) {
    case 0: return RunChangeDueDates(parent);
    case 1: return RunUtilLoanRenewLoop(parent);
    case 2: break;
    default: return 2;
    }
    UiApp *app = CurrentUi();
    const int handle = parent ? parent->Handle() : 0;
    for (;;) {
        if (parent && app && !app->FromHandle(handle)) return 2;
        std::string patron;
        int32_t doc = 0, sequence = 0;
        if (RunUserItemDialog(parent, &patron, &doc, &sequence, 1) != 1) return 2;
        int status = 0;
        UtilCreateHold dialog(parent, patron, doc, sequence, &status);
        if (status == 0) dialog.DoModal(parent);
    }
}

void WireHoldCreationUtility() { SetHoldCreationUtility([](UiWindow *parent) { return RunUtility(parent, 2); }); }
