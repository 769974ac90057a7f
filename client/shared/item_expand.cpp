/*
 * Runs the pane that shows and edits one item of a record, and the dialog that hosts the same pane
 * for binding a list of items. A table of field rows drives the pane: the constructor creates the
 * controls from it, and RecordToControls and ControlsToRecord move values between those controls
 * and the one record held by the RequestC0138 singleton. ShowItem, NewItem, DuplicateItem and
 * ShowBindInfo keep a key, fill that record, show it and set edit_mode_, from which OnUpdate
 * chooses its request. Commands that send or save the form call ControlsToRecord first, because
 * edits live in the controls until then. Holdings links bypass the record: they go out at once
 * through requests of their own, and the list is then reloaded.
 */
#include "client/shared/item_expand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/controls/list_box.h"
#include "client/controls/list_caption.h"
#include "client/controls/masked_edit.h"
#include "client/controls/number_fields.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/frame/request_errors.h"
#include "client/frame/screen_tabs.h"
#include "client/frame/server_wait.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/item_form.h"
#include "client/shared/item_requests.h"
#include "client/shared/order_index.h"
#include "client/shared/record_info_views.h"
#include "client/shared/record_requests.h"
#include "client/startup/sibling_requests.h"
#include "client/text/messages.h"
#include "client/transport/server_connection.h"

namespace {

// One picker serves the whole program, not one per pane. While it is empty, OnPickOrder uses
// RunIndexListDialog, so setting an empty picker brings that dialog back.
ItemOrderPicker orderPicker;

// A row's function sets either text or number, and the code that moves values takes a non-null
// number as the sign of a numeric member. The record comes in as an argument, so the table itself
// holds no pointer into it.
#define KV_TEXT(f) [](C0138Message &m) { ItemFieldRef r; r.text = m.f; return r; }
#define KV_NUMBER(f) [](C0138Message &m) { ItemFieldRef r; r.number = &m.f; return r; }

using K = ItemFieldKind;

// In the order of registration. Mirrors name their partner's field.
const std::vector<ItemFieldRow> kFields = {
    // Screen 1.
    {"HolLink", 6966, "HOL$L", 9, 2, 1, K::kCode, "HOL-LINK", 1011, 0, 0, KV_NUMBER(hol_link)},
    {"Barcode", 6970, "120", 30, 4, 1, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(f120)},
    {"SubLibrary", 6968, "SUB", 5, 7, 1, K::kCode, "SUB-LIBRARY", 1011, 1, 0, KV_TEXT(sub_library)},
    {"Collection", 6972, "105", 5, 11, 1, K::kCode, "ITEM-COLLECTION", 1011, 0, 0, KV_TEXT(f105)},
    {"LocationType", 6921, "100$t", 1, 32, 1, K::kCode, "ITEM-LOCATION-TYPE", 1011, 1, 0, KV_TEXT(f100_t)},
    {"Location1", 6973, "100$a", 80, 12, 1, K::kLocation1, "ITEM-LOCATION", 1011, 0, 0, KV_TEXT(f100_a)},
    {"SecondLocationType", 6920, "107$t", 1, 33, 1, K::kCode, "ITEM-LOCATION-TYPE", 1011, 1, 0, KV_TEXT(f107_t)},
    {"Location2", 6926, "107$a", 80, 34, 1, K::kLocation2, "ITEM-LOCATION-2", 1011, 0, 0, KV_TEXT(f107_a)},
    {"Copy", 6878, "A63", 5, 3, 1, K::kEdit, nullptr, 0, 0, 0, KV_NUMBER(a63)},
    {"EnumerationA", 6947, "A82", 20, 24, 1, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a82)},
    {"EnumerationB", 6874, "A70", 20, 25, 1, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a70)},
    {"Description", 6974, "125", 200, 13, 1, K::kCode, "ITEM-DESCRIPTION", 1011, 0, 0, KV_TEXT(f125)},
    {"Material", 6971, "A87", 5, 8, 1, K::kCode, "ITEM-MATERIAL", 1011, 1, 0, KV_TEXT(a87)},
    {"Status", 6969, "A95", 2, 10, 1, K::kCode, "ITEM-STATUS", 1011, 0, 0, KV_TEXT(a95)},
    {"ProcessStatus", 6876, "A97", 2, 36, 1, K::kCode, "ITEM-PROCESS_STATUS", 1011, 1, 0, KV_TEXT(a97)},
    // Screen 2.
    {"OpacNote", 6944, "A98$b", 200, 14, 2, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a98_b)},
    {"CirculationNote", 6884, "A94", 200, 31, 2, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a94)},
    {"InternalNote", 6945, "A98$a", 200, 15, 2, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a98_a)},
    {"OrderNumber", 6950, "ORD$a", 30, 16, 2, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(ord_a)},
    {"InvoiceKey", 6959, "A77$a", 40, 49, 2, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a77_a)},
    {"InvoiceNote", 6946, "A77$b", 200, 50, 2, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a77_b)},
    {"InventoryNumber", 6951, "115", 20, 17, 2, K::kCode, "INVENTORY-NUMBER", 1011, 0, 0, KV_TEXT(f115)},
    {"InventoryDate", 6915, "A02$a", 8, 31, 2, K::kDate, nullptr, 0, 0, 0, KV_TEXT(a02_a)},
    {"LastInventoryRptDate", 6957, "A02$c", 8, 50, 2, K::kDate, nullptr, 0, 0, 0, KV_TEXT(a02_c)},
    {"Price", 6952, "A86", 10, 18, 2, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a86)},
    {"Statistic", 6886, "STA$a", 10, 35, 2, K::kStatistic, "ITEM-STATISTIC", 1010, 1, 0, KV_TEXT(sta_a)},
    {"OpenDate", 6942, "002", 8, 0, 2, K::kDateDisplay, nullptr, 0, 0, 0, KV_TEXT(f002)},
    {"UpdateDate", 6943, "003", 8, 1, 2, K::kDateDisplay, nullptr, 0, 0, 0, KV_TEXT(f003)},
    // Screen 3.
    {"CopySequence", 6893, "A83", 5, 20, 3, K::kCode, "Z16-COPY-SEQUENCE", 1011, 0, 0, KV_NUMBER(a83)},
    {"Pages", 6949, "A71", 30, 27, 3, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a71)},
    {"Description", 6898, "125", 200, -1, 3, K::kMirror, "ITEM-DESCRIPTION", 1011, 0, 6974, KV_TEXT(f125)},
    {"IssueDate", 6962, "A72", 8, 28, 3, K::kDate, nullptr, 0, 0, 0, KV_TEXT(a72)},
    {"ExpectedArrivalDate", 6963, "A73", 8, 29, 3, K::kDate, nullptr, 0, 0, 0, KV_TEXT(a73)},
    {"ArrivalDate", 6964, "A02$b", 8, 30, 3, K::kDate, nullptr, 0, 0, 0, KV_TEXT(a02_b)},
    // Screen 4.
    {"EnumerationA", 6909, "A82", 20, -1, 4, K::kMirror, nullptr, 0, 0, 6947, KV_TEXT(a82)},
    {"EnumerationB", 6594, "A70", 20, -1, 4, K::kMirror, nullptr, 0, 0, 6874, KV_TEXT(a70)},
    {"EnumerationC", 6948, "A84", 20, 23, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a84)},
    {"EnumerationD", 6902, "A75$d", 20, 26, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a75_d)},
    {"EnumerationE", 6904, "A75$e", 20, 39, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a75_e)},
    {"EnumerationF", 6986, "A75$f", 20, 40, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a75_f)},
    {"EnumerationG", 6985, "A75$g", 20, 41, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a75_g)},
    {"EnumerationH", 6984, "A75$h", 20, 42, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a75_h)},
    {"ChronologicalI", 6976, "A85", 20, 43, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a85)},
    {"ChronologicalJ", 6977, "A76$j", 20, 44, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a76_j)},
    {"ChronologicalK", 6978, "A76$k", 20, 45, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a76_k)},
    {"ChronologicalL", 6905, "A76$l", 20, 46, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a76_l)},
    {"ChronologicalM", 6910, "A76$m", 20, 47, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a76_m)},
    {"SuppIndexO", 6912, "A40", 30, 48, 4, K::kEdit, nullptr, 0, 0, 0, KV_TEXT(a40)},
};

#undef KV_TEXT
#undef KV_NUMBER

// The look-up button registered right after a field.
int buttonAfter(int id) {
    // Zero means that the field has no button, and the constructor tests for it. A registered
    // location gets its button whatever its kind; OnInitialUpdate and OnShowScreen then decide
    // whether it can be seen.
    switch (id) {
    case ItemExpand::kLocation1: return ItemExpand::kLocation1Button;
    case ItemExpand::kLocation2: return ItemExpand::kLocation2Button;
    case ItemExpand::kOrderNumber: return ItemExpand::kOrderButton;
    case ItemExpand::kInvoiceKey: return ItemExpand::kInvoiceButton;
    default: return 0;
    }
}

// The two arrays are paired by index: element i of one is copied to element i of the other. A
// mirror added or moved in one array must be added or moved at the same place in the other, or
// values would land in the wrong field.
const int kMirrorsOut[3] = {ItemExpand::kEnumerationA, ItemExpand::kEnumerationB, ItemExpand::kDescription};
const int kMirrorsBack[3] = {ItemExpand::kEnumerationA4, ItemExpand::kEnumerationB4, ItemExpand::kDescription3};

// The command handlers ask this before they act, so a handler that is reached while its button is
// disabled or hidden does nothing.
bool usable(UiWindow *button) { return button != nullptr && button->Enabled() && button->Visible(); }

std::string cut(std::string s, size_t width) {
    if (s.size() > width) s.resize(width);
    return s;
}

// The cut comes before the collapsing, so width counts the raw characters, blanks included.
// CollapseBlanks works in place on a terminated buffer, hence the copy into a vector with a zero
// at its end.
std::string collapsed(std::string s, size_t width) {
    s = cut(std::move(s), width);
    std::vector<char> b(s.begin(), s.end());
    b.push_back('\0');
    CollapseBlanks(b.data());
    return b.data();
}

// Leading blanks skipped, then decimal digits; no digits give 0.
int32_t readNumber(const std::string &text) {
    // Reading stops at the first character that is not a digit: "  12a" gives 12, while "-5" and a
    // blank text give 0. The sum is kept in 64 bits while digits are added.
    size_t i = text.find_first_not_of(" \t");
    int64_t value = 0;
    for (; i != std::string::npos && i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000000; ++i)
        value = value * 10 + (text[i] - '0');
    return int32_t(value);
}

// The member must have room for width characters and the terminator. A longer value is cut to fit,
// so a table row's width must not exceed the size of its member less one.
void setText(char *field, int width, const std::string &value) {
    std::snprintf(field, size_t(width) + 1, "%s", cut(value, size_t(width)).c_str());
}

std::string dateText(long value) {
    // Zero or less stands for no date and gives an empty text, not eight zeros. A real date keeps
    // its digits: 20240305 becomes "20240305". Reading an empty text back with atol gives 0 again.
    if (value <= 0) return "";
    char b[24];
    std::snprintf(b, sizeof b, "%08ld", value);
    return b;
}

void activatePaneRow(int row) {
    // Nothing happens when there is no UI application or when its main window is not an
    // AMDIMainFrame, so the pane also works under another kind of main window.
    UiApp *app = CurrentUi();
    if (auto *frame = app != nullptr ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
        frame->ActivatePaneRow(true, row);
}

// The first expand text of the Description and CopySequence lists: the nine-digit document
// number and ten zeros.
std::string documentListText(int32_t document) {
    // Document 1234 gives "0000012340000000000": 000001234 followed by the ten zeros, 19
    // characters in all.
    char b[24];
    std::snprintf(b, sizeof b, "%09d0000000000", document);
    return b;
}

// The record belongs to the request singleton, not to the pane. Whatever else fills it through
// RequestC0138 replaces what this pane would next read, so a reference taken here is good for the
// step at hand and not as a lasting copy of the item.
C0138Message &item() { return RequestC0138::Instance()->Item(); }

} // namespace

void SetItemOrderPicker(ItemOrderPicker picker) { orderPicker = std::move(picker); }

const std::vector<ItemFieldRow> &ItemExpandFields() { return kFields; }

// ---- Construction ----

ItemExpand::ItemExpand() : ABaseFormView("ItemExpand", kTemplate) {
    // Only the first character of each setting counts. For a location, 1 gives an edit with a code
    // list, 2 a plain edit, 3 to 5 a plain edit with a look-up button, and anything else no field
    // at all. For the statistic, 2 gives the edit with a code list and any other value a plain
    // edit.
    char value[8] = "";
    ReadCommonSetting("ExpandField", "ItemLocation1Field", "1", value, sizeof value, 0, false);
    location1_kind_ = value[0];
    ReadCommonSetting("ExpandField", "ItemLocation2Field", "1", value, sizeof value, 0, false);
    location2_kind_ = value[0];
    ReadCommonSetting("ExpandField", "ItemStatisticField", "1", value, sizeof value, 0, false);
    statistic_kind_ = value[0];

    // Six tabs, numbered from 0: the record information browser is on 0, the field screens are 1
    // to 4, and the holdings list is on 5.
    AddScreenTabCtrl(kTabs, 6);
    {
        auto browser = std::make_unique<ATabBrowser>(this);
        browser->SetFocusFirst(true);  // the form's first focus may stop at it
        AddControl(kBrowser, std::move(browser), BDLG_TAB_BROWSER);
    }
    AddControl(kHoldings, std::make_unique<AListBox>(this, kHoldings), BDLG_ALISTBOX);
    for (int id : {kEditHol, kNewHol, kLinkHol, kUnlinkHol})
        Controls().AddButton(id);
    int screen = 1;
    // Adds the labels of the screens before upTo that have not been added yet, so a screen's
    // labels follow its last field. At the first row of screen 2, labels(2) adds those of screen 1
    // and moves the counter to 2; further rows of screen 2 add nothing. This needs the table to be
    // grouped by rising screen number.
    auto labels = [&](int upTo) {
        for (; screen < upTo; ++screen)
            for (const ItemFieldRow &row : kFields)
                if (row.screen == screen && Registered(row))
                    Controls().AddStatic(row.id + kLabelOffset, 0);
    };
    for (const ItemFieldRow &row : kFields) {
        labels(row.screen);
        if (!Registered(row))
            continue;
        // A mirror with a table is built like its partner, with the code list; the enumeration
        // mirrors have no table and become plain edits. Location kinds 2 to 5 and a statistic kind
        // other than 2 also fall through to the plain edit below.
        bool code = row.kind == K::kCode || (row.kind == K::kMirror && row.table != nullptr) ||
                    (row.kind == K::kLocation1 && location1_kind_ == '1') ||
                    (row.kind == K::kLocation2 && location2_kind_ == '1') ||
                    (row.kind == K::kStatistic && statistic_kind_ == '2');
        if (row.kind == K::kDate)
            Controls().AddDateEdit(row.id);
        else if (row.kind == K::kDateDisplay)
            Controls().AddDateDisplay(row.id);
        else if (code)
            Controls().AddExpandEdit(row.id, "", row.width, row.list_kind, row.table, nullptr, row.option);
        else
            Controls().AddEdit(row.id, row.width);
        if (int button = buttonAfter(row.id))
            Controls().AddButton(button);
    }
    // No row of a fifth screen exists to trigger the labels of screen 4, so they are added here.
    labels(5);
    for (int id : {kUpdate, kCancel, kSaveAsDefault, kRefresh})
        Controls().AddButton(id);
    // Either of a screen's changes enables Update, Cancel follows it.
    for (int s = 1; s <= 4; ++s)
        LinkControls(s, kUpdate, kCancel);
    SetUpdateCaption(kUpdate);
}

// Creation, layout, record transfer and screen states all ask this, so they agree on which rows
// have a control. A location whose kind is outside 1 to 5 is left out everywhere, and its value in
// the record is then not touched by ControlsToRecord.
bool ItemExpand::Registered(const ItemFieldRow &row) const {
    if (row.kind == K::kLocation1) return location1_kind_ >= '1' && location1_kind_ <= '5';
    if (row.kind == K::kLocation2) return location2_kind_ >= '1' && location2_kind_ <= '5';
    return true;
}

void ItemExpand::OnFormInitialized() {
    Resizer &r = FormResizer();
    // Anchors go by control id, and a control not named here stays at the top left. The wide
    // controls grow with the pane, and the command and holdings buttons keep their distance from
    // the right edge.
    for (int i = 0; i < Controls().Count(); ++i) {
        int id = Controls().Entry(i).id;
        int anchors = ANCHOR_LEFT | ANCHOR_TOP;
        if (id == kTabs || id == kBrowser || id == kHoldings)
            anchors = ANCHOR_LEFT | ANCHOR_RIGHT | ANCHOR_TOP;
        else if (id == kEditHol || id == kNewHol || id == kLinkHol || id == kUnlinkHol || id == kUpdate ||
                 id == kCancel || id == kSaveAsDefault || id == kRefresh)
            anchors = ANCHOR_RIGHT | ANCHOR_TOP;
        r.AddToResizer(this, id, anchors);
    }
    // Mirrors carry position -1 and get no slot data; their partner's row holds the position for
    // the shared value.
    for (const ItemFieldRow &row : kFields)
        if (row.position >= 0 && Registered(row))
            SetSlotData(row.id, row.position);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE)))
        browser->CreateTabStrip();
}

void ItemExpand::OnInitialUpdate() {
    // Asked before the base call, so that it tells the state on entry. The setup below is then
    // done once, and later updates go through the base class alone.
    bool first = !Initialised();
    ABaseFormView::OnInitialUpdate();
    if (!first)
        return;
    // The state of a control is the number of the screen it belongs to: 0 for the browser, 5 for
    // the holdings controls and the row's own number for a field. Controls that are not to appear
    // on any screen get a negative value.
    SetControlState(kBrowser, 0);
    for (int id : {kHoldings, kEditHol, kNewHol, kLinkHol, kUnlinkHol})
        SetControlState(id, 5);
    for (const ItemFieldRow &row : kFields) {
        if (!Registered(row)) {
            // A location of an unknown kind is neither shown nor read.
            SetControlState(row.id, -3);
            SetControlState(row.id + kLabelOffset, -3);
            continue;
        }
        SetControlState(row.id, row.screen);
        SetControlState(row.id + kLabelOffset, row.screen);
    }
    SetControlState(kOrderButton, 2);
    SetControlState(kInvoiceButton, 2);
    // Kinds 1 and 2 have no look-up dialog, so their button gets the same state as an unregistered
    // field. OnShowScreen applies the same range again when screen 1 comes up.
    SetControlState(kLocation1Button, location1_kind_ >= '3' && location1_kind_ <= '5' ? 1 : -3);
    SetControlState(kLocation2Button, location2_kind_ >= '3' && location2_kind_ <= '5' ? 1 : -3);
    // The command buttons belong to no screen; OnShowScreen shows and hides them.
    for (int id : {kUpdate, kCancel, kSaveAsDefault, kRefresh})
        SetControlState(id, -2);
    ShowItemFormFirstScreen(*this, [this](int screen) { OnShowScreen(screen); });
}

// ---- Screens ----

void ItemExpand::OnShowScreen(int screen) {
    // A screen number of -1 changes nothing. Any other number outside 1 to 4 hides the command
    // buttons, since only the field screens can be edited.
    if (screen == -1)
        return;
    bool fields = screen >= 1 && screen <= 4;
    ShowHoldingsCaption(screen == 5);
    for (int id : {kUpdate, kSaveAsDefault, kRefresh, kCancel})
        if (UiWindow *w = Item(id)) w->Show(fields);
    if (screen == 1) {
        if (UiWindow *w = Item(kLocation1Button)) {
            bool on = location1_kind_ > '2' && location1_kind_ <= '5';
            w->Enable(on);
            w->Show(on);
        }
        if (UiWindow *w = Item(kLocation2Button)) {
            bool on = location2_kind_ > '2' && location2_kind_ <= '5';
            w->Enable(on);
            w->Show(on);
        }
    }
    if (fields)
        SyncLinkedLabel(screen);
}

// The caption above the holdings list is a window of its own beside the list: it goes with
// screen 5.
void ItemExpand::ShowHoldingsCaption(bool show) {
    if (AListBox *list = GetAListBox(kHoldings))
        if (UiWindow *caption = list->Caption()) caption->Show(show);
}

int64_t ItemExpand::OnMessage(const UiEvent &event) {
    // A screen change is answered here and goes no further. A field change is handled and then
    // still passed on to the base class, so returning early from that branch would keep it from
    // the base.
    if (event.message == kMsgShowScreen) {
        OnShowScreen(int(event.wparam));
        return 1;
    }
    if (event.message == kMsgControlChanged)
        OnFieldChanged(int(event.wparam));
    if (event.message == UI_SIZE) return OnSizeWithBrowser(event, kBrowser);
    return ABaseFormView::OnMessage(event);
}

// ---- Values ----

std::string ItemExpand::Value(int id) { return ItemFormValue(*this, id); }

void ItemExpand::SetValue(int id, const std::string &text) { SetItemFormValue(*this, id, text); }

void ItemExpand::SetFieldReadOnly(int id, bool on) {
    UiWindow *w = GetControl(id, BDLG_NONE);
    if (auto *edit = dynamic_cast<VembaEdit *>(w))
        edit->SetReadOnly(on);
    else if (w != nullptr)
        w->Enable(!on); // a date edit has no read-only state of its own
}

// Fills the controls from the shared record in table order. It also runs for a blank record,
// through Clear, and after a request that failed, so it must cope with empty texts: an empty date
// text becomes the date value 0.
void ItemExpand::RecordToControls() {
    C0138Message &m = item();
    const std::string lib(key_.library);
    const std::string listText = documentListText(key_.doc_number);
    char holdings[16];
    std::snprintf(holdings, sizeof holdings, "%09d", key_.doc_number);
    // The expand texts are set before any value is written. Writing the sublibrary further down
    // calls OnSubLibraryChanged, which puts the sublibrary into the first text of several of these
    // lists; set afterwards, the empty first texts given here would wipe it out.
    auto expand = [&](int id, const char *first, const char *second) {
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(first, second);
    };
    expand(kHolLink, holdings, lib.c_str());
    expand(kSubLibrary, lib.c_str(), lib.c_str());
    for (int id : {kCollection, kStatus, kProcessStatus, kInventoryNumber})
        expand(id, "", lib.c_str());
    // Only kind 1 has a code list behind the location field. The other kinds are plain edits,
    // which take no expand texts.
    if (location1_kind_ == '1') expand(kLocation1, "", lib.c_str());
    if (location2_kind_ == '1') expand(kLocation2, "", lib.c_str());
    for (int id : {kLocationType, kSecondLocationType, int(kMaterial), kStatistic})
        expand(id, nullptr, lib.c_str());
    for (int id : {kDescription, kDescription3, kCopySequence})
        expand(id, listText.c_str(), lib.c_str());

    for (const ItemFieldRow &row : kFields) {
        if (!Registered(row))
            continue;
        ItemFieldRef f = row.ref(m);
        UiWindow *w = GetControl(row.id, BDLG_NONE);
        if (w == nullptr)
            continue;
        if (row.kind == K::kDate) {
            if (auto *d = dynamic_cast<ADateEdit *>(w)) d->SetDateValue(std::atol(f.text));
        } else if (row.kind == K::kDateDisplay) {
            // The text is digits, as in 20240305, and goes to the control as a number; the control
            // sees to how the date is displayed.
            if (auto *d = dynamic_cast<ADateDisplay *>(w)) d->SetDateValue(std::atol(f.text));
        } else if (f.number != nullptr) {
            w->SetText(std::to_string(*f.number));
        } else {
            w->SetText(f.text);
        }
        // A change of these fields is heard at once, as when the user makes it.
        if (row.id == kSubLibrary)
            OnSubLibraryChanged();
        else if (row.id == kOrderNumber)
            OnOrderNumberChanged();
    }
}

// The reverse of RecordToControls. Mirrors are skipped because their partner writes the same
// member and OnMirrorFieldChanged keeps the two equal; display dates are skipped because the user
// cannot change them. A row without a control leaves its member as it was, so values the form does
// not show survive an update.
void ItemExpand::ControlsToRecord() {
    C0138Message &m = item();
    for (const ItemFieldRow &row : kFields) {
        if (!Registered(row) || row.kind == K::kMirror || row.kind == K::kDateDisplay)
            continue;
        UiWindow *w = GetControl(row.id, BDLG_NONE);
        if (w == nullptr)
            continue;
        ItemFieldRef f = row.ref(m);
        if (row.kind == K::kDate) {
            if (auto *d = dynamic_cast<ADateEdit *>(w)) setText(f.text, row.width, dateText(d->GetDateValue()));
        } else if (f.number != nullptr) {
            *f.number = readNumber(Value(row.id));
        } else {
            // The row's width limits the text again here, whatever the control let through.
            setText(f.text, row.width, Value(row.id));
        }
    }
}

// ---- Field events ----

void ItemExpand::OnFieldChanged(int id) {
    // A change of the holdings link takes the same path as a change of the sublibrary. Ids that
    // belong to no case end in OnMirrorFieldChanged, which ignores those it does not find in its
    // two arrays.
    if (id == kSubLibrary || id == kHolLink)
        OnSubLibraryChanged();
    else if (id == kOrderNumber)
        OnOrderNumberChanged();
    else
        OnMirrorFieldChanged(id);
}

void ItemExpand::OnSubLibraryChanged() {
    // The lists of statuses, collections and inventory numbers depend on the sublibrary, so its
    // code becomes their first expand text. The value is cut to 5 characters and its blanks
    // collapsed, so that padding does not become part of the code.
    std::string sub = collapsed(Value(kSubLibrary), 5);
    for (int id : {kStatus, kProcessStatus, kCollection, kInventoryNumber})
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(id, BDLG_NONE))) e->SetExpandTexts(sub.c_str(), nullptr);
    if (location1_kind_ == '1')
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kLocation1, BDLG_NONE))) e->SetExpandTexts(sub.c_str(), nullptr);
    if (location2_kind_ == '1')
        if (auto *e = dynamic_cast<AExpandEdit *>(GetControl(kLocation2, BDLG_NONE))) e->SetExpandTexts(sub.c_str(), nullptr);
}

void ItemExpand::OnOrderNumberChanged() {
    // An invoice belongs to an order: without an order number the invoice key and note are emptied
    // and the key is locked. While RecordToControls runs, the invoice rows come after the order
    // number in the table, so their record values are written after this clearing and not lost to
    // it.
    std::string order = collapsed(Value(kOrderNumber), 30);
    if (!order.empty()) {
        SetFieldReadOnly(kInvoiceKey, false);
        return;
    }
    SetValue(kInvoiceKey, "");
    SetValue(kInvoiceNote, "");
    SetFieldReadOnly(kInvoiceKey, true);
}

// Copies all three fields of a group when one of them changes. Writing a copy can itself be
// reported as a change, which would start the copy in the other direction; the flag of the running
// copy makes that one return at once. Example: EnumerationA changes, copying_out_ is set, the
// mirror on screen 4 is written, and its own change finds the flag and stops.
void ItemExpand::OnMirrorFieldChanged(int id) {
    auto copy = [&](const int (&from)[3], const int (&to)[3], bool &mine, bool other) {
        if (other) return;
        mine = true;
        for (int i = 0; i < 3; ++i) {
            std::string v = Value(from[i]);
            // Equal values are not written again, so a field the user is in is not reset without
            // need.
            if (Value(to[i]) != v) SetValue(to[i], v);
        }
        mine = false;
    };
    for (int out : kMirrorsOut)
        if (id == out) copy(kMirrorsOut, kMirrorsBack, copying_out_, copying_back_);
    for (int back : kMirrorsBack)
        if (id == back) copy(kMirrorsBack, kMirrorsOut, copying_back_, copying_out_);
}

void ItemExpand::SetOrderFieldsReadOnly() {
    // In mode 2 the item comes from an order. NewItem then fetches the order's data from the
    // server, so the order number, price, expected arrival date and order button are locked
    // against changes by hand.
    bool order = key_.mode == 2;
    for (int id : {kOrderNumber, kPrice, kExpectedArrival})
        SetFieldReadOnly(id, order);
    if (UiWindow *w = Item(kOrderButton)) w->Enable(!order);
}

// ---- Requests ----

// Sends under the server wait; true when the server answered without an error.
bool ItemExpand::SendWaiting(RequestResult &out, const std::function<void(RequestResult &)> &send) {
    // The wait lasts until this function returns. The callers below therefore show an error after
    // the wait has ended and not under it.
    ServerWaitScope wait;
    send(out);
    return out.error_code == 0;
}

// As SendWaiting; a failure is kept and shown.
bool ItemExpand::SendOrShow(RequestResult &out, const std::function<void(RequestResult &)> &send) {
    if (SendWaiting(out, send))
        return true;
    KeepAndShowRequestResult(this, out);
    return false;
}

// As SendWaiting; on a failure the pane is cleared, then the failure kept and shown.
bool ItemExpand::SendOrClear(RequestResult &out, const std::function<void(RequestResult &)> &send) {
    if (SendWaiting(out, send))
        return true;
    // Clear blanks the shared record and disables the form, but keeps key_. It works on the pane
    // and leaves out alone, so the error can still be shown afterwards.
    Clear();
    KeepAndShowRequestResult(this, out);
    return false;
}

// The item of the current key into the record.
bool ItemExpand::FetchItemOrClear(RequestResult &out) {
    // The answer goes into the singleton's record; the controls stay as they were until the caller
    // runs RecordToControls. DuplicateItem uses the gap to change the record before it is shown.
    return SendOrClear(out, [this](RequestResult &o) {
        RequestC0138::Instance()->Get(o, key_.library, key_.doc_number, key_.item_sequence);
    });
}

// The holdings lines of the current key, filled into the list when the server gives them.
void ItemExpand::LoadHoldings(RequestResult &out) {
    // A failure is not shown and leaves the list as it was. The result stays in out for a caller
    // that wants to look at it.
    if (SendWaiting(out, [this](RequestResult &o) {
            RequestC0912::Instance()->Send(o, key_.library, key_.doc_number, key_.item_sequence);
        }))
        FillHoldingsList();
}

// ---- Showing and starting ----

bool ItemExpand::ShowItem(ItemKey key) {
    // Opens a stored item for editing. An empty library or document number 0 clears the pane and
    // sends no request.
    EnableForm(1);
    key_ = key;
    if (key_.doc_number == 0 || key_.library[0] == '\0') {
        Clear();
        return false;
    }
    EnableLinkedControls(0);
    ShowModeCaption(1, nullptr);
    RequestResult out;
    if (!FetchItemOrClear(out))
        return false;
    // Mode 1 makes OnUpdate replace the stored item and OnCancelEdit read it again. It is set
    // after the fetch, so a failed fetch does not put the pane into this mode.
    edit_mode_ = 1;
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 1);
        tabs->SetTabParam(5, 1);
    }
    ShowAltText1(kUpdate);
    SetFieldReadOnly(kHolLink, true);
    SetOrderFieldsReadOnly();
    RecordToControls();
    RequestC0152 &info = *RequestC0152::Instance();
    // The information page and the holdings are extras: if either request fails, the item still
    // stays open for editing and the result is true. The same out serves the requests one after
    // the other.
    if (SendWaiting(out, [&](RequestResult &o) { info.Send(o, key_.library, key_.doc_number, key_.item_sequence); }))
        if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->LoadTabFile(info.info);
    LoadHoldings(out);
    // Comes after the fields have been filled, so that the values written above lie before the
    // linked controls are armed for the user's changes.
    ArmLinkedControls();
    return true;
}

// Steps 1 and 2 of every entry: the form enabled, the key kept, Update and Cancel enabled.
bool ItemExpand::StartEntry(const ItemKey &key) {
    EnableForm(1);
    // The key is stored before it is checked, so after a refused start the pane holds the key it
    // was given. OnUpdate checks it again and sends nothing for an empty one.
    key_ = key;
    if (key_.doc_number == 0 || key_.library[0] == '\0') {
        Clear();
        return false;
    }
    EnableLinkedControls(1);
    return true;
}

std::string ItemExpand::DefaultItemPath() { return BuildDataProgramPath({"tab", "itemdef.dmp"}); }

// The default item over the blank record; false when there is none to take.
bool ItemExpand::ReadDefaultItem() {
    const std::string path = DefaultItemPath();
    std::vector<char> bytes;
    // One byte more than the proper size is asked for, so that a file that is too long shows
    // itself: it gives kDefaultSize + 1 bytes and fails the comparison below, where a read of
    // exactly kDefaultSize would look right.
    const long got = ReadDefaultsFile(path, size_t(kDefaultSize) + 1, bytes);
    // No readable file is the ordinary case of a user without defaults, so nothing is set aside
    // and no message is given.
    if (got < 0)
        return false;
    // Not a default item this program wrote: kept aside for the user, the item starts blank.
    auto setAside = [&path] {
        std::string bad = path + ".bad";
        // With the file renamed, the next new item finds no defaults and starts blank without
        // passing through here again. If the renaming fails, a line on stderr says so, and the
        // answer is false in either case.
        if (std::rename(path.c_str(), bad.c_str()) != 0)
            std::fprintf(stderr, "item pane: %s cannot be set aside (%s)\n", path.c_str(), std::strerror(errno));
        return false;
    };
    if (got != long(kDefaultSize))
        return setAside();
    if (!TakeItemDefaults(bytes.data(), size_t(got), size_t(kDefaultSize)))
        return setAside();
    return true;
}

bool ItemExpand::NewItem(ItemKey key) {
    if (!StartEntry(key))
        return false;
    // The order matters: blank the record first, lay the defaults over it, then set today's dates,
    // so that dates saved with the defaults do not carry over. Data from the order comes last and
    // has the final word. The result of ReadDefaultItem is not needed, since a blank record is a
    // good start too.
    RequestC0138::Instance()->Record().Blank();
    ReadDefaultItem();
    C0138Message &m = item();
    std::snprintf(m.extra_19, sizeof m.extra_19, "L");
    DateFormat dates;
    const std::string today = dateText(dates.TodayNumber());
    std::snprintf(m.f002, sizeof m.f002, "%s", today.c_str());
    std::snprintf(m.f003, sizeof m.f003, "%s", today.c_str());
    if (key_.mode == 2) {
        RequestResult out;
        if (!SendOrClear(out, [this](RequestResult &o) {
                RequestC0138::Instance()->GetOrderInfo(o, key_.library, key_.doc_number, key_.order_number);
            }))
            return false;
    }
    SetOrderFieldsReadOnly();
    RecordToControls();
    activatePaneRow(1);
    ShowModeCaption(2, nullptr);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 0);
        tabs->SetTabParam(5, 0);
    }
    // Mode 2 makes OnUpdate send the record as a new item, and OnCancelEdit leave the entry
    // instead of reading an item again.
    edit_mode_ = 2;
    SetFieldReadOnly(kHolLink, false);
    ShowAltText2(kUpdate);
    SetOrderFieldsReadOnly();
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        // The selection is remembered before SelectTab(1) moves to the first field screen.
        // OnCancelEdit later calls ApplyPendingSelection on the same tabs.
        tabs->RememberSelection();
        tabs->SelectTab(1);
    }
    return true;
}

bool ItemExpand::DuplicateItem(ItemKey key) {
    if (!StartEntry(key))
        return false;
    ShowModeCaption(3, nullptr);
    RequestResult out;
    if (!FetchItemOrClear(out))
        return false;
    activatePaneRow(1);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 0);
        tabs->SetTabParam(5, 0);
    }
    // The source's sequence was needed for the fetch above. From here on the key stands for an
    // item that does not exist yet, so the number is dropped.
    key_.item_sequence = 0;
    C0138Message &m = item();
    DateFormat dates;
    const std::string today = dateText(dates.TodayNumber());
    std::snprintf(m.f002, sizeof m.f002, "%s", today.c_str());
    std::snprintf(m.f003, sizeof m.f003, "%s", today.c_str());
    // OnUpdate hands this number to the item list after a save, so the source's number must not
    // stay in the copy.
    m.bib_s = 0;
    // These belong to the single piece and not to the copy: barcode, notes, inventory number,
    // invoice key and note, arrival date and inventory dates. The order number, price, enumeration
    // and description stay as in the source.
    for (char *text : {m.f120, m.a98_b, m.a94, m.a98_a, m.f115, m.a77_a, m.a77_b, m.a02_b, m.a02_a, m.a02_c})
        text[0] = '\0';
    m.extra_35 = 0;
    m.extra_18 = 0;
    char keep[4] = "";
    ReadCommonSetting("ItemForm", "DupCallNo", "N", keep, sizeof keep, 0, false);
    // The default N empties the location together with its type, since a type without its location
    // would say nothing. Any other first character keeps both. The second location has a setting
    // of its own, so one can be kept and the other dropped.
    if (keep[0] == 'N') {
        m.f100_a[0] = '\0';
        m.f100_t[0] = '\0';
    }
    ReadCommonSetting("ItemForm", "DupCallNo2", "N", keep, sizeof keep, 0, false);
    if (keep[0] == 'N') {
        m.f107_a[0] = '\0';
        m.f107_t[0] = '\0';
    }
    SetOrderFieldsReadOnly();
    RecordToControls();
    edit_mode_ = 2;
    SetFieldReadOnly(kHolLink, false);
    ShowAltText2(kUpdate);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->RememberSelection();
        tabs->SelectTab(1);
    }
    return true;
}

bool ItemExpand::ShowBindInfo(ItemKey key, const int32_t *item_sequences, int32_t count) {
    if (!StartEntry(key))
        return false;
    RequestResult out;
    if (!SendOrClear(out, [&](RequestResult &o) {
            RequestC0138::Instance()->BindInfo(o, key_.library, key_.doc_number, item_sequences, count);
        }))
        return false;
    // Only the pointer is kept. OnUpdate passes the same array to the Bind request, so it must
    // stay alive and unchanged until the user has saved or closed the pane.
    bind_items_ = item_sequences;
    bind_count_ = count;
    SetOrderFieldsReadOnly();
    RecordToControls();
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->SetTabParam(0, 0);
        tabs->SetTabParam(5, 0);
    }
    edit_mode_ = 5;
    // Opened whatever the key's mode is, which overrides SetOrderFieldsReadOnly above: the bound
    // item gets its order data by hand. Moving these lines before that call would lock the fields
    // again in mode 2.
    for (int id : {kHolLink, kOrderNumber, kPrice, kExpectedArrival})
        SetFieldReadOnly(id, false);
    if (UiWindow *w = Item(kOrderButton)) w->Enable(true);
    if (AScreenTabCtrl *tabs = ScreenTabs()) {
        tabs->RememberSelection();
        tabs->SelectTab(1);
    }
    return true;
}

void ItemExpand::Clear() {
    ShowModeCaption(0, nullptr);
    if (auto *browser = dynamic_cast<ATabBrowser *>(GetControl(kBrowser, BDLG_NONE))) browser->Clear();
    if (AListBox *list = GetAListBox(kHoldings)) list->ClearLines();
    // The record is blanked before it is shown, so the fields are emptied by the same path that
    // fills them, including the locking of the invoice key. The form is disabled last.
    RequestC0138::Instance()->Record().Blank();
    RecordToControls();
    EnableForm(0);
}

// ---- Commands ----

void ItemExpand::ReportResult(const RequestResult &out) {
    // Kept for a success as well, so the last result is the latest one and not the latest error.
    LastRequestResult = out;
    // Code 20 carries a control id and a text: the user is taken to the field in question instead
    // of getting a message box. The text is measured with strnlen, because it may fill its array
    // without a terminator.
    if (out.error_code == 20)
        GoPosition(out.error_control_id, std::string(out.error_text, ::strnlen(out.error_text, sizeof out.error_text)));
    else if (out.error_code != 0)
        ShowRequestResult(this, out);
}

void ItemExpand::OnUpdate() {
    if (!usable(Item(kUpdate)))
        return;
    HideBubble();
    if (key_.library[0] == '\0' || key_.doc_number == 0)
        return;
    // From here on the record holds what the user sees. It is overwritten even if the request then
    // fails, but the controls hold the same values, so nothing typed is lost.
    ControlsToRecord();
    RequestC0138 &request = *RequestC0138::Instance();
    RequestResult out;
    ServerWaitScope wait;
    if (edit_mode_ == 1) {
        request.Replace(out, key_.library, key_.doc_number, key_.item_sequence);
        ShowServerMessages(this, out);
    } else if (edit_mode_ == 2) {
        request.New(out, key_.library, key_.doc_number);
    } else if (edit_mode_ == 5) {
        // Uses the array that ShowBindInfo was given, not a copy of it.
        request.Bind(out, key_.library, key_.doc_number, bind_items_, bind_count_);
    } else {
        return;
    }
    // Ended by hand, because the steps below can show an error, go to a field or close the hosting
    // dialog, and none of that should happen under the server wait.
    wait.End();
    // Done for a failure too, so the controls match whatever the record holds after the request.
    RecordToControls();
    if (out.error_code != 0) {
        ReportResult(out);
        return;
    }
    // After a save there is nothing left to update or cancel: the linked controls are armed again
    // for the next change and then disabled until it comes.
    ArmLinkedControls();
    DisableLinkedControls();
    // Without a list, a hosting dialog is told and closes itself with OK. With a list, the list
    // gets the item number from the record, which after a new item is the way it learns which line
    // to show.
    if (list_ == nullptr && DialogMode() != 0 && GetHostDialog() != nullptr)
        GetHostDialog()->FormDlgHook(0, 0, 0, 0, nullptr);
    else if (list_ != nullptr)
        list_->OnItemChanged(request.Item().bib_s);
}

void ItemExpand::OnRefresh() {
    if (!usable(Item(kRefresh)))
        return;
    HideBubble();
    ControlsToRecord();
    RequestResult out;
    // Sends the form's values to be corrected and shows what comes back; the mode does not change.
    // The bool can be ignored, because ReportResult looks at the error code itself.
    SendWaiting(out, [this](RequestResult &o) {
        RequestC0138::Instance()->Correct(o, key_.library, key_.doc_number, key_.item_sequence);
    });
    RecordToControls();
    ReportResult(out);
}

void ItemExpand::OnSaveAsDefault() {
    if (!usable(Item(kSaveAsDefault)))
        return;
    const std::string path = DefaultItemPath();
    // Without this the file would get the record as last loaded and not the values on the screen.
    // ReadDefaultItem later takes the file only at exactly kDefaultSize bytes.
    ControlsToRecord();
    SaveItemFormDefaults(*this, path, RequestC0138::Instance()->Record(), size_t(kDefaultSize));
}

void ItemExpand::OnCancelEdit() {
    if (!usable(Item(kCancel)))
        return;
    // A hosting dialog goes first: once it has been ended, the pane has nothing left to restore.
    if (EndItemFormHostDialog(*this, list_ != nullptr))
        return;
    // A stored item is simply read again, which drops the changes. An entry has no stored item to
    // return to, so the list is called with 0 for no item and the tabs go back to their pending
    // selection.
    if (edit_mode_ == 1) {
        ShowItem(key_);
        return;
    }
    if (list_ != nullptr)
        list_->OnItemChanged(0);
    if (AScreenTabCtrl *tabs = ScreenTabs())
        tabs->ApplyPendingSelection();
}

void ItemExpand::OnLocationButton(int number) {
    UiWindow *button = Item(number == 1 ? kLocation1Button : kLocation2Button);
    if (!usable(button))
        return;
    // The first 5 characters of the sublibrary are read from the control, so the look-up follows a
    // sublibrary that has been typed but not saved. Each location goes with its own type field,
    // which must be kept paired with it.
    PickItemLocation(*this, number == 1 ? location1_kind_ : location2_kind_, key_.library, cut(Value(kSubLibrary), 5),
                     number == 1 ? '1' : '2', number == 1 ? kLocation1 : kLocation2,
                     number == 1 ? kLocationType : kSecondLocationType, std::string::npos);
}

void ItemExpand::OnPickOrder() {
    if (!usable(Item(kOrderButton)))
        return;
    int32_t document = 0, sequence = 0;
    std::string number;
    int answer = 0;
    // The answer 1 means that an order was picked; anything else leaves the fields as they are. Of
    // the picked order only the number goes into the form.
    if (orderPicker)
        answer = orderPicker(this, key_.library, &document, &sequence, &number);
    else
        answer = RunIndexListDialog(this, key_.library, &document, &sequence, &number);
    if (answer != 1)
        return;
    SetValue(kOrderNumber, cut(number, 30));
    // Called directly so that the invoice key opens even without a UI application. The message
    // below leads to the same method again, which does no harm with the same number, and also lets
    // the base class hear of the change.
    OnOrderNumberChanged();
    if (UiApp *app = CurrentUi()) app->Send(this, kMsgControlChanged, kOrderNumber, 0);
}

void ItemExpand::OnPickInvoice() {
    if (!usable(Item(kInvoiceButton)))
        return;
    // The sizes are those the dialog asks for: 40 characters of key and 200 of text, each with a
    // terminator. They also match the widths of the two fields that are filled from them.
    char key[41] = "", text[201] = "";
    if (RunOrderInvoiceListDialog(this, key_.library, key_.doc_number, 0, cut(Value(kOrderNumber), 30), key, text) != 1)
        return;
    // Setting the values is followed by change messages for both fields, so the form treats them
    // as if the user had typed them.
    SetValue(kInvoiceKey, key);
    SetValue(kInvoiceNote, text);
    if (UiApp *app = CurrentUi()) {
        app->Send(this, kMsgControlChanged, kInvoiceKey, 0);
        app->Send(this, kMsgControlChanged, kInvoiceNote, 0);
    }
}

// ---- Holdings links ----

void ItemExpand::FillHoldingsList() {
    AListBox *list = GetAListBox(kHoldings);
    if (list == nullptr)
        return;
    list->ClearLines();
    RequestC0912 &lines = *RequestC0912::Instance();
    if (lines.LineCount() > 0) {
        list->SetCaptionLine(lines.Line(0));
        for (int32_t i = 1; i < lines.LineCount(); ++i)
            list->AddLine(lines.Line(i));
    }
    if (list->Count() > 0) {
        // The mark counts in reply lines: 3 selects list index 2. 0 means that no line is marked
        // and selects the first; a mark past the end does the same.
        int marked = lines.MarkedLine();
        int line = marked > 0 ? marked - 1 : 0;
        list->SetSelection(line < list->Count() ? line : 0);
    }
    // The caption is a window of its own, so it is set here to match the tab now open. Otherwise
    // it could show up over a field screen when the list is filled in the background.
    ShowHoldingsCaption(ScreenTabs() != nullptr && ScreenTabs()->CurrentTab() == 5);
    // Called by hand so that the buttons are also right for an empty list: edit, link and unlink
    // need a line, while creating a holdings record does not.
    OnHoldingsSelChange();
}

void ItemExpand::OnHoldingsSelChange() {
    AListBox *list = GetAListBox(kHoldings);
    bool any = list != nullptr && list->Count() > 0;
    for (int id : {kEditHol, kLinkHol, kUnlinkHol})
        if (UiWindow *w = Item(id)) w->Enable(any);
}

namespace {

// The library code (characters 1 to 5, trailing blanks cut) and the document number (6 to 14)
// of the selected holdings line's key. Server's list gives the nine-digit record number alone:
// such a key names a holdings record of the reply's library.
bool selectedHoldings(AListBox *list, std::string *library, int32_t *document) {
    if (list == nullptr || list->Selection() < 0) return false;
    std::string key;
    list->GetLineKey(&key, list->Selection());
    while (!key.empty() && key.back() == ' ') key.pop_back();
    const std::string &replyLibrary = RequestC0912::Instance()->Library();
    // Trailing blanks are gone by now, so "000001234" passes as the short form and gives document
    // 1234 in the library of the reply.
    if (key.size() == 9 && key.find_first_not_of("0123456789") == std::string::npos) {
        *library = replyLibrary;
        *document = readNumber(key);
        return true;
    }
    // In the long form "ABC01000001234" gives ABC01 and 1234, and a shorter code is padded: "ABC
    // 000001234" gives ABC. With no code the reply's library stands in, and a key of 5 characters
    // or fewer gives document 0 while the answer is still true.
    std::string lib = key.substr(0, 5);
    while (!lib.empty() && lib.back() == ' ') lib.pop_back();
    *library = lib.empty() ? replyLibrary : lib;
    *document = key.size() > 5 ? readNumber(key.substr(5, 9)) : 0;
    return true;
}

} // namespace

void ItemExpand::OnEditHoldings() {
    if (!usable(Item(kEditHol)))
        return;
    std::string library;
    int32_t document = 0;
    if (!selectedHoldings(GetAListBox(kHoldings), &library, &document))
        return;
    // Program 2 can open the record in its own main window. The other programs hand it over
    // through DdePushRecordToRegistrar.
    if (ProgramNumber() == 2) {
        UiApp *app = CurrentUi();
        if (auto *frame = app != nullptr ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr)
            frame->OpenSearchRecord(&document, library, 0);
        return;
    }
    DdePushRecordToRegistrar(this, library, document, false);
}

// Without a list to reload, the pane refills its holdings list itself, so that the marked
// line follows the link.
void ItemExpand::RefillHoldings() {
    // The list reloads from its own side when it is told of the item, so the pane must not send a
    // second request. Without a list, a failure of the refill is passed over in silence, since the
    // link itself has already been made.
    if (list_ != nullptr) {
        list_->OnItemChanged(key_.item_sequence);
        return;
    }
    RequestResult out;
    LoadHoldings(out);
}

void ItemExpand::OnNewHoldings() {
    if (!usable(Item(kNewHol)))
        return;
    RequestC0912 &lines = *RequestC0912::Instance();
    RequestResult out;
    if (!SendOrShow(out, [&](RequestResult &o) {
            // The new record is made in the library and document of the last holdings reply, and
            // only after that is the reply fetched again. Both share one wait and one result: a
            // failure of either is shown, and the list is left as it was.
            RequestC0910::Instance()->Send(o, key_.library, key_.doc_number, key_.item_sequence, lines.Library(),
                                           lines.DocNumber());
            if (o.error_code == 0)
                lines.Send(o, key_.library, key_.doc_number, key_.item_sequence);
        }))
        return;
    if (list_ != nullptr)
        list_->OnItemChanged(key_.item_sequence);
    // The lines have just been fetched, so the list is filled from them directly and not through
    // LoadHoldings, which would ask the server again.
    FillHoldingsList();
}

void ItemExpand::OnLinkHoldings() {
    if (!usable(Item(kLinkHol)))
        return;
    std::string library;
    int32_t document = 0;
    if (!selectedHoldings(GetAListBox(kHoldings), &library, &document))
        return;
    RequestResult out;
    if (!SendOrShow(out, [&](RequestResult &o) {
            // Only the document number is sent for the holdings record; the library found with it
            // is not part of this request.
            RequestC0911::Instance()->Send(o, key_.library, key_.doc_number, key_.item_sequence, document);
        }))
        return;
    RefillHoldings();
}

void ItemExpand::OnUnlinkHoldings() {
    if (!usable(Item(kUnlinkHol)))
        return;
    RequestResult out;
    if (!SendOrShow(out, [this](RequestResult &o) {
            RequestC0913::Instance()->Send(o, key_.library, key_.doc_number, key_.item_sequence);
        }))
        return;
    RefillHoldings();
}

bool ItemExpand::OnCommand(int id, int code) {
    if (id == kHoldings && code == UI_LBN_SELCHANGE) {
        OnHoldingsSelChange();
        return true;
    }
    // Clicks on other controls leave the switch by its default and reach the base class, as do
    // codes other than a click or a change of the holdings selection.
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kUpdate: OnUpdate(); return true;
        case kCancel: OnCancelEdit(); return true;
        case kSaveAsDefault: OnSaveAsDefault(); return true;
        case kRefresh: OnRefresh(); return true;
        case kLocation1Button: OnLocationButton(1); return true;
        case kLocation2Button: OnLocationButton(2); return true;
        case kOrderButton: OnPickOrder(); return true;
        case kInvoiceButton: OnPickInvoice(); return true;
        case kEditHol: OnEditHoldings(); return true;
        case kNewHol: OnNewHoldings(); return true;
        case kLinkHol: OnLinkHoldings(); return true;
        case kUnlinkHol: OnUnlinkHoldings(); return true;
        default: break;
        }
    }
    return ABaseFormView::OnCommand(id, code);
}

// ---- The binding dialog ----

ItemExpandDlg::ItemExpandDlg(UiWindow *parent, const std::string &library, int32_t document,
                             int32_t item_sequence, const int32_t *item_sequences, int32_t count)
    : ABaseFormDlg(parent, "ItemExpand"), library_(library.substr(0, 5)), document_(document),
      item_sequence_(item_sequence), items_(item_sequences), count_(count) {}

ItemExpandDlg::~ItemExpandDlg() {
    // The windows are destroyed before their owners free the objects, and while the splitter that
    // is their parent still exists. Either may be null, if OnInitDialog gave up before creating
    // them.
    if (owned_pane_) owned_pane_->Destroy();
    if (gen_) gen_->Destroy();
}

bool ItemExpandDlg::OnInitDialog() {
    if (!ABaseFormDlg::OnInitDialog())
        return false;
    UiRect r = Splitter().ClientRect();
    owned_pane_ = std::make_unique<ItemExpand>();
    gen_ = std::make_unique<AGenView>();
    // The pane gets the whole height and the second view starts with none, as its top and bottom
    // are the same.
    if (!owned_pane_->CreateForm(&Splitter(), {r.left, r.top, r.right, r.top + Rect().Height() + 1}) ||
        !gen_->Create(&Splitter(), 2, {r.left, r.bottom, r.right, r.bottom}) || !owned_pane_->Exists())
        return false;
    pane_ = owned_pane_.get();
    Splitter().SetPane(0, pane_);
    Splitter().SetPane(1, gen_.get());
    // OnUpdate needs both the dialog mode and the host to report a successful bind. Without them
    // the items would be bound but the dialog would stay open.
    pane_->SetDialogMode(1);
    pane_->SetHostDialog(this);
    SetInitialFocus(pane_, nullptr);
    LayoutSplitter();
    ItemKey key{};
    key.item_sequence = item_sequence_;
    std::snprintf(key.library, sizeof key.library, "%s", library_.c_str());
    key.doc_number = document_;
    key.mode = 0;
    // On a failure the pane has already shown the error, so the dialog just does not start.
    if (!pane_->ShowBindInfo(key, items_, count_))
        return false;
    if (UiApp *app = CurrentUi()) app->SetTimer(this, kStartTimer, kStartDelayMs);
    return true;
}

int ItemExpandDlg::FormDlgHook(int, int, int64_t, int64_t, void *) {
    // OnUpdate calls this after a bind without an error, and the arguments are not used. IDOK is
    // what RunItemBindDialog turns into 1.
    EndDialog(IDOK);
    return 1;
}

int RunItemBindDialog(UiWindow *parent, const std::string &library, int32_t document,
                      int32_t item_sequence, const int32_t *item_sequences, int32_t count) {
    // The dialog keeps the caller's pointer to the item sequences. As DoModal does not return
    // before the dialog is closed, the array need only live as long as this call.
    ItemExpandDlg dlg(parent, library, document, item_sequence, item_sequences, count);
    return dlg.DoModal(parent) == IDOK ? 1 : 2;
}
