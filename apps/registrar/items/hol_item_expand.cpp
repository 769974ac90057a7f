/*
 * Runs the form on which one item of a holdings record is shown, created, copied and saved. The
 * table kFields drives the building of the controls and the copying between them and the single
 * record held by RequestC0216. ShowItem, NewItem and DuplicateItem bring a record from the server
 * and call FillControls; update, refresh and save-as-default call ReadControls first, so that the
 * record has what the user typed. form_mode_ decides whether an update replaces the item or
 * creates one, and the items list, when there is one, is then reloaded. The two location modes are
 * read in the constructor before any control is made, because they decide which location fields
 * exist.
 */
#include "apps/registrar/items/hol_item_expand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apps/registrar/items/hol_items_list.h"
#include "apps/registrar/record/current_item.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/frame/form_dialog.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/requests/cataloguing/catalogue_records.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/item_form.h"
#include "client/shared/order_index.h"
#include "client/shared/record_requests.h"
#include "client/text/messages.h"

namespace {

using K = HolItemFieldKind;

// Fills the last two columns of a row, the text accessor and the number accessor, with one of them
// null. The date kinds must use KV_NUMBER and the others KV_TEXT, because FillControls and
// ReadControls choose the accessor by kind and call it without a null check.
#define KV_TEXT(f) [](C0216Message &m) -> char * { return m.f; }, nullptr
#define KV_NUMBER(f) nullptr, [](C0216Message &m) -> int32_t * { return &m.f; }

// The controls of the item fields, in the order of the form's table; positions 1 to 20.
const HolItemFieldRow kFields[] = {
    {6209, 6198, 5, 16, K::kReadOnly, nullptr, 0, KV_TEXT(sub_library)},
    {6208, 6197, 30, 1, K::kEdit, nullptr, 0, KV_TEXT(barcode)},
    {6210, 6200, 5, 2, K::kCode, "ITEM-COLLECTION", 0, KV_TEXT(collection)},
    {6225, 6219, 1, 4, K::kCode, "ITEM-LOCATION-TYPE", 1, KV_TEXT(location_type)},
    {6243, 6220, 80, 3, K::kLocation1, "ITEM-LOCATION", 0, KV_TEXT(location)},
    {6228, 6221, 1, 5, K::kCode, "ITEM-LOCATION-TYPE", 1, KV_TEXT(second_location_type)},
    {6229, 6222, 80, 6, K::kLocation2, "ITEM-LOCATION", 0, KV_TEXT(second_location)},
    {6242, 6241, 20, 7, K::kCode, "INVENTORY-NUMBER", 0, KV_TEXT(inventory_number)},
    {6240, 6239, 8, 8, K::kDate, nullptr, 0, KV_NUMBER(inventory_date)},
    {6212, 6202, 5, 14, K::kCode, "ITEM-MATERIAL", 0, KV_TEXT(material)},
    {6230, 6223, 2, 15, K::kCode, "ITEM-STATUS", 0, KV_TEXT(status)},
    {6218, 6244, 200, 9, K::kCode, "ITEM-DESCRIPTION", 0, KV_TEXT(description)},
    {7168, 7165, 200, 11, K::kEdit, nullptr, 0, KV_TEXT(opac_note)},
    {7164, 7166, 200, 12, K::kEdit, nullptr, 0, KV_TEXT(circulation_note)},
    {6253, 6254, 200, 13, K::kEdit, nullptr, 0, KV_TEXT(internal_note)},
    {7169, 7167, 30, 10, K::kEdit, nullptr, 0, KV_TEXT(order_number)},
    {6213, 6203, 30, 17, K::kEdit, nullptr, 0, KV_TEXT(enumeration)},
    {6231, 6224, 30, 18, K::kEdit, nullptr, 0, KV_TEXT(enumeration_sort)},
    {6257, 6255, 8, 19, K::kDateDisplay, nullptr, 0, KV_NUMBER(open_date)},
    {6258, 6256, 8, 20, K::kDateDisplay, nullptr, 0, KV_NUMBER(update_date)},
};

#undef KV_TEXT
#undef KV_NUMBER

constexpr int kLibraryListKind = 1011;
// These buttons belong to neither screen. They are created, put in state -2 and shown or hidden
// through this list, so a new command button has to be added here as well as in the anchors and in
// OnCommand.
constexpr int kCommandButtons[] = {HolItemExpand::kUpdate, HolItemExpand::kSaveAsDefault,
                                   HolItemExpand::kRefresh, HolItemExpand::kCancel};

// The first check of the command handlers here: a click on a button that is missing, disabled or
// hidden does nothing.
bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

// Modes that give a location field a control. '1' makes it an expand edit with a list, and '2',
// '3' and '5' a plain edit; the location button is put to use for '3' and '5'. Any other
// character, an empty setting included, leaves the location without a control.
bool shownMode(char mode) { return mode == '1' || mode == '2' || mode == '3' || mode == '5'; }

// Counts bytes, not characters, like the widths in the table.
std::string cut(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

// The field must have room for width + 1 bytes, as the terminator comes on top. With width 5,
// "ABCDEFG" is stored as "ABCDE" and takes six bytes.
void setText(char *field, int width, const std::string &value) {
    std::snprintf(field, size_t(width) + 1, "%s", cut(value, size_t(width)).c_str());
}

// Does nothing when there is no application or its main window is of another type, so the form
// also runs outside the main frame.
void activatePaneRow(bool flag, int row) {
    UiApp *app = CurrentUi();
    if (auto *frame = app != nullptr ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ActivatePaneRow(flag, row);
}

// One shared instance, so the record stays between calls: what ShowItem fetched is what
// ReadControls later changes and OnUpdate sends.
RequestC0216 &request() { return *RequestC0216::Instance(); }
C0216Message &item() { return RequestC0216::Instance()->Record().Msg(); }

int32_t today() {
    DateFormat dates;
    return int32_t(dates.TodayNumber());
}

// Reads the whole file, at most limit bytes; false when it cannot be opened.
} // namespace

// The count is written without a check, so it must not be null. The table is static and needs no
// release.
const HolItemFieldRow *HolItemFields(int *count) {
    *count = int(sizeof kFields / sizeof kFields[0]);
    return kFields;
}

// ---- Construction ----

HolItemExpand::HolItemExpand() : ABaseFormView("HolItemExpand", kTemplate) {
    // The settings come first because Registered and the choice of control below read the location
    // modes.
    char value[8] = "";
    ReadAnySetting("General", "BibInfoFormat", "999", value, sizeof value, 0, false);
    format_number_ = std::atoi(value);
    ReadCommonSetting("ExpandField", "ItemLocation1Field", "1", value, 2, 1, true);
    location1_mode_ = value[0];
    ReadCommonSetting("ExpandField", "ItemLocation2Field", "1", value, 2, 1, true);
    location2_mode_ = value[0];

    AddScreenTabCtrl(kTabs, 2);
    AddControl(kBrowser, std::make_unique<ATabBrowser>(this), BDLG_TAB_BROWSER);
    for (const HolItemFieldRow &row : kFields) {
        // A location without a control is left out here and in the two later loops, so its label
        // and slot are not set up either.
        if (!Registered(row))
            continue;
        // Decides between a field with an expand list and a plain edit. A location with mode '3'
        // is registered but not coded, so it falls through to AddEdit; its value is then picked
        // with the button added below.
        const bool code = row.kind == K::kCode || (row.kind == K::kLocation1 && location1_mode_ == '1') ||
                          (row.kind == K::kLocation2 && location2_mode_ == '1');
        if (row.kind == K::kDate)
            Controls().AddDateEdit(row.id);
        else if (row.kind == K::kDateDisplay)
            Controls().AddDateDisplay(row.id);
        else if (code)
            Controls().AddExpandEdit(row.id, "", row.width, kLibraryListKind, row.table, nullptr, row.option);
        else
            Controls().AddEdit(row.id, row.width);
        // Placed after the Registered check, so a location that is left out gets no button control
        // either. OnInitialUpdate hides the template's button in that case.
        if (row.id == kLocation1) Controls().AddButton(kLocation1Button);
        if (row.id == kLocation2) Controls().AddButton(kLocation2Button);
        if (row.id == kOrderNumber) Controls().AddButton(kOrderButton);
    }
    for (const HolItemFieldRow &row : kFields)
        if (Registered(row)) Controls().AddStatic(row.label, 0);
    for (int id : kCommandButtons)
        Controls().AddButton(id);
    SetUpdateCaption(kUpdate);
    for (const HolItemFieldRow &row : kFields)
        if (Registered(row)) SetSlotData(row.id, row.position);
}

// Just the two location kinds depend on a setting. Code that walks kFields to reach controls has
// to ask here first.
bool HolItemExpand::Registered(const HolItemFieldRow &row) const {
    if (row.kind == K::kLocation1) return shownMode(location1_mode_);
    if (row.kind == K::kLocation2) return shownMode(location2_mode_);
    return true;
}

void HolItemExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    // Walks the controls registered by the constructor, so new fields are anchored left and top
    // without a change here. The tabs and the browser also stretch with the width, and the command
    // buttons keep to the right edge.
    for (int i = 0; i < Controls().Count(); ++i) {
        const int id = Controls().Entry(i).id;
        int anchors = ANCHOR_LEFT | ANCHOR_TOP;
        if (id == kTabs || id == kBrowser)
            anchors = ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP;
        else if (id == kUpdate || id == kSaveAsDefault || id == kRefresh || id == kCancel)
            anchors = ANCHOR_RIGHT | ANCHOR_TOP;
        r.AddToResizer(this, id, anchors);
    }
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE)))
        browser->CreateTabStrip();
}

void HolItemExpand::OnInitialUpdate() {
    // Taken before the base class runs, so that the control states are set on the first call and
    // later calls leave the form as it is.
    const bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first)
        return;
    SetControlState(kBrowser, 1);
    for (const HolItemFieldRow &row : kFields) {
        if (Registered(row)) {
            SetControlState(row.id, 0);
            SetControlState(row.label, 0);
            continue;
        }
        // A location of a mode without a control: its template windows stay hidden.
        for (int id : {row.id, row.label})
            if (UiWindow *w = Item(id)) w->Show(false);
    }
    SetControlState(kOrderButton, 0);
    for (int number : {1, 2}) {
        const char mode = number == 1 ? location1_mode_ : location2_mode_;
        const int button = number == 1 ? kLocation1Button : kLocation2Button;
        // The button works for modes '3' and '5'. With '1' and '2' it is registered but gets state
        // -3, and without a mode that has a control the template window is hidden.
        if (mode == '3' || mode == '5')
            SetControlState(button, 0);
        else if (shownMode(mode))
            SetControlState(button, -3);
        else if (UiWindow *w = Item(button))
            w->Show(false); // registered with its location only
    }
    // The command buttons belong to no screen: OnShowScreen shows and hides them.
    for (int id : kCommandButtons)
        SetControlState(id, -2);
    // Comes last because the first screen is shown with the states set above. The callback passes
    // the screen on to OnShowScreen, which shows or hides the command buttons for it.
    ShowItemFormFirstScreen(*this, [this](int screen) { OnShowScreen(screen); });
}

// Screen 0 has the fields and shows the command buttons, screen 1 hides them. Another number is
// ignored and leaves the buttons as they were.
void HolItemExpand::OnShowScreen(int screen) {
    if (screen != 0 && screen != 1)
        return;
    for (int id : kCommandButtons)
        if (UiWindow *w = Item(id)) w->Show(screen == 0);
}

int64_t HolItemExpand::OnMessage(const UiEvent &event) {
    // Handled completely here and answered with 1; other messages go to the base class.
    if (event.message == kMsgShowScreen) {
        OnShowScreen(int(event.wparam));
        return 1;
    }
    return ABaseFormView::OnMessage(event);
}

// ---- The record and the controls ----

bool HolItemExpand::HasHolding() const { return current_ != nullptr && current_->HasHolding(); }
// Without a current item the library is empty and the document number 0. Methods that start an
// edit therefore ask HasHolding before they use either.
std::string HolItemExpand::Library() const { return current_ != nullptr ? current_->HoldingLibrary() : ""; }
int32_t HolItemExpand::Document() const { return current_ != nullptr ? current_->HoldingRecordNumber() : 0; }

std::string HolItemExpand::Value(int id) { return ItemFormValue(*this, id); }

void HolItemExpand::SetValue(int id, const std::string &text) { SetItemFormValue(*this, id, text); }

// Copies the record into the controls. The expand texts are set before the values, and they depend
// on the record itself: collections are filtered by its sub-library, and descriptions by the
// document number in nine digits, 123 as "000000123". It also runs after a failed update and from
// Clear, so it has to cope with an empty record.
void HolItemExpand::FillControls() {
    C0216Message &m = item();
    const std::string lib = Library();
    char document[16];
    std::snprintf(document, sizeof document, "%09d", Document());
    auto expand = [&](int id, const char *filter) {
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(filter, lib.c_str());
    };
    expand(kCollection, m.sub_library);
    for (int id : {kMaterial, kInventoryNumber})
        expand(id, "");
    // Just mode '1' gave the location an expand edit; in the other modes there is no list to
    // prepare.
    if (location1_mode_ == '1') expand(kLocation1, "");
    if (location2_mode_ == '1') expand(kLocation2, "");
    for (int id : {kStatus, kLocationType, kSecondLocationType})
        expand(id, nullptr);
    expand(kDescription, document);

    for (const HolItemFieldRow &row : kFields) {
        if (!Registered(row))
            continue;
        UiWindow *w = GetControl(row.id, BDLG_NONE);
        if (w == nullptr)
            continue;
        // The kind must be tested before an accessor is called, because the date rows have no text
        // accessor and the text rows no number accessor.
        if (row.kind == K::kDate) {
            if (auto *d = dynamic_cast<ADateEdit *>(w)) d->SetDateValue(*row.number(m));
        } else if (row.kind == K::kDateDisplay) {
            if (auto *d = dynamic_cast<ADateDisplay *>(w)) d->SetDateValue(*row.number(m));
        } else {
            w->SetText(row.text(m));
        }
    }
    if (auto *sub = dynamic_cast<VembaEdit *>(GetControl(kSubLibrary, BDLG_NONE))) sub->SetReadOnly(true);
}

// Copies the controls back into the record before a request or a save of defaults. A field without
// a control is skipped, so the record keeps the value it came with.
void HolItemExpand::ReadControls() {
    C0216Message &m = item();
    for (const HolItemFieldRow &row : kFields) {
        if (!Registered(row))
            continue;
        UiWindow *w = GetControl(row.id, BDLG_NONE);
        if (w == nullptr)
            continue;
        // Dates that are just displayed go the other way, from the record to the control, so the
        // open and update dates cannot be changed by what is on the screen.
        if (row.kind == K::kDateDisplay) {
            if (auto *d = dynamic_cast<ADateDisplay *>(w)) d->SetDateValue(*row.number(m));
        } else if (row.kind == K::kDate) {
            if (auto *d = dynamic_cast<ADateEdit *>(w)) *row.number(m) = int32_t(d->GetDateValue());
        } else {
            // Cut to the width in the table, so a longer text cannot run past its field: a barcode
            // stops at 30 bytes.
            setText(row.text(m), row.width, Value(row.id));
        }
    }
}

// ---- Showing and starting ----

int HolItemExpand::ShowItem(int32_t item_sequence) {
    // Undoes the EnableForm(0) of an earlier Clear. NewItem and DuplicateItem start in the same
    // way.
    EnableForm(1);
    // Kept before the checks, because OnCancelEdit reloads by this number and OnUpdate does
    // nothing for a shown item whose number is 0.
    item_sequence_ = item_sequence;
    if (!HasHolding() || item_sequence == 0) {
        Clear();
        return 0;
    }
    ShowModeCaption(1, nullptr);
    RequestResult out;
    ServerWaitScope wait;
    request().Get(out, Library(), Document(), item_sequence);
    // The wait is ended by hand so that it is over before an error message is shown.
    wait.End();
    if (out.error_code != 0) {
        Clear();
        KeepAndShowRequestResult(this, out);
        return 0;
    }
    // Set after the fetch has succeeded. From here on an update goes to Replace with
    // item_sequence_.
    form_mode_ = kShowing;
    // Makes the display screen available again after NewItem or DuplicateItem switched it off.
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SetTabParam(1, 1);
    ShowAltText1(kUpdate);
    FillControls();
    RequestC0169 &display = *RequestC0169::Instance();
    ServerWaitScope wait2;
    display.SendDoc(out, Library(), Document(), format_number_);
    wait2.End();
    // A display that cannot be fetched leaves the browser as it is and reports nothing. The fields
    // are already filled, so the method still answers 1.
    if (out.error_code == 0)
        if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->LoadTabFile(display.info);
    return 1;
}

std::string HolItemExpand::DefaultPath() { return BuildDataProgramPath({"tab", "holdef.dmp"}); }

// Lays a saved record over the INIT reply at the level of its wire bytes: pack the reply, replace
// all but the first 10 bytes, unpack again. On success the barcode, the two dates and the
// sub-library are then set for the new item. The answer is false when the bytes are no record of
// this kind, and the record is then as it came.
bool HolItemExpand::OverlayDefaults(RequestC0216Record &record, const std::string &bytes) {
    // The size must match exactly. ReadDefaults asks for up to one byte more than this, so a file
    // that is too long is noticed and not silently cut.
    if (bytes.size() != size_t(kDefaultSize))
        return false;
    C0216Message &m = record.Msg();
    // Copied as a string because Unpack overwrites the field, and the new item must keep the
    // sub-library of the INIT reply, not that of the saved defaults.
    const std::string sub = m.sub_library;
    record.Pack();
    // The bytes of the reply, kept so that a failed Unpack can be undone by copying them back and
    // unpacking once more.
    const std::vector<char> reply(record.Wire(), record.Wire() + kDefaultSize);
    // The request code (the first 10 bytes) stays the record's own.
    std::memcpy(record.Wire() + 10, bytes.data() + 10, size_t(kDefaultSize) - 10);
    if (record.Unpack() != 0) {
        std::memcpy(record.Wire(), reply.data(), reply.size());
        record.Unpack();
        return false;
    }
    m.barcode[0] = '\0';
    m.open_date = today();
    m.update_date = today();
    setText(m.sub_library, 5, sub);
    return true;
}

// The local defaults over the INIT reply; a file that is not a defaults file is deleted and
// the INIT reply stays as it came.
void HolItemExpand::ReadDefaults() {
    const std::string path = DefaultPath();
    std::vector<char> bytes;
    // A missing or unreadable file is normal and leaves the INIT reply alone. It returns before
    // the deletion below, which is meant for a file that was read and then refused.
    if (path.empty() || ReadDefaultsFile(path, size_t(kDefaultSize) + 1, bytes, false) < 0)
        return;
    if (OverlayDefaults(request().Record(), std::string(bytes.begin(), bytes.end())))
        return;
    std::fprintf(stderr, "holdings item form: %s is not a defaults file, deleted\n", path.c_str());
    if (::unlink(path.c_str()) != 0)
        std::fprintf(stderr, "holdings item form: %s cannot be deleted (%s)\n", path.c_str(), std::strerror(errno));
}

int HolItemExpand::NewItem() {
    EnableForm(1);
    if (!HasHolding()) {
        Clear();
        return 0;
    }
    activatePaneRow(true, 1);
    ShowModeCaption(2, nullptr);
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SetTabParam(1, 0);
    RequestResult out;
    ServerWaitScope wait;
    // The reply is the base for the defaults, so Init has to succeed before ReadDefaults runs, and
    // FillControls has to come after both.
    request().Init(out, Library(), Document());
    wait.End();
    if (out.error_code != 0) {
        Clear();
        KeepAndShowRequestResult(this, out);
        return 0;
    }
    ReadDefaults();
    FillControls();
    // Makes OnUpdate send New instead of Replace.
    form_mode_ = kEditing;
    ShowAltText2(kUpdate);
    if (UiWindow *cancel = Item(kCancel)) cancel->Show(true);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // The selection is remembered before SelectTab(0) changes it; OnCancelEdit applies the
        // pending selection at its end.
        tabs->RememberSelection();
        tabs->SelectTab(0);
    }
    return 1;
}

int HolItemExpand::DuplicateItem(int32_t item_sequence) {
    EnableForm(1);
    if (!HasHolding()) {
        Clear();
        return 0;
    }
    // Stays the number of the item copied from, while the record's own sequence is set to 0 below.
    item_sequence_ = item_sequence;
    ShowModeCaption(3, nullptr);
    RequestResult out;
    ServerWaitScope wait;
    request().Get(out, Library(), Document(), item_sequence);
    wait.End();
    if (out.error_code != 0) {
        Clear();
        KeepAndShowRequestResult(this, out);
        return 0;
    }
    activatePaneRow(true, 1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SetTabParam(1, 0);
    C0216Message &m = item();
    m.open_date = today();
    m.update_date = today();
    m.item_sequence = 0;
    // Texts that belong to the one copy are emptied by writing a terminator at their start. Fields
    // not listed here, such as material, status and collection, are carried over.
    for (char *text : {m.barcode, m.opac_note, m.circulation_note, m.internal_note, m.order_number,
                       m.inventory_number, m.enumeration, m.enumeration_sort})
        text[0] = '\0';
    char keep[8] = "";
    ReadCommonSetting("ItemForm", "DupCallNo", "N", keep, sizeof keep, 0, false);
    // Exactly "N", also the default, clears the location and its type. Another value keeps them,
    // and the second location has its own setting, so one call number can be kept without the
    // other.
    if (std::strcmp(keep, "N") == 0) {
        m.location[0] = '\0';
        m.location_type[0] = '\0';
    }
    ReadCommonSetting("ItemForm", "DupCallNo2", "N", keep, sizeof keep, 0, false);
    if (std::strcmp(keep, "N") == 0) {
        m.second_location[0] = '\0';
        m.second_location_type[0] = '\0';
    }
    FillControls();
    form_mode_ = kEditing;
    ShowAltText2(kUpdate);
    if (UiWindow *cancel = Item(kCancel)) cancel->Show(true);
    // The fields screen: the display screen is disabled while the copy is edited.
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->RememberSelection();
        tabs->SelectTab(0);
    }
    return 1;
}

// Empties the form when there is no item to show or a request has failed. The record is reset
// before FillControls so that the controls are emptied through the usual path, and the form is
// disabled last, until the next ShowItem, NewItem or DuplicateItem enables it.
void HolItemExpand::Clear() {
    if (AScreenTabCtrl *tabs = ScreenTabs()) tabs->SetTabParam(1, 1);
    ShowModeCaption(0, nullptr);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->Clear();
    request().Record().Reset();
    FillControls();
    EnableForm(0);
}

// ---- Commands ----

void HolItemExpand::ReportResult(const RequestResult &out) {
    // Code 20 concerns one field: the form goes to that control with the server's text. The length
    // is bounded by the size of the array, so a text that fills it without a terminator is not
    // read past its end. Other errors are shown as a message, and 0 does nothing.
    if (out.error_code == 20)
        GoPosition(out.error_control_id, std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text)));
    else if (out.error_code != 0)
        KeepAndShowRequestResult(this, out);
}

void HolItemExpand::OnUpdate() {
    // A shown item needs a number to be replaced, but a new one has none yet, so the check for 0
    // is limited to the showing mode.
    if (!usable(Item(kUpdate)) || !HasHolding() || (form_mode_ == kShowing && item_sequence_ == 0))
        return;
    ReadControls();
    RequestResult out;
    if (form_mode_ == kShowing) {
        ServerWaitScope wait;
        request().Replace(out, Library(), Document(), item_sequence_);
        ShowServerMessages(this, out);
    } else if (form_mode_ == kEditing) {
        ServerWaitScope wait;
        request().New(out, Library(), Document());
    } else {
        return;
    }
    // Runs before the error check, so the controls show the record as the request left it, after a
    // refusal as well. ReadControls had put the user's entries there, so the record is the place
    // to show them from.
    FillControls();
    if (out.error_code != 0) {
        ReportResult(out);
        return;
    }
    // The sequence comes from the record and not from item_sequence_, which after a duplicate
    // still names the item copied from.
    if (list_ != nullptr)
        list_->ReloadAfterSave(item().item_sequence);
}

void HolItemExpand::OnRefresh() {
    if (!usable(Item(kRefresh)))
        return;
    HideBubble();
    ReadControls();
    RequestResult out;
    ServerWaitScope wait;
    // Sends the entries to be corrected without saving them: the controls are filled again from
    // the record, and neither the mode nor the list changes.
    request().Correct(out, Library(), Document(), item_sequence_);
    wait.End();
    FillControls();
    ReportResult(out);
}

void HolItemExpand::OnSaveAsDefault() {
    if (!usable(Item(kSaveAsDefault)))
        return;
    ReadControls();
    // Uses the same path and size as ReadDefaults, so a file written here passes the size check in
    // OverlayDefaults.
    SaveItemFormDefaults(*this, DefaultPath(), request().Record(), size_t(kDefaultSize));
}

void HolItemExpand::OnCancelEdit() {
    if (!usable(Item(kCancel)))
        return;
    // When the form is hosted by a dialog that this call ends, there is nothing left to restore
    // here.
    if (EndItemFormHostDialog(*this, list_ != nullptr))
        return;
    // Fetches the item again, which drops the changes typed over it. The path below is for a new
    // item, which has no stored version to go back to.
    if (form_mode_ == kShowing) {
        ShowItem(item_sequence_);
        return;
    }
    // With 0 in place of a sequence, as no item was saved. The tab selection is applied after the
    // list has been asked to reload.
    if (list_ != nullptr)
        list_->ReloadAfterSave(0);
    if (AScreenTabCtrl *tabs = ScreenTabs())
        tabs->ApplyPendingSelection();
}

void HolItemExpand::OnLocationButton(int number) {
    if (!usable(Item(number == 1 ? kLocation1Button : kLocation2Button)))
        return;
    // The holdings' form looks up the special location and the 852 form only, each as the
    // first location's.
    const char mode = number == 1 ? location1_mode_ : location2_mode_;
    if (mode != '3' && mode != '5')
        return;
    // Both locations share this call and differ in the two controls that receive the result. The
    // sub-library is cut to the 5 bytes of its record field.
    PickItemLocation(*this, mode, Library(), cut(Value(kSubLibrary), 5), '1', number == 1 ? kLocation1 : kLocation2,
                     number == 1 ? kLocationType : kSecondLocationType, std::string::npos);
}

void HolItemExpand::OnOrderButton() {
    if (!usable(Item(kOrderButton)))
        return;
    int32_t document = 0, sequence = 0;
    std::string number;
    // Without a choice the order number stays as it was. The document and sequence that the dialog
    // returns are not used here.
    if (RunIndexListDialog(this, Library(), &document, &sequence, &number) != 1)
        return;
    // Cut to 30, the width of the order number in kFields, so the control shows what ReadControls
    // will store.
    SetValue(kOrderNumber, cut(number, 30));
    // Reports the change to the form explicitly after the text was set from code.
    if (UiApp *app = CurrentUi()) app->Send(this, kMsgControlChanged, kOrderNumber, 0);
}

bool HolItemExpand::OnCommand(int id, int code) {
    // Just clicks are taken here. Other notifications and unknown ids fall through to the base
    // class, whose answer is returned.
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kUpdate: OnUpdate(); return true;
        case kCancel: OnCancelEdit(); return true;
        case kSaveAsDefault: OnSaveAsDefault(); return true;
        case kRefresh: OnRefresh(); return true;
        case kLocation1Button: OnLocationButton(1); return true;
        case kLocation2Button: OnLocationButton(2); return true;
        case kOrderButton: OnOrderButton(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}
