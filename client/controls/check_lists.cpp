/*
 * Keeps a tick and an integer beside each list line, and turns ticks into a text of codes and
 * back. A press or key ends in SetTicked, which stores the tick, notifies the parent and then
 * calls OnTickChanged, where a subclass applies its rules if the list was armed. For code tables,
 * Load puts rows into request_ and Fill makes lines of them; reading and setting codes walk the
 * rows again to find the lines. Those walks must skip the same rows as Fill, or ticks land on the
 * wrong codes.
 */
#include "client/controls/check_lists.h"

#include <sstream>

#include "client/controls/combo_box.h"
#include "client/controls/control_table.h"
#include "client/controls/edit.h"
#include "client/controls/frame_services.h"
#include "client/core/encoding.h"
#include "client/text/bidi.h"
#include "client/ui/painter.h"

namespace {

constexpr uint32_t kHighlight = 0xD77800;  // 0x00BBGGRR
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kBackground = 0xFFFFFF;
constexpr int kMsgLibraryChanged = 1142;

}  // namespace

// ---- ACheckLineList ----

ACheckLineList::ACheckLineList(int control_id) : UiWindow(UiKind::ListBox), control_id_(control_id) {
    RequireStyle(UI_OWNERDRAW);
}

// ticks_ and data_ run parallel to the window's items, so both grow at the index the window
// reports, not the one asked for. If the window refuses the line, neither vector changes.
int ACheckLineList::InsertLine(int index, const std::string &text, int data) {
    int at = UiWindow::InsertItem(index, text);
    if (at < 0) return -1;
    ticks_.insert(ticks_.begin() + at, false);
    data_.insert(data_.begin() + at, data);
    return at;
}

bool ACheckLineList::DeleteLine(int index) {
    if (!UiWindow::DeleteItem(index)) return false;
    ticks_.erase(ticks_.begin() + index);
    data_.erase(data_.begin() + index);
    return true;
}

void ACheckLineList::ClearLines() {
    ClearItems();
    ticks_.clear();
    data_.clear();
}

bool ACheckLineList::IsTicked(int line) const {
    return line >= 0 && size_t(line) < ticks_.size() && ticks_[size_t(line)];
}

int ACheckLineList::LineData(int line) const {
    return line >= 0 && size_t(line) < data_.size() ? data_[size_t(line)] : -1;
}

int ACheckLineList::TickedCount() const {
    int n = 0;
    for (bool t : ticks_) n += t;
    return n;
}

void ACheckLineList::SetTicked(int line, bool on) {
    // An unchanged tick returns before any message is sent. This also ends the recursion when the
    // exclusive rules call back into SetTicked.
    if (line < 0 || size_t(line) >= ticks_.size() || ticks_[size_t(line)] == on) return;
    ticks_[size_t(line)] = on;
    UiApp *app = CurrentUi();
    if (app && Exists()) app->Invalidate(this);
    bool was_armed = armed_;
    armed_ = false;
    if (app && Parent()) {
        app->Send(Parent(), UI_COMMAND, MakeCommandParam(control_id_, UI_EN_CHANGE), Handle());
        app->Send(Parent(), kMsgEditChanged, control_id_, 0);
    }
    OnTickChanged(line, was_armed);
}

void ACheckLineList::ApplyExclusiveFirstLine(int line) {
    if (line == 0) {
        if (!IsTicked(0)) SetTicked(0, true);
        else
            for (int i = 1; i < LineCount(); ++i) SetTicked(i, false);
        return;
    }
    if (IsTicked(line)) {
        SetTicked(0, false);
        return;
    }
    for (int i = 1; i < LineCount(); ++i)
        if (IsTicked(i)) return;
    SetTicked(0, true);
}

void ACheckLineList::ToggleSelected() {
    for (int i = 0; i < LineCount(); ++i)
        if (IsSelected(i)) {
            SetTicked(i, !IsTicked(i));
            return;
        }
}

void ACheckLineList::DrawLine(const UiDrawItem &item) {
    if (!item.painter || item.index < 0 || item.index >= LineCount()) return;
    UiPainter &p = *item.painter;
    const UiRect &r = item.rect;
    bool selected = item.state & UI_ODS_SELECTED;
    uint32_t back = selected ? kHighlight : kBackground;
    p.FillRect(r, back);
    // The box, and its tick as two strokes.
    int mid = r.top + r.Height() / 2;
    // For a row at left 0, top 0 and height 20, mid is 10 and the box spans x 2 to 14 and y 4 to
    // 16. It must stay left of kBoxRight, the limit the mouse handler tests.
    UiRect box{r.left + 2, mid - 6, r.left + 14, mid + 6};
    p.FrameRect(box, 0x000000, 1, 0xFFFFFF);
    if (IsTicked(item.index)) {
        p.DrawLine(box.left + 2, mid, box.left + 5, mid + 3, 0x000000, 2);
        p.DrawLine(box.left + 5, mid + 3, box.right - 2, mid - 4, 0x000000, 2);
    }
    UiGdiObject colour;
    colour.kind = UiGdiObject::TextColour;
    colour.colour = selected ? kHighlightText : 0;
    UiGdiObject old = p.Select(colour);
    const std::string &text = Items()[size_t(item.index)];
    DrawBidiText(&p, r.left + kBoxRight + 4, r.top, r.right, r.bottom, text.c_str(), int(text.size()), 1, 0, back);
    p.Select(old);
}

bool ACheckLineList::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    if (app && app->Focus() == this && key.vk == VK_RETURN && key.modifiers == 0) {
        // Enter toggles the first selected line (the dialog's default button never sees it).
        ToggleSelected();
        return true;
    }
    return UiWindow::PreTranslateKey(key);
}

int64_t ACheckLineList::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_MEASUREITEM:
        if (auto *m = reinterpret_cast<UiMeasureItem *>(event.lparam)) m->height = kLineHeight;
        return 1;
    case UI_DRAWITEM:
        if (auto *item = reinterpret_cast<UiDrawItem *>(event.lparam)) DrawLine(*item);
        return 1;
    case UI_ERASEBKGND:
        if (auto *p = reinterpret_cast<UiPainter *>(event.wparam)) p->FillRect(ClientRect(), kBackground);
        return 1;
    case UI_LBUTTONDOWN: {
        // Arming comes before SetTicked, which reads and clears the flag. A press beside the box
        // changes no tick, so it leaves the flag set.
        armed_ = true;
        int x = PointX(event.lparam), y = PointY(event.lparam);
        int line = DefaultClick(y);
        if (UiApp *app = CurrentUi()) app->SetFocus(this);
        if (line >= 0 && x < kBoxRight) SetTicked(line, !IsTicked(line));
        return 1;
    }
    case UI_LBUTTONDBLCLK:
    case UI_RBUTTONDOWN:
        armed_ = true;
        return 1;
    case UI_KEYDOWN:
        if (event.wparam == VK_SPACE) {
            if (SpaceArms()) armed_ = true;
            ToggleSelected();
            return 1;
        }
        break;
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}

// ---- AExp_ListCtrl ----

AExp_ListCtrl::AExp_ListCtrl() : ACheckLineList(-1) {}

// Null texts count as empty, and the three are cut to 40, 100 and 5 bytes. Load only fetches rows;
// OnCreated makes the lines. deferred_ is never reset, so unless manual_ is set such a list
// reloads at every library change, where AExpand_Combo does so once.
AExp_ListCtrl::AExp_ListCtrl(int id, const char *library, const char *table, const char *filter, int cache,
                             int mode)
    : ACheckLineList(id), mode_(mode), table_(table ? table : ""), filter_(filter ? filter : ""),
      library_(library ? library : ""), cache_(cache) {
    table_ = table_.substr(0, 40);
    filter_ = filter_.substr(0, 100);
    library_ = library_.substr(0, 5);
    deferred_ = library_.empty();
    Load();
}

// The index of the first row's line: 0 in mode 0, 1 in modes 1 and 2, and 2 in modes 3 and 4,
// which add ZZ.
int AExp_ListCtrl::EmptyLines() const { return mode_ == 0 ? 0 : mode_ <= 2 ? 1 : 2; }

void AExp_ListCtrl::Load() {
    std::string library = library_.empty() ? CurrentFrameServices().TemplateLibrary() : library_;
    RequestResult out;
    FrameServerWait wait;
    // Not reported: a failed table leaves the list with its empty lines.
    request_.ListTexts(out, library, table_, filter_, cache_ != 0);
}

void AExp_ListCtrl::OnCreated() {
    ACheckLineList::OnCreated();
    if (!request_.TextRows().empty() || mode_ != 0) Fill();
}

void AExp_ListCtrl::Fill() {
    ClearLines();
    extra_.clear();
    if (mode_ == 1 || mode_ == 3) InsertLine(LineCount(), EmptyLineText("All"), -1);
    if (mode_ == 2 || mode_ == 4) InsertLine(LineCount(), EmptyLineText("None"), -1);
    if (mode_ == 3 || mode_ == 4) InsertLine(LineCount(), EmptyLineText("ZZ"), -1);
    for (const RequestC0104::TextRow &row : request_.TextRows()) {
        if (mode_ != 0 && row.third.empty()) continue;
        InsertLine(LineCount(), Utf8ToAnsi((row.description.empty() ? row.third : row.description).c_str()), -1);
    }
    if (LineCount() > 0) SetSelection(0);
    if (mode_ != 0 && LineCount() > 0) SetTicked(0, true);
}

void AExp_ListCtrl::GetSelectedCodes(std::string *out) const {
    out->clear();
    if (LineCount() == 0) return;
    if ((mode_ == 1 || mode_ == 2) && IsTicked(0)) return;
    if ((mode_ == 3 || mode_ == 4) && IsTicked(1)) *out += "ZZ ";
    int line = EmptyLines();
    for (const RequestC0104::TextRow &row : request_.TextRows()) {
        if (mode_ != 0 && row.third.empty()) continue;
        if (IsTicked(line)) *out += row.third + " ";
        ++line;
    }
    for (int i = 0; i < LineCount(); ++i) {
        int data = LineData(i);
        if (data >= 0 && size_t(data) < extra_.size() && IsTicked(i)) *out += extra_[size_t(data)] + " ";
    }
}

void AExp_ListCtrl::SetSelectedCodes(const std::string &value) {
    std::string v = value;
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
    extra_.clear();
    // Goes backwards so that a deletion does not shift the lines still to be checked. Data other
    // than -1 marks a line of extra codes.
    for (int i = LineCount() - 1; i >= 0; --i)
        if (LineData(i) != -1) DeleteLine(i);
    for (int i = 0; i < LineCount(); ++i) SetTicked(i, false);
    if (v.empty()) {
        if (mode_ != 0) SetTicked(0, true);
        return;
    }
    std::istringstream words(v);
    std::string word, unmatched;
    bool found = false, first = true;
    while (words >> word) {
        // ZZ stands first and has its own line in the modes that show one.
        if (first && word == "ZZ" && (mode_ == 3 || mode_ == 4)) {
            SetTicked(1, true);
            found = true;
            first = false;
            continue;
        }
        first = false;
        int line = EmptyLines();
        bool matched = false;
        for (const RequestC0104::TextRow &row : request_.TextRows()) {
            if (mode_ != 0 && row.third.empty()) continue;
            if (row.third == word) {
                SetTicked(line, true);
                matched = found = true;
                break;
            }
            ++line;
        }
        if (!matched) {
            // Pads a short unknown code to five bytes before the separating blank: AB and CDE
            // become AB, four blanks and CDE once the end is trimmed. Longer codes stay whole.
            if (word.size() < 5) word.resize(5, ' ');
            unmatched += word + " ";
        }
    }
    while (!unmatched.empty() && unmatched.back() == ' ') unmatched.pop_back();
    if (!found && unmatched.empty() && (mode_ == 1 || mode_ == 2)) SetTicked(0, true);
    if (!unmatched.empty()) {
        extra_.push_back(unmatched);
        // All unknown codes share this one line, so they are kept or dropped together. Its data is
        // their index in extra_, 0 here because extra_ was emptied above.
        int at = InsertLine(LineCount(), Utf8ToAnsi(unmatched.c_str()), int(extra_.size()) - 1);
        SetTicked(at, true);
    }
}

void AExp_ListCtrl::SetSource(const char *filter, const char *library) {
    if (filter) filter_ = std::string(filter).substr(0, 100);
    if (library) library_ = std::string(library).substr(0, 5);
    Reload();
}

void AExp_ListCtrl::ReloadIfDeferred() {
    if (deferred_ && !manual_) Reload();
}

void AExp_ListCtrl::Reload() {
    Load();
    Fill();
}

// Adds a row but no line; the line appears at the next Fill, for example through SetCheckBoxStyle.
// Until then the row walk in GetSelectedCodes does not match the lines.
void AExp_ListCtrl::AddCode(const std::string &first, const std::string &text, const std::string &code) {
    request_.AddTextRow(first, text, code);
}

// With no rows left, SetCheckBoxStyle removes the leading lines as well. It also sets manual_, so
// a library change no longer brings server rows back; an explicit Reload still does.
void AExp_ListCtrl::ClearCodes() {
    request_.ClearTextRows();
    SetCheckBoxStyle();
}

void AExp_ListCtrl::SetCheckBoxStyle() {
    manual_ = true;
    if (!request_.TextRows().empty()) Fill();
    else ClearLines();
}

void AExp_ListCtrl::OnTickChanged(int line, bool was_armed) {
    if (was_armed && mode_ != 0) ApplyExclusiveFirstLine(line);
}

int64_t AExp_ListCtrl::OnMessage(const UiEvent &event) {
    // The frame's library change reaches every window: a list made without a library reloads.
    if (event.message == kMsgLibraryChanged) {
        ReloadIfDeferred();
        return 0;
    }
    return ACheckLineList::OnMessage(event);
}

// ---- ACheckListCtrl ----

void ACheckListCtrl::OnCreated() {
    ACheckLineList::OnCreated();
    if (mode_ == 1 || mode_ == 2) {
        // counter_ includes the leading line, so the first AddItem goes to index 1, below it.
        if (InsertLine(0, EmptyLineText(mode_ == 1 ? "All" : "None"), -1) >= 0) ++counter_;
    }
}

int ACheckListCtrl::InsertItem(int index, const std::string &utf8) {
    return InsertLine(index, Utf8ToAnsi(utf8.c_str()), -1);
}

int ACheckListCtrl::AddItem(const std::string &utf8) {
    int at = InsertItem(counter_, utf8);
    if (at >= 0) ++counter_;
    return at;
}

void ACheckListCtrl::GetItemTextUtf8(std::string *out, int line, int column) const {
    out->clear();
    if (column != 0 || line < 0 || line >= LineCount()) return;
    std::string text = Items()[size_t(line)];
    AnsiToUtf8InPlace(text);
    *out = text;
}

int ACheckListCtrl::CountChecked() const {
    if ((mode_ == 1 || mode_ == 2) && IsTicked(0)) return LineCount() - 1;
    int n = 0;
    for (int i = mode_ == 1 || mode_ == 2 ? 1 : 0; i < LineCount(); ++i) n += IsTicked(i);
    return n;
}

void ACheckListCtrl::OnTickChanged(int line, bool was_armed) {
    if (!was_armed) return;
    if (mode_ == 1 || mode_ == 2) {
        ApplyExclusiveFirstLine(line);
        return;
    }
    // The last tick cannot be removed.
    if (!IsTicked(line) && TickedCount() == 0) SetTicked(line, true);
}

// ---- The control table ----

void RegisterCheckListKinds() {
    static bool done = false;
    if (done) return;
    done = true;
    // The id is not passed on: a list made here reports with id -1, starts in mode 1 and has
    // requested no table.
    RegisterControlKind(BDLG_EXPAND_LISTCTRL, [](int) { return std::make_unique<AExp_ListCtrl>(); });
    RegisterControlKind(BDLG_CHECK_LISTCTRL, [](int id) { return std::make_unique<ACheckListCtrl>(id, 0); });
}

int ControlTable::AddExpandListCtrl(int id, const char *library, const char *table, const char *filter,
                                    int cache, int mode) {
    std::string f = CodeTableFilter(library, table, filter);
    return AddControl(id, std::make_unique<AExp_ListCtrl>(id, library, table, f.c_str(), cache, mode),
                      BDLG_EXPAND_LISTCTRL);
}

int ControlTable::CreateExpandListCtrl(UiWindow *parent, int id, const UiRect &rect, const char *library,
                                       const char *table, const char *filter, int cache, int mode) {
    if (!parent) return 0;
    std::string f = CodeTableFilter(library, table, filter);
    auto list = std::make_unique<AExp_ListCtrl>(id, library, table, f.c_str(), cache, mode);
    if (!list->Create(parent, id, rect, "", UI_TABSTOP)) return 0;
    int index = AddControl(id, std::move(list), BDLG_EXPAND_LISTCTRL);
    return index < 0 ? 0 : index;
}

int ControlTable::AddCheckListCtrl(int id, int notification_id) {
    // The table files the control under id, while the list's messages to its parent carry
    // notification_id.
    return AddControl(id, std::make_unique<ACheckListCtrl>(notification_id, 0), BDLG_CHECK_LISTCTRL);
}
