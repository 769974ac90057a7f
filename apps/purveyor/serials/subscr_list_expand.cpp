// The subscription copy form (subscr_list_expand.h).
//
// tab/copydef.dmp, the default record for new copies: exactly one packed C0131 request text of
// 3003 bytes, no terminator:
//   0     10  service field (the code "C0131")
//   10  2245  the rest of the message header; the user-password field holds ten "*"
//   2255 748  the subscription fields
// Only bytes 10 to 3002 are taken over a blank record; the header they carry is dropped again
// (every request writes the login's library, user and password itself).
#include "apps/purveyor/serials/subscr_list_expand.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/tab_browser.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/dialogs/user_list.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/requests/request_base.h"
#include "client/requests/serials/subscription_requests.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/key_parsers.h"
#include "client/shared/record_requests.h"
#include "client/startup/sibling_requests.h"
#include "client/text/messages.h"

namespace {

// How a field is shown and how its value moves between control and record. The form is driven by
// the kFields table: the constructor makes a control per kind, OnInitialUpdate assigns the
// screens, and RecordToControls and ControlsToRecord copy values both ways. Kinds for dates,
// checks and claims have their own cases there; the rest are handled as text or number.
enum class Kind { kCode, kEdit, kNumber, kDate, kCheck, kClaims, kLocation1, kLocation2, kStatistic };

struct Field {
    int id;
    // OnFormInitialized stores this with the control. Report passes the position from a field
    // error to GoPosition, so a wrong number here would point the user at the wrong field.
    int position;  // server field position; -1 none
    int screen;
    Kind kind;
    const char *table;  // code table of a code list
    // Longest text in characters, without the terminator. ControlsToRecord writes up to width + 1
    // bytes, so a text member of the record must be at least that large.
    int width;
    // Exactly one of the two accessors is set. Code that copies values tests number and not the
    // kind, since a code list can hold a number, as kHolLink does. Date, check and claims fields
    // must have a text accessor, because their cases call it untested.
    char *(*text)(C0131Message &);
    int32_t *(*number)(C0131Message &);
};

// Each macro fills both accessor members of a row, one with a lambda and the other with null. The
// lambdas capture nothing, which lets them convert to plain function pointers.
#define KV_T(f) [](C0131Message &m) -> char * { return m.f; }, nullptr
#define KV_N(f) nullptr, [](C0131Message &m) -> int32_t * { return &m.f; }
using S = SubscrListExpand;

// In the order of registration.
const std::vector<Field> kFields = {
    {S::kSubLibrary, 0, 1, Kind::kCode, "SUB-LIBRARY", 5, KV_T(sub_library)},
    {S::kFromDate, 1, 1, Kind::kDate, nullptr, 8, KV_T(f104)},
    {S::kToDate, 2, 1, Kind::kDate, nullptr, 8, KV_T(f105)},
    {S::kItemStatus, 3, 1, Kind::kCode, "ITEM-STATUS", 2, KV_T(f110)},
    {S::kCollection, 4, 1, Kind::kCode, "ITEM-COLLECTION", 5, KV_T(f111)},
    {S::kLocationType, 21, 1, Kind::kCode, "ITEM-LOCATION-TYPE", 1, KV_T(f112)},
    {S::kLocation, 5, 1, Kind::kLocation1, "ITEM-LOCATION", 80, KV_T(f113)},
    {S::kSecondLocType, 22, 1, Kind::kCode, "ITEM-LOCATION-TYPE", 1, KV_T(f114)},
    {S::kSecondLoc, 23, 1, Kind::kLocation2, "ITEM-LOCATION-2", 80, KV_T(f115)},
    {S::kVendorCode, 6, 1, Kind::kEdit, nullptr, 20, KV_T(vdr_a)},
    {S::kOrderNumber, 7, 1, Kind::kCode, "ORDER-NUMBER", 30, KV_T(ord_a)},
    {S::kVendorOrderNo, 8, 1, Kind::kEdit, nullptr, 30, KV_T(f101)},
    {S::kDeliveryType, 9, 1, Kind::kCode, "PURVEYOR_ORDER_MAT_DEL", 1, KV_T(f103)},
    {S::kHolLink, 25, 1, Kind::kCode, "HOL-LINK", 9, KV_N(hol_link)},
    {S::kId, 11, 2, Kind::kNumber, nullptr, 12, KV_N(f130)},
    {S::kDirectDelivery, 12, 2, Kind::kCheck, nullptr, 1, KV_T(f131)},
    {S::kLabel, 13, 2, Kind::kCheck, nullptr, 1, KV_T(f120)},
    {S::kClaimsYes, 14, 2, Kind::kClaims, nullptr, 1, KV_T(f122)},
    {S::kClaim1, 10, 2, Kind::kNumber, nullptr, 3, KV_N(f150_1)},
    {S::kClaim2, 15, 2, Kind::kNumber, nullptr, 3, KV_N(f150_2)},
    {S::kClaim3, 16, 2, Kind::kNumber, nullptr, 3, KV_N(f150_3)},
    {S::kClaim4, 17, 2, Kind::kNumber, nullptr, 3, KV_N(f150_4)},
    {S::kNote, 19, 2, Kind::kEdit, nullptr, 100, KV_T(f123)},
    {S::kCheckinNote, 20, 2, Kind::kEdit, nullptr, 300, KV_T(f124)},
    {S::kStatistic, 24, 2, Kind::kStatistic, "ITEM-STATISTIC", 10, KV_T(f125)},
    {S::kCopyId, 26, 2, Kind::kEdit, nullptr, 5, KV_T(f127)},
    {S::kDepositoryId, -1, 2, Kind::kCode, "ITEM-DEPOSITORY-ID", 5, KV_T(f128)},
};

#undef KV_T
#undef KV_N

// These buttons serve screens 1 and 2 together, so OnShowScreen shows and hides them instead of a
// screen number doing it.
constexpr int kCommandButtons[] = {S::kOk, S::kCreateNew, S::kDefault, S::kRefresh, S::kCancel};
constexpr int kHoldingsButtons[] = {S::kEditHol, S::kNewHol, S::kLinkHol, S::kUnlinkHol};

bool Usable(UiWindow *button) { return button && button->Enabled() && button->Visible(); }

// The record being edited lives in the one shared C0131 request, not in the form. Any C0131 call
// can change it, so controls have to be copied in before a write and copied out after a reply.
C0131Message &Copy() { return RequestC0131::Instance()->Subscription(); }

// Cuts by bytes; a shorter text is returned unchanged.
std::string Cut(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

// CollapseBlanks works in place on a terminated text, so the string goes through a buffer with its
// own terminator. The width is applied afterwards, so removed blanks do not count towards it.
std::string Collapsed(std::string s, size_t width) {
    std::vector<char> b(s.begin(), s.end());
    b.push_back('\0');
    CollapseBlanks(b.data());
    return Cut(b.data(), width);
}

// Reads leading digits and ignores what follows: "12a" gives 12, while an empty text or one
// without a number gives 0.
int32_t ReadNumber(const std::string &text) { return int32_t(std::strtol(text.c_str(), nullptr, 10)); }

// Pads to the nine digits of a document number, so 123 becomes "000000123". The buffer also holds
// the longest negative value, 11 characters.
std::string Digits9(int32_t n) {
    char b[16];
    std::snprintf(b, sizeof b, "%09d", n);
    return b;
}

void ActivateRow(int row) {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) frame->ActivatePaneRow(true, row);
}

// Runs a request between the server waits.
RequestResult Waiting(const std::function<void(RequestResult &)> &send) {
    RequestResult out;
    ServerWaitScope wait;
    send(out);
    return out;
}

}  // namespace

std::string SubscrListExpand::Library() {
    const PurveyorSettings *s = CurrentPurveyorSettings();
    return s ? s->library : "";
}

std::string SubscrListExpand::DefaultsPath() { return BuildDataProgramPath({"tab", "copydef.dmp"}); }

// ---- Construction ----

SubscrListExpand::SubscrListExpand() : ABaseFormView("SubscrListExpand", kTemplate) {
    // Three settings choose how the two locations and the statistic are entered. Just the first
    // character counts, and it is read once here, so a changed setting takes effect when the form
    // is made again.
    char value[8] = "";
    ReadCommonSetting("ExpandField", "SerialLocation1Field", "1", value, sizeof value, 0, false);
    location1_ = value[0];
    ReadCommonSetting("ExpandField", "SerialLocation2Field", "1", value, sizeof value, 0, false);
    location2_ = value[0];
    ReadCommonSetting("ExpandField", "SerialItemStatisticField", "1", value, sizeof value, 0, false);
    statistic_ = value[0];

    AddScreenTabCtrl(kTabs, 4);
    {
        auto browser = std::make_unique<ATabBrowser>(this);
        browser->SetFocusFirst(true);  // the form's first focus may stop at it
        AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
    }
    for (const Field &f : kFields) {
        // Each field's caption has the field's own id plus a fixed offset, which lets the same
        // table place both.
        Controls().AddStatic(f.id + kLabelOffset, 0);
        // For a location, "1" gives a code list and other values a plain edit; for the statistic
        // it is "2" that gives the code list. Location setting "3", for example, makes a plain
        // edit whose picker button is shown later by OnInitialUpdate.
        bool code = f.kind == Kind::kCode || (f.kind == Kind::kLocation1 && location1_ == '1') ||
                    (f.kind == Kind::kLocation2 && location2_ == '1') || (f.kind == Kind::kStatistic && statistic_ == '2');
        switch (f.kind) {
        case Kind::kDate: Controls().AddDateEdit(f.id); break;
        case Kind::kCheck: Controls().AddCheck(f.id); break;
        // One table row stands for a group and two radio buttons. The row carries the id of the
        // Yes button; group and No button are handled by name wherever the table is walked.
        case Kind::kClaims:
            Controls().AddGroup(kClaims);
            Controls().AddRadio(kClaimsYes);
            Controls().AddRadio(kClaimsNo);
            break;
        default:
            if (code) Controls().AddExpandEdit(f.id, "", f.width, 1011, f.table, nullptr, 1);
            else Controls().AddEdit(f.id, f.width);
            break;
        }
        if (f.id == kLocation) Controls().AddButton(kLocationPicker);
        if (f.id == kSecondLoc) Controls().AddButton(kSecondLocPicker);
        if (f.id == kVendorCode) Controls().AddButton(kVendorPicker);
        if (f.id == kId) Controls().AddButton(kUserPicker);
        // The template holds the statistic picker; it is placed (shown) only for setting "3".
        if (f.id == kStatistic) Controls().AddButton(kStatisticPicker);
    }
    AddControl(kHoldings, std::make_unique<AListBox>(this, kHoldings), BDLG_ALISTBOX);
    for (int id : kHoldingsButtons) Controls().AddButton(id);
    for (int id : kCommandButtons) Controls().AddButton(id);
    // An edit on screens 1 and 2 enables OK, Cancel follows it.
    LinkControls(1, kOk, kCancel);
    LinkControls(2, kOk, kCancel);
    SetUpdateCaption(kOk);
}

void SubscrListExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {kTabs, kHoldings}) r.AddToResizer(this, id, 7);
    // The browser fills the form below the tab strip (its template's place), so it follows
    // all four edges; the resizer also places it while it is parked on another screen.
    r.AddToResizer(this, kBrowser, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    for (int id : kHoldingsButtons) r.AddToResizer(this, id, 6);
    for (int id : kCommandButtons) r.AddToResizer(this, id, 6);
    // kDepositoryId has position -1 and gets no slot, so the server's field errors cannot lead to
    // it.
    for (const Field &f : kFields)
        if (f.position >= 0) SetSlotData(f.id == kClaimsYes ? kClaimsYes : f.id, f.position);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
}

void SubscrListExpand::OnInitialUpdate() {
    // Asked before the base call, which changes the answer. Screens and tabs are set up once; a
    // repeated call must not disable a form that shows a copy.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    SetControlState(kBrowser, 0);
    for (const Field &f : kFields) {
        SetControlState(f.id, f.screen);
        SetControlState(f.id + kLabelOffset, f.screen);
    }
    for (int id : {kClaims, kClaimsNo}) SetControlState(id, 2);
    SetControlState(kVendorPicker, 1);
    SetControlState(kUserPicker, 2);
    // A picker belongs to screen 1 just for settings "2" to "5". With "1" the field has its own
    // code list and needs no button.
    SetControlState(kLocationPicker, location1_ >= '2' && location1_ <= '5' ? 1 : -3);
    SetControlState(kSecondLocPicker, location2_ >= '2' && location2_ <= '5' ? 1 : -3);
    SetControlState(kStatisticPicker, statistic_ == '3' ? 2 : -3);
    SetControlState(kHoldings, 3);
    for (int id : kHoldingsButtons) SetControlState(id, 3);
    // The command buttons belong to no screen; OnShowScreen shows and hides them.
    for (int id : kCommandButtons) SetControlState(id, -2);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // A first screen beyond the existing tabs falls back to screen 0.
        int screen = FirstScreen() < tabs->TabCount() ? FirstScreen() : 0;
        // When the wanted tab is already current, both steps are done directly instead of relying
        // on a tab change that would not happen.
        if (tabs->CurrentTab() == screen) {
            ShowScreen(screen);
            OnShowScreen(screen);
        } else {
            tabs->SelectTab(screen);
        }
    }
    // The form stays disabled until ShowCopy or StartNew enables it for a copy.
    EnableForm(0);
}

// ---- Screens and field states ----

void SubscrListExpand::OnShowScreen(int screen) {
    if (screen == -1) return;
    bool fields = screen == 1 || screen == 2;
    for (int id : kCommandButtons)
        if (UiWindow *w = Item(id)) w->Show(fields && !(id == kCreateNew && mode_ == 2));
    if (fields) SyncLinkedLabel(screen);
}

// A tab change arrives here as a message and ends in the same OnShowScreen that StartNew and
// StartDuplicate call directly.
int64_t SubscrListExpand::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        OnShowScreen(int(event.wparam));
        return 1;
    }
    return ABaseFormView::OnMessage(event);
}

std::string SubscrListExpand::Value(int id) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (!w) return "";
    // The edit classes return their value through Value(), which may differ from the window text;
    // other controls have just the text.
    if (auto *edit = dynamic_cast<VembaEdit *>(w)) return edit->Value();
    return w->Text();
}

void SubscrListExpand::SetValue(int id, const std::string &text) {
    if (UiWindow *w = GetControl(id, BDLG_NONE)) w->SetText(text);
}

// Edits become read-only; a control without that state is disabled instead.
void SubscrListExpand::SetReadOnly(int id, bool on) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (auto *edit = dynamic_cast<VembaEdit *>(w)) edit->SetReadOnly(on);
    else if (w) w->Enable(!on);
}

// Reports a value set by the program as a change, so the form treats a picker's result like
// typing, which enables OK and Cancel.
void SubscrListExpand::Changed(int id) {
    if (UiApp *app = CurrentUi()) app->Send(this, kMsgControlChanged, id, 0);
}

// The holdings link can be edited only while entering a new copy. In order mode the order number,
// vendor, delivery type and user, with their pickers, are locked, as is the direct delivery box.
// Depends on mode_ and list_mode_, so run it after both are set.
void SubscrListExpand::ApplyFieldStates() {
    SetReadOnly(kHolLink, mode_ != 2);
    bool order = list_mode_ == 1;
    for (int id : {kOrderNumber, kVendorCode, kDeliveryType, kId}) SetReadOnly(id, order);
    for (int id : {kVendorPicker, kUserPicker, kDirectDelivery})
        if (UiWindow *w = Item(id)) w->Enable(!order);
}

// Gives each code list the values that select its entries. Order numbers and holdings links depend
// on the title document, so this has to run again whenever key_ changes.
void SubscrListExpand::SetExpandTexts() {
    const std::string library = Library();
    const std::string document = Digits9(key_.docNumber);
    // The cast skips controls that are not code lists, such as the statistic when its setting made
    // a plain edit.
    auto expand = [&](int id, const char *first, const char *lib) {
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(first, lib);
    };
    expand(kSubLibrary, library.c_str(), library.c_str());
    expand(kOrderNumber, document.c_str(), library.c_str());
    expand(kHolLink, document.c_str(), library.c_str());
    for (int id : {kLocationType, kSecondLocType, kDeliveryType, kDepositoryId, kStatistic})
        expand(id, nullptr, library.c_str());
    OnSubLibraryChange();
}

// Item status and collection lists depend on the sub-library, and so do the locations when their
// setting made them code lists. SetExpandTexts calls this too, for the value present at that time.
void SubscrListExpand::OnSubLibraryChange() {
    const std::string sub = Collapsed(Value(kSubLibrary), 5);
    const std::string library = Library();
    std::vector<int> ids = {kItemStatus, kCollection};
    if (location1_ == '1') ids.push_back(kLocation);
    if (location2_ == '1') ids.push_back(kSecondLoc);
    for (int id : ids)
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(sub.c_str(), library.c_str());
}

// ---- Record and controls ----

void SubscrListExpand::RecordToControls() {
    C0131Message &m = Copy();
    for (const Field &f : kFields) {
        UiWindow *w = GetControl(f.id, BDLG_NONE);
        if (!w) continue;
        switch (f.kind) {
        case Kind::kDate:
            // The eight digits are read as one number, so "20240131" becomes 20240131 and an empty
            // text 0.
            if (auto *d = dynamic_cast<ADateEdit *>(w)) d->SetDateValue(std::atol(f.text(m)));
            break;
        case Kind::kCheck: w->SetCheck(f.text(m)[0] == 'Y' ? 1 : 0); break;
        case Kind::kClaims: {
            char v = f.text(m)[0];
            w->SetCheck(v == 'Y' ? 1 : 0);
            // "Y" selects Yes and "I" neither button; all other values, an empty one included,
            // select No. ControlsToRecord relies on the neither state to keep "I".
            if (UiWindow *no = GetControl(kClaimsNo, BDLG_NONE)) no->SetCheck(v != 'Y' && v != 'I' ? 1 : 0);
            break;
        }
        default:
            if (f.number) w->SetText(std::to_string(long(*f.number(m))));
            else w->SetText(f.text(m));
            break;
        }
    }
}

// Counterpart of RecordToControls, run by the write commands before they send. Values without a
// control in the table, such as the record's keys, are left as they are.
void SubscrListExpand::ControlsToRecord() {
    C0131Message &m = Copy();
    for (const Field &f : kFields) {
        UiWindow *w = GetControl(f.id, BDLG_NONE);
        if (!w) continue;
        switch (f.kind) {
        case Kind::kDate:
            if (auto *d = dynamic_cast<ADateEdit *>(w)) {
                long v = d->GetDateValue();
                // Writes eight digits with leading zeros; a date value of 0 or less is stored as
                // an empty text.
                if (v > 0) std::snprintf(f.text(m), size_t(f.width) + 1, "%08ld", v);
                else f.text(m)[0] = '\0';
            }
            break;
        case Kind::kCheck: std::snprintf(f.text(m), 2, "%s", w->Check() ? "Y" : "N"); break;
        case Kind::kClaims: {
            UiWindow *no = GetControl(kClaimsNo, BDLG_NONE);
            // Neither selected: the value stays as it was ("I").
            if (w->Check()) std::snprintf(f.text(m), 2, "Y");
            else if (no && no->Check()) std::snprintf(f.text(m), 2, "N");
            break;
        }
        default:
            if (f.number) *f.number(m) = ReadNumber(Value(f.id));
            else std::snprintf(f.text(m), size_t(f.width) + 1, "%s", Cut(Value(f.id), size_t(f.width)).c_str());
            break;
        }
    }
}

// ---- Requests ----

bool SubscrListExpand::Report(const RequestResult &out) {
    if (out.error_code == 0) return true;
    if (out.error_code == 20)
        GoPosition(out.error_control_id, std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text)));
    else
        KeepAndShowRequestResult(this, out);
    return false;
}

// Fills the browser screen from C0153. An error is shown here and clears the browser, but is not
// passed on, so a copy can still be displayed and edited without it.
void SubscrListExpand::LoadBrowser() {
    auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE));
    RequestC0153 &info = *RequestC0153::Instance();
    RequestResult out = Waiting([&](RequestResult &o) {
        info.Send(o, Library(), key_.docNumber, key_.copySequence, key_.sequence);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        if (browser) browser->Clear();
        return;
    }
    if (browser) browser->LoadTabFile(info.info);
}

// Shows a stored copy. The list calls this on every selection with a usable line, and also with an
// empty key, for which the form is cleared. Returns true when the record was fetched.
bool SubscrListExpand::ShowCopy(const SubscrCopyKey &key) {
    key_ = key;
    mode_ = 1;
    EnableForm(1);
    if (Library().empty() || key_.docNumber == 0) {
        Clear();
        return false;
    }
    // OK and Cancel start disabled and are armed again, so the next edit on screen 1 or 2 enables
    // them. This precedes the fetch, so nothing can be saved for the copy shown before.
    ArmLinkedControls();
    DisableLinkedControls();
    ShowModeCaption(1, nullptr);
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0131::Instance()->Get(o, Library(), key_.docNumber, key_.copySequence, key_.sequence);
    });
    if (out.error_code != 0) {
        // Cleared before the message is shown, so the old copy's values do not stand behind an
        // error about the new one.
        Clear();
        KeepAndShowRequestResult(this, out);
        return false;
    }
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 1);
        tabs->SetTabParam(3, 1);
    }
    ApplyFieldStates();
    ShowAltText1(kOk);
    // Code lists get their library and document before the values are set by RecordToControls, so
    // that the codes are looked up for the right title.
    SetExpandTexts();
    LoadBrowser();
    RecordToControls();
    LoadHoldingsLinks();
    return true;
}

void SubscrListExpand::ReadDefaults() {
    const std::string path = DefaultsPath();
    std::vector<char> bytes;
    // Asks for one byte more than a valid file has. A longer file then returns 3004 bytes and
    // fails the size test, where reading just 3003 would have accepted its beginning.
    const long got = ReadDefaultsFile(path, size_t(kDefaultSize) + 1, bytes, false);
    // A negative result, as when the file cannot be read, leaves the blank record in place.
    if (got < 0) return;
    // Not a default record of this form: deleted.
    if (!TakeDefaults(bytes.data(), size_t(got))) ::unlink(path.c_str());
}

// Returns false when the bytes are not a default record. The size is tested before anything is
// copied, so a wrong size leaves the record untouched; a failed unpack leaves it blank.
bool SubscrListExpand::TakeDefaults(const char *bytes, size_t size) {
    if (size != size_t(kDefaultSize)) return false;
    RequestC0131Record &record = RequestC0131::Instance()->Record();
    // A copy, not a reference: Unpack below overwrites the record's header with the one from the
    // file.
    const MessageHeader header = record.Header();
    // Packing first puts the current record into the wire buffer, so its first ten bytes, the
    // service field, are this request's own and not the file's.
    record.Pack();
    std::memcpy(record.Wire() + 10, bytes + 10, size_t(kDefaultSize) - 10);
    if (record.Unpack() != 0) {
        record.Blank();
        record.Header() = header;
        return false;
    }
    // Nothing of the file's header is kept: the next request writes the login's again.
    record.Header() = header;
    return true;
}

// Builds the record in layers: a blank one, the user's defaults over it, then the keys of this
// title, and in order mode the server's values for the order. Later layers win, so the steps must
// keep this order.
bool SubscrListExpand::StartNew(const SubscrCopyKey &key) {
    key_ = key;
    mode_ = 2;
    EnableForm(1);
    if (Library().empty() || key_.docNumber == 0) {
        Clear();
        return false;
    }
    EnableLinkedControls(1);
    ActivateRow(1);
    RequestC0131::Instance()->Record().Blank();
    ReadDefaults();
    C0131Message &m = Copy();
    // The defaults come from a copy of some other title, so the title number and both sequences
    // are replaced here. AfterWrite later hands extra_2 and extra_3 to the list as the copy and
    // sequence to select.
    m.bib_link = key_.docNumber;
    m.extra_2 = 0;
    m.extra_3 = 0;
    std::snprintf(m.extra_4, sizeof m.extra_4, "L");
    if (list_mode_ == 1) {
        RequestResult out = Waiting([&](RequestResult &o) {
            RequestC0131::Instance()->GetFromOrder(o, Library(), key_.docNumber, key_.orderNumber);
        });
        if (out.error_code != 0) {
            Clear();
            KeepAndShowRequestResult(this, out);
            return false;
        }
    }
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // Screens 0 and 3, the browser and the holdings links, describe a stored copy, so their
        // tabs get 0 here; ShowCopy sets them to 1 again.
        tabs->SetTabParam(0, 0);
        tabs->SetTabParam(3, 0);
    }
    ApplyFieldStates();
    ShowAltText2(kOk);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // The tab is remembered before the form moves to screen 1; OnCancelEdit goes back through
        // ApplyPendingSelection.
        tabs->RememberSelection();
        tabs->SelectTab(1);
    }
    SetExpandTexts();
    RecordToControls();
    ShowModeCaption(2, nullptr);
    // Called directly because the tab may already have been 1; the buttons have to follow the new
    // mode in any case.
    OnShowScreen(1);
    return true;
}

// Like StartNew, but the record comes from the server's GetDup for the given copy, and the
// defaults file is not read. key_ keeps the source copy's key; OnOK sends just its title number
// for mode 2, so the source is not replaced.
bool SubscrListExpand::StartDuplicate(const SubscrCopyKey &key) {
    key_ = key;
    mode_ = 2;
    EnableLinkedControls(1);
    LoadBrowser();
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0131::Instance()->GetDup(o, Library(), key_.docNumber, key_.copySequence, key_.sequence);
    });
    if (out.error_code != 0) {
        Clear();
        KeepAndShowRequestResult(this, out);
        return false;
    }
    // The form's pane is brought up after the fetch has succeeded, so a failed duplicate leaves
    // the list in view.
    ActivateRow(1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 0);
        tabs->SetTabParam(3, 0);
    }
    ShowAltText2(kOk);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->RememberSelection();
        tabs->SelectTab(1);
    }
    ApplyFieldStates();
    ShowModeCaption(3, nullptr);
    SetExpandTexts();
    RecordToControls();
    OnShowScreen(1);
    return true;
}

// Empties the shared records first and then copies the blank record into the controls. The form
// ends disabled in mode 0, beside mode 1 for a stored copy and mode 2 for a new one. Callers set
// mode_ and key_ again before reuse.
void SubscrListExpand::Clear() {
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->Clear();
    if (AListBox *list = GetAListBox(kHoldings)) list->ClearLines();
    RequestC0153::Instance()->Record().Reset();
    RequestC0131::Instance()->Record().Blank();
    RecordToControls();
    ShowModeCaption(0, nullptr);
    mode_ = 0;
    EnableForm(0);
}

// Common end of OnOK and OnCreateNew. The controls show the record as the request left it, even
// after an error. On an error the mode and the enabled buttons stay, so the user can correct the
// entry and send again.
void SubscrListExpand::AfterWrite(const RequestResult &out) {
    RecordToControls();
    if (!Report(out)) return;
    ArmLinkedControls();
    DisableLinkedControls();
    mode_ = 1;
    const C0131Message &m = Copy();
    // Reload fetches the list around the written copy and, through its selection, calls ShowCopy
    // here, which reads the stored record afresh. The two sequences are passed by value, so that
    // fetch cannot change them midway.
    if (list_) list_->Reload(m.extra_2, m.extra_3);
}

void SubscrListExpand::OnOK() {
    if (!Usable(Item(kOk))) return;
    HideBubble();
    ControlsToRecord();
    RequestResult out = Waiting([&](RequestResult &o) {
        // Mode 1 replaces the copy named by key_; otherwise a new one is written, with the title
        // as its only key.
        if (mode_ == 1) RequestC0131::Instance()->Replace(o, Library(), key_.docNumber, key_.copySequence, key_.sequence);
        else RequestC0131::Instance()->New(o, Library(), key_.docNumber);
    });
    AfterWrite(out);
}

// Writes the values of the copy on screen as a new entry: the title and copy sequence are sent,
// but not the sequence. The button is hidden in mode 2.
void SubscrListExpand::OnCreateNew() {
    if (!Usable(Item(kCreateNew))) return;
    HideBubble();
    ControlsToRecord();
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0131::Instance()->Create(o, Library(), key_.docNumber, key_.copySequence);
    });
    AfterWrite(out);
}

// Sends the entered values to the server's Correct call and shows the record that results. Neither
// the mode nor the list is touched, so editing goes on until OK or Cancel.
void SubscrListExpand::OnRefresh() {
    if (!Usable(Item(kRefresh))) return;
    HideBubble();
    ControlsToRecord();
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0131::Instance()->Correct(o, Library(), key_.docNumber, key_.copySequence, key_.sequence);
    });
    RecordToControls();
    Report(out);
}

// Saves the values on screen as the defaults that StartNew reads. The whole record is written,
// keys included, and StartNew replaces those.
void SubscrListExpand::OnDefault() {
    if (!Usable(Item(kDefault))) return;
    ControlsToRecord();
    // Any answer other than 1 leaves the defaults file as it was.
    if (ShowMessage(this, "SaveDefConfirmation", "") != 1) return;
    const std::string path = DefaultsPath();
    switch (WriteDefaultsFile(path, RequestC0131::Instance()->Record(), size_t(kDefaultSize))) {
    case DefaultsWrite::kCannotOpen: ShowMessage(this, "SaveDefCanNotOpenFile", "s", {path}); break;
    case DefaultsWrite::kCannotWrite: ShowMessage(this, "SaveDefCanNotWriteFile", "s", {path}); break;
    case DefaultsWrite::kWritten: break;
    }
}

void SubscrListExpand::OnCancelEdit() {
    if (!Usable(Item(kCancel))) return;
    ShowCopy(key_);
    // The sequences (0, 0) tell the list that nothing was written: it is enabled, takes the focus
    // and shows its selected copy again.
    if (list_) list_->Reload(0, 0);
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->ApplyPendingSelection();
}

// ---- Pickers ----

void SubscrListExpand::OnPickVendor() {
    if (!Usable(Item(kVendorPicker))) return;
    char code[32] = "", name[256] = "";
    // The buffer passes the current code to the dialog and brings the chosen one back. It is cut
    // to 20 characters both ways, the width of the field.
    std::snprintf(code, sizeof code, "%s", Cut(Value(kVendorCode), 20).c_str());
    if (ShowVendorList(this, Library(), 0, 0, code, name, 2) != 1) return;
    SetValue(kVendorCode, Cut(code, 20));
    // The chosen vendor also brings its first claim number and its delivery type. If this request
    // fails, the vendor code stays and the two other fields keep their values.
    RequestC0132 &vendor = *RequestC0132::Instance();
    RequestResult out = Waiting([&](RequestResult &o) { vendor.Send(o, Library(), Cut(code, 20)); });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    SetValue(kClaim1, std::to_string(long(vendor.setting_number)));
    SetValue(kDeliveryType, vendor.setting_code);
    Changed(kClaim1);
    Changed(kDeliveryType);
}

// One handler for both locations: number 1 uses the first setting, field and type, any other
// number the second. The setting's character selects the dialog, and each dialog leaves its text
// in result.
void SubscrListExpand::OnPickLocation(int number) {
    UiWindow *button = Item(number == 1 ? kLocationPicker : kSecondLocPicker);
    if (!Usable(button)) return;
    const char kind = number == 1 ? location1_ : location2_;
    const int location = number == 1 ? kLocation : kSecondLoc;
    const int type = number == 1 ? kLocationType : kSecondLocType;
    const char digit = number == 1 ? '1' : '2';
    const std::string lib = Library();
    const std::string sub = Cut(Value(kSubLibrary), 5);
    char result[512] = "";
    int answer = 0;
    if (kind == '3') {
        SpecialLocationDlg dlg(this, lib, sub, result);
        answer = dlg.DoModal(this);
    } else if (kind == '4') {
        char code[32] = "";
        answer = RunLocationListDialog(this, lib, digit, Collapsed(Value(location), 80), Cut(Value(type), 1), result, code);
    } else if (kind == '5') {
        // This dialog starts from the current location, so the buffer is filled before the dialog
        // is built on it.
        std::snprintf(result, sizeof result, "%s", Cut(Value(location), 80).c_str());
        Form852Dlg dlg(this, lib, sub, std::string(1, digit), Cut(Value(type), 1), result);
        answer = dlg.DoModal(this);
    }
    // Closing a dialog with another answer, or a setting without a dialog here, leaves the field
    // unchanged.
    if (answer != 1) return;
    SetValue(location, Cut(result, 80));
    Changed(location);
}

void SubscrListExpand::OnPickUser() {
    if (!Usable(Item(kUserPicker))) return;
    char id[32] = "", barcode[64] = "", name[256] = "", fourth[256] = "";
    if (ShowUserList(this, Library(), false, false, 0, 0, id, barcode, name, fourth, "", "", "", false) != 1) return;
    // Cut to 12 characters, the field's width; ControlsToRecord later reads the text as a number.
    SetValue(kId, Cut(id, 12));
    Changed(kId);
}

void SubscrListExpand::OnPickStatistic() {
    if (statistic_ != '3' || !Usable(Item(kStatisticPicker))) return;
    // Ten characters, the field's width, and the terminator. The dialog is given this buffer, and
    // the chosen value is read back from it.
    char value[11] = "";
    std::snprintf(value, sizeof value, "%s", Cut(Value(kStatistic), 10).c_str());
    ItemStatisticFormDlg dlg(this, Library(), value);
    if (dlg.DoModal(this) != 1) return;
    SetValue(kStatistic, value);
    Changed(kStatistic);
}

// ---- Holdings links ----

void SubscrListExpand::LoadHoldingsLinks() {
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0341::Instance()->Send(o, Library(), key_.docNumber, key_.copySequence, key_.sequence);
    });
    if (out.error_code != 0) {
        if (AListBox *list = GetAListBox(kHoldings)) list->ClearLines();
        OnHoldingsSelChange();
        KeepAndShowRequestResult(this, out);
        return;
    }
    FillHoldingsLinks();
}

void SubscrListExpand::FillHoldingsLinks() {
    AListBox *list = GetAListBox(kHoldings);
    if (!list) return;
    list->ClearLines();
    RequestC0341 &lines = *RequestC0341::Instance();
    if (lines.RowCount() > 0) {
        // Row 0 of the reply is the caption and the links start at row 1. A reply with one row
        // therefore gives an empty list with a caption.
        list->SetCaptionLine(lines.Row(0));
        for (int32_t i = 1; i < lines.RowCount(); ++i) list->AddLine(lines.Row(i));
    }
    if (list->Count() > 0) {
        // The current line counts from 1 without the caption: a value of 3 selects index 2, which
        // is row 3 of the reply. Zero, or a line past the end, selects the first.
        int line = lines.CurrentLine() > 0 ? lines.CurrentLine() - 1 : 0;
        list->SetSelection(line < list->Count() ? line : 0);
    }
    OnHoldingsSelChange();
}

// Edit, Link and Unlink need at least one line in the list; New works on an empty one too.
void SubscrListExpand::OnHoldingsSelChange() {
    AListBox *list = GetAListBox(kHoldings);
    bool any = list && list->Count() > 0;
    for (int id : {kEditHol, kLinkHol, kUnlinkHol})
        if (UiWindow *w = Item(id)) w->Enable(any);
    if (UiWindow *w = Item(kNewHol)) w->Enable(true);
}

namespace {

// Returns false without a valid selection or when the key has no record number; key is then not to
// be used. Callers return silently in that case.
bool SelectedHoldings(AListBox *list, HoldingsLinkKey *key) {
    if (!list || list->Selection() < 0 || list->Selection() >= list->Count()) return false;
    std::string text;
    list->GetLineKey(&text, list->Selection());
    ParseHoldingsLinkKey(key, text.c_str());
    return key->record_number != 0;
}

}  // namespace

void SubscrListExpand::OnEditHoldings() {
    if (!Usable(Item(kEditHol))) return;
    HoldingsLinkKey key;
    if (!SelectedHoldings(GetAListBox(kHoldings), &key)) return;
    // The record is opened in the registrar program, not here, so this form neither waits for a
    // result nor reloads.
    DdePushRecordToRegistrar(this, key.library, key.record_number, key.flag);
}

void SubscrListExpand::OnNewHoldings() {
    if (!Usable(Item(kNewHol))) return;
    // The library and document sent along are those of the last C0341 reply, so LoadHoldingsLinks
    // must have run for this copy before.
    RequestC0341 &lines = *RequestC0341::Instance();
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0330::Instance()->Send(o, Library(), key_.docNumber, key_.copySequence, key_.sequence, lines.Library(),
                                       lines.DocNumber());
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    LoadHoldingsLinks();
}

void SubscrListExpand::OnLinkHoldings() {
    if (!Usable(Item(kLinkHol))) return;
    HoldingsLinkKey key;
    if (!SelectedHoldings(GetAListBox(kHoldings), &key)) return;
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0331::Instance()->Send(o, Library(), key_.docNumber, key_.copySequence, key_.sequence, key.record_number);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    // Linking changes the copy itself, so the list is loaded again on the same copy, which also
    // refreshes this form and its links. OnNewHoldings just fetches the links again.
    if (list_) list_->Reload(key_.copySequence, key_.sequence);
}

// Takes no selected line: the request names the copy alone.
void SubscrListExpand::OnUnlinkHoldings() {
    if (!Usable(Item(kUnlinkHol))) return;
    RequestResult out = Waiting([&](RequestResult &o) {
        RequestC0333::Instance()->Send(o, Library(), key_.docNumber, key_.copySequence, key_.sequence);
    });
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (list_) list_->Reload(key_.copySequence, key_.sequence);
}

bool SubscrListExpand::OnCommand(int id, int code) {
    if (id == kHoldings && code == UI_LBN_SELCHANGE) {
        OnHoldingsSelChange();
        return true;
    }
    // These changes renew the code lists and then still reach the base class, so its own handling
    // of an edited field is not cut off. Returning true here would stop that.
    if (code == UI_EN_CHANGE &&
        (id == kItemStatus || id == kSubLibrary || id == kFromDate || id == kToDate || id == kVendorCode))
        OnSubLibraryChange();
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kOk: OnOK(); return true;
        case kCancel: OnCancelEdit(); return true;
        case kCreateNew: OnCreateNew(); return true;
        case kDefault: OnDefault(); return true;
        case kRefresh: OnRefresh(); return true;
        case kVendorPicker: OnPickVendor(); return true;
        case kLocationPicker: OnPickLocation(1); return true;
        case kSecondLocPicker: OnPickLocation(2); return true;
        case kUserPicker: OnPickUser(); return true;
        case kStatisticPicker: OnPickStatistic(); return true;
        case kEditHol: OnEditHoldings(); return true;
        case kNewHol: OnNewHoldings(); return true;
        case kLinkHol: OnLinkHoldings(); return true;
        case kUnlinkHol: OnUnlinkHoldings(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
