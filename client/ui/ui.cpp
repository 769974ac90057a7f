/*
 * Holds the window tree and the application object that drives it, apart from any native toolkit.
 * A window keeps its own state (text, items, selection, rectangle) and after a change tells the
 * back end through UiApp::Changed. Input runs the other way: KeyDown, Click and the mouse calls
 * become messages, which Send delivers at once and Post queues for Pump. One current UiApp ties
 * both sides together and must exist before a window can be created. A handler may destroy
 * windows, so code that goes on after a message keeps the handle and looks the window up again.
 */
#include "client/ui/ui.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/encoding.h"
#include "client/ui/backend.h"
#include "client/ui/menu.h"
#include "client/ui/painter.h"

namespace {

// Set by the UiApp constructor and cleared by its destructor. While it is null no window can be
// created, and setters change only the window's own fields.
UiApp *g_app = nullptr;

struct KindName { UiKind kind; const char *name; };
// Read in both directions by UiKindName and UiKindFromName. A kind without a row here has no name
// and cannot be found by one.
constexpr KindName kKindNames[] = {
    {UiKind::Window, "WINDOW"}, {UiKind::Frame, "FRAME"}, {UiKind::Dialog, "DIALOG"},
    {UiKind::View, "VIEW"}, {UiKind::PropertySheet, "PROPERTYSHEET"},
    {UiKind::PropertyPage, "PROPERTYPAGE"}, {UiKind::Static, "STATIC"},
    {UiKind::Button, "BUTTON"}, {UiKind::Check, "CHECK"}, {UiKind::Radio, "RADIO"},
    {UiKind::Group, "GROUP"}, {UiKind::Edit, "EDIT"}, {UiKind::Combo, "COMBO"},
    {UiKind::ListBox, "LISTBOX"}, {UiKind::ListView, "LISTVIEW"}, {UiKind::Tree, "TREE"},
    {UiKind::Tab, "TAB"}, {UiKind::Splitter, "SPLITTER"}, {UiKind::StatusBar, "STATUSBAR"},
    {UiKind::Toolbar, "TOOLBAR"}, {UiKind::Html, "HTML"}, {UiKind::WebBrowser, "WEBBROWSER"},
    {UiKind::Custom, "CUSTOM"}, {UiKind::Calendar, "CALENDAR"}, {UiKind::Grid, "GRID"},
};

// The map is built on first use, so a back end may register from a static initialiser in another
// source file, whatever order those run in.
std::map<std::string, UiBackendMaker> &Makers() {
    static std::map<std::string, UiBackendMaker> makers;
    return makers;
}

// Removes the last UTF-8 character.
void PopUtf8(std::string &s) {
    // Bytes of the form 10xxxxxx continue a character, so popping goes on until the lead byte has
    // gone too. For C3 A9 both bytes are removed, for "a" one.
    while (!s.empty()) {
        unsigned char c = s.back();
        s.pop_back();
        if ((c & 0xC0) != 0x80) return;
    }
}

// Counts the bytes that begin a character: C3 A9 counts as 1. Text limits are in characters, while
// selection offsets are in bytes.
size_t Utf8Count(const std::string &s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Relies on the order of UiKind: the kinds from Static onwards are controls. A new container kind
// has to stand before Static in the enumeration.
bool IsControlKind(UiKind k) {
    return k >= UiKind::Static;
}

// Labels and group frames only show something, so they never count as focusable although they are
// controls.
bool Focusable(const UiWindow *w) {
    return w->Visible() && w->Enabled() && IsControlKind(w->Kind()) && w->Kind() != UiKind::Static &&
           w->Kind() != UiKind::Group;
}

// Walks depth first in the order of the children, which is the order of creation, and that becomes
// the tab order. A hidden window is skipped with all it contains, and controls are not searched
// for inner stops.
void CollectTabStops(UiWindow *w, std::vector<UiWindow *> &out) {
    for (UiWindow *c : w->Children()) {
        if (!c->Visible()) continue;
        if (Focusable(c) && (c->Style() & UI_TABSTOP)) out.push_back(c);
        if (!IsControlKind(c->Kind())) CollectTabStops(c, out);
    }
}

// The radio buttons of w's group among its siblings: from the last sibling with the group
// style at or before w to the next one with it.
std::vector<UiWindow *> RadioGroup(UiWindow *w) {
    std::vector<UiWindow *> group;
    if (!w->Parent()) return group;
    const auto &sib = w->Parent()->Children();
    auto it = std::find(sib.begin(), sib.end(), w);
    auto start = it;
    while (start != sib.begin() && !((*start)->Style() & UI_GROUP)) --start;
    for (auto i = start; i != sib.end(); ++i) {
        // The start itself may carry the group style, since it opens this group; the next one with
        // it opens another. With A (group), B, C (group), asking for B gives A and B.
        if (i != start && ((*i)->Style() & UI_GROUP)) break;
        if ((*i)->Kind() == UiKind::Radio) group.push_back(*i);
    }
    return group;
}

}  // namespace

const char *UiKindName(UiKind kind) {
    for (const auto &k : kKindNames)
        if (k.kind == kind) return k.name;
    return nullptr;
}

// On false the kind is left as the caller had it.
bool UiKindFromName(const std::string &name, UiKind *kind) {
    for (const auto &k : kKindNames)
        if (name == k.name) {
            *kind = k.kind;
            return true;
        }
    return false;
}

// ---- UiWindow ----

UiWindow::UiWindow(UiKind kind) : kind_(kind) {}

// Destroy does nothing once the window is destroyed, so an explicit call before the destructor
// does no harm.
UiWindow::~UiWindow() { Destroy(); }

bool UiWindow::Create(UiWindow *parent, int id, const UiRect &rect, const std::string &text,
                      unsigned style) {
    UiApp *app = CurrentUi();
    // Fails without a current app or when the window already exists. Destroy resets created_, so a
    // destroyed window may be created again.
    if (created_ || !app) return false;
    parent_ = parent;
    id_ = id;
    rect_ = rect;
    text_ = text;
    style_ = style | required_style_;
    visible_ = !(style & UI_HIDDEN);
    enabled_ = !(style & UI_DISABLED);
    if (parent_) parent_->children_.push_back(this);
    // The handle and created_ are set before the peer is made and OnCreated runs, because Send and
    // the setters ignore a window that does not exist yet.
    handle_ = app->Register(this);
    created_ = true;
    app->Backend().CreatePeer(*this);
    OnCreated();
    // Not simply true: OnCreated may have destroyed the window again.
    return created_;
}

void UiWindow::ShowDropDown(bool show) {
    if (kind_ != UiKind::Combo) return;
    dropped_ = show;
    if (UiApp *app = CurrentUi(); app && created_) app->Backend().ShowDropDown(*this, show);
}

// The parent owns the child through owned_, while children_ holds a bare pointer. The object lives
// until the parent's Destroy clears owned_, even if the child itself is destroyed sooner.
UiWindow *UiWindow::AddChild(UiKind kind, int id, const UiRect &rect, const std::string &text,
                             unsigned style) {
    auto child = std::make_unique<UiWindow>(kind);
    if (!child->Create(this, id, rect, text, style)) return nullptr;
    owned_.push_back(std::move(child));
    return owned_.back().get();
}

void UiWindow::Destroy() {
    if (!created_) return;
    // Children first, the last made first, so that native peers go before their parents.
    while (!children_.empty()) {
        // The child's own Destroy takes it out of children_, and that is what ends this loop.
        UiWindow *c = children_.back();
        c->Destroy();
    }
    // The objects are freed only now; their destructors find them already destroyed and do
    // nothing.
    owned_.clear();
    UiApp *app = CurrentUi();
    if (app) {
        // The peer goes while the window can still be found by its handle, and Unregister needs
        // handle_, so both come before it is set to 0.
        app->Backend().DestroyPeer(*this);
        app->Unregister(this);
    }
    Detach();
    created_ = false;
    handle_ = 0;
}

// Only the link in the tree is cut. An owned object stays in the former parent's owned_.
void UiWindow::Detach() {
    if (parent_) {
        auto &sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = nullptr;
}

// Each child's subtree is searched before the next sibling, so of two windows with the same id the
// first in that order is found. The window itself is not tested.
UiWindow *UiWindow::FindChild(int id) const {
    for (UiWindow *c : children_) {
        if (c->id_ == id) return c;
        if (UiWindow *d = c->FindChild(id)) return d;
    }
    return nullptr;
}

// Stops at the nearest dialog or frame even if that has a parent of its own, and otherwise ends at
// the root.
UiWindow *UiWindow::TopLevel() {
    UiWindow *w = this;
    while (w->parent_ && w->kind_ != UiKind::Dialog && w->kind_ != UiKind::Frame) w = w->parent_;
    return w;
}

void UiWindow::SetText(const std::string &text) {
    text_ = text;
    // Characters over the limit are cut from the end, whole ones at a time. With a limit of 3,
    // "abc" followed by a two-byte letter loses both of its bytes.
    if (limit_ > 0 && int(Utf8Count(text_)) > limit_) {
        while (int(Utf8Count(text_)) > limit_) PopUtf8(text_);
    }
    // The caret moves to the end, so a caller that wants another selection must set it after
    // SetText, not before.
    sel_start_ = sel_end_ = int(text_.size());
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Text);
}

// The offsets are bytes. They are clamped first and put in order afterwards: 5 and 2 in a text of
// 4 bytes become 2 and 4. Every kind stores them, but only an edit passes them to the back end.
void UiWindow::SetEditSelection(int start, int end) {
    int n = int(text_.size());
    start = std::clamp(start, 0, n);
    end = std::clamp(end, 0, n);
    if (end < start) std::swap(start, end);
    sel_start_ = start;
    sel_end_ = end;
    if (created_ && CurrentUi() && kind_ == UiKind::Edit) CurrentUi()->Changed(*this, UiChange::Selection);
}

void UiWindow::SetFont(const UiFont &font) {
    font_ = font;
    has_font_ = true;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Font);
}

void UiWindow::SetPicture(std::shared_ptr<const UiImage> picture) {
    // Pointers are compared, not pixels, so a changed picture has to come as a new object to be
    // shown.
    if (picture == picture_) return;
    picture_ = std::move(picture);
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Picture);
}

void UiWindow::SetScrollBar(bool vertical, const ScrollBarState &bar) {
    ScrollBarState &mine = vertical ? vbar_ : hbar_;
    if (bar == mine) return;
    mine = bar;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::ScrollBars);
}

void UiWindow::SetToolTip(const std::string &utf8) {
    if (utf8 == tool_tip_) return;
    tool_tip_ = utf8;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::ToolTip);
}

void UiWindow::SetTextColour(uint32_t c) {
    if (c == text_colour_) return;
    text_colour_ = c;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Style);
}

void UiWindow::SetReadOnlyStyle(bool on) {
    style_ = on ? style_ | UI_READONLY : style_ & ~unsigned(UI_READONLY);
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Style);
}

void UiWindow::SetDefaultStyle(bool on) {
    style_ = on ? style_ | UI_DEFAULT : style_ & ~unsigned(UI_DEFAULT);
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Style);
}

void UiWindow::Move(const UiRect &rect) {
    // Compared before rect_ is overwritten, since the old size is lost after that.
    bool sized = rect.Width() != rect_.Width() || rect.Height() != rect_.Height();
    rect_ = rect;
    if (!created_ || !CurrentUi()) return;
    CurrentUi()->Changed(*this, UiChange::Rect);
    // Companions of a control (its buttons) follow it on these messages.
    CurrentUi()->Send(this, UI_MOVE, 0, (int64_t(uint16_t(rect.top)) << 16) | uint16_t(rect.left));
    // Sent only for a real change of size, so a pure move starts no new layout. The height goes in
    // the upper half: 300 x 200 is sent as 200 << 16 | 300.
    if (sized) CurrentUi()->Send(this, UI_SIZE, 0, (int64_t(rect.Height()) << 16) | rect.Width());
}

void UiWindow::Show(bool show) {
    visible_ = show;
    if (!created_ || !CurrentUi()) return;
    // The field is set and the back end told before the message goes out, so a handler already
    // sees the new state on both sides.
    CurrentUi()->Changed(*this, UiChange::Visible);
    CurrentUi()->Send(this, UI_SHOWWINDOW, show ? 1 : 0, 0);
}

void UiWindow::Enable(bool enable) {
    enabled_ = enable;
    if (!created_ || !CurrentUi()) return;
    CurrentUi()->Changed(*this, UiChange::Enabled);
    CurrentUi()->Send(this, UI_ENABLE, enable ? 1 : 0, 0);
}

void UiWindow::Invalidate(const UiRect &rect) {
    if (!created_ || !CurrentUi()) return;
    // Records the rectangle with the window's painter as well as passing it on; UiApp::Invalidate
    // instead counts calls and asks for the whole window.
    PainterOf(*this).Record("invalidate", rect);
    CurrentUi()->Backend().Invalidate(*this, rect);
}

void UiWindow::SetCheck(int check) {
    check_ = check;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Check);
}

int UiWindow::AddItem(const std::string &text) {
    return InsertItem(int(items_.size()), text);
}

void UiWindow::ClearItems() {
    items_.clear();
    selected_.clear();
    heights_.clear();
    top_index_ = 0;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Items);
}

int UiWindow::InsertItem(int index, const std::string &text) {
    // An index equal to the number of items is allowed and appends.
    if (index < 0 || size_t(index) > items_.size()) return -1;
    items_.insert(items_.begin() + index, text);
    // items_, selected_ and heights_ run in parallel and must change together. Inserting in the
    // middle shifts the marks, so a selected item stays selected at its new index.
    selected_.insert(selected_.begin() + index, false);
    heights_.insert(heights_.begin() + index, 0);
    if (style_ & UI_OWNERDRAW) {
        // An owner-drawn item gets its height from the window's own handler, which fills in m
        // during the Send. Without a handler it stays 0, and a negative answer becomes 0.
        UiMeasureItem m{index, rect_.Width(), 0};
        if (created_ && CurrentUi()) CurrentUi()->Send(this, UI_MEASUREITEM, 0, int64_t(&m));
        heights_[size_t(index)] = std::max(m.height, 0);
    }
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Items);
    return index;
}

bool UiWindow::DeleteItem(int index) {
    if (index < 0 || size_t(index) >= items_.size()) return false;
    items_.erase(items_.begin() + index);
    selected_.erase(selected_.begin() + index);
    heights_.erase(heights_.begin() + index);
    // Keeps the first shown line on an existing item: with 5 items and the last one on top, index
    // 4, a deletion leaves 4 and the top becomes 3.
    if (top_index_ > 0 && top_index_ >= int(items_.size())) top_index_ = int(items_.size()) - 1;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Items);
    return true;
}

void UiWindow::SetItemText(int index, const std::string &text) {
    if (index < 0 || size_t(index) >= items_.size()) return;
    items_[size_t(index)] = text;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Items);
}

int UiWindow::ItemHeight(int index) const {
    return index >= 0 && size_t(index) < heights_.size() ? heights_[size_t(index)] : 0;
}

void UiWindow::SetItemHeight(int index, int height) {
    if (index < 0 || size_t(index) >= heights_.size()) return;
    heights_[size_t(index)] = std::max(height, 0);
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Items);
}

// Limits the top to an existing item only. The tighter limit that avoids blank room at the end is
// MaxTopIndex, which DefaultScroll applies itself.
void UiWindow::SetTopIndex(int index) {
    int n = int(items_.size());
    top_index_ = n == 0 ? 0 : std::clamp(index, 0, n - 1);
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Selection);
}

// y counts from the top of the window, where top_index_ is drawn. With heights 20 and 30 from
// there, y = 25 is past the first and below 50, so it hits the second. An item of height 0 is
// never hit.
int UiWindow::ItemFromPoint(int y) const {
    if (y < 0) return -1;
    int top = 0;
    for (int i = top_index_; i < int(items_.size()); ++i) {
        int h = heights_[size_t(i)];
        if (y < top + h) return i;
        top += h;
        if (top > rect_.Height()) break;
    }
    return -1;
}

UiRect UiWindow::ItemRect(int index) const {
    // An item scrolled off above the top has an empty rectangle; one below the window still gets
    // its place, beyond the window's height.
    if (index < top_index_ || size_t(index) >= items_.size()) return {};
    int top = 0;
    for (int i = top_index_; i < index; ++i) top += heights_[size_t(i)];
    return {0, top, rect_.Width(), top + heights_[size_t(index)]};
}

int UiWindow::LinesShown() const {
    int n = 0, used = 0;
    for (int i = top_index_; i < int(items_.size()); ++i) {
        used += heights_[size_t(i)];
        // The test on n lets the first line count even when it is taller than the window. With a
        // height of 50 and items of 20 the sum goes 20, 40, 60, so 2 lines are shown.
        if (used > rect_.Height() && n > 0) break;
        ++n;
    }
    return n;
}

int UiWindow::MaxTopIndex() const {
    // Walks back from the last item while the items fit. Five items of 20 in a height of 50 give
    // 20, 40, then 60 is too much, so the answer is 3. If the last item alone is too tall, the min
    // below still gives its index.
    int used = 0, i = int(items_.size());
    while (i > 0 && used + heights_[size_t(i - 1)] <= rect_.Height()) used += heights_[size_t(--i)];
    return std::min(i, std::max(int(items_.size()) - 1, 0));
}

void UiWindow::EnsureVisible(int index) {
    if (index < 0 || size_t(index) >= items_.size()) return;
    // An item above the window becomes the top line; one below moves the list only as far as
    // needed.
    if (index < top_index_) {
        SetTopIndex(index);
        return;
    }
    int top = top_index_;
    // The height from the top line to the item's lower edge. With a window of 50, items of 20, top
    // 0 and index 3 it is 80, 60, then 40, so the top stops at 2. An item taller than the window
    // ends up as the top line.
    auto bottom = [&] {
        int used = 0;
        for (int i = top; i <= index; ++i) used += heights_[size_t(i)];
        return used;
    };
    while (top < index && bottom() > rect_.Height()) ++top;
    if (top != top_index_) SetTopIndex(top);
}

void UiWindow::DefaultScroll(int code, int position) {
    // A page is what the window shows from the present top line, and at least one line so that
    // paging always moves.
    int page = std::max(LinesShown(), 1), top = top_index_;
    switch (code) {
    case UI_SB_LINEUP: --top; break;
    case UI_SB_LINEDOWN: ++top; break;
    case UI_SB_PAGEUP: top -= page; break;
    case UI_SB_PAGEDOWN: top += page; break;
    case UI_SB_THUMBPOSITION:
    case UI_SB_THUMBTRACK: top = position; break;
    case UI_SB_TOP: top = 0; break;
    case UI_SB_BOTTOM: top = MaxTopIndex(); break;
    default: return;
    }
    // Codes may step past either end; the clamp here brings them back, so the cases above need no
    // checks.
    SetTopIndex(std::clamp(top, 0, MaxTopIndex()));
}

int UiWindow::DefaultClick(int y) {
    int line = ItemFromPoint(y);
    if (line < 0) return -1;
    // A click on the line already selected sends nothing. Otherwise the selection is set before
    // the parent is told, so its handler reads the new one.
    if (!IsSelected(line)) {
        SetSelection(line);
        if (parent_ && CurrentUi())
            CurrentUi()->Send(parent_, UI_COMMAND, MakeCommandParam(id_, UI_LBN_SELCHANGE),
                              handle_);
    }
    return line;
}

// With several items selected this is the first of them.
int UiWindow::Selection() const {
    for (size_t i = 0; i < selected_.size(); ++i)
        if (selected_[i]) return int(i);
    return -1;
}

bool UiWindow::IsSelected(int index) const {
    return index >= 0 && size_t(index) < selected_.size() && selected_[index];
}

// An index out of range, such as -1, clears the selection. The parent hears nothing from here:
// callers that act for the user send UI_LBN_SELCHANGE themselves.
void UiWindow::SetSelection(int index) {
    std::fill(selected_.begin(), selected_.end(), false);
    if (index >= 0 && size_t(index) < selected_.size()) {
        selected_[index] = true;
        if (kind_ == UiKind::Combo) text_ = items_[index];
    }
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Selection);
}

void UiWindow::SetSelected(int index, bool on) {
    if (index < 0 || size_t(index) >= selected_.size()) return;
    // In a list with single selection the others are cleared first, so at most one item stays
    // marked.
    if (on && !(style_ & (UI_MULTISELECT | UI_EXTENDEDSELECT)))
        std::fill(selected_.begin(), selected_.end(), false);
    selected_[index] = on;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Selection);
}

void UiWindow::AppendTitleMenuItem(int id, const std::string &text) {
    title_menu_.push_back({id, text});
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::TitleMenu);
}

// The returned index is what later items name as their parent. Items are only appended here, so
// earlier indexes keep their meaning until ClearTreeItems.
int UiWindow::AddTreeItem(const std::string &text, int parent) {
    tree_.push_back({text, parent});
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Items);
    return int(tree_.size()) - 1;
}

void UiWindow::SetTreeIcons(std::vector<std::string> names) {
    tree_icons_ = std::move(names);
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Items);
}

bool UiWindow::SetTreeItem(int index, const UiTreeItem &item) {
    if (index < 0 || size_t(index) >= tree_.size()) return false;
    tree_[size_t(index)] = item;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Items);
    return true;
}

void UiWindow::ClearTreeItems() {
    tree_.clear();
    // Old indexes mean nothing once the items are gone, so the selection must go with them.
    tree_selection_ = -1;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Items);
}

void UiWindow::SetTreeSelection(int index) {
    tree_selection_ = index >= 0 && size_t(index) < tree_.size() ? index : -1;
    if (created_ && CurrentUi()) CurrentUi()->Changed(*this, UiChange::Selection);
}

// 0 means that nobody handled the message, and senders such as ControlKey then do the default
// work; a handler that wants to prevent that returns non-zero.
int64_t UiWindow::OnMessage(const UiEvent &event) {
    auto it = handlers_.find(event.message);
    return it == handlers_.end() ? 0 : it->second(event);
}

bool UiWindow::PreTranslateKey(const UiKey &) { return false; }

// There is one handler for each message: a second call replaces the first.
void UiWindow::On(int message, std::function<int64_t(const UiEvent &)> handler) {
    handlers_[message] = std::move(handler);
}

// ---- UiApp ----

UiApp::UiApp(std::unique_ptr<UiBackend> backend) : backend_(std::move(backend)) {
    if (g_app) std::fprintf(stderr, "ui: a second interface replaces the first\n");
    // Set before Attach, so the back end can already reach the app through CurrentUi while it
    // attaches.
    g_app = this;
    backend_->Attach(*this);
}

UiApp::~UiApp() {
    // Windows still alive lose their peers now; their objects belong to their owners.
    for (auto &[h, w] : windows_) w->peer = nullptr;
    // A later app may have taken the place meanwhile and must keep it. Windows destroyed after
    // this find no app and merely unlink themselves.
    if (g_app == this) g_app = nullptr;
}

UiApp *CurrentUi() { return g_app; }

// Numbers count up and are not used again, so a stale handle finds no window instead of a newer
// one. The lookups after each message depend on this.
int UiApp::Register(UiWindow *w) {
    int h = next_handle_++;
    windows_[h] = w;
    return h;
}

// Clears what refers to the window by handle: focus, main window, capture and timers. Posted
// messages stay in the queue, and Pump drops them when the lookup fails.
void UiApp::Unregister(UiWindow *w) {
    windows_.erase(w->Handle());
    ForgetPainter(w->Handle());
    if (focus_ == w->Handle()) focus_ = 0;
    if (main_ == w->Handle()) main_ = 0;
    if (capture_ == w->Handle()) capture_ = 0;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const Timer &t) { return t.handle == w->Handle(); }),
                  timers_.end());
}

UiWindow *UiApp::FromHandle(int handle) const {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second;
}

UiWindow *UiApp::FindTopLevel(const std::string &title) const {
    for (const auto &[handle, w] : windows_)
        if (w->Parent() == nullptr && w->Exists() && w->Text() == title) return w;
    return nullptr;
}

void UiApp::Changed(UiWindow &w, UiChange what) { backend_->Update(w, what); }

bool UiApp::SetClipboardText(const std::string &text) {
    // The app's own copy changes only after the back end has accepted the text, so a refusal
    // leaves the old contents readable.
    if (clipboard_busy_ || !backend_->SetClipboard(text)) return false;
    clipboard_ = text;
    clipboard_items_.clear();
    return true;
}

int UiApp::RegisterClipboardFormat(const std::string &name) {
    if (name.empty()) return 0;
    // The number is worked out before the insertion, so the first name gets 1. For a known name
    // emplace changes nothing and the old number comes back.
    auto [at, added] = clipboard_formats_.emplace(name, int(clipboard_formats_.size()) + 1);
    return at->second;
}

bool UiApp::IsClipboardFormatRegistered(const std::string &name) const {
    return clipboard_formats_.count(name) != 0;
}

bool UiApp::SetClipboardItems(const std::map<std::string, std::string> &items,
                              const std::string &text) {
    // All names are checked before anything is changed: one unregistered format refuses the whole
    // set.
    for (const auto &item : items)
        if (!IsClipboardFormatRegistered(item.first)) return false;
    if (clipboard_busy_ || !backend_->SetClipboardItems(items, text)) return false;
    clipboard_ = text;
    clipboard_items_ = items;
    return true;
}

bool UiApp::ClipboardItem(const std::string &target, std::string *data) const {
    std::string read;
    const int got = backend_->ReadClipboardItem(target, &read);
    // 1 means the back end has the item and 0 that it does not. A negative answer means it cannot
    // tell, and only then is the app's own copy asked.
    if (got >= 0) {
        if (got && data) *data = read;
        return got == 1;
    }
    auto at = clipboard_items_.find(target);
    if (at == clipboard_items_.end()) return false;
    if (data) *data = at->second;
    return true;
}

void UiApp::Invalidate(UiWindow *w) {
    if (!w || !w->Exists()) return;
    ++invalidations_[w->Handle()];
    backend_->Update(*w, UiChange::Paint);
}

int UiApp::Invalidations(const UiWindow &w) const {
    auto it = invalidations_.find(w.Handle());
    return it == invalidations_.end() ? 0 : it->second;
}

int64_t UiApp::Send(UiWindow *w, int message, int64_t wparam, int64_t lparam) {
    if (!w || !w->Exists()) return 0;
    return w->OnMessage({message, wparam, lparam});
}

// The queue holds the handle, not the pointer, so a message may outlive its window.
bool UiApp::Post(UiWindow *w, int message, int64_t wparam, int64_t lparam) {
    if (!w || !w->Exists()) return false;
    queue_.push_back({w->Handle(), {message, wparam, lparam}});
    return true;
}

int64_t UiApp::SendToTree(UiWindow *w, int message, int64_t wparam, int64_t lparam) {
    if (!w || !w->Exists()) return 0;
    // Only the value 1 ends the walk; any other result lets the message go on to the children.
    if (Send(w, message, wparam, lparam) == 1) return 1;
    // A copy: a handler may add or remove children.
    std::vector<int> kids;
    for (UiWindow *c : w->Children()) kids.push_back(c->Handle());
    for (int h : kids)
        if (SendToTree(FromHandle(h), message, wparam, lparam) == 1) return 1;
    return 0;
}

// Reaches the descendants but not w itself, and ignores what the handlers return.
void UiApp::Broadcast(UiWindow *w, int message, int64_t wparam, int64_t lparam) {
    if (!w || !w->Exists()) return;
    std::vector<int> kids;
    for (UiWindow *c : w->Children()) kids.push_back(c->Handle());
    for (int h : kids) {
        UiWindow *c = FromHandle(h);
        if (!c) continue;
        Send(c, message, wparam, lparam);
        // Looked up again because the Send before may have destroyed the child.
        Broadcast(FromHandle(h), message, wparam, lparam);
    }
}

void UiApp::PostToTree(UiWindow *w, int message, int64_t wparam, int64_t lparam) {
    if (!w || !w->Exists()) return;
    // Posting runs no handler, so the list of children cannot change during the walk and needs no
    // copy.
    for (UiWindow *c : w->Children()) {
        Post(c, message, wparam, lparam);
        PostToTree(c, message, wparam, lparam);
    }
}

bool UiApp::Pump() {
    bool native = backend_->ProcessNative();
    // While posted_hold_ is above 0 the queue waits, but native events are still processed.
    if (queue_.empty() || posted_hold_ > 0) return native;
    Posted p = queue_.front();
    // Taken off the queue before it is handled, so a handler that runs its own loop goes on with
    // the next message and does not meet this one again.
    queue_.pop_front();
    // A message for a window destroyed meanwhile goes nowhere.
    if (UiWindow *w = FromHandle(p.handle)) w->OnMessage(p.event);
    return true;
}

void UiApp::RunUntilIdle() {
    while (Pump()) {
    }
}

bool UiApp::SetTimer(UiWindow *w, int timer_id, int interval_ms) {
    // An interval of 0 is refused because AdvanceClock would find such a timer due at the same
    // moment for ever.
    if (!w || !w->Exists() || interval_ms <= 0) return false;
    // Setting a timer that is already running replaces it and starts its interval anew.
    KillTimer(w, timer_id);
    timers_.push_back({w->Handle(), timer_id, interval_ms, now_ms_ + interval_ms, timer_seq_++});
    return true;
}

void UiApp::KillTimer(UiWindow *w, int timer_id) {
    if (!w) return;
    int h = w->Handle();
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [&](const Timer &t) { return t.handle == h && t.id == timer_id; }),
                  timers_.end());
}

// Jumps from one due time to the next. For a timer of 100 ms set at 0, advancing by 250 fires it
// at 100 and 200, then leaves the clock at 250 with the next one due at 300.
void UiApp::AdvanceClock(int64_t ms) {
    int64_t end = now_ms_ + std::max<int64_t>(ms, 0);
    for (;;) {
        // The earliest due timer; of two due at once the one set first.
        auto next = std::min_element(timers_.begin(), timers_.end(), [](const Timer &a, const Timer &b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        if (next == timers_.end() || next->due > end) break;
        now_ms_ = next->due;
        // Copied out, since the handler may set or kill timers and so invalidate the iterator.
        int handle = next->handle, id = next->id;
        // The next round is set before the handler runs, so a KillTimer in it takes effect. The
        // new sequence number puts the timer behind others due at the same time.
        next->due += next->interval;
        next->seq = timer_seq_++;
        if (UiWindow *w = FromHandle(handle)) Send(w, UI_TIMER, id, 0);
        RunUntilIdle();
    }
    // A timer's handler may have run a modal loop that moved the clock further: never back.
    now_ms_ = std::max(now_ms_, end);
}

void UiApp::SetFocus(UiWindow *w) {
    UiWindow *old = Focus();
    if (old == w) return;
    // Changed before the messages go out, so both handlers already see the new focus; the old
    // window hears of it first.
    focus_ = w ? w->Handle() : 0;
    if (old) Send(old, UI_KILLFOCUS, w ? w->Handle() : 0, 0);
    if (w) {
        Send(w, UI_SETFOCUS, old ? old->Handle() : 0, 0);
        Changed(*w, UiChange::Focus);
        // Each window around it up to its top-level one hears of it (a view scrolls it in).
        const int handle = w->Handle();
        // The handle is checked at each step because OnDescendantFocus may destroy the window, and
        // the walk ends at the top-level window.
        for (UiWindow *child = w; FromHandle(handle) && child->Parent() && child != child->TopLevel();
             child = child->Parent())
            child->Parent()->OnDescendantFocus(child);
    }
}

// Acts like a user's click, so a hidden or disabled control ignores it. Marks are set before the
// parent is told, and its handler reads the new state.
void UiApp::Click(UiWindow *c) {
    if (!c || !c->Exists() || !c->Enabled() || !c->Visible()) return;
    int handle = c->Handle();
    if (c->Kind() == UiKind::Check) {
        c->SetCheck(c->Check() ? 0 : 1);
    } else if (c->Kind() == UiKind::Radio) {
        for (UiWindow *r : RadioGroup(c)) r->SetCheck(r == c ? 1 : 0);
    }
    c = FromHandle(handle);
    if (c && c->Parent())
        Send(c->Parent(), UI_COMMAND, MakeCommandParam(c->Id(), UI_BN_CLICKED), c->Handle());
}

namespace {

/// Whether the menu (or one of its sub-menus) offers the command as an enabled item.
bool MenuOffers(const UiMenu &menu, int command) {
    for (const auto &item : menu.items) {
        if (item.popup) {
            if (MenuOffers(*item.popup, command)) return true;
        } else if (!(item.flags & (MF_SEPARATOR | MF_GRAYED)) && item.id == command) {
            return true;
        }
    }
    return false;
}

}  // namespace

int UiApp::TrackPopupMenu(UiWindow *owner, const UiMenu &menu, int screen_x, int screen_y) {
    if (!owner || !owner->Exists() || menu.items.empty()) return 0;
    // Each menu shown and its point are kept on record. An answer queued in popup_answers_ is used
    // up in place of asking the back end.
    popup_menus_.push_back(menu);
    popup_points_.emplace_back(screen_x, screen_y);
    int chosen = 0;
    if (!popup_answers_.empty()) {
        chosen = popup_answers_.front();
        popup_answers_.pop_front();
    } else {
        chosen = backend_->TrackPopupMenu(*owner, menu, screen_x, screen_y);
    }
    // A choice counts only if the menu offers it as an enabled item, wherever the answer came
    // from; 0 means nothing was chosen.
    return chosen != 0 && MenuOffers(menu, chosen) ? chosen : 0;
}

bool UiApp::ChooseTitleMenuItem(UiWindow *w, int id) {
    if (!w || !w->Exists() || id == 0) return false;
    for (const auto &item : w->TitleMenu())
        if (item.id == id) {
            Send(w, UI_SYSCOMMAND, id, 0);
            return true;
        }
    return false;
}

void UiApp::ChooseTreeItem(UiWindow *tree, int index, bool by_arrow_key) {
    if (!tree || !tree->Exists() || !tree->Enabled() || index < 0 || size_t(index) >= tree->TreeItems().size())
        return;
    int handle = tree->Handle();
    // A tree whose handler returns non-zero has dealt with the choice itself, so the selection is
    // not set here. The parent is notified in either case, as long as the tree still exists.
    if (Send(tree, UI_TREECHOOSE, index, by_arrow_key ? 1 : 0) == 0)
        if (UiWindow *t = FromHandle(handle)) t->SetTreeSelection(index);
    UiWindow *t = FromHandle(handle);
    if (t && t->Parent()) Send(t->Parent(), UI_NOTIFY, MakeCommandParam(t->Id(), UI_TVN_SELCHANGED), handle);
}

void UiApp::ExpandTreeItem(UiWindow *tree, int index) {
    if (!tree || !tree->Exists() || !tree->Enabled() || index < 0 || size_t(index) >= tree->TreeItems().size())
        return;
    int handle = tree->Handle();
    // The handler may fill in the children at this point, so afterwards the tree, the index and
    // the item's state are all checked again.
    Send(tree, UI_TREEEXPANDING, index, 0);
    UiWindow *t = FromHandle(handle);
    if (!t || size_t(index) >= t->TreeItems().size() || t->TreeItems()[size_t(index)].expanded) return;
    UiTreeItem open = t->TreeItems()[size_t(index)];
    open.expanded = true;
    t->SetTreeItem(index, open);
}

void UiApp::MouseDown(UiWindow *w, int x, int y) {
    if (!w || !w->Exists() || !w->Enabled() || !w->Visible()) return;
    // The casts keep a negative coordinate within its own 16 bits: x = -1 becomes 0xFFFF and
    // leaves y as it is.
    Send(w, UI_LBUTTONDOWN, 0, (int64_t(uint16_t(y)) << 16) | uint16_t(x));
}

void UiApp::ComposeText(const std::string &utf8) {
    UiWindow *focus = Focus();
    if (!focus) return;
    // The text can be read only while the message is being handled; it is cleared right after.
    composed_ = utf8;
    Send(focus, UI_IME_COMPOSITION, 0, 0);
    composed_.clear();
}

void UiApp::MouseMove(UiWindow *w, int x, int y) {
    if (w && w->Exists()) Send(w, UI_MOUSEMOVE, 0, (int64_t(uint16_t(y)) << 16) | uint16_t(x));
}

void UiApp::MouseUp(UiWindow *w, int x, int y) {
    if (w && w->Exists()) Send(w, UI_LBUTTONUP, 0, (int64_t(uint16_t(y)) << 16) | uint16_t(x));
}

void UiApp::MouseWheel(UiWindow *w, int delta, int x, int y) {
    if (w && w->Exists()) Send(w, UI_MOUSEWHEEL, delta, MakePointParam(x, y));
}

void UiApp::SetCapture(UiWindow *w) {
    if (!w || !w->Exists()) return;
    if (capture_ == w->Handle()) return;
    // The former holder lets go first, so at most one window has the mouse.
    ReleaseCapture();
    capture_ = w->Handle();
    backend_->CaptureMouse(*w, true);
}

void UiApp::ReleaseCapture() {
    UiWindow *held = FromHandle(capture_);
    // Cleared before the back end is called, so a nested ReleaseCapture finds nothing held.
    capture_ = 0;
    if (held) backend_->CaptureMouse(*held, false);
}

void UiApp::DoubleClick(UiWindow *w, int x, int y) {
    if (!w || !w->Exists() || !w->Enabled() || !w->Visible()) return;
    int handle = w->Handle();
    // Read before the Send, because the window may be gone afterwards.
    bool list = w->Kind() == UiKind::ListBox || w->Kind() == UiKind::ListView;
    int64_t taken = Send(w, UI_LBUTTONDBLCLK, 0, (int64_t(uint16_t(y)) << 16) | uint16_t(x));
    // A list that did not take the double click itself tells its parent, as a native list does.
    w = FromHandle(handle);
    if (list && taken == 0 && w && w->Parent())
        Send(w->Parent(), UI_COMMAND, MakeCommandParam(w->Id(), UI_LBN_DBLCLK), handle);
}

void UiApp::Paint(UiWindow *w) {
    if (!w || !w->Exists()) return;
    UiPainter &painter = PainterOf(*w);
    // Starts with an empty record, so afterwards the painter holds just this one painting.
    painter.ClearOps();
    Send(w, UI_PAINT, int64_t(&painter), 0);
}

void UiApp::ChooseDay(UiWindow *c, const std::string &ymd) {
    if (!c || !c->Exists() || c->Kind() != UiKind::Calendar) return;
    int handle = c->Handle();
    c->SetText(ymd);
    // The change is announced before the choice. The calendar is looked up for each, as the first
    // handler may close it.
    for (int code : {UI_MCN_SELCHANGE, UI_MCN_SELECT}) {
        c = FromHandle(handle);
        if (!c || !c->Parent()) return;
        Send(c->Parent(), UI_NOTIFY, MakeCommandParam(c->Id(), code), handle);
    }
}

void UiApp::MoveFocus(UiWindow *top, bool back) {
    std::vector<UiWindow *> stops;
    CollectTabStops(top, stops);
    if (stops.empty()) return;
    // A radio group is one stop: Tab lands on its checked button.
    UiWindow *focus = Focus();
    auto it = std::find(stops.begin(), stops.end(), focus);
    // The focused radio button may have no tab stop of its own; the group's button that has one
    // then stands in for it.
    if (it == stops.end() && focus && focus->Kind() == UiKind::Radio) {
        auto group = RadioGroup(focus);
        it = std::find_first_of(stops.begin(), stops.end(), group.begin(), group.end());
    }
    // Adding n - 1 goes one back without falling below zero: from stop 0 of 3, (0 + 2) % 3 is 2.
    // When the focus is on none of the stops, Tab starts at the first and Shift+Tab at the last.
    size_t n = stops.size(), i;
    if (it == stops.end()) i = back ? n - 1 : 0;
    else i = (size_t(it - stops.begin()) + (back ? n - 1 : 1)) % n;
    UiWindow *target = stops[i];
    if (target->Kind() == UiKind::Radio)
        for (UiWindow *r : RadioGroup(target))
            if (r->Check()) target = r;
    SetFocus(target);
}

// Returns true when the key is used up, and then neither the control nor TypeChar sees it.
bool UiApp::DialogKey(UiWindow *top, const UiKey &key) {
    if (top->Kind() != UiKind::Dialog && top->Kind() != UiKind::PropertySheet) return false;
    UiWindow *focus = Focus();
    switch (key.vk) {
    case VK_TAB:
        if (key.modifiers & UI_MOD_CTRL) return false;
        MoveFocus(top, key.modifiers & UI_MOD_SHIFT);
        return true;
    case VK_RETURN: {
        // A multi-line edit gets Return itself instead of setting off the default button.
        if (focus && focus->Kind() == UiKind::Edit && (focus->Style() & UI_MULTILINE)) return false;
        if (focus && focus->Kind() == UiKind::Button) {
            Click(focus);
            return true;
        }
        UiWindow *def = nullptr;
        std::vector<UiWindow *> all;
        std::function<void(UiWindow *)> walk = [&](UiWindow *w) {
            for (UiWindow *c : w->Children()) {
                // The first default button in tree order wins. Without one, the child with the id
                // IDOK is tried.
                if (c->Kind() == UiKind::Button && (c->Style() & UI_DEFAULT) && !def) def = c;
                walk(c);
            }
        };
        walk(top);
        if (!def) def = top->FindChild(IDOK);
        if (def && def->Kind() == UiKind::Button) {
            // A disabled default button still uses up the key: no command is sent round it.
            if (def->Enabled()) Click(def);
        } else {
            Send(top, UI_COMMAND, MakeCommandParam(IDOK, UI_BN_CLICKED), 0);
        }
        return true;
    }
    case VK_ESCAPE: {
        UiWindow *cancel = top->FindChild(IDCANCEL);
        if (cancel && cancel->Kind() == UiKind::Button) {
            if (cancel->Enabled()) Click(cancel);
        } else {
            // A dialog without a cancel button gets the same command a click would send, with 0
            // for the control's handle.
            Send(top, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
        }
        return true;
    }
    default:
        return false;
    }
}

void UiApp::ControlKey(UiWindow *focus, const UiKey &key) {
    int handle = focus->Handle();
    // The control's own handler comes first; a non-zero answer means it took the key, and the
    // default below is left out.
    if (Send(focus, UI_KEYDOWN, key.vk, key.scan) != 0) return;
    focus = FromHandle(handle);
    if (!focus) return;
    switch (focus->Kind()) {
    case UiKind::Button:
    case UiKind::Check:
    case UiKind::Radio:
        if (key.vk == VK_SPACE) Click(focus);
        return;
    case UiKind::ListBox:
    case UiKind::Combo:
    case UiKind::ListView: {
        int n = int(focus->Items().size());
        int sel = focus->Selection();
        int to = sel;
        // Paging moves by one line less than a page, so one line stays in view. With 10 items and
        // a page of 5, Page Down from 2 goes to 6 and Page Up from 6 goes back to 2.
        int page = std::max(focus->LinesShown(), 1);
        if (key.vk == VK_DOWN) to = std::min(sel + 1, n - 1);
        else if (key.vk == VK_UP) to = sel < 0 ? 0 : std::max(sel - 1, 0);
        else if (key.vk == VK_NEXT) to = std::min(std::max(sel, 0) + page - 1, n - 1);
        else if (key.vk == VK_PRIOR) to = sel < 0 ? 0 : std::max(sel - page + 1, 0);
        else if (key.vk == VK_HOME) to = n > 0 ? 0 : -1;
        else if (key.vk == VK_END) to = n - 1;
        // At the end of the list the target equals the selection, and the parent hears nothing.
        if (to != sel && to >= 0) {
            focus->SetSelection(to);
            if (focus->Style() & UI_OWNERDRAW) focus->EnsureVisible(to);
            if (focus->Parent())
                Send(focus->Parent(), UI_COMMAND, MakeCommandParam(focus->Id(), UI_LBN_SELCHANGE),
                     focus->Handle());
        }
        return;
    }
    case UiKind::Edit:
        EditKey(focus, key);
        return;
    default:
        return;
    }
}

// The three modifiers must match exactly, so Ctrl+Shift+C is not among these keys. Other modifier
// bits are ignored.
bool UiIsStandardEditKey(const UiKey &key) {
    const unsigned mods = key.modifiers & (UI_MOD_CTRL | UI_MOD_ALT | UI_MOD_SHIFT);
    if (mods == UI_MOD_CTRL)
        return key.vk == 'A' || key.vk == 'C' || key.vk == 'V' || key.vk == 'X' || key.vk == 'Z' || key.vk == VK_INSERT;
    if (mods == UI_MOD_SHIFT) return key.vk == VK_INSERT || key.vk == VK_DELETE;
    return mods == 0 && (key.vk == VK_DELETE || key.vk == VK_BACK);
}

namespace {

// The byte offset of the character before (back) or after the offset in UTF-8 text.
int StepUtf8(const std::string &t, int at, bool back) {
    int n = int(t.size());
    if (back) {
        if (at <= 0) return 0;
        --at;
        while (at > 0 && (static_cast<unsigned char>(t[size_t(at)]) & 0xC0) == 0x80) --at;
        return at;
    }
    if (at >= n) return n;
    ++at;
    while (at < n && (static_cast<unsigned char>(t[size_t(at)]) & 0xC0) == 0x80) ++at;
    return at;
}

}  // namespace

void UiApp::EditKey(UiWindow *edit, const UiKey &key) {
    const unsigned mods = key.modifiers & (UI_MOD_CTRL | UI_MOD_ALT | UI_MOD_SHIFT);
    const bool ctrl = mods == UI_MOD_CTRL, shift = mods == UI_MOD_SHIFT;
    const bool writable = !(edit->Style() & UI_READONLY);
    std::string t = edit->Text();
    int start = std::clamp(std::min(edit->SelStart(), edit->SelEnd()), 0, int(t.size()));
    int end = std::clamp(std::max(edit->SelStart(), edit->SelEnd()), 0, int(t.size()));
    // Replaces [from, to) by nothing, the caret at from, and tells the parent.
    auto remove = [&](int from, int to) {
        // A read-only field or an empty range changes nothing and tells nobody, so callers need
        // not check for either.
        if (!writable || from >= to) return;
        int handle = edit->Handle();
        t.erase(size_t(from), size_t(to - from));
        // SetText puts the caret at the end, so the selection has to be set after it.
        edit->SetText(t);
        edit->SetEditSelection(from, from);
        if (!NoteUserEdit(edit) || !FromHandle(handle)) return;
        if (edit->Parent())
            Send(edit->Parent(), UI_COMMAND, MakeCommandParam(edit->Id(), UI_EN_CHANGE), edit->Handle());
    };
    if ((ctrl && key.vk == 'V') || (shift && key.vk == VK_INSERT)) return Paste(edit);
    if (ctrl && key.vk == 'A') return edit->SetEditSelection(0, int(t.size()));
    if ((ctrl && (key.vk == 'C' || key.vk == VK_INSERT)) || (ctrl && key.vk == 'X') || (shift && key.vk == VK_DELETE)) {
        // A password field gives nothing away.
        if (start < end && !(edit->Style() & UI_PASSWORD)) SetClipboardText(t.substr(size_t(start), size_t(end - start)));
        // Copy ends here and cut goes on to remove. On a read-only field remove does nothing, so a
        // cut there only copies. A password field keeps its text as well.
        if (!(ctrl && (key.vk == 'C' || key.vk == VK_INSERT)) && !(edit->Style() & UI_PASSWORD)) remove(start, end);
        return;
    }
    // Without a selection start and end are both the caret, so the range is the one character
    // before it. At the start of the text it is empty and remove declines.
    if (mods == 0 && key.vk == VK_BACK) return remove(start < end ? start : StepUtf8(t, start, true), end);
    if (mods == 0 && key.vk == VK_DELETE) return remove(start, start < end ? end : StepUtf8(t, end, false));
    // The caret keys; with Shift the selection grows at the side the key moves to.
    const bool grow = (key.modifiers & UI_MOD_SHIFT) != 0;
    const int n = int(t.size());
    switch (key.vk) {
    case VK_HOME: return grow ? edit->SetEditSelection(0, end) : edit->SetEditSelection(0, 0);
    case VK_END: return grow ? edit->SetEditSelection(start, n) : edit->SetEditSelection(n, n);
    case VK_LEFT: {
        if (grow) return edit->SetEditSelection(StepUtf8(t, start, true), end);
        // Without Shift an arrow key only collapses an existing selection to the side it points
        // at, and steps a character when there is none.
        int to = start < end ? start : StepUtf8(t, start, true);
        return edit->SetEditSelection(to, to);
    }
    case VK_RIGHT: {
        if (grow) return edit->SetEditSelection(start, StepUtf8(t, end, false));
        int to = start < end ? end : StepUtf8(t, end, false);
        return edit->SetEditSelection(to, to);
    }
    default: return;
    }
}

bool UiApp::FilterKey(const UiKey &key) {
    UiWindow *focus = Focus();
    UiWindow *top = focus ? focus->TopLevel() : MainWindow();
    // Goes from the focused window up through its parents, the top-level one included, until one
    // of them takes the key. Without a focus only the main window is asked.
    for (UiWindow *w = focus ? focus : top; w; w = w == top ? nullptr : w->Parent()) {
        int handle = w->Handle();
        if (w->PreTranslateKey(key)) return true;
        if (!FromHandle(handle)) return true;  // the filter destroyed its window
    }
    return false;
}

// A key passes through fixed stages: the filters, the dialog's own keys, the control, and last the
// character it types. The modifiers are stored first, so all of them see the present state.
void UiApp::KeyDown(const UiKey &key) {
    SetModifiers(key.modifiers);
    if (key.vk == VK_INSERT) ToggleInsert();
    UiWindow *focus = Focus();
    UiWindow *top = focus ? focus->TopLevel() : MainWindow();
    if (!top || FilterKey(key)) return;
    if (DialogKey(top, key)) return;
    // An earlier stage may have moved the focus or destroyed the window. The lookup compares
    // pointers without following them, and the key is dropped unless the same control still has
    // the focus.
    if (focus && FromHandle(focus_) == focus) ControlKey(focus, key);
    // Control characters and DEL are not typed; they have had their effect as keys above.
    if (key.ch >= 0x20 && key.ch != 0x7F) TypeChar(key.ch);
}

void UiApp::TypeChar(char32_t ch) {
    UiWindow *focus = Focus();
    if (!focus) return;
    int handle = focus->Handle();
    // A non-zero answer means the handler took the character, and then nothing is inserted here.
    if (Send(focus, UI_CHAR, int64_t(ch), 0) != 0 || !FromHandle(handle)) return;
    if ((focus->Kind() != UiKind::Edit && focus->Kind() != UiKind::Combo) ||
        (focus->Style() & UI_READONLY))
        return;
    if (focus->TextLimit() > 0 && int(Utf8Count(focus->Text())) >= focus->TextLimit()) return;
    // The character replaces the selection; the caret follows it.
    std::string t = focus->Text();
    std::string typed;
    Utf8Append(typed, ch);
    // In an edit the character goes in at the selection, in a combo at the end of the text.
    int at = focus->Kind() == UiKind::Edit ? focus->SelStart() : int(t.size());
    int end = focus->Kind() == UiKind::Edit ? focus->SelEnd() : int(t.size());
    t.replace(size_t(at), size_t(end - at), typed);
    focus->SetText(t);
    // The caret moves by bytes: with "abc" and the "b" selected, typing a two-byte letter puts it
    // at 1 + 2 = 3.
    if (focus->Kind() == UiKind::Edit) focus->SetEditSelection(at + int(typed.size()), at + int(typed.size()));
    if (!NoteUserEdit(focus)) return;
    if (focus->Parent())
        Send(focus->Parent(), UI_COMMAND, MakeCommandParam(focus->Id(), UI_EN_CHANGE),
             focus->Handle());
}


std::string UiApp::ClipboardText() const {
    // The back end's clipboard comes first, as another program may have filled it. The app's own
    // copy serves when that cannot be read.
    std::string text;
    return backend_->ReadClipboard(&text) ? text : clipboard_;
}

namespace {

// An upper-case control's text as capitals; every byte keeps its place, so the caret stays put.
void ApplyUpperCaseStyle(UiWindow *control) {
    if (!(control->Style() & UI_UPPERCASE)) return;
    std::string text = control->Text(), upper = UiUpperCaseAscii(text);
    if (upper == text) return;
    // Saved because SetText moves the caret to the end.
    int start = control->SelStart(), end = control->SelEnd();
    control->SetText(upper);
    if (control->Kind() == UiKind::Edit) control->SetEditSelection(start, end);
}

}  // namespace

void UiApp::Paste(UiWindow *edit) {
    if (!edit || !edit->Exists() || edit->Kind() != UiKind::Edit) return;
    int handle = edit->Handle();
    // A control may take the paste over by answering non-zero. It gets the message even when
    // read-only; that is tested only before the default insertion.
    if (Send(edit, UI_PASTE, 0, 0) != 0 || !FromHandle(handle) || (edit->Style() & UI_READONLY)) return;
    std::string t = edit->Text();
    std::string clip = ClipboardText();
    int at = edit->SelStart();
    t.replace(size_t(at), size_t(edit->SelEnd() - at), clip);
    edit->SetText(t);
    // SetText may have cut the text to its limit, and the clamping in SetEditSelection covers
    // that. Pasting "xyz" after "abc" with a limit of 5 leaves "abcxy", and the caret goes from 6
    // to 5.
    edit->SetEditSelection(at + int(clip.size()), at + int(clip.size()));
    ApplyUpperCaseStyle(edit);
    if (edit->Parent())
        Send(edit->Parent(), UI_COMMAND, MakeCommandParam(edit->Id(), UI_EN_CHANGE), edit->Handle());
}

std::string UiUpperCaseAscii(std::string text) {
    // Only a to z change. The bytes of longer UTF-8 characters fall outside that range, so the
    // length stays the same.
    for (char &c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The capitals are applied before the message, so its handler reads the final text. On false the
// control is gone and the caller must not touch it again.
bool UiApp::NoteUserEdit(UiWindow *control) {
    int handle = control->Handle();
    ApplyUpperCaseStyle(control);
    Send(control, UI_EDITCHANGED, 0, 0);
    return FromHandle(handle) != nullptr;
}

int UiApp::MessageBox(UiWindow *owner, const std::string &title, const std::string &text,
                      const UiBoxStyle &style) {
    UiShownBox box;
    box.owner = owner ? owner->Handle() : 0;
    box.title = title;
    box.text = text;
    box.style = style;
    UiWindow *focus = Focus();
    int focus_handle = focus ? focus->Handle() : 0;
    // When an answerer is set, it answers in place of the back end and no box is shown.
    box.answer = answerer_ ? answerer_(box) : backend_->ShowMessageBox(owner, box);
    // Recorded after the answer, so a box opened while this one waits comes before it in boxes_.
    boxes_.push_back(box);
    // The focus goes back where it was before the box.
    if (UiWindow *f = FromHandle(focus_handle)) SetFocus(f);
    return box.answer;
}

void UiApp::BeginBusy() {
    // Calls nest: only the first begin and the last end switch the cursor.
    if (busy_++ == 0) backend_->SetBusyCursor(true);
}

void UiApp::EndBusy() {
    // An end without a begin is ignored, so the count never goes below 0.
    if (busy_ > 0 && --busy_ == 0) backend_->SetBusyCursor(false);
}

// ---- Box styles ----

UiBoxStyle UiBoxStyle::FromFlags(int flags) {
    UiBoxStyle s;
    switch (flags & 0xF) {
    case 1: s.buttons = UiBoxButtons::OkCancel; break;
    case 3: s.buttons = UiBoxButtons::YesNoCancel; break;
    case 4: s.buttons = UiBoxButtons::YesNo; break;
    default: s.buttons = UiBoxButtons::Ok; break;
    }
    switch (flags & 0xF0) {
    case 0x10: s.icon = UiBoxIcon::Stop; break;
    case 0x20: s.icon = UiBoxIcon::Question; break;
    case 0x40: s.icon = UiBoxIcon::Information; break;
    default: s.icon = UiBoxIcon::Warning; break;
    }
    int n = int(UiBoxButtonCodes(s.buttons).size());
    // The flags count the default button from 0, this style from 1. For 0x124 that gives Yes and
    // No with a question icon and (1) + 1 = 2, so No. For 0x224 it gives 3 of only 2 buttons, and
    // the first is used.
    int def = ((flags >> 8) & 0xF) + 1;
    s.default_button = def <= n ? def : 1;
    return s;
}

// The order matters: default_button is a position counted from 1 in this list.
std::vector<int> UiBoxButtonCodes(UiBoxButtons buttons) {
    switch (buttons) {
    case UiBoxButtons::OkCancel: return {IDOK, IDCANCEL};
    case UiBoxButtons::YesNo: return {IDYES, IDNO};
    case UiBoxButtons::YesNoCancel: return {IDYES, IDNO, IDCANCEL};
    default: return {IDOK};
    }
}

// ---- Back end choice ----

void RegisterUiBackend(const std::string &name, UiBackendMaker maker) {
    // Registering a name again replaces the earlier maker.
    Makers()[name] = std::move(maker);
}

std::unique_ptr<UiBackend> MakeUiBackend(const std::string &name) {
    // Built in and tested first, so this name works without any registration. An unknown name
    // gives null.
    if (name == "headless") return std::make_unique<HeadlessBackend>();
    auto it = Makers().find(name);
    return it == Makers().end() ? nullptr : it->second();
}

std::string ChooseUiBackend(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--ui=", 5) == 0) return argv[i] + 5;
    const char *display = std::getenv("DISPLAY");
    // wx needs both a display and a registered maker; otherwise the program runs headless.
    if (display && *display && Makers().count("wx")) return "wx";
    return "headless";
}
