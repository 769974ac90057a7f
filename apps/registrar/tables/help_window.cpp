/*
 * Shows help lines in a framed window with an owner-drawn list, prints them, and provides a
 * separate balloon that hides itself after some seconds. For the window, OnCreated loads the menu
 * and makes the list, then one of the two Layout methods fills it from lines, sizes the window
 * around it and pads the rest with blank lines. The order matters, because FillList sets
 * maxTextWidth, which the size calculations read. The balloon keeps a text per control, and
 * ShowAt, StartTimer and Hide share timerId to track its one timer.
 */
#include "apps/registrar/tables/help_window.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "apps/registrar/tables/table_util.h"
#include "client/core/files.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/painter.h"
#include "client/ui/print.h"
#include "client/ui/resources.h"

namespace {

// Falls back to a fixed area when there is no running interface, so the layout arithmetic still
// has a usable size. The two height helpers below do the same.
UiRect WorkAreaOf(const UiWindow &w) {
    UiApp *app = CurrentUi();
    return app ? app->Backend().WorkAreaOf(w) : UiRect{0, 0, 1280, 984};
}
int CaptionHeight() {
    UiApp *app = CurrentUi();
    return app ? app->Backend().CaptionHeight() : 24;
}
int MenuHeight() {
    UiApp *app = CurrentUi();
    return app ? app->Backend().MenuItemHeight() : 20;
}

// An empty text from the resources counts as missing and gives the fallback, so a menu item never
// ends up without a label while the fallback has one.
std::string WindowText(const std::string &dialog, const std::string &key, const std::string &fallback) {
    TextResources *texts = CurrentTextResources();
    if (!texts) return fallback;
    std::string text = texts->GetWindowText(dialog, key, "");
    return text.empty() ? fallback : text;
}

// Works character by character on the input, so an ampersand it has just written is not escaped
// again: "a<b" becomes "a&lt;b".
std::string HtmlEscaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// ---- The list of lines ----

int CHelpListBox::ReadFontSize() {
    char value[16];
    ReadProgramSetting("HelpWnd", "FontSize", "14", value, sizeof value, 1, false);
    char *end = nullptr;
    long size = std::strtol(value, &end, 10);
    // Only the leading number counts, so "14px" is read as 14. Text without a number, or a size
    // outside the limits, gives the default.
    if (end == value || size < kMinFontSize || size > kMaxFontSize) return kDefaultFontSize;
    return int(size);
}

// Measuring, drawing and the width calculation in FillList all take the font from here; with
// different fonts the line heights and the window width would no longer match the text.
UiFont CHelpListBox::LineFont() const {
    UiFont f;
    f.face = "Monospace";
    f.height = fontSize;
    return f;
}

// Keeps colours and data_ parallel to the items. Items().size() is the index the new line will
// get, and both entries are written before AddItem so that they exist as soon as the line does. If
// AddItem fails, they are cut back to the old length.
int CHelpListBox::AddLine(const std::string &text, uint32_t data, uint32_t colour) {
    if (colours.size() <= Items().size()) colours.resize(Items().size() + 1, colour);
    colours[Items().size()] = colour;
    // Also shortens the vector when entries are left over from a cleared list: after ten old
    // lines, the first new one cuts it back to one entry.
    data_.resize(Items().size() + 1, data);
    data_[Items().size()] = data;
    int index = AddItem(text);
    if (index < 0) {
        colours.resize(Items().size());
        data_.resize(Items().size());
    }
    return index;
}

// An index out of range gives 0, the same value as a plain line without a colour of its own.
uint32_t CHelpListBox::LineData(int index) const {
    return index >= 0 && size_t(index) < data_.size() ? data_[size_t(index)] : 0;
}

int64_t CHelpListBox::OnMessage(const UiEvent &event) {
    if (event.message == UI_MEASUREITEM && event.lparam) {
        // The fixed height of every line: the line font's.
        UiPainter measure = PainterOf(*this);
        measure.Select({UiGdiObject::Font, LineFont(), 0});
        reinterpret_cast<UiMeasureItem *>(event.lparam)->height = measure.LineHeight();
        return 1;
    }
    if (event.message == UI_DRAWITEM && event.lparam) {
        DrawItem(*reinterpret_cast<const UiDrawItem *>(event.lparam));
        return 1;
    }
    return UiWindow::OnMessage(event);
}

void CHelpListBox::DrawItem(const UiDrawItem &item) {
    if (!item.painter || item.index < 0 || size_t(item.index) >= Items().size()) return;
    UiPainter &p = *item.painter;
    p.Select({UiGdiObject::Font, LineFont(), 0});
    uint32_t data = LineData(item.index);
    if (data != 0) {
        // Item data 1 stands for black.
        p.Select({UiGdiObject::TextColour, {}, data == 1 ? 0u : data});
        p.SetTextBackground(false, 0);
        p.FillRect(item.rect, size_t(item.index) < colours.size() ? colours[size_t(item.index)] : 0xFFFFFF);
    } else {
        bool selected = (item.state & UI_ODS_SELECTED) != 0;
        p.Select({UiGdiObject::TextColour, {}, selected ? 0xFFFFFFu : 0u});
        p.FillRect(item.rect, selected ? 0x6A240Au : 0xFFFFFFu);
    }
    p.DrawText(item.rect.left, item.rect.top, Items()[size_t(item.index)]);
}

// ---- The help window ----

CHelpWnd::CHelpWnd(std::string name_) : UiWindow(UiKind::Frame), name(std::move(name_)) {}

CHelpWnd::~CHelpWnd() {
    // The window may already have been destroyed by Escape, the Close command or a failed
    // OnCreated, so it is destroyed here only if it still exists.
    if (Exists()) Destroy();
}

void CHelpWnd::OnCreated() {
    // Without its menu or its list the window is not made.
    UiMenu loaded;
    if (!LoadMenu(kMenu, &loaded)) {
        Destroy();
        return;
    }
    if (ACommandTable *commands = CurrentCommandTable()) commands->TranslateMenu(&loaded, nullptr);
    menu = loaded;
    if (UiApp *app = CurrentUi()) app->Backend().SetMenuBar(*this, menu);
    // Read before the list is created, so that LineFont already has the right size when the list
    // asks for its line height.
    list_.fontSize = CHelpListBox::ReadFontSize();
    if (!list_.Create(this, kListId, {0, 0, 10, 10}, "", UI_OWNERDRAW | UI_TABSTOP)) {
        Destroy();
        return;
    }
    // Set only once the list really exists. The other methods test this pointer to know whether
    // there is a list to work on.
    listBox = &list_;
    PlaceList();
}

void CHelpWnd::PlaceList() {
    if (!listBox) return;
    UiRect r = ClientRect();
    // The lower limits keep the list at least one pixel wide and high when the window is smaller
    // than its margins.
    listBox->Move({r.left + 2 * kEdge + 2, r.top + 3 * kEdge, std::max(r.left + 2 * kEdge + 3, r.right - 3 * kEdge),
                   std::max(r.top + 3 * kEdge + 1, r.bottom - 3 * kEdge)});
}

int CHelpWnd::ItemHeights() const {
    int sum = 0;
    if (listBox)
        for (size_t i = 0; i < listBox->Items().size(); ++i) sum += listBox->ItemHeight(int(i));
    return sum;
}

// Space needed beyond the lines themselves: the edges, plus scroll bar room if the widest line
// does not fit. One form compares with the window and adds two bars, the other compares with the
// list's client area and adds one. Either needs maxTextWidth from FillList.
int CHelpWnd::Extra(bool twoBars) const {
    int e = 2 * kEdge;
    if (twoBars) {
        if (Rect().Width() < maxTextWidth) e += 2 * kScrollBar;
    } else if (listBox && listBox->ClientRect().Width() < maxTextWidth) {
        e += kScrollBar;
    }
    return e;
}

// Replaces the content of the list with lines and records the widest one in the list's own font.
// With no lines it returns early and leaves the old content and width as they are.
void CHelpWnd::FillList() {
    if (!listBox || lines.empty()) return;
    listBox->ClearItems();
    listBox->colours.clear();
    listBox->colours.reserve(lines.size());
    UiPainter measure = PainterOf(*listBox);
    measure.Select({UiGdiObject::Font, listBox->LineFont(), 0});
    int widest = 0;
    for (const std::string &line : lines) {
        // Data 1 makes the text black on lineColour, so these lines do not change when selected.
        listBox->AddLine(line, 1, lineColour);
        widest = std::max(widest, measure.TextWidth(line));
    }
    maxTextWidth = widest;
}

// Adds blank lines until the window is full, so that lineColour reaches the bottom of the list.
// With five lines of 16 and room for 120, the sum runs 80, 96, 112, 128 and three blanks are
// added. They go into the list box only, so printing, which reads lines, does not see them.
void CHelpWnd::Pad() {
    if (!listBox || listBox->Items().empty()) return;
    // At least 1, because a height of 0 would never raise the sum and the loop below would not
    // end.
    const int first = std::max(1, listBox->ItemHeight(0));
    const int room = Rect().Height() - Extra(false) - CaptionHeight() - MenuHeight();
    for (int sum = ItemHeights(); sum < room; sum += first) listBox->AddLine(" ", 1, lineColour);
}

void CHelpWnd::LayoutTableHelp() {
    // The always-on-top item heads the first popup.
    if (!menu.items.empty() && menu.items[0].popup) {
        UiMenu *popup = menu.items[0].popup.get();
        // The item is looked for first, so laying out the help a second time does not insert it
        // twice.
        bool has = false;
        for (const UiMenu::Item &item : popup->items) has = has || item.id == kCmdOnTop;
        if (!has) {
            InsertMenuUtf8(popup, 0, MF_STRING, kCmdOnTop, WindowText(name, "Menu.Appearance", "Always on top").c_str());
            InsertMenuUtf8(popup, 1, MF_SEPARATOR, 0, nullptr);
        }
    }
    char onTop[8];
    ReadProgramZadIviSetting("Tables", "HelpWndOnTop", "Y", onTop, sizeof onTop, 1, false);
    // SetTopmost sets the menu bar itself after ticking the item; the other branch has to do it
    // here so that the inserted item appears.
    if (onTop[0] == 'Y') SetTopmost(1);
    else if (UiApp *app = CurrentUi()) app->Backend().SetMenuBar(*this, menu);
    if (lines.empty()) return;
    FillList();
    UiRect r = Rect();
    const UiRect work = WorkAreaOf(*this);
    // The right edge stays where it is and the left edge moves to fit the widest line, or goes to
    // the left of the work area when that is narrower than the text. The height is kept between
    // half the work area and its bottom: in an area 984 high, a height of 300 becomes 492.
    r.bottom = r.top + ItemHeights() + Extra(false) + CaptionHeight() + MenuHeight();
    if (work.Width() < maxTextWidth)
        r.left = work.left;
    else
        r.left = r.right - maxTextWidth - 2 * kScrollBar - 2 * kEdge;
    if (r.Height() < work.Height() / 2) r.bottom = r.top + work.Height() / 2;
    else if (r.Height() >= work.Height()) r.bottom = work.bottom;
    Move(r);
    // The list must have its new size before Pad runs, since Extra compares the list's client
    // width with the text.
    PlaceList();
    Pad();
}

// Keeps the width of the window and fits only its height, with one spare line. A window that then
// sticks out of the work area is shifted back into it at the bottom and right.
void CHelpWnd::LayoutColumnHelp() {
    if (lines.empty()) return;
    FillList();
    const UiRect work = WorkAreaOf(*this);
    UiRect r = Rect();
    int one = listBox && !listBox->Items().empty() ? listBox->ItemHeight(0) : 0;
    r.bottom = r.top + ItemHeights() + one + Extra(true) + CaptionHeight() + MenuHeight();
    Move(r);
    if (r.Height() < work.Height() / 2) {
        r.bottom = r.top + work.Height() / 2;
        Move(r);
    }
    if (r.bottom > work.bottom) {
        // A window that fits is moved up whole: from 700 to 1192 in an area ending at 984, it goes
        // to 492 to 984. One at least as tall as the area keeps its top and loses the excess at
        // the bottom.
        if (r.Height() < work.Height()) {
            int h = r.Height();
            r.bottom = work.bottom;
            r.top = r.bottom - h;
        } else {
            r.bottom = work.bottom;
        }
        Move(r);
    }
    if (r.right > work.right) {
        int w = r.Width();
        r.right = work.right;
        r.left = r.right - w;
        Move(r);
    }
    PlaceList();
    Pad();
}

// Shows the window, ticks or clears the menu item and sets the menu bar again with the changed
// flags. It does not store the choice; only the menu command does that, so applying the stored
// setting does not write it back.
void CHelpWnd::SetTopmost(int flag) {
    topmost_ = flag != 0;
    Show(true);
    if (!menu.items.empty() && menu.items[0].popup)
        for (UiMenu::Item &item : menu.items[0].popup->items)
            if (item.id == kCmdOnTop) item.flags = topmost_ ? (item.flags | MF_CHECKED) : (item.flags & ~MF_CHECKED);
    if (UiApp *app = CurrentUi()) app->Backend().SetMenuBar(*this, menu);
}

bool CHelpWnd::WriteLines(const std::string &path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const std::string &line : lines) out << line << '\n';
    // Flushed before the state is tested, so that a write error still held back by the buffer
    // counts as a failure.
    out.flush();
    return bool(out);
}

// Leaves the file at path to the caller and removes only what it makes itself: the page, and the
// PDF if the job names one.
bool CHelpWnd::PrintFile(const std::string &path) {
    // The lines as a page of preformatted text beside the print file (in the same private
    // folder), rendered to PDF and sent to the print command; all of it removed afterwards.
    std::string page = path + ".html";
    {
        // The page is the user's own as the print file is: made new, mode 0600.
        int fd = ::open(page.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        ::close(fd);
        std::ifstream in(path, std::ios::binary);
        std::ofstream out(page, std::ios::binary | std::ios::trunc);
        if (!in || !out) {
            std::error_code ignored;
            std::filesystem::remove(page, ignored);
            return false;
        }
        out << "<html><head><meta charset=\"utf-8\"><title>" << HtmlEscaped(Text())
            << "</title></head><body><pre>";
        std::string line;
        while (std::getline(in, line)) out << HtmlEscaped(line) << '\n';
        out << "</pre></body></html>\n";
    }
    // The inner block has ended here, so the output stream is closed and the whole page is on disk
    // before the print job reads it.
    UiHtmlPrintJob job;
    job.html_path = page;
    char printer[128];
    ReadCommonSetting("Print", "Printer", "", printer, sizeof printer, 1, false);
    job.printer = printer;
    bool printed = UiPrintHtml(job);
    // Removal reports into an error code that is not looked at, so a file that cannot be deleted
    // neither throws nor changes the result.
    std::error_code ignored;
    std::filesystem::remove(page, ignored);
    if (!job.pdf_path.empty()) std::filesystem::remove(job.pdf_path, ignored);
    return printed;
}

// Writes lines to a temporary file, prints it and removes it whether or not printing worked.
// lastPrintFile_ keeps the name even though the file is gone afterwards.
bool CHelpWnd::PrintLines() {
    if (lines.empty()) return false;
    // The print file is the user's own: a fresh 0600 file in the per-user temporary folder,
    // never a name made of the window title.
    std::string path;
    if (!MakeUniqueTempPath(path)) {
        CTableUtil::ShowSystemError(this, "IDE_FAILED_TO_OPEN_FILE", errno, "");
        return false;
    }
    lastPrintFile_ = path;
    bool printed = false;
    if (!WriteLines(path)) {
        CTableUtil::ShowSystemError(this, "IDE_FAILED_TO_OPEN_FILE", errno, path);
    } else {
        printed = PrintFile(path);
        if (!printed) ShowMessage(this, "IDE_FAILED_PRINTING", "s", {MessageArg(path)});
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return printed;
}

bool CHelpWnd::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    // Alt+P prints, but with Ctrl held as well the key goes on to the base class. The key counts
    // as handled even if printing fails.
    if (key.vk == 'P' && (key.modifiers & UI_MOD_ALT) && !(key.modifiers & UI_MOD_CTRL)) {
        PrintLines();
        return true;
    }
    // Escape closes the window only without modifiers and with the focus on the window or its
    // list. Nothing of the window is touched after Destroy.
    if (key.vk == VK_ESCAPE && key.modifiers == 0 && app &&
        (app->Focus() == this || (listBox && app->Focus() == listBox))) {
        Destroy();
        return true;
    }
    return UiWindow::PreTranslateKey(key);
}

int64_t CHelpWnd::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_SIZE:
        PlaceList();
        break;
    case UI_COMMAND:
        switch (int(event.wparam & 0xFFFF)) {
        case kCmdPrint: PrintLines(); return 1;
        case kCmdClose: Destroy(); return 1;
        case kCmdOnTop: {
            // SetTopmost updates topmost_, so the setting written next holds the new state.
            SetTopmost(topmost_ ? 0 : 1);
            WriteProgramZadIviSetting("Tables", "HelpWndOnTop", topmost_ ? "Y" : "N");
            return 1;
        }
        default: break;
        }
        break;
    default: break;
    }
    return UiWindow::OnMessage(event);
}

// ---- The balloon ----

CBalloonTip::CBalloonTip() : UiWindow(UiKind::Window) {
    font.face = fontFace;
    font.height = fontHeight;
}

// A timer still running is stopped, so that it does not fire for a window that is gone.
CBalloonTip::~CBalloonTip() {
    if (timerId)
        if (UiApp *app = CurrentUi()) app->KillTimer(this, kTimer);
    controlTexts.clear();
}

bool CBalloonTip::Create(UiWindow *owner) {
    (void)owner;  // a popup of the interface has no owner of its own: it stays on top
    // Made hidden; ShowAt places it and makes it visible later.
    if (!UiWindow::Create(nullptr, 0, {0, 0, width, height}, "", UI_POPUP | UI_OWNERDRAW | UI_HIDDEN)) return false;
    font.face = fontFace;
    font.height = fontHeight;
    Show(false);
    return true;
}

// Stores the text under the control's handle and replaces an earlier one. Negative seconds become
// the default now; a stored 0 becomes the default in ShowAt.
void CBalloonTip::SetControlText(const UiWindow *control, const std::string &t, int seconds) {
    if (!control) return;
    controlTexts[control->Handle()] = std::make_unique<ControlText>(ControlText{t, seconds < 0 ? defaultSeconds : seconds});
}

// A text passed in wins over the one stored for the control, and positive seconds win over the
// stored time. If neither source has a text, the previous one is shown again. When no window of
// the application has the focus, nothing happens and a visible balloon stays.
void CBalloonTip::ShowAt(const UiWindow *control, const char *t, int seconds, int x, int y) {
    UiApp *app = CurrentUi();
    if (!app || !app->Focus()) return;
    Hide();
    if (t) {
        text = t;
    } else if (control) {
        auto it = controlTexts.find(control->Handle());
        if (it != controlTexts.end()) {
            text = it->second->text;
            if (seconds <= 0) seconds = it->second->seconds;
        }
    }
    if (seconds <= 0) seconds = defaultSeconds;
    x = std::max(x, 0);
    y = std::max(y - 5, 0);
    const UiRect screen = app->Backend().Desktop();
    int top = y > screen.Height() ? screen.Height() - height : y - height;
    // The balloon stands 10 to the right of the point, or against the right screen edge if it
    // would not fit. With width 200 on a screen 1280 wide, x = 500 gives 510, and x = 1100 gives
    // 1080.
    int left = x + width + 10 > screen.Width() ? screen.Width() - width : x + 10;
    Move({left, top, left + width, top + height});
    Show(true);
    StartTimer(seconds);
}

// Stops a running timer first, so a new text gets its full time. timerId is non-zero only while a
// timer was really started; with 0 seconds none is, and the balloon stays until Hide.
void CBalloonTip::StartTimer(int seconds) {
    UiApp *app = CurrentUi();
    if (!app) return;
    if (timerId) app->KillTimer(this, kTimer);
    timerId = 0;
    if (seconds > 0 && app->SetTimer(this, kTimer, seconds * 1000)) timerId = kTimer;
}

// May be called at any time, even before the window is created or when it is already hidden.
void CBalloonTip::Hide() {
    if (Exists() && Visible()) Show(false);
    if (timerId)
        if (UiApp *app = CurrentUi()) app->KillTimer(this, kTimer);
    timerId = 0;
}

// Half the height divided by the square root of 2 gives the reach above and below the middle: for
// h = 60 that is 21, so the text runs from 9 to 51.
UiRect CBalloonTip::TextRect(int w, int h) {
    int k = int((h / 2.0) / 1.41421);
    return {15, h / 2 - k, w - 10, h / 2 + k};
}

// Derives body, pointer and text area from the client size, so it must run again after each change
// of size. The left 10 pixels are left to the pointer: for h = 60 its tip is at (0, 45) and its
// base runs from (10, 25) to (10, 35).
void CBalloonTip::Shape() {
    UiRect r = ClientRect();
    int h = r.Height();
    bodyRect = {r.left + 10, r.top, r.right, r.bottom};
    int points[6] = {r.left, h / 2 + 15, r.left + 10, h / 2 - 5, r.left + 10, h / 2 + 5};
    std::copy(std::begin(points), std::end(points), arrow);
    textRect = TextRect(r.Width(), h);
}

void CBalloonTip::Paint(UiPainter &p) {
    UiRect r = ClientRect();
    p.FillRect(r, 0xFFFFFF);
    p.FillRect(bodyRect, fillColour);
    p.FrameRect(bodyRect, frameColour, 1, fillColour);
    // The pointer: filled line by line between its edges, then outlined.
    const int x0 = arrow[0], y0 = arrow[1], x1 = arrow[2], y1 = arrow[3], y2 = arrow[5];
    for (int x = x0; x <= x1; ++x) {
        // Share of the way from tip to base; a pointer without width counts as all base, which
        // avoids a division by zero. With h = 60, column 5 has f = 0.5 and is filled from 35 to
        // 40.
        double f = x1 == x0 ? 1.0 : double(x - x0) / double(x1 - x0);
        int from = int(y0 + (y1 - y0) * f), to = int(y0 + (y2 - y0) * f);
        p.DrawLine(x, std::min(from, to), x, std::max(from, to), fillColour);
    }
    p.DrawLine(x0, y0, x1, y1, frameColour);
    p.DrawLine(x0, y0, x1, y2, frameColour);
    p.Select({UiGdiObject::Font, font, 0});
    p.Select({UiGdiObject::TextColour, {}, textColour});
    p.SetTextBackground(false, 0);
    UiRect t = textRect;
    // The clip follows the measured width of the text plus 15, not the right edge that Shape
    // worked out.
    t.right = t.left + p.TextWidth(text) + 15;
    p.SetClip(&t);
    p.DrawText(t.left, t.top + std::max(0, (t.Height() - p.LineHeight()) / 2), text);
    // The clip is lifted again because the painter belongs to the caller and may be used after
    // this.
    p.SetClip(nullptr);
}

int64_t CBalloonTip::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_SHOWWINDOW:
        if (event.wparam) Shape();
        return 0;
    case UI_SIZE:
        Shape();
        return 0;
    case UI_PAINT: {
        // The message may bring its own painter; without one the window's painter is used.
        auto *painter = reinterpret_cast<UiPainter *>(event.wparam);
        Paint(painter ? *painter : PainterOf(*this));
        return 0;
    }
    case UI_TIMER:
        if (event.wparam == kTimer) {
            // Hide also stops the timer, so it fires once per showing.
            Hide();
            return 0;
        }
        break;
    default: break;
    }
    return UiWindow::OnMessage(event);
}
