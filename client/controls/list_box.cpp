#include "client/controls/list_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "client/controls/control_table.h"
#include "client/controls/line_bubble.h"
#include "client/controls/list_caption.h"
#include "client/controls/request_fields.h"
#include "client/controls/screen_line.h"
#include "client/core/ini_file.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/text/messages.h"
#include "client/ui/helpers.h"
#include "client/ui/menu.h"

const char kPlaceholderLine[] = "001L0027100L01C01EMPTY-76 567 567 567 567";

namespace {

bool g_info_list_style = false;
bool g_show_line_link = false;

constexpr char kPlaceholderText[] = "EMPTY-76 567 5";

bool FlagOn(const char *value) {
    return std::strlen(value) == 1 && (value[0] == 'Y' || value[0] == 'y');
}

// The common setting as a colour: exactly "rrr,ggg,bbb", else the default.
uint32_t ReadColour(const char *key, const char *fallback) {
    char value[32];
    ReadCommonSetting("TextListBox", key, fallback, value, sizeof value, 11, true);
    if (std::strlen(value) != 11) std::snprintf(value, sizeof value, "%s", fallback);
    auto part = [&](int at) {
        int v = 0;
        for (int i = at; i < at + 3; ++i)
            if (value[i] >= '0' && value[i] <= '9') v = v * 10 + (value[i] - '0');
        return uint32_t(v % 256);
    };
    return part(0) | part(4) << 8 | part(8) << 16;
}

}  // namespace

AListBox::AListBox(UiWindow *owner, int, bool at_most_three_lines, bool selection_shown)
    : UiWindow(UiKind::ListBox), owner_(owner), three_lines_(at_most_three_lines),
      selection_shown_(selection_shown) {
    RequireStyle(UI_OWNERDRAW);
    char value[8];
    ReadCommonSetting("TextListBox", "CopyFromList", "N", value, sizeof value, 1, true);
    cell_copying_ = FlagOn(value);
    extra_ = selection_shown_ && cell_copying_ ? 2 : 0;
    rows_.resize(kInitialCapacity);
    capacity_ = kInitialCapacity;
    // Lists in dialogs are never information lists; those of views and pages take the
    // process-wide style.
    info_list_ = (!owner || owner->Kind() != UiKind::Dialog) && g_info_list_style;
    if (info_list_ && !selection_shown_) create_caption_ = false;
    bubble_ = std::make_unique<LineBubble>(this, 0, true, 400);
    LoadSettings();
}

AListBox::~AListBox() {
    if (caption_) caption_->Destroy();
    if (bubble_) bubble_->Destroy();
}

void AListBox::SetupControl() {
    if (owner_ == nullptr || owner_->Kind() != UiKind::Dialog)
        info_list_ = Owner() && Owner()->Kind() != UiKind::Dialog && g_info_list_style;
    if (info_list_ && !selection_shown_) create_caption_ = false;
    LoadSettings();
    if (source_) FillFromSource();
    if (create_caption_) CreateCaption();
}

// ---- Columns ----

namespace {
constexpr int kScrollBarWidth = 16;

std::string UserColumnsPath() { return BuildDataCommonPath({"tab", "UserTabCol.ini"}); }
}  // namespace

void AListBox::CreateCaption() {
    UiWindow *owner = Owner();
    if (!owner || !Exists() || !Parent()) return;
    if (caption_ && !caption_->Exists()) caption_.reset();
    if (caption_) return;
    UiRect r = Rect();
    caption_ = std::make_unique<ListBoxCaption>(owner, this);
    // The caption spans the list; its columns leave the scroll bar's room.
    caption_->SetScrollRoom(kScrollBarWidth);
    caption_->Create(Parent(), Id() + 20000, {r.left, r.top, r.right, r.top + ListBoxCaption::kHeight});
    Move({r.left, r.top + ListBoxCaption::kHeight, r.right, r.bottom});
    caption_->RebuildItems(caption_->ColumnRoom());
    if (!Visible()) caption_->Show(false);
}

void AListBox::SetCaptionLine(const std::string &line) {
    if (!caption_) return;
    caption_line_ = line;
    caption_key_ = ScreenLineKey(line.c_str());
    caption_->Columns().clear();
    LoadCaptionColumns(line, true);
    if (CurrentUi()) CurrentUi()->Invalidate(this);
}

void AListBox::LoadCaptionColumns(const std::string &line, bool apply) {
    if (!caption_) return;
    auto &columns = caption_->Columns();
    columns.clear();
    if (line.empty()) {
        columns.push_back({1.0, "", false, 0});
        RebuildCaptionItems();
        return;
    }
    int n = ScreenLineSegmentCount(line.c_str());
    for (int i = 0; i < n; ++i) {
        int length = 0, width = 0;
        if (!ScreenLineSegmentWidth(line.c_str(), i, &length, &width)) break;
        std::string caption = ScreenLineSegmentAttribute(line.c_str(), i) == "bitmap"
                                  ? std::string()
                                  : ScreenLineSegmentText(line.c_str(), i);
        while (!caption.empty() && caption.back() == ' ') caption.pop_back();
        columns.push_back({width / 100.0, caption, width == 0, 0});
    }
    caption_->NormaliseFractions();
    if (apply) LoadUserColumnWidths();
    SaveUserColumnWidths();
    RebuildCaptionItems();
    if (CurrentUi()) CurrentUi()->Send(this, kMsgMeasureAll);
}

void AListBox::LoadUserColumnWidths() {
    if (!caption_ || caption_key_.empty()) return;
    std::string value;
    if (!IniReadValue(UserColumnsPath(), "ListBoxColumns", caption_key_, value)) return;
    if (value.size() > 999) value.resize(999);
    std::vector<double> numbers;
    size_t at = 0;
    while (at <= value.size() && numbers.size() < 100) {
        size_t comma = value.find(',', at);
        std::string part = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        numbers.push_back(std::atof(part.c_str()));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    auto &columns = caption_->Columns();
    double sum = 0;
    for (double v : numbers) sum += v;
    if (numbers.size() != columns.size() || sum < 0.99 || sum > 1.01) return;
    for (size_t k = 0; k < columns.size(); ++k) {
        columns[k].fraction = numbers[k];
        columns[k].hidden = numbers[k] == 0;
    }
    caption_->NormaliseFractions();
}

void AListBox::SaveUserColumnWidths() {
    if (!caption_ || caption_key_.empty() || caption_->Columns().empty()) return;
    std::string value;
    for (const auto &c : caption_->Columns()) {
        if (!value.empty()) value += ",";
        char number[32];
        if (c.hidden || c.fraction == 0) std::snprintf(number, sizeof number, "0.0");
        else std::snprintf(number, sizeof number, "%.4f", c.fraction);
        value += number;
    }
    IniWriteValue(UserColumnsPath(), "ListBoxColumns", caption_key_, value.c_str());
}

void AListBox::RebuildCaptionItems() {
    if (!caption_) return;
    caption_->RebuildItems(Rect().Width() - kScrollBarWidth);
}

int AListBox::ColumnAtPoint(int x, int y, const UiRect &row, int index) const {
    if (caption_ && !caption_->Columns().empty() && !caption_line_.empty()) {
        int v = 0;
        const auto &columns = caption_->Columns();
        for (size_t j = 0; j < columns.size(); ++j) {
            if (columns[j].hidden) continue;
            int left = caption_->ItemLeft(v), right = caption_->ItemRight(v);
            ++v;
            if (x >= left && x < right && y >= row.top && y < row.bottom) return int(j);
        }
        return -1;
    }
    if (index < 0 || index >= count_) return -1;
    const char *line = rows_[size_t(index)].text.c_str();
    int width = ItemRect(0).Width() > 0 ? ItemRect(0).Width() : ClientRect().Width();
    int n = ScreenLineSegmentCount(line);
    for (int i = 0; i < n; ++i) {
        float start = 0, end = 0;
        int length = 0;
        if (!ScreenLineSegment(line, i, &length, &start, &end)) break;
        if (start != end && x > start * float(width) + 5 && x < end * float(width) - 5) return i;
    }
    return -1;
}

void AListBox::LoadSettings() {
    colours_.bg = ReadColour("BgColor", "255,255,255");
    colours_.info_bg = ReadColour("InfoListBgColor", "255,255,255");
    colours_.secondary_bg = ReadColour("SecondaryBgColor", "153,204,255");
    colours_.focus_bg = ReadColour("FocusBgColor", "000,000,128");
    colours_.focus_fg = ReadColour("FocusFgColor", "255,255,255");
    colours_.focus_highlight_bg = ReadColour("FocusHighlightBgColor", "000,000,192");
    colours_.focus_highlight_fg = ReadColour("FocusHighlightFgColor", "255,255,255");
    colours_.highlight_bg = ReadColour("HighlightBgColor", "192,192,192");
    colours_.highlight_fg = ReadColour("HighlightFgColor", "255,255,255");
    char value[8];
    ReadCommonSetting("TextListBox", "PrintSetup", "N", value, sizeof value, 1, true);
    print_setup_ = FlagOn(value);
    colour_cache_.clear();
    bitmap_cache_.clear();
    if (!Exists()) return;
    // The search strings again, keeping the selection and the top row.
    int selection = Selection(), top = TopIndex();
    for (int i = 0; i < count_; ++i) SetItemText(i, paged_ ? "" : SearchString(rows_[size_t(i)].text));
    if (selection >= 0) SetSelection(selection);
    SetTopIndex(top);
}

void AListBox::EnableWindow(bool enable) {
    bool disabled = !enable;
    if (disabled != disabled_) {
        disabled_ = disabled;
        if (CurrentUi()) CurrentUi()->Invalidate(this);
    }
    Enable(enable);
}

uint32_t AListBox::BackgroundColour() const {
    return info_list_ && !selection_shown_ ? colours_.info_bg : colours_.bg;
}

// ---- Rows ----

std::string AListBox::SearchString(const std::string &line) const {
    return line.size() > 17 ? line.substr(17, 1) : std::string();
}

void AListBox::Grow() {
    capacity_ *= 2;
    rows_.resize(size_t(capacity_));
}

int AListBox::InsertLine(const std::string &line, int index, const void *data, int length) {
    if (count_ >= kMaxRows || index < 0 || index > count_) return -1;
    if (count_ == capacity_) Grow();
    std::move_backward(rows_.begin() + index, rows_.begin() + count_, rows_.begin() + count_ + 1);
    Row &r = rows_[size_t(index)];
    r = Row{};
    r.text = line;
    if (data && length > 0) {
        r.data.assign(static_cast<const char *>(data), static_cast<const char *>(data) + length);
        r.has_data = true;
    }
    ++count_;
    InsertItem(index, SearchString(line));
    DefaultCaptionFrom(line);
    return index;
}

int AListBox::AddLine(const std::string &line, const void *data, int length) {
    if (count_ >= kMaxRows) return -1;
    if (count_ == capacity_) Grow();
    Row &r = rows_[size_t(count_)];
    r = Row{};
    r.text = line;
    if (data && length > 0) {
        r.data.assign(static_cast<const char *>(data), static_cast<const char *>(data) + length);
        r.has_data = true;
    }
    int index = count_++;
    InsertItem(index, paged_ ? std::string() : SearchString(line));
    DefaultCaptionFrom(line);
    return index;
}

void AListBox::DefaultCaptionFrom(const std::string &line) {
    if (count_ != 1 || !caption_ || !caption_->Columns().empty() || line.size() < 4) return;
    // One blank caption per column of the first row.
    std::string caption = line.substr(0, 4);
    int n = ScreenLineSegmentCount(line.c_str());
    for (int i = 0; i < n; ++i) {
        int length = 0, width = 0;
        if (!ScreenLineSegmentWidth(line.c_str(), i, &length, &width)) break;
        char segment[32];
        std::snprintf(segment, sizeof segment, "0014%03dL01C01 ", width % 1000);
        caption += segment;
    }
    SetCaptionLine(caption);
}

int AListBox::DeleteLine(int index) {
    if (index < 0 || index >= count_) return -1;
    std::move(rows_.begin() + index + 1, rows_.begin() + count_, rows_.begin() + index);
    rows_[size_t(--count_)] = Row{};
    if (cell_row_ == index) ClearCellSelection(false);
    DeleteItem(index);
    return count_;
}

void AListBox::ClearLines() {
    for (int i = 0; i < count_; ++i) rows_[size_t(i)] = Row{};
    count_ = 0;
    ClearCellSelection(false);
    ClearItems();
}

int AListBox::GetLine(std::string *out, int index) {
    if (index < 0 || index >= count_) {
        last_flag_ = 0;
        return 0;
    }
    if (out) *out = rows_[size_t(index)].text;
    last_flag_ = rows_[size_t(index)].flag;
    return 1;
}

int AListBox::GetLineKey(std::string *out, int index) {
    std::string line;
    if (!GetLine(&line, index)) return 0;
    if (out) *out = ScreenLineKey(line.c_str());
    return 1;
}

int AListBox::GetLineData(std::vector<char> *out, int *length, int index) {
    if (index < 0 || index >= count_) return 0;
    const Row &r = rows_[size_t(index)];
    if (out) *out = r.data;
    if (length) *length = int(r.data.size());
    last_flag_ = r.flag;
    return 1;
}

int AListBox::SetLineData(const void *data, int length, int index) {
    if (index < 0 || index >= count_) return -1;
    Row &r = rows_[size_t(index)];
    r.data.clear();
    r.has_data = false;
    if (!data) return 0;
    if (length > 0) r.data.assign(static_cast<const char *>(data), static_cast<const char *>(data) + length);
    r.has_data = true;
    return 1;
}

int AListBox::SetLineFlag(int index, int flag) {
    if (index < 0 || index >= count_) return -1;
    rows_[size_t(index)].flag = flag;
    if (CurrentUi()) CurrentUi()->Invalidate(this);
    return 1;
}

void AListBox::ClearLineFlags() {
    for (int i = 0; i < count_; ++i) rows_[size_t(i)].flag = 0;
    if (CurrentUi()) CurrentUi()->Invalidate(this);
}

int AListBox::GetLineHeight() {
    if (count_ > 0) return ItemHeight(0);
    AddLine("001L0014100L01C01!");
    int h = ItemHeight(0);
    DeleteLine(0);
    return h;
}

bool AListBox::IsEmptyLine(int index) const {
    if (index < 0 || index >= count_) return false;
    std::string text = ScreenLineSegmentText(rows_[size_t(index)].text.c_str(), 0);
    return text.compare(0, 14, kPlaceholderText) == 0;
}

void AListBox::FillEmptyLines(int n) {
    ClearLines();
    for (int i = 0; i < n; ++i)
        if (AddLine(kPlaceholderLine) < 0) break;
}

bool AListBox::RowFailed(int index) const {
    return index >= 0 && index < count_ && rows_[size_t(index)].failed;
}

// ---- Paging ----

void AListBox::SetLineSource(RequestWithParams *source) {
    paged_ = true;
    source_ = source;
}

void AListBox::AttachLineSource(RequestWithParams *source) {
    SetLineSource(source);
    for (int i = count_ - 1; i >= 0; --i) DeleteLine(i);
    FillFromSource();
}

void AListBox::FillFromSource() {
    if (!source_) return;
    int held = std::clamp(source_->line_count, 0, int(RequestWithParams::kLines));
    for (int i = 0; i < held; ++i) {
        const char *text = source_->lines[i];
        if (AddLine(text && *text ? text : kPlaceholderLine) < 0) return;
    }
    while (count_ < source_->second_count)
        if (AddLine(kPlaceholderLine) < 0) return;
}

std::string AListBox::ErrorLine(int row) const {
    char line[64];
    std::snprintf(line, sizeof line, "001L0048100L01C01Error retrieving line number %.6d", row);
    return line;
}

int AListBox::FetchRowsAround(int r) {
    if (!source_ || !IsEmptyLine(r)) return 0;
    int first = r, last = r;
    while (first - 1 >= 0 && IsEmptyLine(first - 1) && r - (first - 1) < kMaxRun) --first;
    while (last + 1 < count_ && IsEmptyLine(last + 1) && (last + 1) - r < kMaxRun) ++last;
    while (last - first + 1 > kMaxRun) {
        if (r - first < last - r) --last;
        else ++first;
    }
    int run = last - first + 1;
    UiApp *app = CurrentUi();
    int handle = Handle();
    fetching_ = true;
    if (app) app->BeginBusy();
    RequestResult result;
    source_->FetchRows(result, first + 1, run);
    if (app) app->EndBusy();
    fetching_ = false;
    if (app && !app->FromHandle(handle)) return 0;
    if (result.error_code != 0) {
        // Shown once; the run is painted as error lines until the user scrolls or types.
        for (int i = first; i <= last; ++i) rows_[size_t(i)].failed = true;
        if (app) app->Invalidate(this);
        ShowRequestResult(Owner(), result);
        return 0;
    }
    int held = std::clamp(source_->line_count, 0, int(RequestWithParams::kLines));
    int width = ClientRect().Width();
    for (int i = 0; i < run; ++i) {
        const char *text = i < held ? source_->lines[i] : nullptr;
        Row &row = rows_[size_t(first + i)];
        row.text = text && *text ? std::string(text) : ErrorLine(first + i + 1);
        row.failed = false;
        SetItemHeight(first + i, MeasureRow(first + i, width));
    }
    if (app) {
        app->Invalidate(this);
        if (UiWindow *owner = Owner())
            app->Send(owner, UI_COMMAND, MakeCommandParam(Id(), UI_LBN_SELCHANGE), Handle());
    }
    return 1;
}

void AListBox::ClearFailedRuns() {
    bool any = false;
    for (int i = 0; i < count_; ++i)
        if (rows_[size_t(i)].failed) {
            rows_[size_t(i)].failed = false;
            any = true;
        }
    if (any && CurrentUi()) CurrentUi()->Invalidate(this);
}

// ---- Input ----

void AListBox::Notify(int code) {
    SendControlNotification(Owner(), this, code);
}

bool AListBox::PreTranslateKey(const UiKey &key) {
    if (CurrentUi() == nullptr || CurrentUi()->Focus() != this) return false;
    if (key.vk == VK_ESCAPE && cell_row_ >= 0) {
        ClearCellSelection();
        return true;  // the list's own key: the dialog stays open
    }
    if (key.vk == VK_RETURN) {
        // Enter is the list's (a dialog would press its default button first).
        if (source_ && fetching_) return true;
        OnKey(VK_RETURN);
        return true;
    }
    return false;
}

int AListBox::OnKey(int vk) {
    if (source_ && fetching_) return 1;
    if ((vk == VK_HOME && (blocked_keys_ == 1 || blocked_keys_ == 2)) ||
        (vk == VK_END && (blocked_keys_ == 1 || blocked_keys_ == 3))) {
        PlaySystemSound("");
        return 1;
    }
    ClearFailedRuns();
    if (vk == VK_F11) PrintHtml();
    int caret = Selection();
    if (vk == VK_RETURN) Notify(kNotifyEnter);
    if (count_ > 0) {
        if ((vk == VK_DOWN || vk == VK_NEXT) && caret == count_ - 1) Notify(kNotifyNextPage);
        if ((vk == VK_UP || vk == VK_PRIOR) && caret == 0) Notify(kNotifyPreviousPage);
    }
    if (CurrentUi() && Owner()) CurrentUi()->Send(Owner(), kMsgListKey, int64_t(this), vk);
    return 0;
}

int AListBox::OnScroll(int code, int position) {
    ClearCellSelection();
    if (source_ && (fetching_ || code == UI_SB_THUMBTRACK)) return 1;
    ClearFailedRuns();
    if (code == UI_SB_ENDSCROLL && paging_notify_ && count_ > 0) {
        if (TopIndex() == 0) Notify(kNotifyPreviousPage);
        else if (TopIndex() >= MaxTopIndex()) Notify(kNotifyNextPage);
    }
    DefaultScroll(code, position);
    if (CurrentUi()) CurrentUi()->Invalidate(this);
    return 1;
}

bool AListBox::OnLeftButton(int x, int y) {
    if (!cell_copying_) return false;
    int row = ItemFromPoint(y);
    int caret = Selection();
    if (Style() & (UI_MULTISELECT | UI_EXTENDEDSELECT)) {
        int selected = 0;
        for (int i = 0; i < count_; ++i) selected += IsSelected(i);
        if (selected > 1 || row < 0 || row != caret) return false;
    } else if (row < 0 || row != caret) {
        if (selection_shown_ || row < 0) return false;
        SetSelection(row);
        caret = row;
    }
    int previous_column = cell_column_, previous_row = cell_row_;
    std::string line = rows_[size_t(row)].text;
    int column = ColumnAtPoint(x, y, ItemRect(row), row);
    std::string text = column >= 0 ? ScreenLineSegmentText(line.c_str(), column) : std::string();
    bool blank = text.find_first_not_of(' ') == std::string::npos;
    if (column < 0 || blank) {
        ClearCellSelection();
        return false;
    }
    if (row == previous_row && column == previous_column) {
        ClearCellSelection();
    } else {
        cell_row_ = row;
        cell_column_ = column;
        CopyCell(row, column);
    }
    if (CurrentUi()) {
        CurrentUi()->Invalidate(this);
        CurrentUi()->SetFocus(this);
    }
    return true;
}

void AListBox::ClearCellSelection(bool repaint) {
    if (cell_row_ < 0 && cell_column_ < 0) return;
    cell_row_ = cell_column_ = -1;
    if (repaint && CurrentUi()) CurrentUi()->Invalidate(this);
}

bool AListBox::CopyCell(int row, int column) {
    if (row < 0 || row >= count_) return false;
    std::string text = ScreenLineSegmentText(rows_[size_t(row)].text.c_str(), column);
    if (text.empty()) return false;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "##") == 0) {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    UiApp *app = CurrentUi();
    return app && app->SetClipboardText(out);
}

int64_t AListBox::OnMessage(const UiEvent &e) {
    switch (e.message) {
    case UI_MEASUREITEM: {
        auto *m = reinterpret_cast<UiMeasureItem *>(e.lparam);
        if (m) m->height = MeasureRow(m->index, m->width);
        return 1;
    }
    case UI_DRAWITEM:
        if (auto *item = reinterpret_cast<UiDrawItem *>(e.lparam)) OnDrawItem(*item);
        return 1;
    case UI_ERASEBKGND:
        if (auto *p = reinterpret_cast<UiPainter *>(e.wparam)) p->FillRect(ClientRect(), BackgroundColour());
        return 1;
    case UI_SHOWWINDOW:
        // The caption shows and hides with the list, so that a list on another screen of a
        // form leaves no header over the controls of the screen shown.
        if (caption_ && caption_->Exists() && caption_->Visible() != (e.wparam != 0)) caption_->Show(e.wparam != 0);
        return UiWindow::OnMessage(e);
    case UI_KEYDOWN:
        return OnKey(int(e.wparam));
    case UI_VSCROLL:
        return OnScroll(int(e.wparam), int(e.lparam));
    case UI_KILLFOCUS:
        ClearCellSelection();
        return 0;
    case UI_LBUTTONDOWN:
        if (!OnLeftButton(PointX(e.lparam), PointY(e.lparam))) {
            ClearFailedRuns();
            DefaultClick(PointY(e.lparam));
        }
        return 1;
    case UI_RBUTTONUP:
        if (bubble_) bubble_->Hide();
        return 1;
    case UI_RBUTTONDOWN:
        if (bubble_enabled_ && count_ > 0 && (selection_shown_ || !info_list_)) {
            int row = ItemFromPoint(PointY(e.lparam));
            if (row >= 0) {
                std::string caption = caption_line_, line = rows_[size_t(row)].text;
                if (g_show_line_link) AddLinkColumn(&caption, &line);
                int x = PointX(e.lparam), y = PointY(e.lparam);
                for (const UiWindow *w = this; w; w = w->Parent()) {
                    x += w->Rect().left;
                    y += w->Rect().top;
                }
                bubble_->Show(caption, line, x, y);
            }
        }
        if (UiApp *app = CurrentUi(); app && Owner()) {
            int x = PointX(e.lparam) + Rect().left, y = PointY(e.lparam) + Rect().top;
            app->Send(Owner(), UI_RBUTTONDOWN, e.wparam, MakePointParam(x, y));
        }
        return 1;
    case kMsgFetchRows:
        fetch_posted_ = false;
        return FetchRowsAround(int(e.wparam));
    case kMsgMeasureAll: {
        int width = ClientRect().Width();
        for (int i = 0; i < count_; ++i) SetItemHeight(i, MeasureRow(i, width));
        ClearCellSelection(false);
        if (CurrentUi()) CurrentUi()->Invalidate(this);
        return 1;
    }
    case UI_SIZE: {
        int width = int(e.lparam & 0xFFFF);
        if (caption_ && caption_->Exists()) {
            UiRect r = Rect();
            caption_->Move({r.left, r.top - ListBoxCaption::kHeight, r.right, r.top});
            return 0;
        }
        if (width > 20) {
            for (int i = 0; i < count_; ++i) SetItemHeight(i, MeasureRow(i, width));
        }
        return 0;
    }
    default:
        return UiWindow::OnMessage(e);
    }
}

void AListBox::AddLinkColumn(std::string *caption, std::string *row) {
    if (row->empty()) return;
    int n = ScreenLineSegmentCount(row->c_str());
    std::string key = ScreenLineKey(row->c_str());
    char count[8];
    std::snprintf(count, sizeof count, "%03d", (n + 1) % 1000);
    row->resize(row->size() - key.size());
    if (row->size() >= 3) row->replace(0, 3, count);
    std::string part;
    if (!caption->empty()) {
        std::string ckey = ScreenLineKey(caption->c_str());
        size_t underscore = ckey.rfind('_');
        part = underscore == std::string::npos ? ckey : ckey.substr(0, underscore);
        caption->resize(caption->size() - ckey.size());
        if (caption->size() >= 3) caption->replace(0, 3, count);
        *caption += "0017000L01C01Link";
    }
    std::string text = "[" + part + "] \"" + key + "\"";
    char head[16];
    std::snprintf(head, sizeof head, "%04zu", (text.size() + 13) % 10000);
    *row += std::string(head) + "000L01C01" + text;
}

// ---- Process-wide flags ----

void AListBox::EnableInfoListStyle() { g_info_list_style = true; }

void AListBox::LoadLinkSetting() {
    char value[8];
    ReadCommonSetting("TextListBox", "ShowLineLinkInBubble", "N", value, sizeof value, 1, true);
    g_show_line_link = FlagOn(value);
}

bool AListBox::GetShowLineLink() { return g_show_line_link; }

void AListBox::SetShowLineLink(bool on) {
    g_show_line_link = on;
    WriteCommonSetting("TextListBox", "ShowLineLinkInBubble", on ? "Y" : "N");
}

void RegisterListBoxKind() {
    RegisterControlKind(BDLG_ALISTBOX, [](int id) {
        return std::unique_ptr<UiWindow>(new AListBox(nullptr, id, false, true));
    });
    RegisterControlSetup(BDLG_ALISTBOX, [](UiWindow &w) {
        if (auto *list = dynamic_cast<AListBox *>(&w)) list->SetupControl();
    });
}
