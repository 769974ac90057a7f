// The control table every screen host (dialog, form view, property page) owns: the control
// objects its code made for the items of its template, each under the item's id and a kind.
// Binding is creation: while the host's template is loaded, each item whose id is registered
// is made as the registered object. After binding the set-up pass gives every control the
// screen font and its kind's set-up step, and the caption kinds their texts from window.dat.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/text/fonts.h"
#include "client/ui/dialog.h"
#include "client/ui/ui.h"

enum ControlKind : int {
    BDLG_NONE = 0, BDLG_GENERAL, BDLG_STATIC, BDLG_BUTTON, BDLG_BITMAPBUTTON, BDLG_EDIT,
    BDLG_EDIT_MAILER, BDLG_RETURN_EDIT, BDLG_UNICODE_EDIT, BDLG_DATE_EDIT, BDLG_FLOAT_EDIT,
    BDLG_TIME_EDIT, BDLG_DATE_DISPLAY, BDLG_FLOAT_DISPLAY, BDLG_TIME_DISPLAY, BDLG_RADIO,
    BDLG_COMBO, BDLG_CHECK, BDLG_GROUP, BDLG_LISTBOX, BDLG_SHADE, BDLG_EXPAND_COMBO,
    BDLG_EXPAND_LISTCTRL, BDLG_TAB_CTRL, BDLG_ALISTBOX, BDLG_GRID_LISTCTRL, BDLG_CHECK_LISTCTRL,
    BDLG_BROWSER, BDLG_TAB_BROWSER, BDLG_PICTURE,
};
/// "BDLG_STATIC", ... as the diagnostics name the kinds; "" outside the table.
const char *ControlKindName(int kind);
/// The word of a caption kind's text keys ("Static", "Btn", "Radio", "Check", "Group"); null
/// for the other kinds.
const char *ControlKindWord(int kind);

/// Implemented by companions the controls make beside themselves that act on their own
/// selection change (a tab browser's tab strip); the host reflects it to them.
class SelectionReflected {
public:
    virtual ~SelectionReflected() = default;
    virtual void OnReflectedSelection() = 0;
};

class Resizer;
/// A host whose resizer its controls rebase after they moved themselves (the dialogs and form
/// views): an edit that makes room for its button beside it.
class ResizerHost {
public:
    virtual ~ResizerHost() = default;
    virtual Resizer *HostResizer() = 0;
};

/// Template items 98, 99 and 97 are separator lines: registered as shades, in this order.
constexpr int kShadeIds[3] = {98, 99, 97};

/// The object of a kind whose class another layer provides, made for a control id; the layer
/// registers it once its class exists. A kind without one cannot be added.
using ControlKindFactory = std::function<std::unique_ptr<UiWindow>(int id)>;
void RegisterControlKind(int kind, ControlKindFactory factory);
bool ControlKindRegistered(int kind);
/// A kind's set-up step, run by the set-up pass once the window exists.
void RegisterControlSetup(int kind, std::function<void(UiWindow &)> setup);
/// The object the open binding of the host being made registered for the item; null when
/// there is none (a template loader's factory then makes its own).
std::unique_ptr<UiWindow> TakeBoundObject(const UiTemplateItem &item);

struct ControlEntry {
    int id = -1;
    int kind = BDLG_GENERAL;
    UiWindow *object = nullptr;
    std::unique_ptr<UiWindow> owned;  // until the object is bound to its item
    std::array<std::string, 5> alternative_texts;
    std::string caption_key;  // the template's text, read once by the first set-up pass
    bool keyed = false;
};

class ControlTable {
public:
    static constexpr int kMaxEntries = 200;
    static constexpr size_t kMaxCaptionKey = 39;

    /// host_name is the first part of every text key; the screen font is looked up at once.
    explicit ControlTable(std::string host_name);
    ~ControlTable();
    ControlTable(const ControlTable &) = delete;
    ControlTable &operator=(const ControlTable &) = delete;

    /// Registers the object: the index of its entry, or -1 (nothing registered, the object
    /// deleted) when the table is full or the next entry is occupied.
    int AddControl(int id, std::unique_ptr<UiWindow> object, int kind);
    /// The first object registered with the id. Kind 0 skips the kind check; another kind than
    /// the registered one shows "GetControlMismatch" and answers null. No entry shows
    /// "GetControlError".
    UiWindow *GetControl(int id, int kind);
    /// The first entry in use with an object and the id; null after "GetControlError".
    ControlEntry *FindEntry(int id);

    int AddStatic(int id, int top_aligned);
    int AddButton(int id);
    int AddBitmapButton(int id, int bitmap_id);
    int AddRadio(int id, int unused = 0);
    int AddCheck(int id, int unused = 0);
    int AddGroup(int id);
    int AddListBox(int id);
    int AddShade(int id);
    // The Unicode edit, the date, number and time fields (client/controls/edit_kinds.cpp).
    int AddUnicodeEdit(int id, const char *initial_utf8, int max_length, int read_only);
    int AddDateEdit(int id);
    int AddFloatEdit(int id, int integer_width, int decimals);
    int AddTimeEdit(int id);
    int AddDateDisplay(int id);
    int AddFloatDisplay(int id, int integer_width, int decimals);
    int AddTimeDisplay(int id);
    int AddGridListCtrl(int id);
    /// The edits of kinds 5, 6 and 7 (owner: the host; a negative length: no long-text button).
    int AddEdit(int id, int max_length);
    int AddMailerEdit(int id, int max_length);
    int AddReturnEdit(int id, int max_length);
    /// The expand edit (kind 5) with its list button; the combos (kinds 16 and 21) and the
    /// check lists (kinds 22 and 26). The code-table adders take the library as filter for the
    /// lists of one library's entries (CodeTableFilter); the Create forms make the window too
    /// (0 without a parent or when the window is not made).
    int AddExpandEdit(int id, const char *library, int max_length, int popup_template, const char *table,
                      const char *filter, int cache);
    int AddCombo(int id, int unused = 0);
    int AddExpandCombo(int id, const char *library, const char *table, const char *filter, int cache, int mode);
    int CreateExpandCombo(UiWindow *parent, int id, const UiRect &rect, const char *library, const char *table,
                          const char *filter, bool drop_list, int cache, int mode);
    int AddExpandListCtrl(int id, const char *library, const char *table, const char *filter, int cache,
                          int mode);
    int CreateExpandListCtrl(UiWindow *parent, int id, const UiRect &rect, const char *library,
                             const char *table, const char *filter, int cache, int mode);
    int AddCheckListCtrl(int id, int notification_id);
    /// A kind another layer registered (edits, combos, lists, browser, picture).
    int AddOfKind(int id, int kind);

    /// Registers the shades of the template's items 98, 99 and 97 that are not registered yet.
    void AddShades(const UiDialogTemplate &t);
    /// Makes the template loader create registered items as their objects until EndBinding:
    /// the host calls it before its window is made (its constructor), EndBinding once its
    /// controls exist. Of the open bindings, the latest whose host window exists binds.
    void BeginBinding(UiWindow *host);
    void EndBinding();
    /// The set-up pass over the bound objects: font, the kind's step, captions and text keys.
    void RunSetup();
    /// Empties the key list and forms the keys again without setting captions.
    void RebuildKeyList();
    /// A click command of the host: a registered control that acts on its own clicks is told,
    /// and so is such a companion of a control (a date edit's calendar button).
    bool ReflectCommand(const UiEvent &event);

    /// The object the binding makes for a template item: the registered one, else null.
    std::unique_ptr<UiWindow> TakeBound(const UiTemplateItem &item);

    int Count() const { return count_; }
    const ControlEntry &Entry(int index) const { return entries_[index]; }
    /// The entry for the host's own fields (a form view's alternative texts).
    ControlEntry &MutableEntry(int index) { return entries_[index]; }
    /// The first half of the set-up pass for one bound entry: the screen font and the kind's
    /// step (a form view forms its captions and keys itself).
    void PrepareEntry(int index);
    const std::string &HostName() const { return host_name_; }
    const std::vector<std::string> &KeyList() const { return keys_; }
    const FontSpec &ScreenFont() const { return font_; }
    UiWindow *Host() const { return host_; }

private:
    void SetupEntry(ControlEntry &e, bool captions);
    std::string host_name_;
    std::array<ControlEntry, kMaxEntries> entries_;
    int count_ = 0;
    FontSpec font_;
    std::vector<std::string> keys_;
    UiWindow *host_ = nullptr;
};
