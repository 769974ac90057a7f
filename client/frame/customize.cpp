// The customisation sheet and its pages (customize.h), and the frame's command 32782.
#include "client/frame/customize.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "client/controls/list_box.h"
#include "client/core/encoding.h"
#include "client/core/fields.h"
#include "client/core/settings.h"
#include "client/frame/command_toolbar.h"
#include "client/frame/help.h"
#include "client/frame/main_frame.h"
#include "client/frame/main_tab_view.h"
#include "client/text/accelerators.h"
#include "client/text/text_resources.h"
#include "client/ui/hot_key.h"
#include "client/ui/menu.h"
#include "client/ui/message_box.h"

namespace {

constexpr int kSheetTabs = 12320;

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// b. The casts to unsigned char are needed since std::tolower is undefined for negative char
// values other than EOF.
bool SameIgnoringCase(const std::string &a, const std::string &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

/// The template's placeholder replaced by the window at its place, with its id and style.
bool ReplacePlaceholder(UiWindow &host, int id, UiWindow &window, unsigned style) {
    UiWindow *placeholder = host.FindChild(id);
    if (!placeholder) return false;
    // The rectangle is copied before the placeholder is destroyed, and the placeholder goes before
    // the new window is created, so that the id belongs to one child and later lookups find the
    // new window.
    UiRect r = placeholder->Rect();
    placeholder->Destroy();
    return window.Create(&host, id, r, "", style);
}

// A control missing from the template is skipped silently, here and in the two helpers below, so
// the pages need not test for each one.
void SetTextOf(UiWindow &host, int id, const std::string &text) {
    if (UiWindow *w = host.FindChild(id)) w->SetText(text);
}

void EnableOf(UiWindow &host, int id, bool on) {
    if (UiWindow *w = host.FindChild(id)) w->Enable(on);
}

void ShowOf(UiWindow &host, int id, bool on) {
    if (UiWindow *w = host.FindChild(id)) w->Show(on);
}

// The accelerator page's button handlers ask this before acting, so a click command for a disabled
// or hidden button changes nothing.
bool UsableButton(UiWindow &host, int id) {
    UiWindow *w = host.FindChild(id);
    return w && w->Enabled() && w->Visible();
}

// The command-table index of the list's selected line; -1 when there is none.
int selectedCommand(const ACommandTable &table, const UiWindow &commands) {
    // A list line is not itself a table index: it is translated through the data of the last
    // FillCommandListBox call. The list shown and that data must therefore come from the same
    // fill.
    int line = commands.Selection();
    const std::vector<int> &data = table.CommandListData();
    if (line < 0 || size_t(line) >= data.size()) return -1;
    return data[size_t(line)] < 0 ? -1 : data[size_t(line)];
}

}  // namespace

// The pages.

bool AConfigPage::OnSetActive() {
    // Stays set once the page has been active. The sheet's OnOK and OnCancel leave out pages
    // without it, so one the user has not visited neither saves nor restores anything.
    opened_ = true;
    return ABasePropertyPage::OnSetActive();
}

void AConfigPage::NotifyChanged() {
    // The parent is the sheet, which answers by enabling OK and turning its Close button into
    // Cancel. The message carries no detail; what changed stays in the page's own flags until
    // Apply.
    if (UiApp *app = CurrentUi(); app && Parent()) app->Send(Parent(), kMsgConfigPageChanged, 1, 0);
}

std::string AConfigPage::Text(const char *dialog, const char *control, const char *item) {
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    // Without an item the key has two parts ("CustomizeDlg.Title"): GetControlText would ask
    // for "CustomizeDlg.Title." and show its fallback as the sheet's title.
    if (!item || !*item) return Utf8ToAnsi(texts->GetWindowText(dialog, control, "").c_str());
    return Utf8ToAnsi(texts->GetControlText(dialog, control, item, "").c_str());
}

// The general page.

bool AGeneralConfigDlg::OnInitDialog() {
    ABasePropertyPage::OnInitDialog();
    SetTextOf(*this, kGroup, Text("GeneralConfigDlg", "Group", "F1Group"));
    SetTextOf(*this, kF1Help, Text("GeneralConfigDlg", "Radio", "F1Help"));
    SetTextOf(*this, kF1FormProps, Text("GeneralConfigDlg", "Radio", "F1FormProps"));
    SetTextOf(*this, kShowLink, Text("GeneralConfigDlg", "Check", "ShowLinkInBubble"));
    // Room for one character and the terminator. Only that letter counts: Y or y selects help for
    // F1, any other value the form properties, and the two radio buttons are set to opposite
    // states from it.
    char value[2];
    ReadProgramZadIviSetting("Main", "F1Help", "Y", value, sizeof value, 1, true);
    f1_help_ = value[0] == 'Y' || value[0] == 'y';
    if (UiWindow *w = Item(kF1Help)) w->SetCheck(f1_help_ ? 1 : 0);
    if (UiWindow *w = Item(kF1FormProps)) w->SetCheck(f1_help_ ? 0 : 1);
    show_link_ = AListBox::GetShowLineLink();
    if (UiWindow *w = Item(kShowLink)) w->SetCheck(show_link_ ? 1 : 0);
    return true;
}

bool AGeneralConfigDlg::OnCommand(int id, int code) {
    if (code == UI_BN_CLICKED && (id == kF1Help || id == kF1FormProps)) {
        OnF1Choice();
        return true;
    }
    if (code == UI_BN_CLICKED && id == kShowLink) {
        OnShowLinkChanged();
        return true;
    }
    return ABasePropertyPage::OnCommand(id, code);
}

void AGeneralConfigDlg::OnF1Choice() {
    UiWindow *help = Item(kF1Help), *props = Item(kF1FormProps);
    // Help counts as chosen only when its button is checked and the other is not. A click that
    // leaves the choice as it was is ignored; going back to the first choice later does not clear
    // changed_, so Apply then writes the old value again.
    bool chosen = help && help->Check() && !(props && props->Check());
    if (chosen == f1_help_) return;
    f1_help_ = chosen;
    changed_ = true;
    NotifyChanged();
}

void AGeneralConfigDlg::OnShowLinkChanged() {
    UiWindow *box = Item(kShowLink);
    bool chosen = box && box->Check();
    if (chosen == show_link_) return;
    show_link_ = chosen;
    changed_ = true;
    NotifyChanged();
}

// The sheet ignores this result: its closing code tells only of the toolbar and accelerator pages.
int AGeneralConfigDlg::Apply() {
    if (!changed_) return 0;
    // Both values together, whichever of them changed.
    WriteProgramZadIviSetting("Main", "F1Help", f1_help_ ? "Y" : "N");
    AListBox::SetShowLineLink(show_link_);
    return 1;
}

// The accelerator page.

std::string AAccelConfigDlg::AccelText(int vk, unsigned modifiers) {
    static const char *const kPrefixes[] = {"",      "Shift+",     "Ctrl+",     "Ctrl+Shift+",
                                            "Alt+",  "Shift+Alt+", "Ctrl+Alt+", "Ctrl+Shift+Alt+"};
    // The modifiers are bits used as an index: 1 is Shift, 2 Ctrl, 4 Alt. With 3 and the key K,
    // when VirtualKeyName has no name for it, the text is "Ctrl+Shift+[K]". The same text is shown
    // in the key field, stored in the command table and searched for when looking for an owner, so
    // its spelling must stay the same in all three.
    std::string text = modifiers < 8 ? kPrefixes[modifiers] : "";
    std::string name = VirtualKeyName(vk);
    if (!name.empty()) return text + name;
    return text + "[" + std::string(1, char(vk)) + "]";
}

bool AAccelConfigDlg::Assignable(int vk, unsigned modifiers) {
    if (vk == 0 && modifiers == 0) return false;
    bool ctrl_or_alt = modifiers & (UI_MOD_CTRL | UI_MOD_ALT);
    if (!VirtualKeyName(vk).empty()) {
        // A named key without Ctrl or Alt only when no field takes it for itself.
        bool function = vk >= 0x70 && vk <= 0x87;
        // These are virtual key ranges: 0x70 to 0x87 are F1 to F24, VK_PRIOR to VK_DOWN are the
        // paging, End, Home and arrow keys, and 0x60 to 0x6F the numeric keypad. F5 alone is
        // therefore accepted, while a named key outside the ranges needs Ctrl or Alt.
        bool navigation = (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE;
        bool numpad = vk >= 0x60 && vk <= 0x6F;
        return ctrl_or_alt || function || navigation || numpad;
    }
    // For keys without a name, Ctrl+A, Alt+A and Ctrl+Shift+A pass, while A alone, Shift+A and
    // Ctrl+Alt+A do not. Only digits and capital letter codes get through the range test that
    // follows.
    if (modifiers == UI_MOD_SHIFT || modifiers == (UI_MOD_CTRL | UI_MOD_ALT) || modifiers == 0) return false;
    return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z');
}

bool AAccelConfigDlg::OnInitDialog() {
    ABasePropertyPage::OnInitDialog();
    hot_key_ = std::make_unique<UiHotKey>();
    if (!ReplacePlaceholder(*this, kHotKey, *hot_key_, UI_TABSTOP)) return false;
    // The field displays a pressed key with the same function that makes the stored text, so the
    // user sees exactly what will be assigned.
    hot_key_->SetFormatter([](int vk, unsigned mods) { return AccelText(vk, mods); });
    SetTextOf(*this, kMenuLabel, Text("AccelConfigDlg", "Static", "Menu"));
    SetTextOf(*this, kKeysLabel, Text("AccelConfigDlg", "Static", "CurrentKeys"));
    SetTextOf(*this, kNewKeyLabel, Text("AccelConfigDlg", "Static", "NewKey"));
    SetTextOf(*this, kAssignedToLabel, Text("AccelConfigDlg", "Static", "AssignedTo"));
    ShowOf(*this, kAssignedToLabel, false);
    SetTextOf(*this, kDescriptionLabel, Text("AccelConfigDlg", "Static", "Description"));
    SetTextOf(*this, kResetAll, Text("AccelConfigDlg", "Btn", "ResetAll"));
    SetTextOf(*this, kRemove, Text("AccelConfigDlg", "Btn", "Remove"));
    SetTextOf(*this, kAssign, Text("AccelConfigDlg", "Btn", "Assign"));
    ACommandTable *table = CurrentCommandTable();
    UiWindow *commands = Item(kCommands);
    if (table && commands) table->FillCommandListBox(commands);
    // The key texts are copied before any edit, because the page changes the shared command table
    // at once and Reset All and Cancel both restore from this copy. An empty copy leaves nothing
    // to restore, so the button is hidden rather than just disabled.
    saved_.clear();
    if (table) table->CollectAccelTexts(&saved_);
    if (!saved_.empty()) EnableOf(*this, kResetAll, false);
    else ShowOf(*this, kResetAll, false);
    if (UiApp *app = CurrentUi(); app && commands) app->SetFocus(commands);
    if (commands && !commands->Items().empty()) {
        commands->SetSelection(0);
        // The details beside the list are filled by a direct call, without relying on the
        // selection made in code to send a change notification.
        OnCommandSelected();
    }
    // Remove waits until a line of the key list is selected, Assign until CheckNewKey finds an
    // acceptable key.
    EnableOf(*this, kRemove, false);
    EnableOf(*this, kAssign, false);
    return false;  // the command list keeps the focus
}

bool AAccelConfigDlg::OnCommand(int id, int code) {
    if (id == kCommands && code == UI_LBN_SELCHANGE) {
        OnCommandSelected();
        return true;
    }
    if (id == kKeys && code == UI_LBN_SELCHANGE) {
        EnableOf(*this, kRemove, true);
        return true;
    }
    if (id == kHotKey && code == UI_EN_CHANGE) {
        CheckNewKey();
        return true;
    }
    if (code == UI_BN_CLICKED) {
        switch (id) {
        case kAssign: OnAssign(); return true;
        case kRemove: OnRemove(); return true;
        case kResetAll: OnResetAll(); return true;
        default: break;
        }
    }
    return ABasePropertyPage::OnCommand(id, code);
}

void AAccelConfigDlg::OnCommandSelected() {
    ACommandTable *table = CurrentCommandTable();
    UiWindow *commands = Item(kCommands);
    if (!table || !commands) return;
    int index = selectedCommand(*table, *commands);
    if (index < 0) return;
    std::string hint = table->GetText(kHintText, index);
    // A hint the text layer could not find comes back as a notice rather than as an empty text; it
    // is recognised by its wording and shown as a blank description.
    SetTextOf(*this, kDescription, hint.find("Unable to Find") != std::string::npos ? "" : hint);
    if (UiWindow *keys = Item(kKeys)) {
        keys->ClearItems();
        std::string key = table->GetText(kAccelText, index);
        if (!key.empty()) keys->AddItem(key);
    }
    // A key typed for the previous command is dropped, so it cannot be assigned to the newly
    // selected one by mistake, and the note about its owner goes with it.
    if (hot_key_) hot_key_->Clear();
    ShowOf(*this, kAssignedToLabel, false);
    SetTextOf(*this, kAssignedTo, "");
}

void AAccelConfigDlg::CheckNewKey() {
    int vk = 0;
    unsigned mods = 0;
    if (hot_key_) hot_key_->GetHotKey(&vk, &mods);
    // Zero for both key and modifiers means an empty field. Otherwise only the form of the key is
    // judged here; whether another command already has it is looked up in OnAssign.
    if (vk == 0 && mods == 0) {
        EnableOf(*this, kAssign, false);
        ShowOf(*this, kAssignedToLabel, false);
        SetTextOf(*this, kAssignedTo, "");
        return;
    }
    EnableOf(*this, kAssign, Assignable(vk, mods));
}

void AAccelConfigDlg::SetSelectedAccelText(const std::string &text) {
    ACommandTable *table = CurrentCommandTable();
    UiWindow *commands = Item(kCommands);
    if (!table || !commands) return;
    int index = selectedCommand(*table, *commands);
    // The text goes straight into the shared command table, not into a copy kept until OK. This is
    // why the page needs saved_ to undo its edits.
    if (index >= 0) table->SetText(kAccelText, index, text);
}

void AAccelConfigDlg::OnAssign() {
    if (!UsableButton(*this, kAssign)) return;
    if (UiWindow *keys = Item(kKeys)) keys->ClearItems();
    int vk = 0;
    unsigned mods = 0;
    if (hot_key_) hot_key_->GetHotKey(&vk, &mods);
    if (vk == 0 && mods == 0) return;
    ACommandTable *table = CurrentCommandTable();
    if (!table) return;
    std::string text = AccelText(vk, mods);
    int owner = table->FindByAccelText(text);
    if (owner >= 0) {
        // The key is another command's (or this one's): nothing is assigned.
        ShowOf(*this, kAssignedToLabel, true);
        SetTextOf(*this, kAssignedTo, table->GetText(kMenuText, owner));
        return;
    }
    ShowOf(*this, kAssignedToLabel, false);
    SetTextOf(*this, kAssignedTo, "");
    if (UiWindow *keys = Item(kKeys)) keys->AddItem(text);
    SetSelectedAccelText(text);
    EnableOf(*this, kAssign, false);
    if (hot_key_) hot_key_->Clear();
    // The flag makes Apply write the file and lets RestoreSaved act. saved_ is left alone, so
    // Reset All goes back to the keys from when the page opened, not to those before the latest
    // assignment.
    changed_ = true;
    EnableOf(*this, kResetAll, true);
    NotifyChanged();
}

void AAccelConfigDlg::OnRemove() {
    if (!UsableButton(*this, kRemove)) return;
    // An empty text stands for no key: OnCommandSelected adds no line to the key list for it.
    SetSelectedAccelText("");
    EnableOf(*this, kRemove, false);
    if (UiWindow *keys = Item(kKeys)) keys->ClearItems();
    changed_ = true;
    EnableOf(*this, kResetAll, true);
    NotifyChanged();
}

void AAccelConfigDlg::OnResetAll() {
    if (!UsableButton(*this, kResetAll)) return;
    // The table is restored first because OnCommandSelected then reads the selected command's key
    // from it. changed_ stays set, so OK still writes the file, now with the restored keys.
    RestoreSaved();
    EnableOf(*this, kResetAll, false);
    if (UiWindow *keys = Item(kKeys)) keys->ClearItems();
    OnCommandSelected();
}

void AAccelConfigDlg::RestoreSaved() {
    ACommandTable *table = CurrentCommandTable();
    // saved_[i] belongs to table entry i, so the restore is right only while the entries keep
    // their order. The loop below also stops at the table's count, in case that is smaller than
    // the copy.
    if (!table || !changed_ || saved_.empty()) return;
    // Every entry gets the text it had when the page opened, an emptied one too.
    for (size_t i = 0; i < saved_.size() && int(i) < table->Count(); ++i) table->SetText(kAccelText, int(i), saved_[i]);
}

void AAccelConfigDlg::OnQueryCancel() { RestoreSaved(); }

// A result of 1 becomes closing code 11, or 12 together with a toolbar change, and makes the frame
// reload its menus and toolbars.
int AAccelConfigDlg::Apply() {
    if (!changed_) return 0;
    ACommandTable *table = CurrentCommandTable();
    if (table) table->SaveTable(1);
    return 1;
}

// The toolbar page.

namespace {

// The index is 3 times the size plus the text position: "NormalWithTextRight" is 3 * 1 + 2 = 5.
// The command table's size and text tests divide the same number by 3, and Apply builds it from
// the two combo boxes, so the order must not change.
const char *const kBitmapTypes[] = {
    "SmallWithoutText",  "SmallWithTextBottom", "SmallWithTextRight", "NormalWithoutText", "NormalWithTextBottom",
    "NormalWithTextRight", "LargeWithoutText",  "LargeWithTextBottom", "LargeWithTextRight",
};

}  // namespace

int AToolBarConfigDlg::BitmapTypeNumber(const std::string &name) {
    for (int i = 0; i < 9; ++i)
        if (SameIgnoringCase(name, kBitmapTypes[i])) return i;
    return 3;
}

// The reverse of BitmapTypeNumber. A number outside 0 to 8 gives the name of type 3, the same
// default an unknown name gets there.
const char *AToolBarConfigDlg::BitmapTypeName(int number) {
    return number >= 0 && number < 9 ? kBitmapTypes[number] : kBitmapTypes[3];
}

bool AToolBarConfigDlg::OnInitDialog() {
    ABasePropertyPage::OnInitDialog();
    ACommandTable *table = CurrentCommandTable();
    UiWindow *available = Item(kAvailable), *current = Item(kCurrent);
    if (!table || !available || !current) return false;
    // The buttons of this page change the table's layout directly, so it is copied before the
    // first move. snapshot_ tells OnQueryCancel that the copy exists, since the line above can
    // return without making one.
    saved_ = table->SnapshotLayout();
    snapshot_ = true;
    SetTextOf(*this, kAvailable, Text("ToolConfigDlg", "ColCaption", "All"));
    SetTextOf(*this, kCurrent, Text("ToolConfigDlg", "ColCaption", "Current"));
    if (!table->FillButtonList(available, true) || !table->FillButtonList(current, false)) return false;
    SetTextOf(*this, kTextLabel, Text("ToolConfigDlg", "Static", "TextOptions"));
    SetTextOf(*this, kSizeLabel, Text("ToolConfigDlg", "Static", "ButtonSize"));
    // The items are added in the order of the type number's parts: Item0 to Item2 are none, bottom
    // and right for the text, and small, normal and large for the size. Apply uses the selected
    // positions as numbers.
    for (auto [id, combo] : {std::pair{kTextCombo, "Combo0"}, {kSizeCombo, "Combo1"}})
        if (UiWindow *w = Item(id))
            for (const char *item : {"Item0", "Item1", "Item2"}) w->AddItem(Text("ToolConfigDlg", combo, item));
    char value[501];
    ReadProgramZadIviSetting("AdjustToolbar", "BitmapType", "NormalWithoutText", value, sizeof value, 1, false);
    layout_choice_ = BitmapTypeNumber(value);
    // With the box disabled, its selection stays as set below from the table's type, and Apply
    // joins it to the chosen size. From type 4, choosing large gives 3 * 2 + 1 = 7.
    EnableOf(*this, kTextCombo, false);
    if (!available->Items().empty()) available->SetSelection(0);
    if (!current->Items().empty()) current->SetSelection(0);
    if (UiWindow *w = Item(kSizeCombo))
        w->SetSelection(table->IsSmallBitmaps() ? 0 : table->IsNormalBitmaps() ? 1 : 2);
    if (UiWindow *w = Item(kTextCombo)) w->SetSelection(table->IsTextBottom() ? 1 : table->IsTextRight() ? 2 : 0);
    // Comes last because it reads the lists' contents and selections to decide which buttons are
    // enabled.
    UpdateButtons();
    return true;
}

void AToolBarConfigDlg::UpdateButtons() {
    UiWindow *available = Item(kAvailable), *current = Item(kCurrent);
    if (!available || !current) return;
    EnableOf(*this, kAdd, !available->Items().empty());
    int n = int(current->Items().size()), s = current->Selection();
    EnableOf(*this, kUp, s > 0);
    // Down needs a line below the selected one: with five lines, selection 4 disables it. Without
    // a selection, s is -1 and Up, Down and Remove are all off.
    EnableOf(*this, kDown, s >= 0 && s < n - 1);
    EnableOf(*this, kRemove, n > 0 && s >= 0);
}

bool AToolBarConfigDlg::OnCommand(int id, int code) {
    ACommandTable *table = CurrentCommandTable();
    UiWindow *available = Item(kAvailable), *current = Item(kCurrent);
    if ((id == kAvailable || id == kCurrent) && code == UI_LBN_SELCHANGE) {
        UpdateButtons();
        return true;
    }
    // A new choice in a combo box only wakes the sheet's OK button; Apply reads the box itself.
    if ((id == kSizeCombo || id == kTextCombo) && code == UI_CBN_SELCHANGE) {
        NotifyChanged();
        return true;
    }
    if (code != UI_BN_CLICKED || !table || !available || !current) return ABasePropertyPage::OnCommand(id, code);
    bool changed = false;
    int s = current->Selection(), n = int(current->Items().size());
    switch (id) {
    case kAdd: changed = table->AddButton(available, current); break;
    case kRemove: changed = table->RemoveButton(available, current); break;
    case kUp:
        // The neighbour is checked before the call, and only a move the table reports as done
        // counts as a change. The line is then scrolled into view at its new place.
        if (s > 0 && table->SwapButtons(current, s, s - 1)) {
            changed = true;
            current->EnsureVisible(s - 1);
        }
        break;
    case kDown:
        if (s >= 0 && s < n - 1 && table->SwapButtons(current, s, s + 1)) {
            changed = true;
            current->EnsureVisible(s + 1);
        }
        break;
    default: return ABasePropertyPage::OnCommand(id, code);
    }
    if (changed) {
        list_changed_ = true;
        NotifyChanged();
    }
    UpdateButtons();
    return true;
}

int AToolBarConfigDlg::Apply() {
    ACommandTable *table = CurrentCommandTable();
    UiWindow *size = Item(kSizeCombo), *text = Item(kTextCombo);
    if (!size || !table) return 0;
    int s = size->Selection(), t = text ? text->Selection() : 0;
    // A missing selection in either box leaves the type read from the settings when the page
    // opened.
    if (s >= 0 && s <= 2 && t >= 0 && t <= 2) layout_choice_ = 3 * s + t;
    if (layout_choice_ == table->GetBitmapType() && !list_changed_) return 0;
    // The type is stored by name, which BitmapTypeNumber turns back into a number when the page
    // next opens. The result 1 leads to closing code 10 or 12, on which the frame rebuilds its
    // toolbar.
    WriteProgramZadIviSetting("AdjustToolbar", "BitmapType", BitmapTypeName(layout_choice_));
    table->ReadBitmapType();
    table->SaveTable(2);
    return 1;
}

void AToolBarConfigDlg::OnQueryCancel() {
    ACommandTable *table = CurrentCommandTable();
    if (!snapshot_ || !table || !list_changed_) return;
    // The layout the page found, and the live toolbar drawn from it again.
    table->RestoreLayout(saved_);
    if (CommandToolBar *bar = table->ToolBar()) bar->Rebuild();
    // Clearing the flag makes a second call do nothing. Choices in the combo boxes need no
    // undoing, since they reach the settings only through Apply.
    list_changed_ = false;
}

// The main-tab page.

bool PreviewTree::OnCreate(UiWindow *parent, int id, const UiRect &rect) {
    if (!CreateTree(parent, id, rect)) return false;
    int root = InsertItem(Name(), 0);
    InsertItem("Item 1", 1, root);
    InsertItem("Item 2", 2, root);
    InsertItem(".....", 3, root);
    UiTreeItem shown = TreeItems()[size_t(root)];
    shown.bold = shown.expanded = true;
    SetTreeItem(root, shown);
    if (UiApp *app = CurrentUi()) app->Invalidate(this);
    // Taken once the tree is complete; SaveTreeColours later compares the tree's colour with this
    // one to find out whether the user changed it.
    opening_ = BackColour();
    return true;
}

AMainTabConfigDlg::AMainTabConfigDlg(int bitmap_id, int growth, std::vector<std::string> names)
    : AConfigPage(kTemplate), bitmap_id_(bitmap_id), growth_(growth) {
    // The first empty name ends the list, so "A", "", "B" gives one page. A name's place in names_
    // becomes its tab number in the preview.
    for (const auto &name : names) {
        if (name.empty()) break;
        names_.push_back(name);
    }
}

AMainTabConfigDlg::~AMainTabConfigDlg() {
    // The trees are the strip's children: they go first.
    trees_.clear();
    preview_.reset();
}

bool AMainTabConfigDlg::OnInitDialog() {
    ABasePropertyPage::OnInitDialog();
    ShowOf(*this, kIconHasText, false);
    ShowOf(*this, kSelText, false);
    SetTextOf(*this, kBkColor, Text("MainTabConfigDlg", "Btn", "BkColor"));
    if (!CreatePreviewPages()) return false;
    auto *frame = dynamic_cast<AMDIMainFrame *>(CurrentUi() ? CurrentUi()->MainWindow() : nullptr);
    ABaseMainTabView *main = frame ? frame->GetMainPane() : nullptr;
    if (!main || !main->Strip()) return false;
    // The preview opens on the tab that is in front in the main frame; when that strip has no
    // current page, on the first.
    preview_->SelectPage(std::max(main->Strip()->CurrentPage(), 0));
    return true;
}

bool AMainTabConfigDlg::CreatePreviewPages() {
    preview_ = std::make_unique<AMainTabCtrl>(nullptr);
    preview_->SetPreview(true);
    if (!ReplacePlaceholder(*this, kStrip, *preview_, UI_TABSTOP)) return false;
    preview_->CreateImageList(bitmap_id_, growth_);
    preview_->SetPagePosition(2, 23);
    UiRect r = preview_->ClientRect();
    // The trees are made smaller than the strip to fit the page position (2, 23). A client area of
    // 200 by 150 gives trees of 196 by 125, which leaves a margin of 2 at the right and at the
    // bottom.
    r.right -= 4;
    r.bottom -= 25;
    TextResources local;
    TextResources *texts = CurrentTextResources() ? CurrentTextResources() : &local;
    for (size_t i = 0; i < names_.size(); ++i) {
        auto tree = std::make_unique<PreviewTree>(names_[i]);
        if (!tree->OnCreate(preview_.get(), kFirstTree + int(i), r)) return false;
        std::string caption = Utf8ToAnsi(texts->GetWindowText("MainTab", names_[i], "").c_str());
        preview_->AddPage(tree.get(), caption, int(i), false);
        // The page holds the tree and the strip gets just a pointer to it. Trees are added in tab
        // order, so trees_[i] and preview page i are the same window, which SaveTreeColours relies
        // on.
        trees_.push_back(std::move(tree));
    }
    return true;
}

bool AMainTabConfigDlg::OnCommand(int id, int code) {
    if (id == kBkColor && code == UI_BN_CLICKED) {
        OnBkColor();
        return true;
    }
    return ABasePropertyPage::OnCommand(id, code);
}

void AMainTabConfigDlg::OnBkColor() {
    if (!preview_) return;
    int c = preview_->CurrentPage();
    UiWindow *w = preview_->GetPageWindow(c);
    auto *frame = dynamic_cast<AMDIMainFrame *>(CurrentUi() ? CurrentUi()->MainWindow() : nullptr);
    AMainTabCtrl *real = frame && frame->GetMainPane() ? frame->GetMainPane()->Strip() : nullptr;
    // The preview's page and the main frame's page with the same number are taken as the same tab.
    // Without a real one the colour comes from the preview, and without that it is white.
    UiWindow *real_tree = real && c < real->TabCount() ? real->GetPageWindow(c) : nullptr;
    // The dialog starts from the real tree's colour, whatever the preview shows.
    uint32_t colour = real_tree ? real_tree->BackColour() : (w ? w->BackColour() : 0xFFFFFF);
    if (!ChooseColour(this, &colour)) return;
    // Only the preview changes now. The real tree and the stored setting follow in
    // SaveTreeColours, so Cancel has nothing to undo here.
    if (w) SetWindowBkColor(w, colour);
    if (UiApp *app = CurrentUi()) app->Invalidate(preview_.get());
    NotifyChanged();
}

void AMainTabConfigDlg::SaveTreeColours() {
    auto *frame = dynamic_cast<AMDIMainFrame *>(CurrentUi() ? CurrentUi()->MainWindow() : nullptr);
    ABaseMainTabView *main = frame ? frame->GetMainPane() : nullptr;
    AMainTabCtrl *real = main ? main->Strip() : nullptr;
    for (size_t i = 0; i < trees_.size(); ++i) {
        UiWindow *w = preview_ ? preview_->GetPageWindow(int(i)) : nullptr;
        // Trees still in their opening colour are passed over, so picking a colour and then going
        // back to the first one writes nothing.
        if (!w || w->BackColour() == trees_[i]->OpeningColour()) continue;
        uint32_t colour = w->BackColour();
        WriteProgramSetting(trees_[i]->Name().c_str(), "BkColor", ColorToText(colour).c_str());
        if (real && int(i) < real->TabCount()) {
            real->SetPageBkColor(int(i), colour);
            if (UiWindow *tree = real->GetPageWindow(int(i))) SetWindowBkColor(tree, colour);
        }
    }
    if (UiApp *app = CurrentUi(); app && main) app->Invalidate(main);
}

// The colours are already on the real trees when this returns, so the frame has nothing more to do
// and 0 is enough.
int AMainTabConfigDlg::Apply() {
    SaveTreeColours();
    return 0;
}

// The sheet.

AConfigSheet::AConfigSheet(const std::string &caption, UiWindow *parent, bool accelerators, bool general,
                           AConfigPage *extra1, AConfigPage *extra2, int first_page)
    : UiPropertySheet(caption), extra1_(extra1), extra2_(extra2), accelerators_(accelerators),
      general_flag_(general), parent_(parent), first_page_(first_page) {
    // The sheet starts with either the general page or the toolbar page, not both. The order of
    // pages_ has to match the order of the texts in SetTabTexts. The extra pages are the caller's
    // and must outlive the sheet.
    pages_.push_back(general ? static_cast<AConfigPage *>(&general_) : &toolbar_);
    if (accelerators) pages_.push_back(&accel_);
    if (extra1) pages_.push_back(extra1);
    if (extra2) pages_.push_back(extra2);
    for (AConfigPage *page : pages_) AddPage(page);
}

bool AConfigSheet::CreateConfigSheet() {
    if (!CreateSheet(parent_, {40, 40, 520, 560})) return false;
    UiRect r = ClientRect();
    AddChild(UiKind::Button, kHelp, {r.Width() - 256, r.Height() - 34, r.Width() - 176, r.Height() - 10},
             AConfigPage::Text("CustomizeDlg", "Btn", "Help"), UI_TABSTOP);
    if (UiWindow *ok = Item(IDOK)) {
        ok->SetText(AConfigPage::Text("CustomizeDlg", "Btn", "OK"));
        ok->Enable(false);
    }
    if (UiWindow *cancel = Item(IDCANCEL)) cancel->SetText(AConfigPage::Text("CustomizeDlg", "Btn", "Close"));
    SetTabTexts();
    // The wanted page is held within the list: with two pages, 5 becomes 1. The inner maximum
    // keeps the upper bound at 0 or more, as std::clamp requires.
    ShowPage(std::clamp(first_page_, 0, std::max(int(pages_.size()) - 1, 0)));
    if (general_flag_) ShowPage(0);  // the general page is the first
    return true;
}

int AConfigSheet::Run() {
    // A sheet that could not be created looks like a cancelled one, so the caller takes no action.
    if (!CreateConfigSheet()) return IDCANCEL;
    return DoModal(parent_);
}

bool AConfigSheet::ShowPage(int index) {
    bool shown = SetActivePage(index);
    // The tab follows the page that is really active, not the one asked for, so a refused change
    // does not leave the wrong tab selected.
    if (UiWindow *tabs = Item(kSheetTabs); tabs && ActivePage() >= 0) tabs->SetSelection(ActivePage());
    return shown;
}

void AConfigSheet::SetTabTexts() {
    UiWindow *tabs = Item(kSheetTabs);
    if (!tabs || tabs->Items().empty()) return;
    std::string general = AConfigPage::Text("CustomizeDlg", "Tab", "General") + std::string(5, ' ');
    std::vector<std::string> texts;
    if (!general_flag_) texts.push_back(AConfigPage::Text("CustomizeDlg", "Tab", "ToolBar"));
    else texts.push_back(general);
    if (accelerators_) texts.push_back(AConfigPage::Text("CustomizeDlg", "Tab", "Accel"));
    if (extra1_) texts.push_back(AConfigPage::Text("CustomizeDlg", "Tab", "MainTab"));
    if (extra2_) texts.push_back(AConfigPage::Text("CustomizeDlg", "Tab", "ToolBars"));
    // Texts go to tabs by position. With the general, accelerator and first extra page, tabs 0, 1
    // and 2 get General, Accel and MainTab; the shorter of the two lists ends the loop.
    for (size_t i = 0; i < texts.size() && i < tabs->Items().size(); ++i) tabs->SetItemText(int(i), texts[i]);
}

int64_t AConfigSheet::OnMessage(const UiEvent &event) {
    if (event.message == kMsgConfigPageChanged) {
        EnableOf(*this, IDOK, true);
        SetTextOf(*this, IDCANCEL, AConfigPage::Text("CustomizeDlg", "Btn", "Cancel"));
        return 1;
    }
    return UiPropertySheet::OnMessage(event);
}

bool AConfigSheet::OnCommand(int id, int code) {
    if (id == kSheetTabs && code == UI_LBN_SELCHANGE) {
        UiWindow *tabs = Item(kSheetTabs);
        int wanted = tabs ? tabs->Selection() : -1;
        // A page that refuses to be left keeps its tab.
        if (wanted >= 0 && !ShowPage(wanted) && tabs) tabs->SetSelection(ActivePage());
        return true;
    }
    if (id == kHelp && code == UI_BN_CLICKED) {
        ShowHelp(this, "CustomizeDlg");
        return true;
    }
    return UiPropertySheet::OnCommand(id, code);
}

void AConfigSheet::OnOK() {
    UiWindow *ok = Item(IDOK);
    if (ok && !ok->Enabled()) return;  // nothing changed yet (Enter reaches OK as the default)
    if (general_flag_ && general_.Opened()) general_.Apply();
    int t = !general_flag_ && toolbar_.Opened() ? toolbar_.Apply() : 0;
    int a = accelerators_ && accel_.Opened() ? accel_.Apply() : 0;
    for (AConfigPage *extra : {extra1_, extra2_})
        if (extra && extra->Opened()) extra->Apply();
    // The code tells the frame what to refresh: 12 for toolbar and keys, 10 for the toolbar alone,
    // 11 for the keys alone, 13 for neither.
    EndDialog(t && a ? 12 : t ? 10 : a ? 11 : 13);
}

void AConfigSheet::OnCancel() {
    // Pages that edit the shared table while open put it back here, before the dialog ends.
    for (AConfigPage *page : pages_)
        if (page->Opened()) page->OnQueryCancel();
    EndDialog(IDCANCEL);
}

// The frame's command.

int AMDIMainFrame::OnCustomize() {
    // Declared before the sheet so that it is destroyed after it: the sheet keeps a plain pointer
    // to this page.
    std::unique_ptr<AMainTabConfigDlg> main_tab;
    if (full_mode_) {
        int first = -1, count = -1;
        AddCustomizePages(&first, &count);
        std::vector<std::string> names;
        CreateMainTabPages(&names);
        std::vector<std::string> table;
        for (const auto &name : names) {
            // At most nine tabs are taken, and an empty name ends them early.
            if (table.size() == 9 || name.empty()) break;
            table.push_back(name.substr(0, ABaseSwitchTree::kMaxName));
        }
        // Both numbers start at -1, and one still at -1 means there are no pictures for the tabs,
        // so the page is left out.
        if (first != -1 && count != -1 && !table.empty())
            main_tab = std::make_unique<AMainTabConfigDlg>(first, count, table);
    } else if (ACommandTable *commands = CurrentCommandTable(); commands && commands->ToolBar()) {
        commands->ToolBar()->EnableAllButtons();
    }
    AConfigSheet sheet(AConfigPage::Text("CustomizeDlg", "Title", ""), this, true, full_mode_, main_tab.get(),
                       nullptr, 0);
    return sheet.Run();
}

void AMDIMainFrame::ApplyCustomizeResult(int code) {
    // Code 12 runs both steps, the toolbar first; 13 and a cancelled sheet run neither.
    if (code == 10 || code == 12) RedockSimpleToolBar();
    if (code == 11 || code == 12) ReloadMenusAndToolBars();
}

void AMDIMainFrame::RedockSimpleToolBar() {
    if (full_mode_) return;
    ACommandTable *commands = CurrentCommandTable();
    CommandToolBar *bar = commands ? commands->ToolBar() : nullptr;
    if (!bar) return;
    // The bar is filled from the command table, so this must come after the toolbar page's Apply
    // has put the new picture type there.
    bar->Rebuild();
    bar->Show(false);
    bar->Show(true);
}
