/*
 * Keeps a screen host's control objects by id and hands each one to the template loader when the
 * item with that id is created. BeginBinding puts the table on a shared stack, the loader's
 * factories come in through TakeBoundObject, and TakeBound moves ownership out while the entry
 * keeps a raw pointer. An entry whose owned pointer is still set was never bound, so the set-up
 * and key passes skip it. The order is BeginBinding, the Add calls, loading the template,
 * EndBinding, then RunSetup; afterwards ReflectCommand routes clicks and selection changes back to
 * the objects.
 */
#include "client/controls/control_table.h"
#include "client/controls/tab_browser.h"

#include "client/controls/buttons.h"
#include "client/controls/check_lists.h"
#include "client/controls/combo_box.h"
#include "client/controls/edit.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"

namespace {

// Indexed by the ControlKind value, so the order must match the enum exactly; a kind inserted in
// only one of the two shifts every later name in the diagnostics.
const char *const kKindNames[] = {
    "BDLG_NONE", "BDLG_GENERAL", "BDLG_STATIC", "BDLG_BUTTON", "BDLG_BITMAPBUTTON", "BDLG_EDIT",
    "BDLG_EDIT_MAILER", "BDLG_RETURN_EDIT", "BDLG_UNICODE_EDIT", "BDLG_DATE_EDIT",
    "BDLG_FLOAT_EDIT", "BDLG_TIME_EDIT", "BDLG_DATE_DISPLAY", "BDLG_FLOAT_DISPLAY",
    "BDLG_TIME_DISPLAY", "BDLG_RADIO", "BDLG_COMBO", "BDLG_CHECK", "BDLG_GROUP", "BDLG_LISTBOX",
    "BDLG_SHADE", "BDLG_EXPAND_COMBO", "BDLG_EXPAND_LISTCTRL", "BDLG_TAB_CTRL", "BDLG_ALISTBOX",
    "BDLG_GRID_LISTCTRL", "BDLG_CHECK_LISTCTRL", "BDLG_BROWSER", "BDLG_TAB_BROWSER",
    "BDLG_PICTURE",
};
constexpr int kKindCount = int(sizeof kKindNames / sizeof kKindNames[0]);
constexpr int kSetFont = 0x0030;

// Built on the first call rather than at program start, so a layer may register kinds from its own
// static initialisers without depending on their order.
std::map<int, ControlKindFactory> &KindFactories() {
    static std::map<int, ControlKindFactory> f;
    return f;
}
std::map<int, std::function<void(UiWindow &)>> &KindSetups() {
    static std::map<int, std::function<void(UiWindow &)>> s;
    return s;
}

// The table whose host's template is being loaded, innermost last (a host may open another
// while it binds).
std::vector<ControlTable *> &Binding() {
    static std::vector<ControlTable *> b;
    return b;
}

std::unique_ptr<UiWindow> MakeItem(const UiTemplateItem &item) {
    // An item whose id has no registered object still gets a control, a plain one of the item's
    // kind.
    if (auto bound = TakeBoundObject(item)) return bound;
    return MakePlainControl(item.kind);
}

// Runs its body once per process, at the first BeginBinding, so later bindings do not overwrite a
// factory registered since. The loop relies on the UiKind values between Static and WebBrowser
// being consecutive.
void InstallBindingFactories() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int k = int(UiKind::Static); k <= int(UiKind::WebBrowser); ++k)
        RegisterControlFactory(UiKind(k), MakeItem);
    // Self-drawn items bind through the factory CustomControl registers; calendars never bind.
    RegisterControlFactory(UiKind::Grid, MakeItem);
}

}  // namespace

const char *ControlKindName(int kind) {
    return kind >= 0 && kind < kKindCount ? kKindNames[kind] : "";
}

const char *ControlKindWord(int kind) {
    switch (kind) {
    case BDLG_STATIC: return "Static";
    case BDLG_BUTTON: return "Btn";
    case BDLG_RADIO: return "Radio";
    case BDLG_CHECK: return "Check";
    case BDLG_GROUP: return "Group";
    default: return nullptr;
    }
}

std::unique_ptr<UiWindow> TakeBoundObject(const UiTemplateItem &item) {
    // The table of the host whose window is being built: it exists, its binding is open.
    auto &b = Binding();
    // Searches from the innermost binding outwards. If host B has opened its binding but has no
    // window yet while host A is still loading, B is passed over and the item goes to A. The first
    // table with a live window decides alone: when it lacks the id the answer is null and outer
    // tables are not asked.
    for (auto it = b.rbegin(); it != b.rend(); ++it)
        if ((*it)->Host() && (*it)->Host()->Exists()) return (*it)->TakeBound(item);
    return nullptr;
}

void RegisterControlKind(int kind, ControlKindFactory factory) {
    KindFactories()[kind] = std::move(factory);
}
bool ControlKindRegistered(int kind) { return KindFactories().count(kind) != 0; }
void RegisterControlSetup(int kind, std::function<void(UiWindow &)> setup) {
    KindSetups()[kind] = std::move(setup);
}

ControlTable::ControlTable(std::string host_name) : host_name_(std::move(host_name)) {
    RegisterEditControlKinds();
    RegisterComboKinds();
    RegisterCheckListKinds();
    RegisterBrowserKinds();
    if (const FontTable *fonts = CurrentFontTable())
        fonts->FindFont(&font_, "WindowControls", "", 0, 0);
}

// Leaving the shared binding stack matters even when the host never called EndBinding: the stack
// holds raw pointers, and a later template load would otherwise reach this table after its end.
ControlTable::~ControlTable() {
    // Bound objects belong to the host's window; those never bound go with their entries.
    EndBinding();
    for (int i = 0; i < count_; ++i) entries_[i].owned.reset();
    count_ = 0;
    keys_.clear();
}

// Ids are not checked for duplicates. A second object under the same id gets its own entry, but
// FindEntry and TakeBound stop at the first, so the second is never bound and stays owned by the
// table.
int ControlTable::AddControl(int id, std::unique_ptr<UiWindow> object, int kind) {
    if (!object || count_ >= kMaxEntries) return -1;
    ControlEntry &e = entries_[count_];
    if (e.object) {
        ShowDiagnostic(host_, "AddControlError", "d s", {id, host_name_});
        return -1;
    }
    e.id = id;
    e.kind = kind;
    e.object = object.get();
    e.owned = std::move(object);
    return count_++;
}

// A miss shows a diagnostic, so this is not a quiet way to test whether an id is registered.
ControlEntry *ControlTable::FindEntry(int id) {
    for (int i = 0; i < count_; ++i)
        if (entries_[i].object && entries_[i].id == id) return &entries_[i];
    ShowDiagnostic(host_, "GetControlError", "d s", {id, host_name_});
    return nullptr;
}

UiWindow *ControlTable::GetControl(int id, int kind) {
    ControlEntry *e = FindEntry(id);
    if (!e) return nullptr;
    if (kind == BDLG_NONE || e->kind == kind) return e->object;
    // A caller casts the answer to its kind's class: an object of another class is refused.
    ShowDiagnostic(host_, "GetControlMismatch", "d s s s",
                   {id, host_name_, ControlKindName(e->kind), ControlKindName(kind)});
    return nullptr;
}

int ControlTable::AddStatic(int id, int top_aligned) {
    return AddControl(id, std::make_unique<AStaticText>(top_aligned), BDLG_STATIC);
}
int ControlTable::AddButton(int id) { return AddControl(id, std::make_unique<VembaButton>(), BDLG_BUTTON); }
int ControlTable::AddBitmapButton(int id, int bitmap_id) {
    // host_ is null until BeginBinding, so this adder and the edit adders pass on the real host
    // only when called after it.
    return AddControl(id, std::make_unique<VembaBitmapButton>(host_, bitmap_id), BDLG_BITMAPBUTTON);
}
int ControlTable::AddRadio(int id, int) {
    return AddControl(id, std::make_unique<VembaRadioButton>(id), BDLG_RADIO);
}
int ControlTable::AddCheck(int id, int) {
    return AddControl(id, std::make_unique<VembaCheckBox>(id), BDLG_CHECK);
}
int ControlTable::AddGroup(int id) {
    return AddControl(id, std::make_unique<AStaticText>(0, UiKind::Group), BDLG_GROUP);
}
int ControlTable::AddListBox(int id) {
    return AddControl(id, std::make_unique<UiWindow>(UiKind::ListBox), BDLG_LISTBOX);
}
int ControlTable::AddShade(int id) {
    return AddControl(id, std::make_unique<UiWindow>(UiKind::Static), BDLG_SHADE);
}
int ControlTable::AddEdit(int id, int max_length) {
    return AddControl(id, std::make_unique<VembaEdit>(host_, id, max_length), BDLG_EDIT);
}
int ControlTable::AddMailerEdit(int id, int max_length) {
    return AddControl(id, std::make_unique<AMailEdit>(host_, id, max_length), BDLG_EDIT_MAILER);
}
int ControlTable::AddReturnEdit(int id, int max_length) {
    return AddControl(id, std::make_unique<AReturnEdit>(host_, id, max_length), BDLG_RETURN_EDIT);
}
int ControlTable::AddOfKind(int id, int kind) {
    auto it = KindFactories().find(kind);
    // A kind whose class is not there is refused as a full table refuses.
    if (it == KindFactories().end()) return -1;
    // A factory that returns null ends as -1 too, through AddControl's check.
    return AddControl(id, it->second(id), kind);
}

void ControlTable::AddShades(const UiDialogTemplate &t) {
    // The outer loop runs over the ids, so shades are registered in the order 98, 99, 97 wherever
    // they stand in the template, and the break keeps it to one shade per id.
    for (int shade : kShadeIds)
        for (const auto &item : t.items)
            if (item.id == shade) {
                AddShade(shade);
                break;
            }
}

void ControlTable::BeginBinding(UiWindow *host) {
    host_ = host;
    InstallBindingFactories();
    Binding().push_back(this);
}

// Removes this table by identity instead of popping the last one, so nested bindings may close in
// any order and a second call does nothing. host_ stays set because ReflectCommand and the
// diagnostics still need it.
void ControlTable::EndBinding() {
    auto &b = Binding();
    for (auto it = b.begin(); it != b.end(); ++it)
        if (*it == this) {
            b.erase(it);
            break;
        }
}

std::unique_ptr<UiWindow> ControlTable::TakeBound(const UiTemplateItem &item) {
    for (int i = 0; i < count_; ++i) {
        ControlEntry &e = entries_[i];
        // The entry keeps its raw pointer while ownership leaves, which is what marks it as bound.
        // A second template item with the same id finds owned already empty, gets null and is made
        // as a plain control.
        if (e.object && e.id == item.id) return std::move(e.owned);  // the first with the id
    }
    return nullptr;
}

void ControlTable::PrepareEntry(int index) {
    if (index < 0 || index >= count_) return;
    ControlEntry &e = entries_[index];
    if (!e.object || e.owned) return;
    UiWindow &w = *e.object;
    // The font message goes first, so the kind's step runs on a control that has already been told
    // its font.
    if (UiApp *app = CurrentUi()) app->Send(&w, kSetFont, 0, 1);
    auto step = KindSetups().find(e.kind);
    // A registered step replaces the built-in one: a step registered for BDLG_BITMAPBUTTON would
    // have to load the bitmaps itself.
    if (step != KindSetups().end()) step->second(w);
    else if (e.kind == BDLG_BITMAPBUTTON) static_cast<VembaBitmapButton &>(w).LoadButtonBitmaps();
}

// With captions false only the text key is formed and the control is left as it is. The entry must
// be an element of entries_, not a copy, because its index is worked out from its address.
void ControlTable::SetupEntry(ControlEntry &e, bool captions) {
    UiWindow &w = *e.object;
    if (captions) PrepareEntry(int(&e - entries_.data()));
    const char *word = ControlKindWord(e.kind);
    if (!word) return;
    // The window shows the caption afterwards: a later key list keeps the template's key.
    if (!e.keyed) {
        // Read before SetText or SetCaption replaces the window's text, and cut to 39 bytes. A
        // second pass would otherwise take the translated caption for the key.
        e.caption_key = w.Text().substr(0, kMaxCaptionKey);
        e.keyed = true;
    }
    const std::string &key = e.caption_key;
    // Host "Login" with a static whose template text is "Name" gives "Login.Static.Name". An empty
    // template text still adds "Login.Static." to the list, but no caption is looked up for it.
    if (int(keys_.size()) < kMaxEntries) keys_.push_back(host_name_ + "." + word + "." + key);
    if (!captions) return;
    if (!key.empty()) {
        TextResources local;
        TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
        std::string caption = text->GetControlText(host_name_, word, key, "");
        // The casts are unchecked and trust the kind: an object added as BDLG_STATIC or BDLG_GROUP
        // must be an AStaticText, and one added as a button, radio or check must be a VembaButton.
        if (e.kind == BDLG_STATIC || e.kind == BDLG_GROUP)
            static_cast<AStaticText &>(w).SetText(caption);
        else
            static_cast<VembaButton &>(w).SetCaption(caption);
    }
    if (e.kind == BDLG_GROUP) static_cast<AStaticText &>(w).SetTransparent(true);
}

// May be run again: the key list starts empty each time, and the caption keys kept in the entries
// still name the template's texts.
void ControlTable::RunSetup() {
    keys_.clear();
    for (int i = 0; i < count_; ++i) {
        ControlEntry &e = entries_[i];
        // Objects not bound have no window; shades keep the template's font and text.
        if (!e.object || e.owned || e.kind == BDLG_SHADE) continue;
        SetupEntry(e, true);
    }
}

// An entry that no pass has keyed yet takes its key from the window's current text here, so this
// gives template keys only while the captions are unchanged or after RunSetup.
void ControlTable::RebuildKeyList() {
    keys_.clear();
    for (int i = 0; i < count_; ++i) {
        ControlEntry &e = entries_[i];
        if (!e.object || e.owned || e.kind == BDLG_SHADE) continue;
        SetupEntry(e, false);
    }
}

// The high 16 bits of wparam carry the notification code and lparam the sender's window handle: a
// wparam of 0x00010064 has code 1. True means the command was dealt with here; false leaves it to
// the host.
bool ControlTable::ReflectCommand(const UiEvent &event) {
    // A list's or a combo's selection changed (the two codes are one value): a combo tells its
    // owner and the host still hears the command; a tab strip hands it back to its browser.
    if (event.message == UI_COMMAND && ((event.wparam >> 16) & 0xFFFF) == UI_CBN_SELCHANGE) {
        UiWindow *w = CurrentUi() ? CurrentUi()->FromHandle(int(event.lparam)) : nullptr;
        for (int i = 0; i < count_ && w; ++i)
            if (entries_[i].object == w)
                if (auto *combo = dynamic_cast<VembaComboBox *>(w)) combo->OnSelectionChosen();
        // An unknown handle leaves w null; the cast then yields null too and the answer is false.
        // The parent test limits this to direct children of the host, not controls nested deeper.
        if (auto *r = dynamic_cast<SelectionReflected *>(w); r && host_ && w->Parent() == host_) {
            r->OnReflectedSelection();
            return true;
        }
        return false;
    }
    if (event.message != UI_COMMAND || ((event.wparam >> 16) & 0xFFFF) != UI_BN_CLICKED) return false;
    for (int i = 0; i < count_; ++i) {
        ControlEntry &e = entries_[i];
        if (!e.object || e.owned || e.object->Handle() != int(event.lparam)) continue;
        if (auto *r = dynamic_cast<ClickReflected *>(e.object)) {
            r->OnReflectedClick();
            return true;
        }
        // The clicked control is registered but does not act on its own clicks, so the search ends
        // and the host handles the command.
        return false;
    }
    // A companion the controls made beside themselves (an edit's, a date edit's button) acts on
    // its click.
    UiWindow *w = CurrentUi() ? CurrentUi()->FromHandle(int(event.lparam)) : nullptr;
    if (auto *r = dynamic_cast<ClickReflected *>(w); r && host_ && w->Parent() == host_) {
        r->OnReflectedClick();
        return true;
    }
    return false;
}
