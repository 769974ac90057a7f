#include "client/controls/expand_edit.h"

#include <cstdio>
#include <cstring>

#include "client/controls/custom_control.h"
#include "client/controls/frame_services.h"
#include "client/controls/request_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/fields.h"
#include "client/requests/common_requests.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/ui/backend.h"
#include "client/ui/menu.h"
#include "client/ui/picture.h"
#include "client/ui/placement.h"
#include "client/ui/resources.h"

namespace {

// The popup's list tells the popup that it lost the focus (wparam the window getting it).
constexpr int kMsgListFocusLost = 0x8002;
// The button's own message: the closed popup may go now.
constexpr int kMsgDestroyClosedPopup = 0x8001;
// The toolbar edit gives up 16 pixels: its button's 14 and 2 free.
constexpr int kToolBarShrink = 16;

bool RightToLeft() {
    LanguageTable *languages = CurrentLanguageTable();
    return languages && languages->Direction() == 'R';
}

UiRect ScreenRect(const UiWindow *w) {
    UiRect r = w->Rect();
    for (const UiWindow *p = w->Parent(); p; p = p->Parent()) {
        r.left += p->Rect().left;
        r.right += p->Rect().left;
        r.top += p->Rect().top;
        r.bottom += p->Rect().top;
    }
    return r;
}

// The text cut to at most n bytes, never inside a character.
std::string CutBytes(const std::string &s, int n) {
    if (n <= 0 || s.size() <= size_t(n)) return s;
    size_t at = size_t(n);
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return s.substr(0, at);
}

// The whole list of a field under the wait display; false (the failure shown over window)
// when Server refused it.
bool RequestWholeList(UiWindow *window, const std::string &own_library, const std::string &table,
                      const std::string &filter, int cache) {
    std::string library = own_library.empty() ? CurrentFrameServices().TemplateLibrary() : own_library;
    RequestResult out;
    FrameServerWait wait;
    RequestC0104::Instance()->ListAll(out, library, table, filter, cache != 0);
    wait.End();
    if (out.error_code == 0) return true;
    ShowRequestResult(window, out);
    return false;
}

// The resizer of the window that owns a control, when it keeps any.
void RebaseInOwner(UiWindow *control, UiWindow *owner) {
    auto *host = dynamic_cast<ResizerHost *>(owner);
    Resizer *resizer = host ? host->HostResizer() : CurrentFrameServices().OwnerResizer(owner);
    if (resizer && resizer->ControlCount() > 0) resizer->UpdateControl(control);
}

}  // namespace

int ExpandPopupTemplate(int list_kind) {
    switch (list_kind) {
    case 0: return kExpandTemplateX;
    case 2: return kExpandTemplateM;
    case 3: return kExpandTemplateL;
    default: return kExpandTemplateS;
    }
}

// ---- ExpandListBox ----

int64_t ExpandListBox::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    if (event.message == UI_LBUTTONDBLCLK) {
        int row = ItemFromPoint(PointY(event.lparam));
        if (row >= 0) SetSelection(row);
        if (app && popup_) app->Send(popup_, UI_COMMAND, MakeCommandParam(IDOK, UI_BN_CLICKED), 0);
        return 1;
    }
    if (event.message == UI_KILLFOCUS) {
        int64_t answer = AListBox::OnMessage(event);
        if (app && popup_) app->Send(popup_, kMsgListFocusLost, event.wparam, 0);
        return answer;
    }
    return AListBox::OnMessage(event);
}

// ---- ExpandListPopup ----

ExpandListPopup::ExpandListPopup(int template_id, VembaEdit *edit, const std::vector<std::string> &rows,
                                 std::string *pick, int max_length, const UiRect &work,
                                 const UiRect &button_rect, UiWindow *button)
    : UiDialog(template_id), table_("ExpandListPopup"), edit_(edit), rows_(rows), pick_(pick),
      max_length_(max_length), work_(work), button_rect_(button_rect), button_(button) {
    auto list = std::make_unique<ExpandListBox>(this);
    list_ = list.get();
    list_->DisableCaption();
    list_->DisableLineBubble();
    table_.BeginBinding(this);
    table_.AddControl(kExpandListBoxId, std::move(list), BDLG_ALISTBOX);
}

ExpandListPopup::~ExpandListPopup() {
    table_.EndBinding();
    Destroy();
}

void ExpandListPopup::Place() {
    UiRect r = Rect();
    int w = r.Width(), h = r.Height();
    int left;
    if (RightToLeft()) {
        left = button_rect_.left - w;
        if (left < 0) left = work_.left;
    } else {
        left = button_rect_.right;
        if (left + w > work_.right) left = work_.right - w;
    }
    int top = button_rect_.top;
    if (top + h > work_.bottom) top = work_.bottom - h;
    Move({left, top, left + w, top + h});
}

bool ExpandListPopup::OnInitDialog() {
    table_.EndBinding();
    table_.RunSetup();
    Place();
    list_->Move(ClientRect());
    for (size_t i = 1; i < rows_.size(); ++i) list_->AddLine(rows_[i]);
    // The line whose key is the edit's text, blanks collapsed on both sides, is preselected.
    std::string current = CollapsedBlanks(CutBytes(pick_ ? *pick_ : std::string(), max_length_));
    for (int i = 0; i < list_->Count(); ++i) {
        std::string key;
        list_->GetLineKey(&key, i);
        if (CollapsedBlanks(key) == current) {
            list_->SetSelection(i);
            list_->EnsureVisible(i);
            break;
        }
    }
    if (UiApp *app = CurrentUi()) app->SetFocus(list_);
    return false;  // the list has the focus
}

void ExpandListPopup::Close(int how) {
    if (UiApp *app = CurrentUi(); app && button_) app->Send(button_, kMsgExpandListClosed, how, 0);
}

void ExpandListPopup::OnOK() {
    int line = list_->Selection();
    if (line < 0) {
        // Nothing chosen: the popup closes and the edit keeps its value.
        if (pick_) pick_->clear();
        Close(2);
        return;
    }
    std::string key;
    list_->GetLineKey(&key, line);
    if (pick_) *pick_ = CollapsedBlanks(CutBytes(key, max_length_));
    Close(1);
}

void ExpandListPopup::OnCancel() { Close(2); }

int64_t ExpandListPopup::OnMessage(const UiEvent &event) {
    UiApp *app = CurrentUi();
    if (event.message == kMsgListFocusLost) {
        // The focus moving inside the popup is no loss.
        UiWindow *to = app ? app->FromHandle(int(event.wparam)) : nullptr;
        for (UiWindow *w = to; w; w = w->Parent())
            if (w == this) return 1;
        Close(2);
        return 1;
    }
    if (event.message == UI_COMMAND && ((event.wparam >> 16) & 0xFFFF) == kNotifyEnter &&
        (event.wparam & 0xFFFF) == kExpandListBoxId) {
        OnOK();
        return 0;
    }
    return UiDialog::OnMessage(event);
}

// ---- ExpandListButton ----

ExpandListButton::ExpandListButton(UiWindow *owner, VembaEdit *edit, const std::string &table,
                                   const std::string &filter, const std::string &library,
                                   std::string *pick, int max_length, int popup_template, int cache)
    : UiWindow(UiKind::Button), owner_(owner), edit_(edit), table_(table), filter_(filter),
      library_(library), pick_(pick), max_length_(max_length), popup_template_(popup_template),
      cache_(cache) {
    int first = RightToLeft() ? kExpandButtonBitmapRtl : kExpandButtonBitmapLtr;
    for (int i = 0; i < 4; ++i) files_.push_back(BitmapPath(first + i));
    SetIconId(first, false);
}

ExpandListButton::~ExpandListButton() {
    popup_.reset();
    closed_.reset();
    Destroy();
}

void ExpandListButton::SetTexts(const std::string *filter, const std::string *library) {
    if (filter) filter_ = *filter;
    if (library) library_ = *library;
}

bool ExpandListButton::OpenList() {
    UiApp *app = CurrentUi();
    if (!app || !owner_ || !edit_) return false;
    std::string text;
    edit_->GetWindowTextString(&text);
    if (pick_) *pick_ = CutBytes(text, max_length_);
    if (!RequestWholeList(owner_, library_, table_, filter_, cache_)) return false;
    RequestC0104 &list = *RequestC0104::Instance();
    popup_template_ = ExpandPopupTemplate(list.ListKind());
    UiRect button = ScreenRect(this);
    UiRect work = app->Backend().WorkArea();
    ClosePopup(0);
    closed_.reset();
    popup_ = std::make_unique<ExpandListPopup>(popup_template_, edit_, list.Items(), pick_, max_length_,
                                               work, button, this);
    popup_open_ = popup_->ShowModeless(edit_);
    if (!popup_open_) popup_.reset();
    return popup_open_;
}

void ExpandListButton::OnReflectedClick() {
    if (Enabled()) OpenList();
}

void ExpandListButton::ClosePopup(int) {
    if (!popup_) return;
    popup_open_ = false;
    // The popup may be inside its own handlers: hidden now, its window and object go once the
    // queue reaches the button.
    popup_->Show(false);
    closed_ = std::move(popup_);
    if (UiApp *app = CurrentUi()) app->Post(this, kMsgDestroyClosedPopup, 0, 0);
}

int64_t ExpandListButton::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case kMsgDestroyClosedPopup:
        closed_.reset();
        return 1;
    case UI_COMMAND:
        // F4 in the edit clicks the button.
        if ((event.wparam & 0xFFFF) == uint16_t(Id()) && ((event.wparam >> 16) & 0xFFFF) == UI_BN_CLICKED) {
            OnReflectedClick();
            return 1;
        }
        break;
    case kMsgExpandListClosed: {
        if (!popup_open_) return 0;
        ClosePopup(int(event.wparam));
        UiApp *app = CurrentUi();
        if (event.wparam == 1 && edit_ && app) {
            edit_->SetText(pick_ ? *pick_ : std::string());
            if (UiWindow *owner = edit_->Owner()) {
                SendControlNotification(owner, edit_, UI_EN_CHANGE);
                app->Send(owner, kMsgEditChanged, edit_->ControlId(), 0);
                SendControlNotification(owner, edit_, kNotifyEditReturn);
            }
        }
        if (app && edit_ && edit_->Exists()) app->SetFocus(edit_);
        return 1;
    }
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}

// ---- AExpandEdit ----

AExpandEdit::AExpandEdit(UiWindow *parent, int id, int max_length, int popup_template,
                         const char *library, const char *table, const char *filter, int cache)
    : VembaEdit(parent, id, max_length), expand_owner_(parent), table_(table ? table : ""),
      filter_(filter ? filter : ""), library_(library ? library : ""),
      expand_max_(max_length < 0 ? -max_length : max_length), popup_template_(popup_template),
      cache_(cache) {
    table_ = table_.substr(0, 40);
    filter_ = filter_.substr(0, 100);
    library_ = library_.substr(0, 5);
}

AExpandEdit::~AExpandEdit() { list_button_.reset(); }

void AExpandEdit::OnCreated() {
    VembaEdit::OnCreated();
    if (Parent()) SetupControl();
}

void AExpandEdit::SetupControl() {
    VembaEdit::SetupControl();
    UiWindow *owner = expand_owner_ ? expand_owner_ : Parent();
    if (list_button_ || !Exists() || !Parent() || !owner) return;
    // The edit gives up the button's width: on its right, or on its left in a right-to-left
    // language; the button stands beside it, past the long-text button when there is one.
    UiRect r = Rect();
    bool rtl = RightToLeft();
    Move(rtl ? UiRect{r.left + kExpandButtonWidth, r.top, r.right, r.bottom}
             : UiRect{r.left, r.top, r.right - kExpandButtonWidth, r.bottom});
    list_button_ = std::make_unique<ExpandListButton>(owner, this, table_, filter_, library_, &pick_,
                                                      expand_max_, popup_template_, cache_);
    if (!list_button_->Create(Parent(), kExpandListButtonId, {0, 0, kExpandButtonWidth, r.Height()}, "",
                              0)) {
        list_button_.reset();
        return;
    }
    PlaceListButton();
    list_button_->Enable(Enabled() && !(Style() & UI_READONLY));
    RebaseInOwner(this, owner);
}

void AExpandEdit::PlaceListButton() {
    if (!list_button_ || !list_button_->Exists()) return;
    UiRect r = Rect();
    LongTextButton *lt = LongText();
    bool beside_long = lt && lt->Exists();
    if (RightToLeft()) {
        int right = beside_long ? lt->Rect().left - 1 : r.left;
        list_button_->Move({right - kExpandButtonWidth, r.top, right, r.bottom});
    } else {
        int left = beside_long ? lt->Rect().right + 1 : r.right;
        list_button_->Move({left, r.top, left + kExpandButtonWidth, r.bottom});
    }
}

void AExpandEdit::SetReadOnly(bool on) {
    if (list_button_) {
        list_button_->Enable(!on && Enabled());
        if (UiApp *app = CurrentUi()) app->Invalidate(list_button_.get());
    }
    VembaEdit::SetReadOnly(on);
}

void AExpandEdit::SetExpandTexts(const char *filter, const char *library) {
    std::string f, l;
    if (filter) filter_ = f = std::string(filter).substr(0, 100);
    if (library) library_ = l = std::string(library).substr(0, 5);
    if (list_button_) list_button_->SetTexts(filter ? &f : nullptr, library ? &l : nullptr);
}

void AExpandEdit::PickEntry(int index, bool notify) {
    if (!RequestWholeList(this, library_, table_, filter_, cache_)) return;
    const std::vector<std::string> &rows = RequestC0104::Instance()->Items();
    if (index < 0 || size_t(index) + 1 >= rows.size()) return;
    pick_ = CutBytes(ScreenLineKey(rows[size_t(index) + 1].c_str()), expand_max_);
    SetText(pick_);
    UiApp *app = CurrentUi();
    UiWindow *owner = expand_owner_ ? expand_owner_ : Parent();
    if (notify && owner) SendControlNotification(owner, this, kNotifyEditReturn);
    if (app && Exists()) app->SetFocus(this);
}

bool AExpandEdit::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (app && app->Focus() == this) {
        if (key.vk == kVkF4 && key.modifiers == 0) {
            if (list_button_ && list_button_->Exists() && list_button_->Visible() && list_button_->Enabled()) {
                app->Send(list_button_.get(), UI_COMMAND,
                          MakeCommandParam(kExpandListButtonId, UI_BN_CLICKED), list_button_->Handle());
                return true;
            }
            return VembaEdit::PreTranslateKey(key);
        }
        if (key.vk == VK_RETURN && key.modifiers == 0 && enter_notify_) {
            UiWindow *owner = expand_owner_ ? expand_owner_ : Parent();
            if (owner) PostControlNotification(owner, this, kNotifyEditReturn);
            return true;
        }
    }
    return VembaEdit::PreTranslateKey(key);
}

int64_t AExpandEdit::OnMessage(const UiEvent &event) {
    int64_t answer = VembaEdit::OnMessage(event);
    if (!list_button_ || !list_button_->Exists()) return answer;
    switch (event.message) {
    case UI_MOVE:
    case UI_SIZE: PlaceListButton(); break;
    case UI_SHOWWINDOW: list_button_->Show(event.wparam != 0); break;
    case UI_ENABLE: list_button_->Enable(event.wparam != 0 && !(Style() & UI_READONLY)); break;
    default: break;
    }
    return answer;
}

// ---- The toolbar's expand edit ----

void ToolBarExpandButton::OnReflectedClick() {
    UiWindow *main = CurrentFrameServices().MainWindow();
    UiApp *app = CurrentUi();
    if (!main || !app) {
        std::fprintf(stderr, "controls: no main window; the toolbar command %d goes nowhere\n", Id());
        return;
    }
    app->Send(main, UI_COMMAND, MakeCommandParam(Id(), UI_BN_CLICKED), 0);
}

ToolBarExpandEdit::ToolBarExpandEdit(UiWindow *parent, int id, int command_id, int max_length)
    : VembaEdit(parent, id, max_length), button_id_(command_id) {}

ToolBarExpandEdit::~ToolBarExpandEdit() { button_.reset(); }

void ToolBarExpandEdit::OnCreated() {
    VembaEdit::OnCreated();
    if (button_id_ == -1 || !Parent()) {
        // Without its command the edit has nothing to offer: its window is refused.
        Destroy();
        return;
    }
    UiRect r = Rect();
    Move({r.left, r.top, r.right - kToolBarShrink, r.bottom});
    LongTextButton *lt = LongText();
    int left = lt && lt->Exists() ? lt->Rect().right + 1 : r.right - kToolBarShrink;
    auto button = std::make_unique<ToolBarExpandButton>(this);
    if (!button->Create(Parent(), button_id_, {left, r.top, left + kExpandButtonWidth, r.bottom}, "",
                        UI_TABSTOP))
        return;
    button->LoadButtonBitmaps();
    button->Move({left, r.top, left + kExpandButtonWidth, r.bottom});
    button->SetIconId(button->BitmapId(), false);
    // Its picture is the model's, so that a back end that made the button already shows it.
    auto picture = std::make_shared<UiImage>();
    if (UiLoadPicture(BitmapPath(button->BitmapId()), picture.get())) button->SetPicture(picture);
    button->Enable(Enabled());
    button_ = std::move(button);
}

void ToolBarExpandEdit::EnableButton(bool on) {
    if (button_) button_->Enable(on);
}

int64_t ToolBarExpandEdit::OnMessage(const UiEvent &event) {
    int64_t answer = VembaEdit::OnMessage(event);
    if (event.message == UI_ENABLE && button_) button_->Enable(event.wparam != 0);
    return answer;
}

// ---- The control table's expand edit ----

int ControlTable::AddExpandEdit(int id, const char *library, int max_length, int popup_template,
                                const char *table, const char *filter, int cache) {
    return AddControl(id,
                      std::make_unique<AExpandEdit>(host_, id, max_length, popup_template, library, table,
                                                    filter, cache),
                      BDLG_EDIT);
}
