/*
 * Draws the icon tabs, shows one page window at a time and flips a page between its function tree
 * and its overview tree. A click reaches the strip, which hides the old window, makes the new tab
 * current, updates the switch through the view, and then shows and places the new window. The
 * switch goes the other way: its button command sets the page mode on the strip. The strip's
 * current tab index and each page's mode decide what is visible, so both must be right before a
 * page window is looked up. The view must create the switch and the strip before any layout takes
 * effect, and pages are added to the strip after that.
 */
#include "client/frame/main_tab_view.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/settings.h"
#include "client/ui/picture.h"
#include "client/ui/resources.h"
#include "client/frame/main_frame.h"
#include "client/frame/splitters.h"
#include "client/text/text_resources.h"
#include "client/ui/painter.h"

namespace {

constexpr uint32_t kWindowColour = 0xFFFFFF, kButtonFace = 0xF0F0F0, kButtonText = 0x000000;

// Gives null when there is no UI or when the main window is of another type, so callers test the
// result before using it.
AMDIMainFrame *Frame() {
    UiApp *app = CurrentUi();
    return app ? dynamic_cast<AMDIMainFrame *>(app->MainWindow()) : nullptr;
}

}  // namespace

// ---- FunctionOverviewWnd ----

FunctionOverviewWnd::FunctionOverviewWnd(ABaseMainTabView *view) : UiWindow(UiKind::Window), view_(view) {
    SetBackColour(kWindowColour);
}

// False only when the window itself cannot be made. A button that fails still gives true, so later
// code looks each button up with FindChild and tests it.
bool FunctionOverviewWnd::CreateSwitch(UiWindow *parent) {
    if (!Create(parent, kId, {})) return false;
    TextResources *texts = CurrentTextResources();
    // Placed once, while the switch window is still empty: later sizes leave them.
    struct Button { int id; const char *item; UiRect rect; } buttons[] = {
        {kFunction, "Function", {5, 15, 105, 35}}, {kOverview, "Overview", {110, 15, 210, 35}}};
    for (const Button &b : buttons) {
        std::string caption = texts ? texts->GetControlText("MainTab", "Radio", b.item, "") : b.item;
        // Only the first button carries the group style, which puts both radio buttons in one
        // group.
        UiWindow *button = AddChild(UiKind::Radio, b.id, b.rect, caption,
                                    b.id == kFunction ? unsigned(UI_GROUP) : 0u);
        if (!button) return true;  // the set-up stops; the window stays
        // The character after "[" becomes the hot key: "[f]unction" gives 'F'. A caption without
        // "[", or with "[" as its last character, gives none. The cast to unsigned char is needed
        // because toupper is undefined for negative char values.
        size_t at = caption.find('[');
        if (at != std::string::npos && at + 1 < caption.size())
            hot_keys_.push_back({b.id, char32_t(std::toupper(static_cast<unsigned char>(caption[at + 1])))});
    }
    if (UiWindow *f = FindChild(kFunction)) f->SetCheck(1);
    return true;
}

// The buttons exclude each other by hand here: the other one is cleared before the pressed one is
// set. HandleSwitchHotKey sends the same command, so keyboard and mouse share this path.
int64_t FunctionOverviewWnd::OnMessage(const UiEvent &event) {
    if (event.message == UI_COMMAND) {
        int id = int(event.wparam & 0xFFFF);
        if (id == kFunction || id == kOverview) {
            if (UiWindow *other = FindChild(id == kFunction ? kOverview : kFunction); other && other->Check())
                other->SetCheck(0);
            if (UiWindow *self = FindChild(id)) self->SetCheck(1);
            // The strip is made after this window, so it can still be null when a command arrives.
            // Function maps to mode 0 and overview to mode 1.
            if (view_ && view_->Strip()) view_->Strip()->SetPageMode(id == kFunction ? 0 : 1);
            return 0;
        }
    }
    if (event.message == UI_PAINT) {
        if (auto *painter = reinterpret_cast<UiPainter *>(event.wparam)) painter->FillRect(ClientRect(), kWindowColour);
        return 0;
    }
    return UiWindow::OnMessage(event);
}

// ---- AMainTabCtrl ----

AMainTabCtrl::AMainTabCtrl(ABaseMainTabView *view) : UiWindow(UiKind::Window), view_(view) {
    RequireStyle(UI_OWNERDRAW);  // it draws its tabs
    LoadColors();
    char value[16];
    ReadProgramZadIviSetting("MainTab", "Selected", "0", value, sizeof value, 1, true);
    // Only the first character counts, and anything but a digit gives tab 0. No tabs exist yet, so
    // the index is not checked here; ActivateCurrentPage brings it into range.
    current_ = std::isdigit(static_cast<unsigned char>(value[0])) ? value[0] - '0' : 0;
    ReadProgramZadIviSetting("MainTab", "SizeX", "0", value, 11, 1, false);
    // Text that is no number gives 0, which UpdateColumnWidth takes as "no stored width, work one
    // out".
    size_x_ = std::atoi(value);
}

AMainTabCtrl::~AMainTabCtrl() {
    char value[16];
    // The live column width is read from the splitter, so a width changed there is kept for the
    // next start. The strip holds a plain pointer: the splitter object must still be alive here,
    // or the pointer must have been set to null before.
    if (navigation_ && navigation_->Exists()) {
        std::snprintf(value, sizeof value, "%d", navigation_->ColumnWidth(0));
        WriteProgramZadIviSetting("MainTab", "SizeX", value);
    }
    // A preview strip leaves the remembered tab of the real one untouched.
    if (!preview_) {
        std::snprintf(value, sizeof value, "%d", current_);
        WriteProgramZadIviSetting("MainTab", "Selected", value);
    }
}

void AMainTabCtrl::LoadColors() {
    char value[16];
    ReadProgramSetting("MainTab", "FgColorSelected", "255,000,000", value, sizeof value, 11, true);
    // A setting that does not parse falls back to the default text, so the colour is defined
    // either way.
    if (!ParseFrameSplitterColour(value, &selected_colour_)) ParseFrameSplitterColour("255,000,000", &selected_colour_);
    captions_ = false;
}

// Widths are summed from the left, because captions can make tabs differ. Without captions a tab
// is 16 + 2 * 4 = 24 wide, so tab 2 spans x from 48 to 72. An index out of range gives an empty
// rectangle.
UiRect AMainTabCtrl::TabRect(int tab) const {
    if (tab < 0 || tab >= TabCount()) return {};
    int x = 0;
    for (int i = 0; i <= tab; ++i) {
        const Tab &t = tabs_[size_t(i)];
        int w = kIconWidth + 2 * kTabPadding;
        if (captions_) w += UiPainter().TextWidth(t.caption) + kTabPadding;
        if (i == tab) return {x, 0, x + w, kTabHeight};
        x += w;
    }
    return {};
}

std::string AMainTabCtrl::ToolTip(int tab) const {
    return tab >= 0 && tab < TabCount() ? tabs_[size_t(tab)].caption : std::string();
}

// Tabs and pages are separate lists: adding a known window again appends a tab that points at the
// existing page, so both tabs share its mode and overview. A null window matches no page and
// always gets a new one.
int AMainTabCtrl::AddPage(UiWindow *window, const std::string &caption, int image, bool with_overview) {
    int page = -1;
    for (size_t i = 0; window && i < pages_.size(); ++i)
        if (pages_[i].function == window) page = int(i);
    if (page < 0) {
        Page p;
        p.function = window;
        if (with_overview && Parent()) {
            auto overview = std::make_unique<MainTabOverviewTree>();
            UiRect r = window ? window->Rect() : UiRect{};
            // Ids run from 7180 by page index. If the tree cannot be made, the page is stored
            // without an overview and behaves like one that never asked for it.
            if (overview->CreateTree(this, kOverviewFirstId + int(pages_.size()), r)) {
                overview->SetDragEnabled(false);
                overview->Show(false);
                p.overview = std::move(overview);
            }
        }
        pages_.push_back(std::move(p));
        page = int(pages_.size()) - 1;
    }
    tabs_.push_back({page, image, caption});
    if (window) {
        UiRect r = window->Rect();
        // Moved to the page origin with its size kept; RepositionPages fits it to the strip once
        // its tab is current.
        window->Move({origin_x_, origin_y_, origin_x_ + r.Width(), origin_y_ + r.Height()});
        window->Show(TabCount() == 1);
        // Zero means the stored width, or else one worked out anew, since a further tab or tree
        // can need more room.
        UpdateColumnWidth(0);
    }
    if (UiApp *app = CurrentUi()) app->Invalidate(this);
    return TabCount() - 1;
}

bool AMainTabCtrl::CreateImageList(int bitmap_id, int growth) {
    (void)growth;  // the list holds every picture of the bitmap
    UiImage all;
    // Tested before the old icons are cleared, so a failed load leaves them in place.
    if (!UiLoadPicture(BitmapPath(bitmap_id), &all) || all.width < kIconWidth || all.height <= 0) return false;
    icons_.clear();
    // Only whole pictures are cut: a bitmap 40 wide gives two icons and its last 8 columns are
    // dropped.
    for (int x = 0; x + kIconWidth <= all.width; x += kIconWidth) {
        UiImage icon;
        icon.width = kIconWidth;
        icon.height = all.height;
        for (int y = 0; y < all.height; ++y) {
            // Pixels lie row by row with three bytes each. In a bitmap 32 wide, the second icon (x
            // = 16) starts its row 1 at byte (1 * 32 + 16) * 3 = 144.
            auto row = all.rgb.begin() + (size_t(y) * size_t(all.width) + size_t(x)) * 3;
            icon.rgb.insert(icon.rgb.end(), row, row + kIconWidth * 3);
        }
        icons_.push_back(std::move(icon));
    }
    if (UiApp *app = CurrentUi()) app->Invalidate(this);
    return true;
}

int AMainTabCtrl::GetPageIndex(int tab) const {
    return tab >= 0 && tab < TabCount() ? tabs_[size_t(tab)].page : -1;
}

// A negative tab means the current one. Without a page the result is -1, which SetSwitchMode
// ignores.
int AMainTabCtrl::PageMode(int tab) const {
    int page = GetPageIndex(tab < 0 ? current_ : tab);
    return page >= 0 ? pages_[size_t(page)].mode : -1;
}

// Finds the window by the page's present mode, so the same call gives another window after the
// mode changes. A negative index means the current tab; while no tab is current the result is null
// for any index.
UiWindow *AMainTabCtrl::GetPageWindow(int index) const {
    if (pages_.empty() || current_ < 0 || index >= TabCount()) return nullptr;
    int page = GetPageIndex(index < 0 ? current_ : index);
    if (page < 0) return nullptr;
    const Page &p = pages_[size_t(page)];
    if (p.mode == 0) return p.function;
    // A page without an overview answers with its function window in mode 1 too, so it does not go
    // blank.
    if (p.mode == 1) return p.overview ? p.overview.get() : p.function;
    return nullptr;
}

MainTabOverviewTree *AMainTabCtrl::GetOverview(int index) const {
    int page = GetPageIndex(index < 0 ? current_ : index);
    return page >= 0 ? pages_[size_t(page)].overview.get() : nullptr;
}

void AMainTabCtrl::EnableSwitchByOverview(int tab) {
    MainTabOverviewTree *o = GetOverview(tab);
    // The switch is usable only with both a text and data in the overview. A page without an
    // overview leaves the switch's enabled state as it was.
    if (o) EnableSwitch(!o->OverviewText().empty() && o->HasOverviewData());
}

// True only when the current tab changes. Selecting the current tab again just brings back its
// function window, and an index out of range does nothing.
bool AMainTabCtrl::SelectPage(int index) {
    if (index < 0 || index >= TabCount()) return false;
    Page &p = pages_[size_t(GetPageIndex(index))];
    int c = current_;
    if (index == c && p.mode == 1 && p.overview) p.overview->Show(false);
    p.mode = 0;  // a selected page starts on its function window
    if (view_) {
        view_->ShowSwitch(p.overview != nullptr);
        if (p.overview) view_->SetSwitchMode(0);
    }
    if (index == c) {
        if (UiWindow *w = GetPageWindow(c)) w->Show(true);
        return false;
    }
    if (UiWindow *w = c >= 0 && c < TabCount() ? GetPageWindow(c) : nullptr) w->Show(false);
    current_ = index;
    UiApp *app = CurrentUi();
    // Sent after the current index is set, so a handler that asks the strip already sees the new
    // tab. A preview strip sends nothing.
    if (!preview_ && app && app->MainWindow()) app->Send(app->MainWindow(), kMsgMainTabPageChange, index, 0);
    if (UiWindow *w = GetPageWindow(index)) w->Show(true);
    // ShowSwitch ran while the old tab was still current and so placed the old window. The new one
    // needs placing by the origin that now holds.
    RepositionPages();
    if (app) app->Invalidate(this);
    return true;
}

bool AMainTabCtrl::ActivateCurrentPage() {
    // A remembered index may lie beyond the tabs that exist: 5 with three tabs becomes 0, and with
    // no tabs at all -1.
    if (current_ < 0 || current_ >= TabCount()) current_ = TabCount() > 0 ? 0 : -1;
    if (current_ >= 0) {
        int c = current_;
        // With the old index left in place, SelectPage would take its "same tab" branch and
        // neither notify the main window nor reposition the page.
        current_ = -1;  // selected afresh: its window shows
        SelectPage(c);
    }
    // A preview shows the page but runs no commands and leaves the switch state alone.
    if (preview_) return false;
    OnPageActivated();
    SelectPageCommand();
    EnableSwitchByOverview(current_);
    if (view_) view_->SetSwitchMode(PageMode(current_));
    return true;
}

void AMainTabCtrl::UserSelectTab(int index) {
    if (index < 0 || index >= TabCount() || index == current_) return;
    UiApp *app = CurrentUi();
    // The change starts: the tab being left is remembered and announced.
    int left = current_;
    if (!preview_ && app && app->MainWindow()) app->Send(app->MainWindow(), kMsgMainTabPageChange, left, 0);
    AMDIMainFrame *frame = Frame();
    // The panes are asked only in full mode, and only after the change was announced; a result of
    // 0 refuses it. Nothing of the strip has changed up to this point.
    if (frame && frame->FullMode() && frame->CanCloseViewPanes() == 0) {
        // Refused: back to the remembered tab, its window focused.
        current_ = -1;
        SelectPage(left);
        if (UiWindow *w = GetPageWindow(left); w && app) app->SetFocus(w);
        return;
    }
    // Hidden before any mode is reset. Two tabs can share a page, and with the mode already at 0
    // the lookup would find the function window while the overview stayed visible.
    if (UiWindow *w = GetPageWindow(left)) w->Show(false);
    // Must come before EnableSwitchByOverview, because EnableSwitch reads the mode of the current
    // tab.
    current_ = index;
    Page &p = pages_[size_t(GetPageIndex(index))];
    p.mode = 0;
    if (view_) view_->ShowSwitch(p.overview != nullptr);
    EnableSwitchByOverview(index);
    if (view_) view_->SetSwitchMode(p.mode);
    if (!preview_) {
        OnPageActivated();
        SelectPageCommand();
    }
    if (UiWindow *w = GetPageWindow(index)) w->Show(true);
    RepositionPages();
    if (app) app->Invalidate(this);
}

// The lookup runs twice around the mode change: first for the window to hide, then for the one to
// show. For a mode other than 0 or 1 the second lookup gives null, so nothing is shown or focused.
void AMainTabCtrl::SetPageMode(int mode) {
    int page = GetPageIndex(current_);
    if (page < 0) return;
    if (UiWindow *w = GetPageWindow(current_)) w->Show(false);
    pages_[size_t(page)].mode = mode;
    UiWindow *w = GetPageWindow(current_);
    if (w) {
        w->Show(true);
        if (auto *tree = dynamic_cast<ABaseSwitchTree *>(w)) tree->SelectCommand(-1);
    }
    RepositionPages();
    if (UiApp *app = CurrentUi(); app && w) app->SetFocus(w);
    if (UiApp *app = CurrentUi(); app && view_) app->Invalidate(view_);
}

void AMainTabCtrl::EnableSwitch(bool enabled) {
    // A disabled switch is set to mode 0, so its function button appears checked.
    if (view_) view_->EnableSwitch(enabled ? PageMode(current_) : 0, enabled);
}

void AMainTabCtrl::RefreshCurrentPage() {
    if (current_ < 0 || preview_) return;
    // The cast gives null for a missing window or one that is no switch tree, and then nothing is
    // refreshed.
    if (auto *tree = dynamic_cast<ABaseSwitchTree *>(GetPageWindow(current_))) tree->RefreshItems();
}

void AMainTabCtrl::SetPageBkColor(int index, uint32_t colour) {
    if (UiWindow *w = GetPageWindow(index)) w->SetBackColour(colour);
}

// The width comes from the first source that is positive: the argument, the stored setting, then a
// calculation from tabs and tree texts. With no tabs and no stored width nothing changes.
void AMainTabCtrl::UpdateColumnWidth(int width) {
    int w = width;
    if (w <= 0) w = size_x_;
    if (w <= 0) {
        w = 0;
        for (int t = 0; t < TabCount(); ++t) w += TabRect(t).Width();
        if (w == 0) return;
        // One or two icon tabs would make a very narrow column, so their width is doubled. Two
        // tabs give 48 * 2 = 96, plus 3 borders = 99; three tabs give 72 + 4 = 76.
        if (TabCount() <= 2 && !captions_) w *= 2;
        w += kBorderWidth * (TabCount() + 1);
        // Never narrower than the trees' texts.
        w = std::max(w, TreeTextWidth());
    }
    column_width_ = w;
    if (navigation_) {
        navigation_->SetColumnInfo(0, w, 0);
        navigation_->RecalcLayout();
    }
    RepositionPages();
}

// Looks at the function trees only. An item on level 3 with an icon and a text 50 wide needs 3 *
// 36 + 20 + 50 = 178; with origin x at 2 the result is 178 + 2 + 4 + 16 = 200.
int AMainTabCtrl::TreeTextWidth() const {
    int widest = 0;
    for (const Page &p : pages_) {
        const UiWindow *tree = p.function;
        if (!tree || tree->Kind() != UiKind::Tree) continue;
        // Measured in the tree's own font, else the system's (the painter's default).
        UiPainter painter;
        if (const UiFont *font = tree->Font()) painter.Select({UiGdiObject::Font, *font, 0});
        const auto &items = tree->TreeItems();
        for (const UiTreeItem &item : items) {
            int level = 1;
            // The level is found by walking up the parents. The range check ends the walk at a
            // root or a bad index, and the limit of 32 ends it should parents form a loop.
            for (int up = item.parent; up >= 0 && size_t(up) < items.size() && level < 32; up = items[size_t(up)].parent)
                ++level;
            int icon = item.image >= 0 ? kIconWidth + 4 : 0;
            widest = std::max(widest, level * kTreeIndent + icon + painter.TextWidth(item.text));
        }
    }
    return widest == 0 ? 0 : widest + origin_x_ + 4 + kTreeMargin;
}

void AMainTabCtrl::RepositionPages() {
    // Only the current page's window is fitted; hidden ones keep their old place until they are
    // selected. With origin (2, 25), a client area of 200 by 300 gives {2, 25, 196, 298}. The max
    // calls keep the rectangle from turning inside out while the strip is still small.
    UiRect r = ClientRect();
    for (int t = 0; t < TabCount(); ++t)
        if (UiWindow *w = t == current_ || current_ < 0 ? GetPageWindow(t < 0 ? 0 : t) : nullptr)
            w->Move({origin_x_, origin_y_, std::max(r.Width() - 4, origin_x_), std::max(r.Height() - 2, origin_y_)});
}

void AMainTabCtrl::Paint(UiPainter &painter) {
    painter.FillRect(ClientRect(), kButtonFace);
    for (int t = 0; t < TabCount(); ++t) {
        UiRect r = TabRect(t);
        bool selected = t == current_;
        const Page &p = pages_[size_t(tabs_[size_t(t)].page)];
        // The selected tab takes the background of its function window, so tab and page look like
        // one surface. That window's colour is used in overview mode too.
        uint32_t back = selected ? (p.function ? p.function->BackColour() : kWindowColour) : kButtonFace;
        painter.FillRect(r, back);
        painter.FrameRect(r, 0x808080, 1, back);
        int left = r.left;
        if (tabs_[size_t(t)].image >= 0) {
            left += painter.Advance(U' ');
            // The selected tab's icon sits 3 pixels further right and 2 lower than the others.
            UiRect place = selected ? UiRect{left + 3, r.top + 2, left + 3 + kIconWidth, r.top + 2 + kIconWidth}
                                    : UiRect{left, r.top, left + kIconWidth, r.top + kIconWidth};
            painter.Record("icon", place);
            if (size_t(tabs_[size_t(t)].image) < icons_.size()) {
                // The mask colour shows the tab beneath.
                auto icon = std::make_shared<UiImage>(icons_[size_t(tabs_[size_t(t)].image)]);
                // Done on a copy, because the fill colour depends on whether the tab is selected;
                // the stored icon keeps its mask for the next paint. The low byte of the colour
                // goes into the first byte of the pixel.
                for (size_t i = 0; i + 2 < icon->rgb.size(); i += 3)
                    if (icon->rgb[i] == 192 && icon->rgb[i + 1] == 192 && icon->rgb[i + 2] == 192) {
                        icon->rgb[i] = uint8_t(back & 0xFF);
                        icon->rgb[i + 1] = uint8_t((back >> 8) & 0xFF);
                        icon->rgb[i + 2] = uint8_t((back >> 16) & 0xFF);
                    }
                painter.DrawImage(place.left, place.top, icon);
            }
            // Room for the icon is taken even when its number lies beyond the loaded icons, so the
            // caption does not shift.
            left += kIconWidth;
        }
        if (captions_) {
            UiGdiObject colour{UiGdiObject::TextColour, {}, selected ? selected_colour_ : kButtonText};
            painter.Select(colour);
            painter.DrawText(left, r.top + 3, tabs_[size_t(t)].caption);
        }
    }
}

int64_t AMainTabCtrl::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_PAINT:
        if (auto *painter = reinterpret_cast<UiPainter *>(event.wparam)) Paint(*painter);
        return 0;
    case UI_LBUTTONDOWN: {
        int x = PointX(event.lparam), y = PointY(event.lparam);
        for (int t = 0; t < TabCount(); ++t) {
            UiRect r = TabRect(t);
            // Right and bottom edges are excluded, so neighbouring tabs never both match: with
            // icon tabs, x = 23 is tab 0 and x = 24 is tab 1.
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                UserSelectTab(t);
                return 0;
            }
        }
        return 0;
    }
    case UI_SIZE:
        // The base class still handles the size message afterwards.
        RepositionPages();
        break;
    case 1125:  // a language selected
        RefreshCurrentPage();
        return 1;
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}

// ---- ABaseMainTabView ----

ABaseMainTabView::ABaseMainTabView() = default;

ABaseMainTabView::~ABaseMainTabView() {
    strip_.reset();
    switch_.reset();
}

// Size messages that arrive while the parts are being made find one of them missing and do
// nothing, hence the explicit Layout at the end. MakeStrip is called here and not in the
// constructor, where a derived class's override would not be reached.
bool ABaseMainTabView::CreateView(UiWindow *parent, int id, const UiRect &rect) {
    if (!Create(parent, id, rect)) return false;
    switch_ = std::make_unique<FunctionOverviewWnd>(this);
    if (!switch_->CreateSwitch(this)) return false;
    strip_ = MakeStrip();
    if (!strip_ || !strip_->Create(this, AMainTabCtrl::kId, ClientRect(), "", UI_TABSTOP | UI_GROUP)) return false;
    Layout();
    return true;
}

void ABaseMainTabView::Layout() {
    if (!strip_ || !switch_) return;
    UiRect r = ClientRect();
    if (strip_->GetOverview(-1)) {
        // The page origin is set before the strip moves, so a size message raised by the move
        // already places the page below the switch. The switch covers y from 25 to 74 and the page
        // starts at 75; without a switch it starts at 25, just under the 22 pixel tabs.
        strip_->SetPagePosition(2, 75);
        strip_->Move(r);
        // Before the view has its size the switch window is empty, never of negative width.
        switch_rect_ = {r.left + 2, r.top + 25, std::max(r.left + 2, r.right - 4), r.top + 74};
        switch_->Move(switch_rect_);
        switch_->Show(!switch_rect_.Empty());
    } else {
        // Hidden while the page shows no overview: a window shown at no size is no screen.
        switch_->Show(false);
        strip_->SetPagePosition(2, 25);
        strip_->Move(r);
    }
}

void ABaseMainTabView::ShowSwitch(bool show) {
    if (!strip_ || !switch_) return;
    if (show) {
        // The rectangle is kept between calls and worked out here only while empty; Layout renews
        // it when the view changes size with an overview page current.
        if (switch_rect_.Empty()) {
            UiRect r = ClientRect();
            switch_rect_ = {r.left + 2, r.top + 25, std::max(r.left + 2, r.right - 4), r.top + 74};
        }
        switch_->Move(switch_rect_);
        switch_->Show(!switch_rect_.Empty());
        strip_->SetPagePosition(2, 75);
    } else {
        // The empty rectangle also matters to HandleSwitchHotKey, which refuses keys while the
        // switch has no size.
        switch_->Move({});
        switch_->Show(false);
        strip_->SetPagePosition(2, 25);
    }
    strip_->Move(ClientRect());
    // The strip's own size usually stays the same here, so the move alone cannot be relied on to
    // place the page at the new origin.
    strip_->RepositionPages();
}

// Changes the look of the buttons only; the page itself is flipped by the strip's SetPageMode.
// Values other than 0 and 1 are ignored, such as the -1 PageMode gives without a page.
void ABaseMainTabView::SetSwitchMode(int mode) {
    if (!switch_ || (mode != 0 && mode != 1)) return;
    if (UiWindow *f = switch_->FindChild(FunctionOverviewWnd::kFunction)) f->SetCheck(mode == 0);
    if (UiWindow *o = switch_->FindChild(FunctionOverviewWnd::kOverview)) o->SetCheck(mode == 1);
}

void ABaseMainTabView::EnableSwitch(int mode, bool enabled) {
    if (!switch_) return;
    switch_->Enable(enabled);
    SetSwitchMode(mode);
    for (int id : {FunctionOverviewWnd::kFunction, FunctionOverviewWnd::kOverview})
        if (UiWindow *b = switch_->FindChild(id)) b->Enable(enabled);
    if (UiApp *app = CurrentUi()) app->Invalidate(switch_.get());
}

void ABaseMainTabView::SetPageMode(int mode) {
    if (strip_) strip_->SetPageMode(mode);
}

// Works only while the switch could also be clicked: visible, enabled, with a size, both buttons
// present and enabled, and an overview on the current page.
bool ABaseMainTabView::HandleSwitchHotKey(char32_t key) {
    if (!strip_ || !switch_ || switch_->HotKeys().empty()) return false;
    UiWindow *f = switch_->FindChild(FunctionOverviewWnd::kFunction);
    UiWindow *o = switch_->FindChild(FunctionOverviewWnd::kOverview);
    if (!switch_->Enabled() || !switch_->Visible() || switch_->Rect().Empty() || !f || !o || !f->Enabled() ||
        !o->Enabled() || !strip_->GetOverview(-1))
        return false;
    // Stored hot keys are upper case, so 'f' matches 'F'. Only characters below 128 go through
    // toupper, which is not defined for arbitrary larger values.
    char32_t upper = key < 128 ? char32_t(std::toupper(int(key))) : key;
    // Zero stands for "no match", which is possible because both button ids are non-zero. If both
    // captions name the same character, the later button wins.
    int id = 0;
    for (const auto &[button, ch] : switch_->HotKeys())
        if (ch == upper) id = button;
    UiWindow *button = id ? switch_->FindChild(id) : nullptr;
    UiApp *app = CurrentUi();
    if (!button || !app) return false;
    button->SetCheck(1);
    app->Send(switch_.get(), UI_COMMAND, MakeCommandParam(id, 0), 0);
    // The navigation column takes the focus; its splitters frame it.
    for (UiWindow *w = Parent(); w; w = w->Parent())
        if (auto *tree = dynamic_cast<TreeSplitter *>(w)) {
            tree->SetActivePane(0, 0);
            tree->SetFocusFlag(true);
            tree->RedrawSplitBars();
        }
    // Looked up after the command was sent, so this is the window of the new mode.
    UiWindow *shown = strip_->GetPageWindow(-1);
    if (!app->MainWindow() || !shown) return true;
    // A tree without a selection gets its command 0 selected before it receives the focus.
    if (auto *tree = dynamic_cast<ABaseSwitchTree *>(shown); tree && tree->TreeSelection() < 0) tree->SelectCommand(0);
    app->SetFocus(shown);
    app->Invalidate(shown);
    app->Invalidate(this);
    return false;
}

int64_t ABaseMainTabView::OnMessage(const UiEvent &event) {
    if (event.message == UI_SIZE) Layout();
    if (event.message == UI_LBUTTONDOWN) {
        // Mouse activation: the enclosing tree splitters make pane (0,0) active.
        UiApp *app = CurrentUi();
        UiWindow *parent = Parent();
        // The grandparent comes first and the direct parent second; either is skipped when it is
        // no tree splitter.
        for (UiWindow *w : {parent ? parent->Parent() : nullptr, parent})
            if (auto *tree = dynamic_cast<TreeSplitter *>(w); tree && app) {
                tree->SetActivePane(0, 0);
                std::vector<UiWindow *> stack(tree->Children().begin(), tree->Children().end());
                // Walks all windows below the splitter with a stack instead of recursion. The
                // stack holds plain pointers, so a handler of this message must not destroy
                // windows of this tree.
                while (!stack.empty()) {
                    UiWindow *x = stack.back();
                    stack.pop_back();
                    app->Send(x, kMsgOtherPaneDeactivated, 0, 0);
                    stack.insert(stack.end(), x->Children().begin(), x->Children().end());
                }
                // Only the splitter that directly holds this view gets the focus flag and redrawn
                // bars; an outer one just changes its active pane.
                if (w == parent) {
                    tree->SetFocusFlag(true);
                    tree->RedrawSplitBars();
                }
            }
    }
    return UiView::OnMessage(event);
}
