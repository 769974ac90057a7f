#include "client/frame/form_view.h"

#include <algorithm>
#include <string_view>
#include <cstdio>
#include <cstdlib>

#include "client/controls/frame_services.h"
#include "client/controls/tab_browser.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/frame/form_dialog.h"
#include "client/frame/form_properties.h"
#include "client/frame/help.h"
#include "client/frame/host_steps.h"
#include "client/frame/picture.h"
#include "client/frame/screen_tabs.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/painter.h"

namespace {

// A web browser control is the interface's browser view: it is never hidden, since the
// browser would drop its page, but parked at the empty rectangle.
bool IsWebBrowser(const UiWindow *w) { return w && w->Kind() == UiKind::WebBrowser; }

bool IsCaptionKind(int kind) { return ControlKindWord(kind) != nullptr; }

TextResources &Texts(TextResources &local) {
    return CurrentTextResources() ? *CurrentTextResources() : local;
}

std::string Cut(const char *text, size_t n) {
    std::string s = text ? text : "";
    return s.size() > n ? s.substr(0, n) : s;
}

bool Focusable(const UiWindow *w) {
    switch (w->Kind()) {
    case UiKind::Static:
    case UiKind::Group:
    case UiKind::StatusBar:
        return false;
    default:
        return w->Kind() >= UiKind::Static;
    }
}

}  // namespace

ABaseFormView::ABaseFormView(const std::string &name, int template_id)
    : UiDialog(template_id, UiKind::View), name_(name), table_(name) {
    RegisterPictureKind();
    table_.BeginBinding(this);
}

ABaseFormView::~ABaseFormView() {
    bubble_.reset();
    table_.EndBinding();
}

int ABaseFormView::AddControl(int id, std::unique_ptr<UiWindow> object, int kind) {
    int index = table_.AddControl(id, std::move(object), kind);
    SyncStates();
    return index;
}

int ABaseFormView::AddScreenTabCtrl(int id, int screen_count) {
    auto tabs = std::make_unique<AScreenTabCtrl>(this, screen_count);
    AScreenTabCtrl *kept = tabs.get();
    int index = AddControl(id, std::move(tabs), BDLG_TAB_CTRL);
    if (index >= 0) tabs_ = kept;
    return index;
}

void ABaseFormView::SyncStates() {
    // Every registration, through the form's adder or the table's, has its state entry, in
    // the order of the registrations.
    for (; synced_ < table_.Count(); ++synced_) states_.push_back({table_.Entry(synced_).id, -1, -1, 1});
}

bool ABaseFormView::CreateForm(UiWindow *parent, const UiRect &rect) {
    UiDialogTemplate t;
    if (!LoadDialogTemplate(TemplateId(), &t)) return false;
    // Shades first, as the template holds them.
    table_.AddShades(t);
    SyncStates();
    if (!CreateFromTemplate(parent)) return false;
    content_w_ = Rect().Width();
    content_h_ = Rect().Height();
    // The template's margin beyond its controls, kept below and right of them when scrolled.
    {
        int right = 0, bottom = 0;
        for (const UiWindow *c : Children()) {
            right = std::max(right, c->Rect().right);
            bottom = std::max(bottom, c->Rect().bottom);
        }
        margin_w_ = std::max(0, content_w_ - right);
        margin_h_ = std::max(0, content_h_ - bottom);
    }
    // The controls stand where the template puts them: the resizer measures from the
    // template's size, not from the pane's that the view is moved to next.
    const UiRect laid = ClientRect();
    if (laid.Width() > 0 && laid.Height() > 0) {
        resizer_.SetReferenceSize(laid.Width(), laid.Height());
        first_size_ = 1;
        template_h_ = laid.Height();
    }
    Move(rect);
    Show(true);  // a view shows in its pane at once
    OnInitialUpdate();
    return true;
}

bool ABaseFormView::OnInitDialog() {
    table_.EndBinding();
    return false;  // the initial update gives the focus
}

void ABaseFormView::SetTitle(const std::string &utf8) { SetText(Utf8ToAnsi(utf8.c_str())); }

void ABaseFormView::OnInitialUpdate() {
    if (initialised_) {
        UiRect c = ClientRect();
        resizer_.SetReferenceSize(c.Width(), c.Height());
        for (int i = 0; i < table_.Count(); ++i) {
            UiWindow *w = table_.Entry(i).object;
            if (w && w->Exists()) resizer_.UpdateControl(w);
        }
        return;
    }
    initialised_ = 1;
    SetupPass();
    ApplyHostSizeFactor(*this, table_);
    if (resizer_.ControlCount() > 0) {
        std::vector<int> ids = resizer_.ControlIds();
        for (int i = 0; i < table_.Count(); ++i) {
            int id = table_.Entry(i).id;
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
            if (UiApp *app = CurrentUi())
                app->MessageBox(this, "", "Dialog: " + name_ + "\nMismatch in AddToResizer:\nControl ID = " +
                                              std::to_string(id), UiBoxStyle{});
            return;
        }
    }
    AddScreenAccelerators();
    char first[3];
    ReadAnySetting("FirstTab", name_.c_str(), "0", first, sizeof first, 1, false);
    first_screen_ = std::atoi(first);
    if (first_screen_ > 0) --first_screen_;  // the setting counts from 1; 0 means none
    else first_screen_ = 0;
    ShowModeCaption(0, nullptr);
    OnFormInitialized();
    // The controls registered, they take the view's present size.
    LayOut();
}

void ABaseFormView::SetupPass() {
    keys_.clear();
    for (int i = 0; i < table_.Count(); ++i) {
        ControlEntry &e = table_.MutableEntry(i);
        if (!e.object || e.owned || e.kind == BDLG_SHADE) continue;
        table_.PrepareEntry(i);
        const char *word = ControlKindWord(e.kind);
        if (!word) continue;
        if (!e.keyed) {
            e.caption_key = e.object->Text().substr(0, ControlTable::kMaxCaptionKey);
            e.keyed = true;
        }
        if (e.alternative_texts[0].empty()) e.alternative_texts[0] = e.caption_key;
        for (const auto &alt : e.alternative_texts) {
            if (alt.empty()) continue;
            std::string key = name_ + "." + word + "." + alt;
            if (std::find(keys_.begin(), keys_.end(), key) != keys_.end()) continue;
            if (int(keys_.size()) < std::min(table_.Count(), ControlTable::kMaxEntries)) keys_.push_back(key);
        }
        SetCaption(e);
    }
    CaptionUnregisteredControls(*this, table_, name_);
    OnControlsCreated();
}

void ABaseFormView::SetCaption(ControlEntry &e) {
    const char *word = ControlKindWord(e.kind);
    if (!word || e.alternative_texts[0].empty() || !e.object) return;
    TextResources local;
    std::string caption = Texts(local).GetControlText(name_, word, e.alternative_texts[0], "");
    if (e.kind == BDLG_STATIC || e.kind == BDLG_GROUP) {
        if (auto *s = dynamic_cast<AStaticText *>(e.object)) s->SetText(caption);
    } else if (auto *b = dynamic_cast<VembaButton *>(e.object)) {
        b->SetCaption(caption);
    }
}

// ---- Screens ----

void ABaseFormView::AddScreenAccelerators() {
    if (!tabs_ || tabs_->TabCount() < 2) return;
    for (int i = 0; i < tabs_->TabCount(); ++i) {
        std::string key = "Alt+[" + std::to_string(i + 1) + "]";
        accelerators_.AddKey(kScreenKeyCommand + i, key.c_str(), false);
    }
    accelerators_.Rebuild();
}

void ABaseFormView::RemoveScreenAccelerators() {
    if (!tabs_ || tabs_->TabCount() < 2) return;
    for (int i = 0; i < tabs_->TabCount(); ++i) accelerators_.RemoveCommand(kScreenKeyCommand + i);
    accelerators_.Rebuild();
}

void ABaseFormView::ShowScreen(int screen) {
    HideBubble();
    ScrollTo(0, 0);
    SyncStates();
    if (states_.empty()) return;
    for (const auto &s : states_) {
        if (s.id == -1 || s.screen == -2) continue;
        UiWindow *item = Item(s.id);
        if (!item) continue;
        bool browser = IsWebBrowser(item);
        if (s.screen == -3) {
            if (browser) item->Move({0, 0, 0, 0});
            else if (item->Visible()) item->Show(false);
        } else if (s.screen == -1) {
            if (!browser && !item->Visible()) item->Show(true);
        } else if (s.screen == screen) {
            if (browser) item->Move(resizer_.GetOriginalRect(item));
            else item->Show(true);
        } else if (browser) {
            if (!(item->Rect() == UiRect{})) item->Move({0, 0, 0, 0});
        } else if (item->Visible()) {
            item->Show(false);
        }
    }
    if (IsActivePane()) FocusFirstControl();
}

void ABaseFormView::SetControlState(int id, int screen) {
    if (!Item(id)) {
        ShowDiagnostic(this, "GetControlError", "d s", {id, std::string()});
        return;
    }
    SyncStates();
    for (auto &s : states_)
        if (s.id == id) {
            s.screen = screen;
            return;
        }
    states_.push_back({id, screen, -1, 1});
}

// ---- Mode text, dialog mode, focus ----

void ABaseFormView::ShowModeCaption(int mode, const char *text) {
    if (dialog_mode_) return;
    TextResources local;
    std::string shown;
    // The views that pass "NewMode" mean the default words, not the key itself.
    if (mode == 2 && text && std::string_view(text) != "NewMode") shown = text;
    else if (mode == 2) shown = Texts(local).GetControlText("ExpandForm", "ModeStatic", "NewMode", "");
    else if (mode == 3) shown = Texts(local).GetControlText("ExpandForm", "ModeStatic", "DuplicateMode", "");
    CurrentFrameServices().SetStatusText(Cut(shown.c_str(), kMaxModeText));
}

void ABaseFormView::SetDialogMode(int mode) {
    dialog_mode_ = mode;
    if (mode == 1 && Item(IDCANCEL))
        if (VembaButton *cancel = GetButton(IDCANCEL)) cancel->Show(true);
}

void ABaseFormView::FocusFirstControl() {
    UiApp *app = CurrentUi();
    if (!app) return;
    for (UiWindow *c : Children()) {
        if (!c->Visible() || !c->Enabled() || !Focusable(c)) continue;
        if (c->Kind() == UiKind::Edit && (c->Style() & UI_READONLY)) continue;
        // A tab browser, and its tab strip, take the first focus only when marked for it.
        const ATabBrowser *browser = dynamic_cast<const ATabBrowser *>(c);
        if (auto *strip = dynamic_cast<const ABrowseTabCtrl *>(c)) browser = strip->Browser();
        if (browser && !browser->FocusFirst()) continue;
        app->SetFocus(c);
        return;
    }
}

namespace {

// The main tab view of the frame's main pane. It lands with the main frame: until then a
// main pane has no page to take an overview or a refresh, which is logged once.
void MainTabPageAbsent(const char *what) {
    static bool logged = false;
    if (!logged) std::fprintf(stderr, "frame: no main tab view yet (%s)\n", what);
    logged = true;
}

}  // namespace

void ABaseFormView::SetOverviewText(const std::string &text, const void *data, int flag) {
    (void)text, (void)data, (void)flag;
    if (dialog_mode_ || !CurrentUi() || !CurrentUi()->MainWindow() || !CurrentFrameServices().MainPane())
        return;
    MainTabPageAbsent("overview text");
}

void ABaseFormView::RefreshMainTabPage() {
    if (dialog_mode_ || !CurrentUi() || !CurrentUi()->MainWindow() || !CurrentFrameServices().MainPane())
        return;
    MainTabPageAbsent("page refresh");
}

int ABaseFormView::SmallestHeight() const {
    int width = 0, height = 0;
    resizer_.GetReferenceSize(&width, &height);
    if (height <= 0) return template_h_;
    // Each control's place at the reference height and how its edges follow the bottom edge;
    // a control the resizer does not know stays where the template put it.
    struct Place { UiRect r; bool top_moves, bottom_moves, combo; };
    std::vector<Place> places;
    for (const UiWindow *c : Children()) {
        if (bubble_ && c == &bubble_->Window()) continue;
        const Resizer::Entry *entry = nullptr;
        for (const Resizer::Entry &e : resizer_.Entries())
            if (e.control == c) {
                entry = &e;
                break;
            }
        UiRect r = entry ? entry->base : c->Rect();
        if (!entry) r = {r.left + scroll_x_, r.top + scroll_y_, r.right + scroll_x_, r.bottom + scroll_y_};
        if (r.Width() <= 0 || r.Height() <= 0) continue;  // parked
        const int f = entry ? entry->flags : ANCHOR_LEFT | ANCHOR_TOP;
        const bool bottom = (f & ANCHOR_BOTTOM) != 0;
        places.push_back({r, bottom && !(f & ANCHOR_TOP), bottom, c->Kind() == UiKind::Combo});
    }
    int least = 0;
    for (const Place &p : places) {
        if (p.top_moves) least = std::max(least, height - p.r.top);
        else if (p.bottom_moves) least = std::max(least, height - p.r.Height() + kLeastStretched);
        else if (!p.combo) least = std::max(least, p.r.bottom);
    }
    // A control above another in the same columns: the gap between them closes by what the pane
    // lacks where the lower one moves up and the upper one does not.
    for (const Place &a : places)
        for (const Place &b : places)
            if (!a.combo && !a.bottom_moves && b.top_moves && a.r.bottom <= b.r.top && a.r.left < b.r.right &&
                b.r.left < a.r.right)
                least = std::max(least, height - (b.r.top - a.r.bottom));
    // A form wider than its window shows a horizontal scroll bar below its controls.
    return std::min(least, template_h_);
}

int ABaseFormView::StretchedHeight() const {
    int width = 0, height = 0;
    resizer_.GetReferenceSize(&width, &height);
    int least = 0;
    for (const Resizer::Entry &e : resizer_.Entries())
        if ((e.flags & ANCHOR_TOP) && (e.flags & ANCHOR_BOTTOM))
            least = std::max(least, height - e.base.Height() + kLeastStretched);
    return std::min(least, template_h_);
}

// ---- Scrolling ----

void ABaseFormView::ScrollTo(int x, int y) {
    UpdateScrollBars();
    UiRect c = ClientRect();
    const ScrollBarState &v = ScrollBar(true), &h = ScrollBar(false);
    x = std::clamp(x, 0, h.shown ? std::max(0, h.range - c.Width()) : 0);
    y = std::clamp(y, 0, v.shown ? std::max(0, v.range - c.Height()) : 0);
    int dx = x - scroll_x_, dy = y - scroll_y_;
    if (dx == 0 && dy == 0) return;
    scroll_x_ = x;
    scroll_y_ = y;
    // The contents move under the window; the resizer's rectangles stay the unscrolled ones.
    for (UiWindow *child : std::vector<UiWindow *>(Children())) {
        if (bubble_ && child == &bubble_->Window()) continue;
        UiRect r = child->Rect();
        if (IsWebBrowser(child) && r == UiRect{}) continue;  // parked
        child->Move({r.left - dx, r.top - dy, r.right - dx, r.bottom - dy});
    }
    UpdateScrollBars();
}

bool ABaseFormView::UpdateScrollBars() {
    const int bar = kScrollBarThickness;
    const int w = Rect().Width(), h = Rect().Height();
    // What the bars scroll over: the sizes the program set, else the place the controls take as
    // laid out, with the template's margin beyond them. A control that follows the right (bottom)
    // edge is placed from that edge, so scrolling could never bring it in: it asks for no room
    // that way, and a pane narrower than the template shows no bar while such controls fit.
    int range_w = content_w_, range_h = content_h_, reach_w = content_w_, reach_h = content_h_;
    if (!scroll_sizes_set_) {
        reach_w = reach_h = 0;
        for (const UiWindow *c : Children()) {
            if (bubble_ && c == &bubble_->Window()) continue;
            const UiRect r = c->Rect();
            if (r.Width() <= 0 || r.Height() <= 0) continue;  // parked
            int f = ANCHOR_LEFT | ANCHOR_TOP;
            for (const Resizer::Entry &e : resizer_.Entries())
                if (e.control == c) f = e.flags;
            if (!(f & ANCHOR_RIGHT)) reach_w = std::max(reach_w, r.right + scroll_x_);
            // A combo's rectangle holds its drop-down list below it.
            if (!(f & ANCHOR_BOTTOM) && c->Kind() != UiKind::Combo) reach_h = std::max(reach_h, r.bottom + scroll_y_);
        }
        range_w = reach_w + margin_w_;
        range_h = reach_h + margin_h_;
    }
    bool vertical = false, horizontal = false;
    // A window too small to hold a bar beside some contents shows none (a bar of no length is
    // no use and a fault to the native toolkit).
    if (w > 2 * bar && h > 2 * bar) {
        vertical = reach_h > h;
        horizontal = reach_w > w - (vertical ? bar : 0);
        if (horizontal && !vertical) vertical = reach_h > h - bar;
    }
    const int cw = w - (vertical ? bar : 0), ch = h - (horizontal ? bar : 0);
    const ScrollBarState v = vertical ? ScrollBarState{true, std::max(range_h, ch), ch, scroll_y_} : ScrollBarState{};
    const ScrollBarState hz = horizontal ? ScrollBarState{true, std::max(range_w, cw), cw, scroll_x_} : ScrollBarState{};
    const bool changed = v.shown != ScrollBar(true).shown || hz.shown != ScrollBar(false).shown;
    SetScrollBar(true, v);
    SetScrollBar(false, hz);
    return changed;
}

void ABaseFormView::OnScrollBar(bool vertical, int code, int position) {
    const ScrollBarState &b = ScrollBar(vertical);
    if (!b.shown) return;
    int at = b.position;
    switch (code) {
    case UI_SB_LINEUP: at -= kScrollStep; break;
    case UI_SB_LINEDOWN: at += kScrollStep; break;
    case UI_SB_PAGEUP: at -= b.page; break;
    case UI_SB_PAGEDOWN: at += b.page; break;
    case UI_SB_THUMBPOSITION:
    case UI_SB_THUMBTRACK: at = position; break;
    case UI_SB_TOP: at = 0; break;
    case UI_SB_BOTTOM: at = b.range; break;
    default: return;
    }
    HideBubble();
    if (vertical) ScrollTo(scroll_x_, at);
    else ScrollTo(at, scroll_y_);
}

void ABaseFormView::OnWheel(int delta) {
    // Three lines a notch, away from the user up.
    const bool vertical = ScrollBar(true).shown;
    if (!vertical && !ScrollBar(false).shown) return;
    HideBubble();
    const int by = -delta * 3 * kScrollStep / 120;
    if (vertical) ScrollTo(scroll_x_, scroll_y_ + by);
    else ScrollTo(scroll_x_ + by, scroll_y_);
}

void ABaseFormView::SetScrollSizes(int width, int height) {
    scroll_sizes_set_ = true;
    content_w_ = std::max(0, width);
    content_h_ = std::max(0, height);
    ScrollTo(scroll_x_, scroll_y_);
}

void ABaseFormView::ScrollIntoView(UiWindow *control) {
    UiRect v = ClientRect();
    auto k = [&] { return control->Rect(); };
    if (k().bottom <= v.bottom && k().top >= v.top) return;
    int vstep = k().top < v.top ? -kScrollStep : kScrollStep;
    int hstep = k().left < v.left ? -kScrollStep : kScrollStep;
    // Each loop stops once its condition holds no more, its position would go below 0, or
    // a step no longer moves the control.
    auto run = [&](auto condition, bool vertical, int step) {
        while (condition()) {
            int x = scroll_x_ + (vertical ? 0 : step), y = scroll_y_ + (vertical ? step : 0);
            if (x < 0 || y < 0) return;
            UiRect before = k();
            ScrollTo(x, y);
            if (k() == before) return;
        }
    };
    run([&] { return v.bottom < k().bottom + kScrollBar + 10; }, true, vstep);
    run([&] { return k().top - kScrollBar - 10 < v.top; }, true, vstep);
    run([&] { return v.right < k().right + kScrollBar + 10; }, false, hstep);
    run([&] { return k().left - kScrollBar - 10 < v.left; }, false, hstep);
}

// ---- Positions ----

int ABaseFormView::SetSlotData(int id, int position) {
    if (!bubble_) {
        auto bubble = std::make_unique<UiPopupText>();
        if (!bubble->Create(this)) return 0;
        UiFont font;
        const FontSpec &screen = table_.ScreenFont();
        if (!screen.face.empty()) font.face = screen.face;
        if (screen.height > 0) font.height = screen.height;
        font.bold = screen.bold;
        bubble->SetFont(font);
        bubble->Hide();
        bubble_ = std::move(bubble);
    }
    SyncStates();
    for (auto &s : states_)
        if (s.id == id) {
            s.position = position;
            return 1;
        }
    ShowDiagnostic(this, "GetSlotError", "d s", {id, name_});
    return 1;
}

void ABaseFormView::GoPosition(int position, const std::string &text) {
    HideBubble();
    SyncStates();
    for (const auto &s : states_) {
        if (s.position != position) continue;
        if (tabs_) tabs_->SelectTab(s.screen);
        UiWindow *item = Item(s.id);
        if (!item) return;
        if (UiApp *app = CurrentUi()) app->SetFocus(item);
        ScrollIntoView(item);
        if (bubble_ && bubble_->Exists()) {
            std::string cut = Cut(text.c_str(), UiPopupText::kMaxText);
            size_t chars = 0;
            for (unsigned char c : cut) chars += (c & 0xC0) != 0x80;
            bubble_->SetWidth(bubble_->TextExtent(cut) - int(chars) + 10);
            bubble_->Show(cut, item->Rect());
        }
        return;
    }
    if (position == kSilentPosition) return;
    ShowDiagnostic(this, "GoPositionError", "d s", {position, name_});
}

void ABaseFormView::HideBubble() {
    if (bubble_) bubble_->Hide();
}

// ---- Alternative captions ----

void ABaseFormView::SetAlternativeTexts(int id, const char *t1, const char *t2, const char *t3,
                                        const char *t4, const char *t5) {
    const char *texts[5] = {t1, t2, t3, t4, t5};
    for (int i = 0; i < table_.Count(); ++i) {
        ControlEntry &e = table_.MutableEntry(i);
        if (!e.object || e.id != id) continue;
        for (int n = 0; n < 5; ++n)
            if (texts[n] && *texts[n]) e.alternative_texts[size_t(n)] = Cut(texts[n], kMaxAlternativeText);
    }
}

void ABaseFormView::SetUpdateCaption(int id) {
    for (int i = 0; i < table_.Count(); ++i) {
        ControlEntry &e = table_.MutableEntry(i);
        if (e.object && e.id == id) e.alternative_texts = {"Update", "Add", "", "", ""};
    }
}

void ABaseFormView::SetUpdateCaptionB(int id) {
    for (int i = 0; i < table_.Count(); ++i) {
        ControlEntry &e = table_.MutableEntry(i);
        if (e.object && e.id == id) e.alternative_texts = {"Update", "", "", "", ""};
    }
}

void ABaseFormView::SetControlAltText(int id, int n) {
    const ControlEntry *e = nullptr;
    for (int i = 0; i < table_.Count() && !e; ++i)
        if (table_.Entry(i).object && table_.Entry(i).id == id) e = &table_.Entry(i);
    if (!e) {
        ShowDiagnostic(this, "SetControlAltTextError1", "d s", {id, name_});
        return;
    }
    if (n < 1 || n > 5) {
        ShowDiagnostic(this, "SetControlAltTextError3", "d s d", {id, name_, n});
        return;
    }
    if (e->alternative_texts[size_t(n - 1)].empty()) {
        ShowDiagnostic(this, "SetControlAltTextError2", "d d s", {n, id, name_});
        return;
    }
    SetButtonText(id, e->alternative_texts[size_t(n - 1)]);
}

void ABaseFormView::SetButtonText(int id, const std::string &key) {
    if (key.empty()) return;
    VembaButton *button = GetButton(id);
    if (!button) return;
    TextResources local;
    button->SetCaption(Texts(local).GetControlText(name_, "Btn", key, ""));
}

// ---- Linked controls, the whole form ----

void ABaseFormView::LinkControls(int key, int id, int label) { links_.push_back({id, key, label}); }

void ABaseFormView::DisableLinkedControls() {
    if (!armed_) return;
    EnableLinkedControls(0);
    armed_ = 1;
}

void ABaseFormView::EnableLinkedControls(int flag) {
    armed_ = 0;
    for (const auto &p : links_) {
        if (!FindLinked(p.id)) continue;
        EnableControl(p.id, flag);
        EnableControl(p.label, flag);
    }
}

UiWindow *ABaseFormView::FindLinked(int id) {
    // Any registered control: the labels are static texts, which a button lookup refuses.
    return GetControl(id, BDLG_NONE);
}

void ABaseFormView::EnableControl(int id, int flag) {
    if (id == -1 || !Item(id)) return;
    if (UiWindow *c = FindLinked(id)) c->Enable(flag != 0);
}

void ABaseFormView::SyncLinkedLabel(int key) {
    for (const auto &p : links_) {
        if (p.key != key) continue;
        if (UiWindow *c = FindLinked(p.id)) EnableControl(p.label, c->Enabled() ? 1 : 0);
        return;
    }
}

int ABaseFormView::OnControlChanged(int id) {
    HideBubble();
    if (!armed_ || id == -1) return 1;
    SyncStates();
    int screen = -1;
    for (const auto &s : states_)
        if (s.id != -1 && s.id == id) {
            screen = s.screen;
            break;
        }
    for (const auto &p : links_)
        if (screen == -1 || p.key == screen) {
            EnableControl(p.id, 1);
            EnableControl(p.label, 1);
        }
    return 1;
}

void ABaseFormView::EnableForm(int flag) {
    HideBubble();
    SyncStates();
    if (flag == enabled_state_ || states_.empty()) return;
    enabled_state_ = flag;
    if (tabs_ && tabs_->Exists()) {
        tabs_->Enable(flag != 0);
        tabs_->Paint();
    }
    for (auto &s : states_) {
        if (s.id == -1) continue;
        UiWindow *item = Item(s.id);
        if (!item) continue;
        if (!flag) s.enabled = item->Enabled() ? 1 : 0;
        else if (s.enabled == 0) continue;  // it was disabled before the form was
        item->Enable(flag != 0);
    }
}

// ---- Language, mirroring, help, keys, messages ----

bool ABaseFormView::Mirror(char direction) {
    (void)direction;
    UiRect client = ClientRect();
    resizer_.SetReferenceSize(client.Width(), client.Height());
    // Every entry is checked first, so that a failure moves nothing and the next language
    // change tries again.
    for (int i = 0; i < table_.Count(); ++i) {
        UiWindow *c = table_.Entry(i).object;
        if (!c || !c->Exists() || table_.Entry(i).owned) return false;
    }
    int w = client.right;
    for (int i = 0; i < table_.Count(); ++i) {
        UiWindow *c = table_.Entry(i).object;
        UiRect r = c->Rect();
        if (IsWebBrowser(c) && r == UiRect{} && resizer_.ControlCount() > 0) {
            UiRect reg = resizer_.GetOriginalRect(c);
            UiRect m{w - reg.right, reg.top, w - reg.right + reg.Width(), reg.bottom};
            resizer_.SetRegisteredRect(c, m);
            resizer_.MirrorAnchors(c);
            continue;  // it stays parked
        }
        int left = w - r.right;
        c->Move({left, r.top, left + r.Width(), r.bottom});
        if (resizer_.ControlCount() > 0) resizer_.RebaseControl(c);
        // Expand edits and date edits reload their button bitmaps here once their classes
        // exist; tab browsers are brought to the top.
    }
    return true;
}

int ABaseFormView::OnLanguageChange() {
    LanguageTable *languages = CurrentLanguageTable();
    std::string code = languages ? languages->Code() : "ENG";
    char direction = languages ? languages->Direction() : 'L';
    if (code == language_) return 1;
    if (direction != direction_ && !Mirror(direction)) return 0;
    direction_ = direction;
    language_ = code;
    for (int i = 0; i < table_.Count(); ++i) {
        ControlEntry &e = table_.MutableEntry(i);
        if (!e.object || e.kind == BDLG_SHADE) continue;
        if (IsCaptionKind(e.kind)) SetCaption(e);
        else if (e.kind == BDLG_TAB_CTRL)
            if (auto *tabs = dynamic_cast<AScreenTabCtrl *>(e.object)) tabs->TranslateTabTexts();
        // Expand combos and lists built without a library load their entries here once their
        // classes exist.
    }
    OnControlsCreated();
    if (Visible()) Refresh();
    return 1;
}

void ABaseFormView::FormHelp() {
    HandleF1Help(this, name_, false, [this] {
        FormPropertiesDlg dlg(this, name_, &keys_, tabs_ ? tabs_->TabCount() : 0);
        dlg.DoModal(this);
    });
}

void ABaseFormView::OnSize() {
    HideBubble();
    if (Exists() && Visible() && Enabled()) ScrollTo(0, 0);
    UiRect c = ClientRect();
    if (!first_size_ && c.Width() > 0 && c.Height() > 0) {
        resizer_.SetReferenceSize(c.Width(), c.Height());
        first_size_ = 1;
    }
    LayOut();
}

void ABaseFormView::LayOut() {
    // A bar shown or hidden changes the client area that the controls follow: lay them out
    // again until the bars agree with the layout (a few rounds at most).
    for (int round = 0; round < 4; ++round) {
        resizer_.Resize(this);
        if (!UpdateScrollBars()) break;
    }
}

bool ABaseFormView::OnCommand(int id, int code) {
    if (tabs_ && tabs_->TabCount() > 1 && code == 1 && id >= kScreenKeyCommand &&
        id < kScreenKeyCommand + tabs_->TabCount()) {
        tabs_->SelectTab(id - kScreenKeyCommand);
        return true;
    }
    if (tabs_ && id == tabs_->Id() && code == UI_LBN_SELCHANGE) {
        tabs_->OnSelectionChanged();  // a click on a tab
        return true;
    }
    if (id == IDCANCEL && code == UI_BN_CLICKED) {
        // In dialog mode the Cancel button closes the form dialog that hosts the form.
        if (dialog_mode_ != 0 && host_dialog_ != nullptr && CurrentUi() != nullptr)
            CurrentUi()->Send(host_dialog_, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
        return true;
    }
    return false;
}

bool ABaseFormView::PreTranslateKey(const UiKey &key) {
    if (key.vk == VK_F1 && key.modifiers == 0) {
        if (name_.empty()) return false;
        FormHelp();
        return true;
    }
    // Ctrl+Tab moves between the two forms of the form dialog.
    if (key.vk == VK_TAB && key.modifiers == UI_MOD_CTRL && dialog_mode_ && host_dialog_)
        return host_dialog_->SwitchFocus() == 1;
    if (accelerators_.TranslateKey(this, key)) return true;
    if (CurrentFrameServices().TranslateFrameKey(key)) return true;
    return UiDialog::PreTranslateKey(key);
}

void ABaseFormView::OnDescendantFocus(UiWindow *child) {
    // The control that takes the focus (by Tab, a click or the program) comes into the window.
    ScrollIntoView(child);
}

int64_t ABaseFormView::OnSizeWithBrowser(const UiEvent &event, int browser) {
    int64_t answer = ABaseFormView::OnMessage(event);
    if (UiWindow *view = Item(browser)) {
        UiRect r = view->Rect();
        if (r.Width() > 0) {
            view->Move({r.left + 1, r.top, r.right + 1, r.bottom});
            view->Move(r);
        }
    }
    return answer;
}

int64_t ABaseFormView::OnMessage(const UiEvent &event) {
    if (table_.ReflectCommand(event)) return 0;
    switch (event.message) {
    case UI_SIZE: {
        int64_t answer = UiDialog::OnMessage(event);
        OnSize();
        return answer;
    }
    case UI_VSCROLL:
    case UI_HSCROLL:
        OnScrollBar(event.message == UI_VSCROLL, int(event.wparam), int(event.lparam));
        return 0;
    case UI_MOUSEWHEEL:
        OnWheel(int(event.wparam));
        return 0;
    case UI_NOTIFY:
        if (tabs_ && event.wparam == tabs_->Id()) {
            if (event.lparam == TCN_SELCHANGE) return tabs_->OnSelectionChanged();
            return 0;  // a change may start
        }
        break;
    case kMsgLanguageSelected: return OnLanguageChange();
    case kMsgLibrarySelected:
        // Expand combos and lists built without a library load their entries here once their
        // classes exist.
        if (Visible()) Refresh();
        return 1;
    case kMsgControlChanged: return OnControlChanged(int(event.wparam));
    case kMsgPaneHeight:
        if (pane_stack_) pane_stack_->SetHeight(this, int(event.wparam));
        return 1;
    default:
        break;
    }
    return UiDialog::OnMessage(event);
}

// ---- ABaseView ----

void ABaseView::Paint() { FillClientArea(this, kButtonFace); }

void ABaseView::RefreshMainTabPage() {
    if (!CurrentUi() || !CurrentUi()->MainWindow() || !CurrentFrameServices().MainPane()) return;
    MainTabPageAbsent("page refresh");
}

bool ABaseView::PreTranslateKey(const UiKey &key) {
    if (key.vk == VK_F1 && key.modifiers == 0 && !name_.empty()) {
        HandleF1Help(this, name_, false, [this] {
            if (UiApp *app = CurrentUi()) app->MessageBox(this, "", name_, UiBoxStyle{});
        });
        return true;
    }
    return UiView::PreTranslateKey(key);
}
