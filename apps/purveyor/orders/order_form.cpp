// The order form (order_form.h).
#include "apps/purveyor/orders/order_form.h"
#include "client/core/fields.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "apps/purveyor/frame/purveyor_settings.h"
#include "apps/purveyor/orders/order_defaults.h"
#include "apps/purveyor/orders/order_dialogs.h"
#include "apps/purveyor/orders/order_list.h"
#include "apps/purveyor/frame/purveyor_wiring.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/tab_browser.h"
#include "client/core/settings.h"
#include "client/dialogs/budget_dialogs.h"
#include "client/dialogs/user_list.h"
#include "client/dialogs/vendor_dialogs.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/printing/print_utility.h"
#include "client/requests/acquisitions/acquisition_requests.h"
#include "client/requests/acquisitions/deletion_requests.h"
#include "client/shared/acquisition_requests.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"

namespace {

// The result code of a check that found something to point out: AfterCheck shows the corrected
// values and goes to the field instead of reporting an error.
constexpr int kWarning = 20;
// A screen number that none of the four tabs (0 to 3) has, so a control placed on it is not shown
// on any of them. ScreenOf also answers it for an unknown control.
constexpr int kHidden = -3;

// OnOK and OnCancelOrder check this themselves, so their commands do nothing while the button is
// hidden or disabled.
bool usable(UiWindow *w) { return w && w->Enabled() && w->Visible(); }

const PurveyorSettings *settings() { return CurrentPurveyorSettings(); }
std::string library() { return settings() ? settings()->library : ""; }
int32_t currentTitle() { return settings() ? settings()->orderDocument : 0; }

// Does nothing when there is no application or its main window is of another class.
void activatePaneRow(int row) {
    UiApp *app = CurrentUi();
    if (auto *frame = app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr) frame->ActivatePaneRow(true, row);
}

// Removes blanks at the end only; leading ones are part of the value. Null gives an empty text.
std::string trimmed(const char *text) { return TrimmedEnd(text ? text : "", " "); }

// Cuts the text to the field and always terminates it: "ABCDE" into a char[4] becomes "ABC". The
// size comes from the field's type, so this works on arrays and not on pointers.
template <size_t N>
void put(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.substr(0, N - 1).c_str());
}

// Reads one setting of at most width characters, with one more byte for the terminator. zadIvi
// chooses between the two settings readers; SaveOrderDefaults writes through the writer that
// matches the first. A missing setting gives an empty text.
std::string setting(bool zadIvi, const char *section, const char *key, int width) {
    std::vector<char> out(size_t(width) + 1);
    if (zadIvi) ReadProgramZadIviSetting(section, key, "", out.data(), width + 1, 0, false);
    else ReadProgramSetting(section, key, "", out.data(), width + 1, 0, false);
    return out.data();
}

// Without a print utility the choice keeps its initial values. The utility's selection has to be
// made before it is read, as Selection answers for the printout selected last.
RequestPrintChoice printChoice(const std::string &printout) {
    RequestPrintChoice choice;
    if (PrintUtility *print = PurveyorPrintUtility()) {
        print->SelectPrintoutParams(printout);
        PrintSelection s = print->Selection();
        choice.print_id = s.number;
        for (size_t i = 0; i < 10; ++i) choice.setup[i] = s.printers[i];
    }
    return choice;
}

// The text fields of the record by control: the control, its field, its width.
struct TextField {
    int id;
    // A function and not a member pointer, because the fields are arrays of different sizes and so
    // of different types; this gives them all one signature.
    char *(*field)(C0503Message &);
    // Characters without the terminator. ReadControls writes up to width + 1 bytes, so the field
    // behind it must be at least that long; a width set too large here would overwrite the next
    // field.
    int width;
};
#define KV_F(name) [](C0503Message &m) -> char * { return m.name; }
// FillControls and ReadControls both walk this table, so a plain text field is added in one place.
// Numbers, dates and check boxes need a conversion and are handled apart.
const TextField kTextFields[] = {
    {OrderForm::kOrderNo, KV_F(f102_1), 30},          {OrderForm::kOrderNo1, KV_F(f102_2), 30},
    {OrderForm::kOrderNo2, KV_F(f102_3), 30},         {OrderForm::kOrderStatus, KV_F(f103), 3},
    {OrderForm::kIsbn, KV_F(f107), 20},               {OrderForm::kOrderGroup, KV_F(f106), 10},
    {OrderForm::kMaterialType, KV_F(f110), 2},        {OrderForm::kSubLibrary, KV_F(sub_library), 5},
    {OrderForm::kOrderUnit, KV_F(extra_63), 5},       {OrderForm::kMethod, KV_F(f111), 2},
    {OrderForm::kTargetId, KV_F(ben_link), 12},       {OrderForm::kTargetText, KV_F(f112), 200},
    {OrderForm::kApproverId, KV_F(app_link), 12},     {OrderForm::kLibraryNote, KV_F(f114), 200},
    {OrderForm::kBindCover, KV_F(f160), 200},         {OrderForm::kBindColor, KV_F(f161), 200},
    {OrderForm::kBindStamping, KV_F(f162), 200},      {OrderForm::kVendorCode, KV_F(f118), 20},
    {OrderForm::kVendorName, KV_F(f119), 150},        {OrderForm::kVendorRefNo, KV_F(f124), 30},
    {OrderForm::kVendorNote, KV_F(f125), 200},        {OrderForm::kVendorContact, KV_F(f108), 200},
    {OrderForm::kOrderDeliveryType, KV_F(f120), 2},   {OrderForm::kSendMethod, KV_F(f122), 5},
    {OrderForm::kDeliveryType, KV_F(f123), 2},        {OrderForm::kUnitPrice, KV_F(f130), 10},
    {OrderForm::kTotalPrice, KV_F(f131), 13},         {OrderForm::kQuantityText, KV_F(f135), 200},
    {OrderForm::kCurrency, KV_F(cur_a), 3},           {OrderForm::kTermsSign, KV_F(f204_s), 1},
    {OrderForm::kENote, KV_F(f138), 200},             {OrderForm::kBudget, KV_F(bud_a), 50},
};
#undef KV_F

// The date fields: the three shown only, then the four edited.
struct DateField {
    int id;
    // Eight digits and the terminator, for example "20240131".
    char (C0503Message::*field)[9];
    bool edited;
};
// The first three are display controls. ReadControls skips them by the edited flag, so their
// values in the record stay as they were loaded.
const DateField kDates[] = {
    {OrderForm::kOpenDate, &C0503Message::f002, false},          {OrderForm::kStatusDate, &C0503Message::f104, false},
    {OrderForm::kOrderDate, &C0503Message::f105, false},         {OrderForm::kEda, &C0503Message::f127, true},
    {OrderForm::kSubscriptionFrom, &C0503Message::f143, true},   {OrderForm::kSubscriptionTo, &C0503Message::f144, true},
    {OrderForm::kRenewDate, &C0503Message::f145, true},
};

// The controls of screen 2 that do not depend on the order's type. ArrangeScreens puts them all
// back each time, which also undoes what ApplyLetterTypeRule hid.
const int kVendorGroup[] = {6196, 6215, 6163, 6257, 6201, 6226, 6208, 6182, 6219, 6175,
                            6319, 6379, 6309, 6170, 6311, 6315, 6317, 6318, 6159, 6313};
// Shown on screen 2 for the types "S", "B" and "O", hidden for the others.
const int kSubscriptionGroup[] = {6345, 6346, 6347, 6222, 6348, 6349, 6350, 6004};

// The screens of the controls the type rules leave alone; label ids of the template beside
// their controls (10000 above the control's id, where the control's label has no id of its
// own).
const int kScreen1[] = {6281, 6276, 6331, 6284, 6091, 6137, 6274, 6288, 6130, 6297, 6293, 6294,
                        6298, 6377, 6301, 6759, 6299, 6378, 6306};
const int kScreen3[] = {6322, 6323, 6324, 6321, 6325, 6326, 6327, 6384, 6232, 6333, 6329};

// The position numbers Server reports for faulty fields.
const std::pair<int, int> kPositions[] = {
    {OrderForm::kBudget, 34},        {OrderForm::kItemCollection, 39}, {OrderForm::kOrderNo, 1},
    {OrderForm::kOrderNo1, 32},      {OrderForm::kOrderNo2, 33},       {OrderForm::kOrderGroup, 36},
    {OrderForm::kOrderStatus, 2},    {OrderForm::kStatusDate, 3},      {OrderForm::kSubLibrary, 4},
    {OrderForm::kMethod, 5},         {OrderForm::kMaterialType, 6},    {OrderForm::kLetterType, 14},
    {OrderForm::kOrderDeliveryType, 13}, {OrderForm::kSendMethod, 35}, {OrderForm::kDeliveryType, 15},
    {OrderForm::kEda, 16},           {OrderForm::kLibraryNote, 9},     {OrderForm::kVendorCode, 10},
    {OrderForm::kVendorName, 11},    {OrderForm::kVendorNote, 12},     {OrderForm::kQuantityText, 20},
    {OrderForm::kNoItems, 17},       {OrderForm::kUnitPrice, 18},      {OrderForm::kTotalPrice, 19},
    {OrderForm::kCurrency, 22},      {OrderForm::kListedPrice, 23},    {OrderForm::kTermsPercent, 25},
    {OrderForm::kTermsSign, 24},     {OrderForm::kPrice, 26},          {OrderForm::kENote, 27},
    {OrderForm::kApproverId, 42},    {OrderForm::kTargetId, 7},        {OrderForm::kTargetText, 8},
    {OrderForm::kSubscriptionFrom, 28}, {OrderForm::kSubscriptionTo, 29}, {OrderForm::kRenewDate, 30},
    {OrderForm::kBudgetPeriod, 38},  {OrderForm::kMaxArrDays, 31},     {OrderForm::kIsbn, 37},
    {OrderForm::kOrderDate, 0},      {OrderForm::kVendorContact, 40},  {OrderForm::kOrderUnit, 41},
    {OrderForm::kTargetFlag, 43},
};

// The record belongs to the shared request object: what Get loads is what FillControls shows, and
// what ReadControls writes is what Replace and Correct send. A reference taken here therefore sees
// the values of a later Get.
C0503Message &order() { return RequestC0503::Instance()->Record().Msg(); }

// Where a list opens beside its button: the edge the reading direction gives.
void popupOrigin(UiWindow *button, int *x, int *y) {
    *x = *y = 0;
    // Both coordinates stay 0 when there is no language table or no button.
    if (const LanguageTable *languages = CurrentLanguageTable(); languages && button) languages->GetPopupOrigin(*button, x, y);
}

// The text may fill its array without a terminator, so its length is bounded by the array's size.
std::string errorText(const RequestResult &out) {
    return std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text));
}

}  // namespace

// Registers each control with its width and code table; the screens they belong to are set later
// in OnInitialUpdate. The tab control has four screens: 0 for the browser view and 1 to 3 for the
// form.
OrderForm::OrderForm() : ABaseFormView("OrderForm", kTemplate) {
    AddScreenTabCtrl(kTabs, 4);
    {
        auto browser = std::make_unique<ATabBrowser>(this);
        browser->SetFocusFirst(true);  // the form's first focus may stop at it
        AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
    }
    ControlTable &c = Controls();
    // Shortens the calls below: the small popup template is the default, and the M template is
    // passed where wanted.
    auto expand = [&c](int id, int width, const char *table, int popup = kExpandTemplateS) {
        c.AddExpandEdit(id, "", width, popup, table, nullptr, 0);
    };
    c.AddEdit(kOrderNo, 30);
    c.AddEdit(kOrderNo1, 30);
    c.AddEdit(kOrderNo2, 30);
    expand(kOrderStatus, 3, "PURVEYOR_ORDER_STATUS");
    expand(kIsbn, 20, "ORDER-ISBN", kExpandTemplateM);
    expand(kOrderGroup, 10, "PURVEYOR_ORDER_GROUP");
    for (int id : {int(kOpenDate), int(kStatusDate), int(kOrderDate)}) c.AddDateDisplay(id);
    c.AddCheck(kCompleteInvoice);
    c.AddCheck(kCompleteArrival);
    expand(kMaterialType, 2, "PURVEYOR_ORDER_MATERIAL");
    expand(kSubLibrary, 5, "SUB-LIBRARY");
    expand(kOrderUnit, 5, "ORDER-UNIT");
    expand(kMethod, 2, "PURVEYOR_ORDER_METHOD");
    c.AddEdit(kTargetId, 12);
    c.AddEdit(kTargetText, 200);
    c.AddExpandCombo(kTargetFlag, "", "PURVEYOR_TARGET_FLAG", nullptr, 0, 1);
    c.AddEdit(kApproverId, 12);
    c.AddEdit(kLibraryNote, 200);
    for (int id : {int(kBindCover), int(kBindColor), int(kBindStamping)}) c.AddEdit(id, 200);
    // A return edit: typing only renews the expand keys, while the confirmed value makes OnCommand
    // fetch the vendor's defaults.
    c.AddReturnEdit(kVendorCode, 20);
    c.AddEdit(kVendorName, 150);
    c.AddEdit(kVendorRefNo, 30);
    c.AddEdit(kVendorNote, 200);
    expand(kVendorContact, 200, "VENDOR-SUB-LIB-CONTACT", kExpandTemplateM);
    expand(kOrderDeliveryType, 2, "PURVEYOR_ORDER_DELIVERY");
    expand(kLetterType, 2, "PURVEYOR_LETTER_TYPE");
    expand(kSendMethod, 5, "PURVEYOR_SEND_METHOD");
    expand(kDeliveryType, 2, "PURVEYOR_ORDER_MAT_DEL");
    for (int id : {int(kEda), int(kSubscriptionFrom), int(kSubscriptionTo), int(kRenewDate)}) c.AddDateEdit(id);
    c.AddCheck(kRush);
    c.AddEdit(kMaxArrDays, 4);
    c.AddCheck(kAutoClaim);
    c.AddEdit(kBudgetPeriod, 1);
    c.AddEdit(kNoItems, 5);
    c.AddEdit(kUnitPrice, 10);
    c.AddEdit(kTotalPrice, 13);
    c.AddEdit(kQuantityText, 200);
    c.AddCheck(kCreateItems);
    expand(kItemCollection, 5, "ITEM-COLLECTION", kExpandTemplateM);
    expand(kCurrency, 3, "VENDOR-CURRENCY-NAME");
    c.AddFloatEdit(kListedPrice, 12, 2);
    c.AddEdit(kTermsSign, 1);
    c.AddFloatEdit(kTermsPercent, 3, 2);
    c.AddFloatDisplay(kPrice, 12, 2);
    c.AddFloatDisplay(kLocalPrice, 12, 2);
    c.AddEdit(kENote, 200);
    c.AddEdit(kBudget, 50);
    for (int id : {int(IDOK), int(kDefaults), int(kRefresh), int(IDCANCEL), int(kVendorButton), int(kBudgetButton),
                   int(kTargetButton), int(kApproverButton)})
        c.AddButton(id);
    // The first text is for a stored order (ShowAltText1), the second for one still being made
    // (ShowAltText2).
    SetAlternativeTexts(IDOK, "Update", "Add");
    for (int screen : {1, 2, 3}) {
        LinkControls(screen, IDOK, -1);
        LinkControls(screen, IDCANCEL, -1);
    }
    // Owned by the form and deleted in its destructor. CompareVendorDefaults needs two answers
    // side by side, which the single shared request could not hold, and this way it leaves that
    // one's record alone.
    loaded_ = new RequestC0507;
    typed_ = new RequestC0507;
}

OrderForm::~OrderForm() {
    // The timer names this form as its target, so it must not outlive it.
    if (UiApp *app = CurrentUi(); app && timerRunning_) app->KillTimer(this, kVendorTimer);
    delete loaded_;
    delete typed_;
}

void OrderForm::OnInitialUpdate() {
    // Asked before the base call, so that a repeated call does the base's part only and does not
    // reset the screens or clear the order on show.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first) return;
    for (int id : kScreen1) {
        SetControlState(id, 1);
        // The two buttons have no label with an id of its own to place, hence the exception.
        if (id != kTargetButton && id != kApproverButton) SetControlState(id + 10000, 1);
    }
    SetControlState(kOrderUnitLabel, 1);
    for (int id : kScreen3) {
        SetControlState(id, 3);
        SetControlState(id + 10000, 3);
    }
    for (int id : {int(kCompleteInvoice), int(kCompleteArrival)}) SetControlState(id, 1);
    for (int id : {7705, 7706, 7707, 7708, 7709, 7710}) SetControlState(id, 1);
    SetControlState(kBrowser, 0);
    // Hidden until the order's type places them.
    for (int id : kSubscriptionGroup) SetControlState(id, kHidden);
    for (int id : {6341, 6342, 6229, 6270, 6330, 6272, 6268, 6381, 6186, 6370, 6351, 6191}) SetControlState(id, kHidden);
    for (int id : kVendorGroup) SetControlState(id, 2);
    // These belong to no single screen; OnShowScreen shows them on each screen except the view.
    for (int id : {int(IDOK), int(kDefaults), int(kRefresh), int(IDCANCEL)}) SetControlState(id, -1);
    // The name and the target's text come from the chosen vendor or user and are not typed.
    if (UiWindow *w = Item(kVendorName)) w->SetReadOnlyStyle(true);
    if (UiWindow *w = Item(kTargetText)) w->SetReadOnlyStyle(true);
    if (UiWindow *w = Item(kDeliveryType)) w->SetReadOnlyStyle(true);
    for (int id : {int(kLetterType), int(kNoItems), int(kMaxArrDays)})
        if (auto *e = dynamic_cast<VembaEdit *>(GetControl(id, BDLG_NONE))) e->SetInputType(2);
    if (auto *e = dynamic_cast<VembaEdit *>(GetControl(kBudgetPeriod, BDLG_NONE))) e->SetInputType(3);
    if (auto *e = dynamic_cast<VembaEdit *>(GetControl(kTermsSign, BDLG_NONE))) e->SetInputType(6);
    // Makes the field report a confirmed value, on which OnCommand loads the defaults for that
    // delivery type.
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kOrderDeliveryType, BDLG_NONE))) e->SetEnterNotify(true);
    ShowScreen(FirstScreen());
    // Run last, when the controls have their screens and input types, since it fills them from an
    // empty record and then disables the form.
    ClearForm();
}

void OrderForm::OnFormInitialized() {
    Resizer &r = FormResizer();
    for (int id : {int(kTabs), int(kBrowser)}) r.AddToResizer(this, id, ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP);
    for (int id : {int(IDOK), int(kDefaults), int(kRefresh), int(IDCANCEL)}) r.AddToResizer(this, id, ANCHOR_RIGHT | ANCHOR_TOP);
    // Ties each control to the number the server uses for its field, so that GoPosition in
    // AfterCheck can find the control from the number in an error.
    for (const auto &p : kPositions) SetSlotData(p.first, p.second);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->CreateTabStrip();
}

// ---- Small helpers ----

std::string OrderForm::Text(int id) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (!w) return "";
    // A combo answers with the code of its selected line and not with the text it displays. The
    // type must be tested before the general Text call.
    if (auto *combo = dynamic_cast<AExpand_Combo *>(w)) {
        std::string code;
        combo->GetSelectedText(&code);
        return code;
    }
    return w->Text();
}

void OrderForm::SetText(int id, const std::string &text) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (!w) return;
    if (auto *edit = dynamic_cast<VembaEdit *>(w)) edit->SetText(text);
    else w->SetText(text);
}

void OrderForm::SetChecked(int id, bool on) {
    if (UiWindow *w = Item(id)) w->SetCheck(on ? 1 : 0);
}

bool OrderForm::Checked(int id) {
    UiWindow *w = Item(id);
    // Only the value 1 counts as checked; a missing control reads as unchecked.
    return w && w->Check() == 1;
}

// Sends the change message for a value the program set itself, so the form treats it like one the
// user entered.
void OrderForm::Notify(int id) { OnMessage({kMsgControlChanged, id, 0}); }

// Both ends are included: SetTabs(1, 3, 0) disables the three form tabs and leaves the view's tab
// alone.
void OrderForm::SetTabs(int first, int last, int enabled) {
    if (AScreenTabCtrl *tabs = ScreenTabs())
        for (int i = first; i <= last; ++i) tabs->SetTabParam(i, enabled);
}

void OrderForm::LoadBrowser(const std::string &text) {
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) {
        // An empty text clears the browser instead of being loaded as a page.
        if (text.empty()) browser->Clear();
        else browser->LoadTabFile(text);
    }
}

int OrderForm::ScreenOf(int id) const {
    for (const ControlStateEntry &e : ControlStates())
        if (e.id == id) return e.screen;
    // Reached when the control has no entry in the state list.
    return kHidden;
}

void OrderForm::Place(int id, int screen) { SetControlState(id, screen); }

// ---- Showing ----

void OrderForm::ClearForm() {
    // Leaves the form empty and disabled. Resetting the shared record first matters: filling the
    // controls alone would leave the last order's values there for the next ReadControls or
    // request. Callers that want to edit must call EnableForm(1) again.
    SetTabs(0, 0, 1);
    ShowAltText1(IDOK);
    RequestC0503::Instance()->Record().Reset();
    FillControls();
    LoadBrowser("");
    EnableForm(0);
}

// Shows a stored order with two requests: C0504 for the view on tab 0 and C0503 for the fields.
// Returns 1 only when both succeed. If the second fails, the view is still shown and the three
// form tabs are disabled, but the answer is 0.
int OrderForm::ShowOrder(OrderLineKey key) {
    EnableForm(1);
    key_ = key;
    SetTabs(0, 0, 1);
    mode_ = kStored;
    ShowModeCaption(0, nullptr);
    const std::string lib = library();
    // Without a library or a title there is nothing to ask the server for, so the form is cleared
    // without a request.
    if (lib.empty() || key.doc_number == 0) {
        ClearForm();
        return 0;
    }
    // Off until the user's first change: the filling below is none (the pairs are armed after it).
    EnableLinkedControls(0);
    ShowAltText1(IDOK);
    RequestResult out;
    ServerWaitScope wait;
    RequestC0504::Instance()->Html(out, lib, key.doc_number, key.order_sequence);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearForm();
        return 0;
    }
    // Kept until the second request has decided which tabs can be used, as both outcomes load it
    // into the browser.
    const std::string view = RequestC0504::Instance()->info;
    ServerWaitScope wait2;
    RequestC0503::Instance()->Get(out, lib, key.doc_number, key.order_sequence);
    wait2.End();
    if (out.error_code != 0) {
        // Only the view: the order can be looked at, not edited.
        SetTabs(0, 0, 1);
        SetTabs(1, 3, 0);
        LoadBrowser(view);
        if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(0);
        return 0;
    }
    SetTabs(0, 3, 1);
    // Needs the record just loaded, because the order's type and its two completion flags decide
    // the placement. It also has to run before ApplyLetterTypeRule, since it puts the whole vendor
    // group back on screen 2.
    ArrangeScreens();
    LoadBrowser(view);
    C0503Message &m = order();
    char isbnKey[16];
    // The key is the type followed by the title number in nine digits: type "M" and title 1234
    // give "M000001234".
    std::snprintf(isbnKey, sizeof isbnKey, "%s%09ld", m.f100, long(key.doc_number));
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kIsbn, BDLG_NONE))) e->SetExpandTexts(isbnKey, lib.c_str());
    if (auto *combo = dynamic_cast<AExpand_Combo *>(GetControl(kTargetFlag, BDLG_NONE))) combo->SetSource(nullptr, lib.c_str());
    SetExpandTexts(m.f118, m.sub_library, m.extra_63);
    FillControls();
    // The number of a stored order is fixed; ShowPending opens the field again for an order being
    // made.
    if (UiWindow *w = Item(kOrderNo)) w->SetReadOnlyStyle(true);
    ApplyLetterTypeRule();
    ApplyTargetRule();
    // The source of these two lists depends on the library alone, so it is set again only when the
    // library has changed.
    if (lib != expandLibrary_) {
        for (int id : {int(kSubLibrary), int(kOrderUnit)})
            if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(lib.c_str(), lib.c_str());
        expandLibrary_ = lib;
    }
    // Comes after all the filling, so that only later changes count as the user's.
    ArmLinkedControls();
    return 1;
}

void OrderForm::ApplyOrderDefaultSettings() {
    C0503Message &m = order();
    std::string budget = setting(true, "OrderDefaults", "BudgetCode", 50);
    std::string collection = setting(true, "OrderDefaults", "ItemCollection", 5);
    std::string status = setting(true, "OrderDefaults", "OrderStatus", 3);
    // Budget and collection are taken even when the setting is empty and then clear the field. The
    // status is taken only when it is not blank, so otherwise the one from the server stays.
    put(m.bud_a, budget);
    put(m.f137, collection);
    if (!trimmed(status.c_str()).empty()) put(m.f103, status);
}

// The common end of NewOrder and DuplicateOrder. The record must be loaded and key_ and mode_ set
// before, since the placement and the expand keys are taken from them.
void OrderForm::ShowPending(int modeCaption, const char *modeText) {
    const std::string lib = library();
    ArrangeScreens();
    C0503Message &m = order();
    char isbnKey[16];
    std::snprintf(isbnKey, sizeof isbnKey, "%s%09ld", m.f100, long(key_.doc_number));
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kIsbn, BDLG_NONE))) e->SetExpandTexts(isbnKey, lib.c_str());
    if (auto *combo = dynamic_cast<AExpand_Combo *>(GetControl(kTargetFlag, BDLG_NONE))) combo->SetSource(nullptr, lib.c_str());
    SetExpandTexts(m.f118, m.sub_library, m.extra_63);
    FillControls();
    if (UiWindow *w = Item(kOrderNo)) w->SetReadOnlyStyle(false);
    ApplyLetterTypeRule();
    ApplyTargetRule();
    ShowModeCaption(modeCaption, modeText);
    ArmLinkedControls();
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // Keeps the form screen to go back to if the order is cancelled. The view's tab 0, or no
        // tab, is replaced by 1: coming from tab 2 keeps 2, coming from tab 0 keeps 1.
        rememberedScreen_ = tabs->CurrentTab() > 0 ? tabs->CurrentTab() : 1;
        tabs->SelectTab(1);
    }
    if (lib != expandLibrary_) {
        for (int id : {int(kSubLibrary), int(kOrderUnit)})
            if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(lib.c_str(), lib.c_str());
        expandLibrary_ = lib;
    }
}

// Makes the order on the server first (C0501), loads it (C0503), lays the stored defaults over it
// and only then shows it. From the C0501 success on, each way out must either keep the pending
// pair or delete the order, or it would remain on the server.
int OrderForm::NewOrder() {
    const std::string lib = library();
    if (lib.empty()) {
        ClearForm();
        return 0;
    }
    std::string type, prefix = setting(false, "OrderNumber", "PrefixString", 5);
    OrderTypeDialog dialog(this, &type, &prefix);
    // Cancelling here leaves the order on show as it is, because nothing of the form has been
    // changed yet.
    if (dialog.DoModal(this) != IDOK) return 0;
    EnableLinkedControls(1);
    EnableForm(1);
    key_ = OrderLineKey{};
    ShowAltText2(IDOK);
    mode_ = kPending;
    // Read once, so that the request, the pending pair and key_ all name the same title.
    const int32_t title = currentTitle();
    RequestResult out;
    ServerWaitScope wait;
    RequestC0501::Instance()->New(out, lib, title, type, prefix);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        // No order was made, so the form goes back to the stored mode and Cancel has nothing to
        // delete.
        mode_ = kStored;
        ClearForm();
        return 0;
    }
    const int32_t sequence = RequestC0501::Instance()->Sequence();
    // The pending order now exists on the server: only this one is ever deleted by Cancel or
    // the view's closing.
    pendingDocument_ = title;
    pendingSequence_ = sequence;
    ServerWaitScope wait2;
    RequestC0503::Instance()->Get(out, lib, title, sequence);
    wait2.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        // The new order exists but could not be loaded, so it is deleted again. DeletePending
        // works from the pending pair set above and not from key_.
        key_.doc_number = title;
        key_.order_sequence = sequence;
        DeletePending();
        mode_ = kStored;
        ClearForm();
        return 0;
    }
    activatePaneRow(1);
    // The view of a pending order has not been fetched, so its tab is disabled and only the form
    // can be reached.
    SetTabs(0, 0, 0);
    SetTabs(1, 3, 1);
    key_.doc_number = title;
    key_.order_sequence = sequence;
    ApplyOrderDefaultSettings();
    C0503Message &m = order();
    // The result is not looked at: without a usable defaults file the order simply keeps the
    // values from the server.
    TakeOrderDefaults(OrderDefaultsPath(), RequestC0503::Instance()->Record());
    // Asked after the defaults file was taken, because the vendor code may have come from it. The
    // vendor's terms are then put over the order's own.
    if (!trimmed(m.f118).empty()) {
        RequestC0507 &defaults = *RequestC0507::Instance();
        ServerWaitScope wait;
        defaults.GetDefaults(out, lib, m.f118, std::atoi(m.f002), "", "", m.f100, m.sub_library, m.extra_63);
        wait.End();
        // A failure is passed over without a message: the order stays usable, only without the
        // vendor's terms.
        if (out.error_code == 0) {
            const RequestC0507Record &d = defaults.Record();
            put(m.f120, d.order_delivery_type());
            put(m.f123, d.delivery_type());
            m.f204_p = d.terms_percent();
            put(m.f204_s, d.terms_sign());
            put(m.cur_a, d.currency());
            put(m.f122, d.send_method());
            RequestC0503::Instance()->Record().set_letter_type(d.letter_type());
            put(m.f108, d.vendor_contact());
        }
    }
    ShowPending(2, "NewMode");
    return 1;
}

// Copies an order on the server and shows the copy as pending. Unlike NewOrder it asks for no type
// and takes neither the defaults file nor the vendor's defaults, so the copied values stay apart
// from the budget, collection and status settings.
int OrderForm::DuplicateOrder(OrderLineKey key) {
    EnableForm(1);
    key_ = key;
    const std::string lib = library();
    if (lib.empty() || key.doc_number == 0) {
        ClearForm();
        return 0;
    }
    EnableLinkedControls(1);
    ShowAltText2(IDOK);
    const std::string prefix = setting(false, "OrderNumber", "PrefixString", 5);
    RequestResult out;
    ServerWaitScope wait;
    RequestC0501::Instance()->Dup(out, lib, key.doc_number, key.order_sequence, prefix);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        ClearForm();
        return 0;
    }
    // From here on key_ names the copy. The title stays the same and only the sequence differs, so
    // the original is not touched by a later store or delete.
    key_.order_sequence = RequestC0501::Instance()->Sequence();
    pendingDocument_ = key_.doc_number;
    pendingSequence_ = key_.order_sequence;
    mode_ = kPending;
    activatePaneRow(1);
    SetTabs(0, 0, 0);
    SetTabs(1, 3, 1);
    ServerWaitScope wait2;
    RequestC0503::Instance()->Get(out, lib, key_.doc_number, key_.order_sequence);
    wait2.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        // The copy could not be loaded, so it is removed from the server again; the pending pair
        // set above tells which one.
        DeletePending();
        mode_ = kStored;
        ClearForm();
        return 0;
    }
    ApplyOrderDefaultSettings();
    ShowPending(3, "DuplicateMode");
    return 1;
}

// ---- Placement ----

void OrderForm::ArrangeScreens() {
    C0503Message &m = order();
    // Decides the placement from the type in the record, whether the order is pending and the
    // record's flags. Each control that depends on these gets a place on every run, shown or
    // hidden, so nothing is left over from the order shown before.
    const char type = m.f100[0];
    Place(kBrowser, 0);
    const bool units = RequestC0503::Instance()->OrderUnitFlag();
    Place(kOrderUnitLabel, units ? 1 : kHidden);
    Place(kOrderUnit, units ? 1 : kHidden);
    for (int id : kVendorGroup) Place(id, 2);
    Place(kRush, 2);
    // These types have a subscription period and no expected arrival date or automatic claim; the
    // other types have it the other way round.
    if (type == 'S' || type == 'B' || type == 'O') {
        for (int id : kSubscriptionGroup) Place(id, 2);
        for (int id : {int(kEdaLabel), int(kEda), int(kAutoClaim)}) Place(id, kHidden);
        // Of the subscription types only "O" also has the days until arrival.
        for (int id : {int(kMaxArrDaysLabel), int(kMaxArrDays)}) Place(id, type == 'O' ? 2 : kHidden);
    } else {
        for (int id : {int(kEdaLabel), int(kEda), int(kAutoClaim)}) Place(id, 2);
        for (int id : kSubscriptionGroup) Place(id, kHidden);
        for (int id : {int(kMaxArrDaysLabel), int(kMaxArrDays)}) Place(id, kHidden);
    }
    // The budget is given only while an order is being made.
    for (int id : {int(kBudgetLabel), int(kBudget), int(kBudgetButton)}) Place(id, mode_ == kPending ? 3 : kHidden);
    // Items can be created only with a new order of type "M"; a stored "M" order does not show
    // these fields.
    const bool items = type == 'M' && mode_ == kPending;
    for (int id : {int(kCreateItems), int(kItemCollection), int(kItemCollectionLabel)}) Place(id, items ? 3 : kHidden);
    // A leading sign marks a state the user cannot set here. The box is hidden and the flag below
    // keeps ReadControls from writing over the signed value.
    const bool invoiceFixed = m.f115[0] == '-' || m.f115[0] == '+';
    const bool arrivalFixed = m.f116[0] == '-' || m.f116[0] == '+';
    Place(kCompleteInvoice, invoiceFixed ? kHidden : 1);
    invoiceEditable_ = !invoiceFixed;
    Place(kCompleteArrival, arrivalFixed ? kHidden : 1);
    arrivalEditable_ = !arrivalFixed;
    // Places take effect when a screen is shown, so the current one is shown again. A negative
    // number, when no tab is selected, becomes screen 0.
    if (AScreenTabCtrl *tabs = ScreenTabs()) ShowScreen(tabs->CurrentTab() < 0 ? 0 : tabs->CurrentTab());
}

// ---- Controls and record ----

void OrderForm::FillControls() {
    // Stays false while the fields are being set, so that OnCommand does not start the vendor
    // timer for a sub-library or order unit filled in here.
    filled_ = false;
    C0503Message &m = order();
    for (const TextField &f : kTextFields) SetText(f.id, trimmed(f.field(m)));
    for (const DateField &f : kDates) {
        long date = std::atol(m.*f.field);
        UiWindow *w = GetControl(f.id, BDLG_NONE);
        if (auto *edit = dynamic_cast<ADateEdit *>(w)) edit->SetDateValue(date);
        else if (auto *display = dynamic_cast<ADateDisplay *>(w)) display->SetDateValue(date);
    }
    // Both "C" and "D" show as complete for the invoice, while the arrival knows only "C".
    SetChecked(kCompleteInvoice, m.f115[0] == 'C' || m.f115[0] == 'D');
    SetChecked(kCompleteArrival, m.f116[0] == 'C');
    SetChecked(kRush, m.f126[0] == 'Y');
    SetChecked(kAutoClaim, m.f128[0] == 'Y');
    SetChecked(kCreateItems, m.f136[0] == 'Y');
    char number[16];
    if (m.f100[0] != 'M' && m.f146 > 0) {
        // The field takes one digit, so only the last one is shown: 12 appears as 2. For type "M",
        // or a value of 0 or less, it stays empty.
        std::snprintf(number, sizeof number, "%d", int(m.f146 % 10));
        SetText(kBudgetPeriod, number);
    } else {
        SetText(kBudgetPeriod, "");
    }
    // Two digits with a leading zero, so 7 shows as "07". The remainder keeps a larger number
    // within the field's width.
    std::snprintf(number, sizeof number, "%02d", int(RequestC0503::Instance()->Record().letter_type() % 100));
    SetText(kLetterType, number);
    std::snprintf(number, sizeof number, "%ld", long(m.f129));
    SetText(kNoItems, number);
    std::snprintf(number, sizeof number, "%ld", long(m.f147));
    SetText(kMaxArrDays, number);
    if (auto *combo = dynamic_cast<AExpand_Combo *>(GetControl(kTargetFlag, BDLG_NONE))) combo->SelectCode(trimmed(m.f113));
    if (auto *n = dynamic_cast<ANumberEdit *>(GetControl(kListedPrice, BDLG_NONE))) n->SetValue(m.f132);
    if (auto *n = dynamic_cast<ANumberEdit *>(GetControl(kTermsPercent, BDLG_NONE))) n->SetValue(m.f204_p);
    if (auto *n = dynamic_cast<ANumberDisplay *>(GetControl(kPrice, BDLG_NONE))) n->SetValue(m.f133);
    if (auto *n = dynamic_cast<ANumberDisplay *>(GetControl(kLocalPrice, BDLG_NONE))) n->SetValue(m.f134);
    // The rules read the controls and not the record, so they can run only after the check boxes
    // and the method have been filled.
    ApplyItemCreationRule();
    ApplyBindingRule();
    filled_ = true;
}

// The way back from the controls to the shared record. Each request that sends or compares the
// form's values relies on it having run first. Fields without an edit control keep what the server
// sent.
void OrderForm::ReadControls() {
    C0503Message &m = order();
    for (const TextField &f : kTextFields) {
        std::string text = Text(f.id);
        // The cut is by bytes and makes the text fit the field, whatever limit the control itself
        // applies.
        if (int(text.size()) > f.width) text.resize(size_t(f.width));
        std::snprintf(f.field(m), size_t(f.width) + 1, "%s", text.c_str());
    }
    for (const DateField &f : kDates) {
        if (!f.edited) continue;
        if (auto *edit = dynamic_cast<ADateEdit *>(GetControl(f.id, BDLG_NONE))) {
            // A date of 0 or less is stored as empty text and not as "00000000". A real date takes
            // eight digits, which with the terminator fills the nine bytes.
            long date = edit->GetDateValue();
            if (date > 0) std::snprintf(m.*f.field, 9, "%08ld", date);
            else (m.*f.field)[0] = '\0';
        }
    }
    // When the box is hidden its state means nothing, so the record keeps the signed value from
    // the server.
    if (invoiceEditable_) put(m.f115, Checked(kCompleteInvoice) ? "C" : "P");
    if (arrivalEditable_) put(m.f116, Checked(kCompleteArrival) ? "C" : "P");
    put(m.f126, Checked(kRush) ? "Y" : "N");
    put(m.f128, Checked(kAutoClaim) ? "Y" : "N");
    // For type "M" the field was shown empty, and reading it would turn the record's number into
    // 0.
    if (m.f100[0] != 'M') m.f146 = std::atoi(Text(kBudgetPeriod).c_str());
    RequestC0503::Instance()->Record().set_letter_type(std::atoi(Text(kLetterType).c_str()));
    m.f129 = std::atoi(Text(kNoItems).c_str());
    m.f147 = std::atoi(Text(kMaxArrDays).c_str());
    if (Checked(kCreateItems)) {
        put(m.f136, "Y");
        put(m.f137, Text(kItemCollection));
    } else {
        put(m.f136, "N");
        // A collection without item creation is dropped, even though the text may still stand in
        // the disabled field.
        m.f137[0] = '\0';
    }
    if (auto *n = dynamic_cast<ANumberEdit *>(GetControl(kListedPrice, BDLG_NONE))) m.f132 = n->GetValue();
    if (auto *n = dynamic_cast<ANumberEdit *>(GetControl(kTermsPercent, BDLG_NONE))) m.f204_p = n->GetValue();
    // Read back although it cannot be typed, because UpdatePrice changes only the control and the
    // record would otherwise keep the old price.
    if (auto *n = dynamic_cast<ANumberDisplay *>(GetControl(kPrice, BDLG_NONE))) m.f133 = n->GetValue();
    if (auto *n = dynamic_cast<ANumberDisplay *>(GetControl(kLocalPrice, BDLG_NONE))) m.f134 = n->GetValue();
}

// ---- Rules ----

void OrderForm::ApplyLetterTypeRule() {
    // Letter type and send method, with their labels 6182 and 6219, are shown only for delivery by
    // letter ("LE"). It reads the control, so the form must be filled before, and the screen is
    // shown again for the new places to take effect.
    const bool letter = Text(kOrderDeliveryType) == "LE";
    for (int id : {int(kLetterType), int(kSendMethod), 6182, 6219}) Place(id, letter ? 2 : kHidden);
    if (AScreenTabCtrl *tabs = ScreenTabs()) ShowScreen(tabs->CurrentTab() < 0 ? 0 : tabs->CurrentTab());
}

void OrderForm::ApplyTargetRule() {
    // Approver and flag belong to a target, so they are disabled while no target is given. Their
    // values are not cleared.
    const bool target = !Text(kTargetId).empty();
    for (int id : {int(kApproverId), int(kTargetFlag)})
        if (UiWindow *w = Item(id)) w->Enable(target);
}

void OrderForm::ApplyItemCreationRule() {
    if (UiWindow *w = Item(kItemCollection)) w->Enable(Checked(kCreateItems));
}

void OrderForm::ApplyBindingRule() {
    // A method that begins with "B" shows the three binding fields and their labels. They are
    // shown or hidden directly and keep their place on screen 1.
    const bool binding = !Text(kMethod).empty() && Text(kMethod)[0] == 'B';
    for (int id : {int(kBindCover), int(kBindColor), int(kBindStamping)})
        if (UiWindow *w = Item(id)) {
            w->Show(binding);
            w->Enable(binding);
        }
    for (int id : {7708, 7709, 7710})
        if (UiWindow *w = Item(id)) w->Show(binding);
}

void OrderForm::UpdatePrice() {
    auto *listed = dynamic_cast<ANumberEdit *>(GetControl(kListedPrice, BDLG_NONE));
    auto *percent = dynamic_cast<ANumberEdit *>(GetControl(kTermsPercent, BDLG_NONE));
    auto *price = dynamic_cast<ANumberDisplay *>(GetControl(kPrice, BDLG_NONE));
    if (!listed || !percent || !price) return;
    const std::string sign = Text(kTermsSign);
    // An empty sign is passed as a blank, for which the estimate is the listed price itself. Only
    // the display changes; the record follows with the next ReadControls.
    price->SetValue(EstimatedOrderPrice(listed->GetValue(), percent->GetValue(), sign.empty() ? ' ' : sign[0]));
}

// Gives the dependent lists the keys they look up by. It must run again whenever vendor,
// sub-library or order unit changes, or the lists would still offer the entries of the old
// combination.
void OrderForm::SetExpandTexts(const std::string &vendor, const std::string &subLibrary, const std::string &orderUnit) {
    const std::string lib = library();
    if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kItemCollection, BDLG_NONE)))
        e->SetExpandTexts(trimmed(subLibrary.c_str()).c_str(), lib.c_str());
    char key[32];
    // Fixed columns of 20, 5 and 5 characters, padded with blanks and cut where too long: vendor
    // "ABC" is followed by 17 blanks before the sub-library. The 30 characters and the terminator
    // fit the 32 bytes.
    std::snprintf(key, sizeof key, "%-20.20s%-5.5s%-5.5s", vendor.c_str(), subLibrary.c_str(), orderUnit.c_str());
    for (int id : {int(kVendorContact), int(kCurrency)})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(key, lib.c_str());
}

// For changes made while typing, when the record does not yet hold the new values.
void OrderForm::SetExpandTextsFromControls() { SetExpandTexts(Text(kVendorCode), Text(kSubLibrary), Text(kOrderUnit)); }

// ---- Store, recompute, cancel ----

void OrderForm::AfterCheck(int32_t code, const RequestResult &out, bool reload) {
    // The server has checked the record and may have changed it, so the controls are filled again
    // before the cursor goes to the field it named. The order counts as not stored: mode and
    // pending pair stay, and the user can press the button again.
    if (code == kWarning) {
        FillControls();
        GoPosition(out.error_control_id, errorText(out));
        return;
    }
    // On a real error the controls keep what was typed.
    if (code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    if (reload && list_) {
        mode_ = kStored;
        // The order is now a regular one. If the pair were kept, closing the view would delete
        // what has just been stored.
        pendingDocument_ = pendingSequence_ = 0;
        list_->ReloadAt(key_.order_sequence);
    } else if (!reload) {
        // A mere recomputation: the answered values are shown, and a pending order stays pending.
        FillControls();
    }
}

// Stores the form with C0503's replace, for a stored and a pending order alike, since a pending
// one already exists on the server. Needs the list, which is reloaded at this order afterwards.
void OrderForm::OnOK() {
    if (!usable(Item(IDOK)) || !list_) return;
    HideBubble();
    ReadControls();
    RequestResult out;
    ServerWaitScope wait;
    RequestC0503::Instance()->Replace(out, library(), key_.doc_number, key_.order_sequence);
    wait.End();
    AfterCheck(out.error_code, out, true);
}

// Sends the same values as OnOK but has them only checked and recomputed, so neither the mode nor
// the list changes.
void OrderForm::OnRefresh() {
    HideBubble();
    ReadControls();
    RequestResult out;
    ServerWaitScope wait;
    RequestC0503::Instance()->Correct(out, library(), key_.doc_number, key_.order_sequence);
    wait.End();
    AfterCheck(out.error_code, out, false);
}

void OrderForm::DeletePending() {
    // Only the pending order this form made: never another order the key may name by then.
    if (pendingDocument_ == 0) return;
    // The delete request wants a print choice; it is made here for an empty printout name.
    const RequestPrintChoice choice = printChoice("");
    RequestResult out;
    ServerWaitScope wait;
    RequestC0516::Instance()->SingleForce(out, library(), pendingDocument_, pendingSequence_, choice);
    wait.End();
    if (out.error_code != 0) KeepAndShowRequestResult(this, out);
    // Cleared whatever the answer was, so the delete is sent once and a second call returns at the
    // top.
    pendingDocument_ = pendingSequence_ = 0;
}

// For a stored order this drops the user's changes by loading it again. For a pending one it
// deletes the order on the server and goes back to the list.
void OrderForm::OnCancelOrder() {
    if (!usable(Item(IDCANCEL))) return;
    if (mode_ == kStored) {
        ShowOrder(key_);
        return;
    }
    DeletePending();
    // Set before the list is reloaded, so that what the reload shows is not taken for a pending
    // order.
    mode_ = kStored;
    if (list_) {
        list_->ReloadAt(-1);
        // Goes back to the screen ShowPending kept, because a pending order had moved the form to
        // tab 1.
        if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SelectTab(rememberedScreen_);
    }
}

// Never refuses to close, but first deletes an order that was made and not stored. Without a
// library no request can be sent, and the delete is left out.
bool OrderForm::CanClose() {
    if (mode_ == kPending && !library().empty() && pendingDocument_ != 0) {
        DeletePending();
        mode_ = kStored;
    }
    return true;
}

// ---- Defaults ----

void OrderForm::SaveOrderDefaults() {
    const std::string path = OrderDefaultsPath();
    // Read before the question, so the shared record takes on the form's values even when the user
    // then declines.
    ReadControls();
    if (::ShowMessage(this, "SaveDefConfirmation", "") != 1) return;
    OrderDefaultsWrite written = WriteOrderDefaults(path, RequestC0503::Instance()->Record());
    if (written == OrderDefaultsWrite::kCannotOpen) {
        ::ShowMessage(this, "SaveDefCanNotOpenFile", "s", {path});
        return;
    }
    if (written == OrderDefaultsWrite::kCannotWrite) ::ShowMessage(this, "SaveDefCanNotWriteFile", "s", {path});
    // Budget and item collection are on show only while an order is being made, so for a stored
    // order just the file is written.
    if (mode_ != kPending) return;
    std::string budget = Text(kBudget).substr(0, 50);
    std::string collection = Text(kItemCollection).substr(0, 5);
    std::string status = Text(kOrderStatus).substr(0, 3);
    // Each value that is not blank is confirmed on its own, and the answer 1 keeps it. A declined
    // one is emptied and written like that below, which replaces the value stored before.
    if (!trimmed(budget.c_str()).empty() && ::ShowMessage(this, "SaveDefaultsBudgetConfirm", "s", {budget}) != 1)
        budget.clear();
    if (!trimmed(collection.c_str()).empty() &&
        ::ShowMessage(this, "SaveDefaultsLocationConfirm", "s", {collection}) != 1)
        collection.clear();
    // "NEW" is never kept as a default and is dropped without a question;
    // ApplyOrderDefaultSettings then leaves the server's status in place.
    if (trimmed(status.c_str()) == "NEW") status.clear();
    else if (!trimmed(status.c_str()).empty() &&
             ::ShowMessage(this, "SaveDefaultsOrderStatusConfirm", "s", {status}) != 1)
        status.clear();
    WriteProgramZadIviSetting("OrderDefaults", "BudgetCode", budget.c_str());
    WriteProgramZadIviSetting("OrderDefaults", "ItemCollection", collection.c_str());
    WriteProgramZadIviSetting("OrderDefaults", "OrderStatus", status.c_str());
}

// Fetches the vendor's defaults and puts them into the controls. With an empty type all of them
// are taken; with a given one only the letter type and send method that go with it, so the terms
// and currency already entered stay. The record follows with the next ReadControls.
void OrderForm::LoadVendorDefaults(const std::string &orderDeliveryType) {
    HideBubble();
    // The request is built from the record, so what was typed must be there first, above all the
    // vendor code tested next.
    ReadControls();
    C0503Message &m = order();
    if (trimmed(m.f118).empty()) return;
    RequestC0507 &request = *RequestC0507::Instance();
    RequestResult out;
    ServerWaitScope wait;
    request.GetDefaults(out, library(), m.f118, std::atoi(m.f002), "", orderDeliveryType, m.f100, m.sub_library,
                        m.extra_63);
    wait.End();
    if (out.error_code != 0) {
        KeepAndShowRequestResult(this, out);
        return;
    }
    const RequestC0507Record &d = request.Record();
    char letter[8];
    std::snprintf(letter, sizeof letter, "%02d", int(d.letter_type() % 100));
    SetText(kLetterType, letter);
    SetText(kSendMethod, trimmed(d.send_method()));
    // The caller gave no delivery type, so the vendor's own is taken along with the terms. The
    // price depends on percent and sign and is worked out again after both are set.
    if (orderDeliveryType.empty()) {
        SetText(kOrderDeliveryType, trimmed(d.order_delivery_type()));
        SetText(kDeliveryType, trimmed(d.delivery_type()));
        if (auto *n = dynamic_cast<ANumberEdit *>(GetControl(kTermsPercent, BDLG_NONE))) n->SetValue(d.terms_percent());
        SetText(kTermsSign, trimmed(d.terms_sign()));
        SetText(kCurrency, trimmed(d.currency()));
        SetText(kVendorContact, trimmed(d.vendor_contact()));
        UpdatePrice();
    }
    SetExpandTexts(m.f118, m.sub_library, m.extra_63);
}

// Each further change stops the running timer and starts it again, so the comparison runs once,
// kVendorDelayMs after the last change, and not for each typed character.
void OrderForm::RestartVendorTimer() {
    UiApp *app = CurrentUi();
    if (!app) return;
    if (timerRunning_) app->KillTimer(this, kVendorTimer);
    // Without a timer nothing has to be stopped later, so the flag takes the result of the call.
    timerRunning_ = app->SetTimer(this, kVendorTimer, kVendorDelayMs);
}

// Asks whether the vendor's defaults differ between the sub-library and order unit in the record
// and those now typed, and offers to import the new ones. ReadControls must not run before the
// comparison, or both requests would ask for the same values.
void OrderForm::CompareVendorDefaults() {
    if (UiApp *app = CurrentUi(); app && timerRunning_) app->KillTimer(this, kVendorTimer);
    // The timer is stopped first and counts as done, so it cannot fire again while a request or
    // the question below is open.
    timerRunning_ = false;
    C0503Message &m = order();
    const std::string lib = library();
    const int32_t open = std::atoi(m.f002);
    RequestResult first, second;
    // Two requests of their own: the record's values as last loaded or read, and the typed ones.
    ServerWaitScope wait;
    loaded_->GetDefaults(first, lib, m.f118, open, "", "", m.f100, m.sub_library, m.extra_63);
    wait.End();
    ServerWaitScope wait2;
    typed_->GetDefaults(second, lib, m.f118, open, "", "", m.f100, Text(kSubLibrary), Text(kOrderUnit));
    wait2.End();
    // Either failure ends the comparison without a message, as the user did not ask for it.
    if (first.error_code != 0 || second.error_code != 0) return;
    const RequestC0507Record &a = loaded_->Record(), &b = typed_->Record();
    // The texts are arrays and are compared by content; comparing the pointers would find a
    // difference each time.
    const bool differ = a.terms_percent() != b.terms_percent() || a.letter_type() != b.letter_type() ||
                        std::strcmp(a.send_method(), b.send_method()) != 0 ||
                        std::strcmp(a.delivery_type(), b.delivery_type()) != 0 ||
                        std::strcmp(a.terms_sign(), b.terms_sign()) != 0 ||
                        std::strcmp(a.currency(), b.currency()) != 0 ||
                        std::strcmp(a.vendor_contact(), b.vendor_contact()) != 0;
    // The import reads the controls into the record first, so the next comparison starts from the
    // values typed now.
    if (differ && ::ShowMessage(this, "ImportVendorDefaults", "") == 1) LoadVendorDefaults("");
}

// ---- Lists ----

void OrderForm::OnVendorList() {
    // Sized for 20 and 150 characters, the widths of the two fields, plus the terminator.
    char code[21] = "", name[151] = "";
    int x, y;
    popupOrigin(Item(kVendorButton), &x, &y);
    // Any other answer leaves vendor and terms as they are.
    if (ShowVendorList(this, library(), x, y, code, name, 2) != 1) return;
    SetText(kVendorCode, code);
    SetText(kVendorName, name);
    Notify(kVendorName);
    // A vendor from the list counts as confirmed, so its defaults are fetched at once, as after a
    // confirmed code in the field.
    LoadVendorDefaults("");
}

void OrderForm::OnBudgetList() {
    char number[64] = "", field5[256] = "", field2[256] = "";
    // The list starts from the budget in the field, and the chosen one comes back in the same
    // buffer.
    std::snprintf(number, sizeof number, "%s", Text(kBudget).c_str());
    int x, y;
    popupOrigin(Item(kBudgetButton), &x, &y);
    if (ShowBudgetList(this, library(), x, y, number, field5, field2) != 1) return;
    SetText(kBudget, number);
    Notify(kBudget);
}

// Serves both user buttons. The flag decides the position, the kind of list and the fields to
// fill: a target takes id and name, an approver the id only.
void OrderForm::OnUserList(bool target) {
    char id[64] = "", barcode[64] = "", name[256] = "", fourth[256] = "";
    int x, y;
    popupOrigin(Item(target ? kTargetButton : kApproverButton), &x, &y);
    if (ShowUserList(this, library(), target, !target, x, y, id, barcode, name, fourth, "", "", "", false) != 1) return;
    if (target) {
        SetText(kTargetId, id);
        SetText(kTargetText, name);
        Notify(kTargetId);
        Notify(kTargetText);
        // A target now exists, so approver and flag must become usable.
        ApplyTargetRule();
    } else {
        SetText(kApproverId, id);
        Notify(kApproverId);
    }
}

// ---- Events ----

void OrderForm::OnShowScreen(int screen) {
    // A negative number is no screen and leaves the buttons as they are.
    if (screen < 0) return;
    // The view on screen 0 has nothing to store, so the four buttons are hidden there.
    const bool buttons = screen != 0;
    for (int id : {int(IDOK), int(kDefaults), int(kRefresh), int(IDCANCEL)})
        if (UiWindow *w = Item(id)) w->Show(buttons);
    if (buttons)
        if (UiWindow *ok = Item(IDOK))
            if (UiWindow *cancel = Item(IDCANCEL)) cancel->Enable(ok->Enabled());
}

int64_t OrderForm::OnMessage(const UiEvent &event) {
    if (event.message == kMsgShowScreen) {
        // The base shows the screen first; the buttons are adjusted after it and so have the last
        // word.
        int64_t answer = ABaseFormView::OnMessage(event);
        OnShowScreen(int(event.wparam));
        return answer;
    }
    // Only this form's timer is handled here, and others go on to the base.
    if (event.message == UI_TIMER && event.wparam == kVendorTimer) {
        CompareVendorDefaults();
        return 0;
    }
    if (event.message == UI_SIZE) return OnSizeWithBrowser(event, kBrowser);
    return ABaseFormView::OnMessage(event);
}

// Three kinds of notices arrive here: clicks, confirmed values and changes while typing. The cases
// that return true are finished; those that break have only applied a rule and still go to the
// base class.
bool OrderForm::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case IDOK: OnOK(); return true;
        case IDCANCEL: OnCancelOrder(); return true;
        case kDefaults: SaveOrderDefaults(); return true;
        case kRefresh: OnRefresh(); return true;
        case kVendorButton: OnVendorList(); return true;
        case kBudgetButton: OnBudgetList(); return true;
        case kTargetButton: OnUserList(true); return true;
        case kApproverButton: OnUserList(false); return true;
        case kCreateItems: ApplyItemCreationRule(); break;
        default: break;
        }
    }
    if (code == kNotifyValueConfirmed) {
        // A confirmed vendor brings all of its defaults, which the empty type asks for.
        if (id == kVendorCode) {
            LoadVendorDefaults("");
            return true;
        }
        if (id == kOrderDeliveryType) {
            const std::string picked = Text(kOrderDeliveryType);
            // An emptied field must not reach LoadVendorDefaults as empty, since that would ask
            // for all the vendor's defaults and replace the terms. The text passed instead is not
            // empty and so keeps the call to letter type and send method.
            LoadVendorDefaults(picked.empty() ? "!@" : picked);
            return true;
        }
        if (id == kCreateItems) ApplyItemCreationRule();
    }
    if (code == UI_EN_CHANGE) {
        switch (id) {
        case kOrderDeliveryType: ApplyLetterTypeRule(); break;
        case kTargetId: ApplyTargetRule(); break;
        case kMethod: ApplyBindingRule(); break;
        case kVendorCode: SetExpandTextsFromControls(); break;
        case kListedPrice:
        case kTermsSign:
        case kTermsPercent: UpdatePrice(); break;
        case kSubLibrary:
        case kOrderUnit:
            // Two conditions: the server's flag asks for the recheck, and the form is not being
            // filled. The expand keys are renewed in either case.
            if (RequestC0503::Instance()->RecheckFlag() && filled_) RestartVendorTimer();
            SetExpandTextsFromControls();
            break;
        default: break;
        }
    }
    // Rules applied above do not use up the notice, so the base class still sees the change.
    return ABaseFormView::OnCommand(id, code);
}
