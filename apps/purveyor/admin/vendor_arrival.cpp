// The vendor arrival dialog (vendor_arrival.h).
#include "apps/purveyor/admin/vendor_arrival.h"

#include <cstring>
#include <string>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "client/controls/edit.h"
#include "client/core/fields.h"
#include "client/dialogs/server_call.h"
#include "client/requests/serials/checkin_requests.h"
#include "client/text/messages.h"

namespace {

// Asks how many items came in from a vendor and passes the number back through the caller's count
// pointer. The constructor fetches the vendor's name from Server and reports a failure through
// status, which the caller checks before running the dialog. On entry count fills the expected
// field, and OnOK overwrites it with the arrived number. Each change of the arrived edit runs
// UpdateOk, which keeps OK disabled until the number fits, and OnOK relies on that button state
// instead of checking the range again.
bool usable(UiWindow *w) { return w && w->Enabled() && w->Visible(); }

// The width bounds the read, so a field filled to its last byte needs no closing zero. Only
// trailing blanks go: "AB  " gives "AB", and a blank field gives an empty string.
std::string trimmed(const char *text, size_t width) {
    std::string s(text, ::strnlen(text, width));
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

}  // namespace

VendorArrival::VendorArrival(UiWindow *parent, const std::string &vendorCode, const std::string &subLibrary,
                             int *count, int *status)
    : ABaseDialog(parent, "VendorArrival", kTemplate), vendor_(vendorCode.substr(0, 20)),
      subLibrary_(subLibrary.substr(0, 5)), count_(count) {
    if (status) *status = 0;
    const PurveyorSettings *s = CurrentPurveyorSettings();
    const std::string library = s ? s->library : "";
    RequestC0345 &request = *RequestC0345::Instance();
    // A failure ends the constructor here, with name_ still empty and no controls added.
    if (CallServer(parent, status, [&](RequestResult &out) { request.Get(out, library, subLibrary_, vendor_); }))
        return;
    const C0345Message &m = request.Record().Msg();
    name_ = trimmed(m.vendor_name, sizeof m.vendor_name);
    // A vendor Server does not know is named by its code.
    if (name_.empty()) name_ = vendor_;
    ControlTable &c = Controls();
    c.AddEdit(kName, 150);
    c.AddEdit(kExpected, 3);
    c.AddEdit(kArrived, 3);
    for (int id : {int(IDOK), int(IDCANCEL), kHelpButton}) c.AddButton(id);
    for (int id : {kNameLabel, kExpectedLabel, kArrivedLabel}) c.AddStatic(id, 0);
}

int VendorArrival::Count(const std::string &text) {
    // Four zeroed bytes keep the text terminated, since strncpy adds no zero after a full copy of
    // three. "1234" is therefore read as 123.
    char field[4] = {};
    std::strncpy(field, text.c_str(), 3);
    int n = int(FieldToInt(field, 3));
    return n < 0 ? 0 : n;
}

bool VendorArrival::OnInitDialog() {
    Resizer &r = DialogResizer();
    r.AddToResizer(this, IDOK, ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDCANCEL), kHelpButton}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_BOTTOM);
    for (int id : {kNameLabel, kExpectedLabel, kArrivedLabel, kName, kExpected, kArrived})
        r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_TOP);
    r.AddToResizer(this, kSeparator, ANCHOR_RIGHT | ANCHOR_TOP | ANCHOR_BOTTOM);
    if (!ABaseDialog::OnInitDialog()) return false;
    if (UiWindow *w = Item(kName)) w->SetText(name_.substr(0, 150));
    if (UiWindow *w = Item(kExpected)) w->SetText(std::to_string(count_ ? *count_ : 0));
    // OK starts disabled because no arrived number has been entered yet.
    if (UiWindow *w = Item(IDOK)) w->Enable(false);
    return true;
}

void VendorArrival::UpdateOk() {
    int expected = Count(Item(kExpected) ? Item(kExpected)->Text() : "");
    int arrived = Count(Item(kArrived) ? Item(kArrived)->Text() : "");
    // With 5 expected, 1 to 5 enable OK, while 0, 6 and an empty edit disable it.
    if (UiWindow *w = Item(IDOK)) w->Enable(arrived >= 1 && arrived <= expected);
}

bool VendorArrival::OnCommand(int id, int code) {
    if (id == kArrived && code == UI_EN_CHANGE) {
        UpdateOk();
        return true;
    }
    return ABaseDialog::OnCommand(id, code);
}

int64_t VendorArrival::OnMessage(const UiEvent &event) {
    // The edits tell their owner of every change.
    if (event.message == kMsgEditChanged && int(event.wparam) == kArrived) {
        UpdateOk();
        return 0;
    }
    return ABaseDialog::OnMessage(event);
}

void VendorArrival::OnOK() {
    if (!usable(Item(IDOK))) return;
    int arrived = Count(Item(kArrived) ? Item(kArrived)->Text() : "");
    if (count_) *count_ = arrived;
    int answer = ShowMessage(this, "VendorArrivalConfirm", "d s", {arrived, name_});
    EndDialog(answer == 2 ? IDCANCEL : IDOK);
}
