/*
 * Pairs each combo line with an entry of the same index, and maps the selected line to a value or
 * a table code. In the code combo, Load fetches rows into request_, Fill rebuilds the lines from
 * them, and the code methods convert between line and row by the offset of the optional empty
 * line. Rows can arrive before the window exists; OnCreated then shows them. Choices and edits
 * reach the parent through ChangeValue, which lets the subclass send its own id.
 */
#include "client/controls/combo_box.h"

#include <cstring>

#include "client/controls/control_table.h"
#include "client/controls/custom_control.h"
#include "client/controls/edit.h"
#include "client/controls/frame_services.h"
#include "client/controls/request_fields.h"
#include "client/core/encoding.h"
#include "client/text/bidi.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/painter.h"

namespace {

constexpr uint32_t kHighlight = 0xD77800;      // the selection's background (0x00BBGGRR)
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kBackground = 0xFFFFFF;
constexpr int kMsgLibraryChanged = 1142;

}  // namespace

// Both table tests match a prefix, so a longer name such as "SUB-LIBRARY-X" qualifies too, and a
// shorter one simply fails to match. A filter given by the caller wins; null arguments count as
// empty.
std::string CodeTableFilter(const char *library, const char *table, const char *filter) {
    std::string t = table ? table : "", f = filter ? filter : "";
    if (f.empty() && (t.compare(0, 11, "SUB-LIBRARY") == 0 || t.compare(0, 10, "ORDER-UNIT") == 0))
        return library ? library : "";
    return f;
}

// Falls back to a TextResources of its own when no current one is set, so the caller gets a text
// lookup either way. The result is already ANSI.
std::string EmptyLineText(const char *item) {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    return Utf8ToAnsi(text->GetControlText("VembaControl", "EmptyLine", item, "").c_str());
}

// ---- VembaComboBox ----

VembaComboBox::VembaComboBox(int owner_value) : UiWindow(UiKind::Combo), owner_value_(owner_value) {}

VembaComboBox::~VembaComboBox() = default;

void VembaComboBox::SetTitle(const std::string &utf8) { SetText(Utf8ToAnsi(utf8.c_str())); }

// The entry and its line are appended together, because the other methods use the line index as
// the index into entries_. The data block is copied, so the caller may free it; null data or a
// length of 0 leaves has_data false.
int VembaComboBox::AddEntry(const std::string &label, const std::string &value, const void *data, int length) {
    Entry e;
    e.value = value;
    if (data && length > 0) {
        e.data.assign(static_cast<const char *>(data), static_cast<const char *>(data) + length);
        e.has_data = true;
    }
    entries_.push_back(std::move(e));
    return AddItem(Utf8ToAnsi(label.c_str()));
}

void VembaComboBox::GetSelectedText(std::string *out) {
    if (entries_.empty()) {
        *out = Text();
        return;
    }
    if (Items().empty()) return;
    int sel = Selection();
    *out = sel >= 0 && size_t(sel) < entries_.size() ? entries_[size_t(sel)].value : std::string();
}

// An index of -1 is replaced by the selection, and the range test then also catches the case of no
// selection. When the result is false, out is left untouched.
bool VembaComboBox::GetEntryData(std::vector<char> *out, int index) {
    if (entries_.empty() || Items().empty()) return false;
    if (index == -1) index = Selection();
    if (index < 0 || size_t(index) >= entries_.size() || !entries_[size_t(index)].has_data) return false;
    *out = entries_[size_t(index)].data;
    return true;
}

int VembaComboBox::FindByText(const std::string &text) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].value == text) return int(i);
    return -1;
}

void VembaComboBox::SelectByText(const std::string &text) {
    int i = FindByText(text);
    SetSelection(i < 0 ? 0 : i);
}

void VembaComboBox::ClearEntries() {
    entries_.clear();
    ClearItems();
}

void VembaComboBox::DrawItem(const UiDrawItem &item) {
    // Checks the index against both containers, since AddEntry stores the entry before the line
    // and the two sizes differ for a moment.
    if (!item.painter || item.index < 0 || size_t(item.index) >= entries_.size() ||
        size_t(item.index) >= Items().size())
        return;
    const std::string &label = Items()[size_t(item.index)];
    if (label.empty()) return;
    UiPainter &p = *item.painter;
    bool selected = item.state & UI_ODS_SELECTED;
    uint32_t back = selected ? kHighlight : kBackground;
    UiGdiObject colour;
    colour.kind = UiGdiObject::TextColour;
    colour.colour = selected ? kHighlightText : 0;
    UiGdiObject old = p.Select(colour);
    p.FillRect(item.rect, back);
    DrawBidiText(&p, item.rect.left, item.rect.top, item.rect.right, item.rect.bottom, label.c_str(),
                 int(label.size()), 0, 0, back);
    p.Select(old);
}

void VembaComboBox::OnSelectionChosen() {
    if (UiApp *app = CurrentUi(); app && Parent()) app->Send(Parent(), kMsgEditChanged, ChangeValue(), 0);
}

bool VembaComboBox::PreTranslateKey(const UiKey &key) {
    UiApp *app = CurrentUi();
    // Only plain F4 opens or closes the list; with a modifier, as in Alt+F4, the key goes on to
    // the base class.
    if (app && app->Focus() == this && key.vk == kVkF4 && key.modifiers == 0) {
        ShowDropDown(!DroppedDown());
        return true;
    }
    return UiWindow::PreTranslateKey(key);
}

int64_t VembaComboBox::OnMessage(const UiEvent &event) {
    switch (event.message) {
    case UI_DRAWITEM:
        if (auto *item = reinterpret_cast<UiDrawItem *>(event.lparam)) DrawItem(*item);
        return 1;
    case UI_EDITCHANGED:
        // The user's edit of the combo's text.
        if (UiApp *app = CurrentUi(); app && Parent()) app->Send(Parent(), kMsgEditChanged, ChangeValue(), 0);
        return 0;
    default:
        break;
    }
    return UiWindow::OnMessage(event);
}

// ---- AExpand_Combo ----

AExpand_Combo::AExpand_Combo(int id, const char *library, const char *table, const char *filter, int cache,
                             int mode)
    : VembaComboBox(id), mode_(mode), control_id_(id), library_(library ? library : ""),
      table_(table ? table : ""), filter_(filter ? filter : ""), cache_(cache) {
    library_ = library_.substr(0, 7);
    // Tested after the cut to 7 bytes. Without a library no request is sent at all, whereas
    // AExp_ListCtrl loads at once from the template library.
    if (!library_.empty()) Load(true);
    else deferred_ = true;
}

void AExpand_Combo::Load(bool report) {
    std::string library = library_.empty() ? CurrentFrameServices().TemplateLibrary() : library_;
    RequestResult out;
    FrameServerWait wait;
    request_.ListTexts(out, library, table_, filter_, cache_ != 0);
    // Ends the wait before a failure is shown, so that it does not last while the result is on
    // display.
    wait.End();
    if (out.error_code != 0 && report) {
        ShowRequestResult(Parent(), out);
    }
}

// Clearing deferred_ means that later library changes are ignored, even if library_ is still
// empty. Without a window the method stops after loading, and OnCreated fills the lines from the
// rows held.
void AExpand_Combo::Reload() {
    // A failed reload is not reported: the combo then holds only its empty line.
    Load(false);
    deferred_ = false;
    if (!Exists()) return;
    Fill();
    if (UiApp *app = CurrentUi()) app->Invalidate(this);
}

// Null keeps the stored text, while an empty string replaces it; with an empty library, Load asks
// for the template library. The filter is used as given, without CodeTableFilter.
void AExpand_Combo::SetSource(const char *filter, const char *library) {
    if (filter) filter_ = filter;
    if (library) library_ = std::string(library).substr(0, 7);
    Reload();
}

void AExpand_Combo::SetTable(const char *table) {
    if (table) table_ = table;
    Reload();
}

void AExpand_Combo::ReloadIfDeferred() {
    if (deferred_) Reload();
}

void AExpand_Combo::OnCreated() {
    VembaComboBox::OnCreated();
    Fill();
}

// The entries carry empty values because the code is read from request_ by position. Every row
// gets a line, even one without a code, so the offset between line and row is just 0 or 1. The
// selection goes back to the first line.
void AExpand_Combo::Fill() {
    ClearEntries();
    if (mode_ == 1) AddEntry(EmptyLineText("All"), "", nullptr, 0);
    else if (mode_ == 2) AddEntry(EmptyLineText("None"), "", nullptr, 0);
    for (const RequestC0104::TextRow &row : request_.TextRows())
        AddEntry(row.description.empty() ? row.third : row.description, "", nullptr, 0);
    if (!Items().empty()) SetSelection(0);
}

void AExpand_Combo::GetSelectedText(std::string *out) {
    out->clear();
    int sel = Selection();
    if (Items().empty() || sel < 0) return;
    const auto &rows = request_.TextRows();
    int row = mode_ == 1 || mode_ == 2 ? sel - 1 : sel;
    if (row >= 0 && size_t(row) < rows.size()) *out = rows[size_t(row)].third;
}

// A code that no row has leaves the selection as it was. In mode 0 an empty code is searched for
// like any other, since there is no empty line to select.
void AExpand_Combo::SelectCode(const std::string &code) {
    if ((mode_ == 1 || mode_ == 2) && code.empty()) {
        SetSelection(0);
        return;
    }
    const auto &rows = request_.TextRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].third == code) {
            SetSelection(int(i) + (mode_ == 1 || mode_ == 2 ? 1 : 0));
            return;
        }
}

// Looks at the rows only, whatever the mode: an empty code is also replaced by the first row's
// code unless some row's code is empty.
void AExpand_Combo::ValidateCode(std::string *code) const {
    const auto &rows = request_.TextRows();
    for (const auto &row : rows)
        if (row.third == *code) return;
    *code = rows.empty() ? std::string() : rows.front().third;
}

int64_t AExpand_Combo::OnMessage(const UiEvent &event) {
    // The frame's library change reaches every window: a combo made without a library loads.
    if (event.message == kMsgLibraryChanged) {
        ReloadIfDeferred();
        return 0;
    }
    return VembaComboBox::OnMessage(event);
}

// ---- The control table ----

void RegisterComboKinds() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterControlKind(BDLG_COMBO, [](int id) { return std::make_unique<VembaComboBox>(id); });
    // The id is dropped, so this combo reports changes with -1. It starts in mode 0, not deferred,
    // and a library change therefore does not load it.
    RegisterControlKind(BDLG_EXPAND_COMBO, [](int) { return std::make_unique<AExpand_Combo>(); });
    RegisterControlSetup(BDLG_EXPAND_COMBO, [](UiWindow &w) {
        if (auto *combo = dynamic_cast<AExpand_Combo *>(&w)) combo->Fill();
    });
}

// The id serves both as the key in the table and as the value sent to the parent on a change.
int ControlTable::AddCombo(int id, int) { return AddControl(id, std::make_unique<VembaComboBox>(id), BDLG_COMBO); }

int ControlTable::AddExpandCombo(int id, const char *library, const char *table, const char *filter, int cache,
                                 int mode) {
    std::string f = CodeTableFilter(library, table, filter);
    return AddControl(id, std::make_unique<AExpand_Combo>(id, library, table, f.c_str(), cache, mode),
                      BDLG_EXPAND_COMBO);
}

int ControlTable::CreateExpandCombo(UiWindow *parent, int id, const UiRect &rect, const char *library,
                                    const char *table, const char *filter, bool drop_list, int cache, int mode) {
    if (!parent) return 0;
    std::string f = CodeTableFilter(library, table, filter);
    // With a library given, the constructor requests the table before the window is created. If
    // Create fails, the unique_ptr frees the combo and it never enters the table.
    auto combo = std::make_unique<AExpand_Combo>(id, library, table, f.c_str(), cache, mode);
    // The interface has no combo styles: a drop-down list is a read-only combo.
    if (!combo->Create(parent, id, rect, "", UI_TABSTOP | (drop_list ? UI_READONLY : 0u))) return 0;
    int index = AddControl(id, std::move(combo), BDLG_EXPAND_COMBO);
    return index < 0 ? 0 : index;
}
