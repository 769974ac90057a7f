/*
 * Builds toolbars from lists of buttons and stacks them as bands of a rebar. Create takes the list
 * from TBarBmp.dat or from FillButtons; LoadButtons then makes the pictures and a child window per
 * entry, so buttons_ and windows_ share their indexes. Entries with a style other than 0 are
 * placeholders, on which the fields' own Create methods later lay controls at the rectangle valid
 * at that moment, so ResizeButtons comes first. A new toolbar size goes on to the rebar, which
 * places its rows again and tells its parent when its height changed.
 */
#include "client/frame/toolbar.h"
#include "client/core/fields.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "client/controls/buttons.h"
#include "client/controls/combo_box.h"
#include "client/controls/dib_file.h"
#include "client/controls/edit.h"
#include "client/controls/expand_edit.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/help.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/helpers.h"
#include "client/ui/resources.h"

namespace {

// first counts from 1, so Column(line, 32, 40) takes the indexes 31 to 70. A line that ends before
// the column gives an empty string; without that check substr would throw for a start beyond the
// end. Blanks are removed at the end only.
std::string Column(const std::string &line, size_t first, size_t width) {
    return line.size() < first ? "" : TrimmedEnd(line.substr(first - 1, width), " \r\n\t");
}

std::string Language() {
    TextResources *text = CurrentTextResources();
    return text && !text->Language().empty() ? text->Language() : "eng";
}

}  // namespace

AToolBar::AToolBar(const std::string &name, bool read_table) : UiWindow(UiKind::Toolbar), name_(name), read_table_(read_table) {
    ReadDescriptionColor();
}

AToolBar::~AToolBar() {
    // The embedded controls and the buttons go with the bar's window.
    Destroy();
}

void AToolBar::ReadDescriptionColor() {
    char value[12];
    ReadProgramSetting(name_.c_str(), "FgColorDescript", "255,000,000", value, sizeof value, 11, true);
    std::string v(value);
    // Offsets 0, 4 and 8 step over the commas. Values above 255 are cut to 255, and text without
    // digits counts as 0.
    auto field = [&](size_t at) { return std::clamp(std::atoi(v.substr(at, 3).c_str()), 0, 255); };
    // Red goes into the low byte: "000,128,255" gives 0xFF8000.
    description_colour_ = uint32_t(field(0)) | uint32_t(field(4)) << 8 | uint32_t(field(8)) << 16;
}

void AToolBar::CreateControlFont() {
    if (FontTable *fonts = CurrentFontTable()) {
        FontSpec spec;
        fonts->FindFont(&spec, "", "WindowControls", 'A', 0);
        font_.face = spec.face;
        font_.height = spec.height;
        font_.bold = spec.bold;
    }
}

// The window starts with an empty rectangle and gets its size from Layout at the end of
// LoadButtons. FillButtons is called here and not in the constructor, where a derived class's
// override would not be reached yet. A table without lines for this toolbar is no failure: the bar
// is just empty.
bool AToolBar::Create(UiWindow *frame, int id) {
    if (!frame || !UiWindow::Create(frame, id, {0, 0, 0, 0}, "", 0)) return false;
    CreateControlFont();
    buttons_.clear();
    if (read_table_) LoadButtonTable();
    else FillButtons(&buttons_);
    return LoadButtons();
}

// Works from what FillButtons gives, without a window and without touching buttons_; the lines of
// TBarBmp.dat play no part. A separator (command 0) gives width -1, placeholder 1, button 0; style
// 8 with width 150 gives 150, 1, 0; a plain button without its own width gives -1, 0, 1.
void AToolBar::FillButtonLayout(std::vector<ButtonLayoutEntry> *list) {
    if (!list) return;
    std::vector<ToolBarButton> buttons;
    FillButtons(&buttons);
    for (const ToolBarButton &b : buttons) {
        ButtonLayoutEntry e;
        e.command = b.command;
        e.position = b.position;
        bool separator = b.command == 0;
        e.width = separator ? -1 : b.width > 0 ? b.width : -1;
        e.placeholder = separator || b.style != 0 ? 1 : 0;
        e.button = !separator && b.style == 0 ? 1 : 0;
        list->push_back(e);
    }
}

// Fills buttons_ with this toolbar's lines. The copy in the data root wins, even over a newer
// installed one; only when it is missing is the installed file copied there. No file in either
// place leaves the bar empty without a message, while a file that can't be opened is reported.
void AToolBar::LoadButtonTable() {
    std::string lang = Language();
    std::string path = BuildDataCommonPath({"tab", lang, "TBarBmp.dat"});
    if (path.empty()) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        std::string installed = BuildInstallCommonPath({"tab", lang, "TBarBmp.dat"});
        if (installed.empty() || !std::filesystem::is_regular_file(installed, ec)) return;
        std::filesystem::copy_file(installed, path, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) path = installed;  // read where it is when the data root cannot take a copy
    }
    std::ifstream in(path);
    if (!in) {
        ShowMessage(Parent(), "IDE_FAILED_TO_OPEN_FILE", "s", {path});
        return;
    }
    ACommandTable *table = CurrentCommandTable();
    std::string line;
    while (std::getline(in, line)) {
        // Only the end is trimmed, since cutting blanks in front would shift the columns.
        line = TrimmedEnd(line, " \r\n\t");
        if (line.empty() || line[0] == '!') continue;
        if (Column(line, 1, 30) != name_) continue;
        std::string command = Column(line, 32, 40);
        int id = table && !command.empty() ? table->GetCommandId(command) : 0;
        if (id <= 0) continue;
        ToolBarButton b;
        b.command = id;
        b.bitmap = Column(line, 73, 20);
        // Counting accepted buttons keeps the numbers without gaps when lines are skipped.
        b.position = b.image = int(buttons_.size());
        buttons_.push_back(b);
    }
}

std::shared_ptr<const UiImage> AToolBar::ReadPicture(const std::string &file) const {
    if (file.empty()) return nullptr;
    std::string path = BuildInstallCommonPath({"TBarBmp", file});
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DibFile dib;
    if (dib.Read(bytes) != 1) return nullptr;
    dib.CreateBitmap();
    return dib.GetBitmap();
}

// Adds exactly one entry whatever happens: if Def.bmp can't be read either, the entry holds a null
// picture. LoadButtons relies on that, as it takes the index from the size of images_ beforehand.
bool AToolBar::AddButtonImage(const std::string &file) {
    auto picture = ReadPicture(file);
    std::string shown = file;
    if (!picture) {
        // The default picture keeps the image indexes of the following buttons in step.
        picture = ReadPicture("Def.bmp");
        shown = "Def.bmp";
    }
    images_.push_back({shown, picture});
    return true;
}

// Two passes, because the windows take their pictures from images_. Separators and placeholders
// get a static window too, so that windows_[i] belongs to buttons_[i].
bool AToolBar::LoadButtons() {
    images_.clear();
    windows_.clear();
    for (auto &b : buttons_) {
        if (b.style != 0 || b.command == 0) continue;
        // Placeholders have no picture: a plain button's image is its place among the pictures.
        b.image = int(images_.size());
        AddButtonImage(b.go_button ? "Go.bmp" : !b.bitmap.empty() ? b.bitmap : "Def.bmp");
    }
    windows_.resize(buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const ToolBarButton &b = buttons_[i];
        bool plain = b.style == 0 && b.command != 0;
        auto w = std::make_unique<UiWindow>(plain ? UiKind::Button : UiKind::Static);
        // A plain button shows its picture; without one (no file, not even Def.bmp) its text.
        std::shared_ptr<const UiImage> picture =
            plain && b.image >= 0 && size_t(b.image) < images_.size() ? images_[size_t(b.image)].bitmap : nullptr;
        std::string text = plain && !picture ? ToolTipText(b.command) : "";
        if (picture) w->SetPicture(picture);
        // Separators have no command id, so their windows get -1. A failure stops here and leaves
        // the remaining windows_ entries null.
        if (!w->Create(this, b.command != 0 ? b.command : -1, {0, 0, 0, 0}, text, 0)) return false;
        windows_[i] = std::move(w);
    }
    Layout();
    return true;
}

// The range check lets callers pass on the -1 of FindButton, as CheckButton does.
UiWindow *AToolBar::ButtonWindow(int index) const {
    return index >= 0 && size_t(index) < windows_.size() ? windows_[size_t(index)].get() : nullptr;
}

void AToolBar::ApplySizes() {
    button_w_ = bitmap_w_ + 8 + extra_width_;
    button_h_ = bitmap_h_ + 7;
    Layout();
}

// extra_width replaces the former extra and isn't added to it: 40 and then 0 leads back to the
// plain width. The sizes come first, because the fields take their height from button_h_.
void AToolBar::ResizeButtons(int extra_width) {
    extra_width_ = extra_width;
    ApplySizes();
    LayoutEmbeddedControls();
    RebuildToolTips();
}

// With widths 150, 0 and 0 and a button_w_ of 24, index 2 gives 150 + 24 = 174 to 198.
UiRect AToolBar::ButtonRect(int index) const {
    // A button of its own width moves the ones after it.
    int left = 0;
    for (int i = 0; i < index && size_t(i) < buttons_.size(); ++i)
        left += buttons_[size_t(i)].width > 0 ? buttons_[size_t(i)].width : button_w_;
    int width = size_t(index) < buttons_.size() && buttons_[size_t(index)].width > 0 ? buttons_[size_t(index)].width
                                                                                      : button_w_;
    return {left, 0, left + width, button_h_};
}

// The empty list is handled apart, as ButtonRect(-1) would give the width of one button.
int AToolBar::NaturalWidth() const {
    return buttons_.empty() ? 0 : ButtonRect(int(buttons_.size()) - 1).right;
}

// Moves the button windows, then gives the bar its natural size at its present corner. A field
// toolbar that the rebar had stretched shrinks here first and is stretched again by the rebar's
// Layout.
void AToolBar::Layout() {
    for (size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i] && !(windows_[i]->Rect() == ButtonRect(int(i)))) windows_[i]->Move(ButtonRect(int(i)));
    if (!Exists() || !Parent()) return;
    int width = buttons_.empty() ? 0 : ButtonRect(int(buttons_.size()) - 1).right;
    UiRect mine = {Rect().left, Rect().top, Rect().left + width, Rect().top + button_h_};
    if (Rect() == mine) return;
    Move(mine);
    // In a band the rebar places the rows again.
    if (auto *rebar = dynamic_cast<AReBar *>(Parent())) rebar->Layout();
}

int AToolBar::FindButton(int command) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].command == command) return int(i);
    return -1;
}

// Null also for a field not made yet or whose window is gone, so callers can fall back to the
// button's window.
UiWindow *AToolBar::GetEmbeddedControl(int index) {
    if (index < 0 || size_t(index) >= buttons_.size()) return nullptr;
    UiWindow *w = nullptr;
    switch (buttons_[size_t(index)].command) {
    case kCommandEditId: w = command_edit_.get(); break;
    case kInfoFieldId: w = info_field_.get(); break;
    case kCodeComboId: w = code_combo_.get(); break;
    case kExpandEditId: w = expand_edit_.get(); break;
    case kBitmapFieldId: w = bitmap_field_.get(); break;
    default: break;
    }
    return w && w->Exists() ? w : nullptr;
}

// Needs the toolbar's own window and a placeholder of that command. The rectangle is the one of
// this moment; later only its height is adjusted, by LayoutEmbeddedControls, and the info field's
// right edge, by OnSize.
bool AToolBar::PlaceControl(UiWindow *control, int command, bool combo, unsigned style) {
    int index = FindButton(command);
    if (index < 0 || !Exists()) return false;
    UiRect r = ButtonRect(index);
    r.bottom = r.top + button_h_ + (combo ? kComboDrop : 0);
    return control->Create(this, command, r, "", style);
}

// The control is stored only once its window exists; after a failure command_edit_ keeps what it
// held. The other fields are made in the same way.
bool AToolBar::CreateCommandEdit(int max_length, bool upper) {
    if (FindButton(kCommandEditId) < 0) return false;
    auto edit = std::make_unique<VembaEdit>(this, kCommandEditId, max_length);
    if (!PlaceControl(edit.get(), kCommandEditId, false, UI_TABSTOP | (upper ? UI_UPPERCASE : 0u))) return false;
    // A negative length sets the same limit as a positive one, -20 as 20; the constructor gets it
    // with its sign.
    edit->SetTextLimit(max_length < 0 ? -max_length : max_length);
    command_edit_ = std::move(edit);
    return true;
}

bool AToolBar::CreateInfoField() {
    if (FindButton(kInfoFieldId) < 0) return false;
    auto field = std::make_unique<ToolBarInfoField>(this);
    field->SetTextColour(description_colour_);
    if (!PlaceControl(field.get(), kInfoFieldId, false)) return false;
    info_field_ = std::move(field);
    return true;
}

bool AToolBar::CreateCodeCombo(const char *library, const char *table, const char *filter, int cache, int mode) {
    if (FindButton(kCodeComboId) < 0) return false;
    auto combo = std::make_unique<AExpand_Combo>(kCodeComboId, library, table, filter, cache, mode);
    if (!PlaceControl(combo.get(), kCodeComboId, true)) return false;
    code_combo_ = std::move(combo);
    return true;
}

bool AToolBar::CreateExpandEdit(int button_command, int max_length, bool upper) {
    if (FindButton(kExpandEditId) < 0) return false;
    auto edit = std::make_unique<ToolBarExpandEdit>(this, kExpandEditId, button_command, max_length);
    if (!PlaceControl(edit.get(), kExpandEditId, false, UI_TABSTOP | (upper ? UI_UPPERCASE : 0u))) return false;
    expand_edit_ = std::move(edit);
    return true;
}

// Shares its placeholder and bitmap_field_ with CreateLabelField, so the one made last replaces
// the other.
bool AToolBar::CreateBitmapField(int bitmap_id) {
    if (FindButton(kBitmapFieldId) < 0) return false;
    auto field = std::make_unique<UiWindow>(UiKind::Static);
    field->SetIconId(bitmap_id, false);
    if (!PlaceControl(field.get(), kBitmapFieldId, false)) return false;
    bitmap_field_ = std::move(field);
    bitmap_resource_ = bitmap_id;
    return true;
}

bool AToolBar::CreateLabelField(const std::string &utf8) {
    if (FindButton(kBitmapFieldId) < 0) return false;
    auto field = std::make_unique<AStaticText>(0);
    field->ApplyStyle();
    if (font_.height != 0) field->SetFont(font_);
    if (!PlaceControl(field.get(), kBitmapFieldId, false)) return false;
    field->SetText(utf8);
    bitmap_field_ = std::move(field);
    bitmap_resource_ = 0;
    return true;
}

// Takes over the new height only. Left and right stay, so a field placed at 34 for a button width
// of 34 remains there when the buttons shrink to 24.
void AToolBar::LayoutEmbeddedControls() {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const ToolBarButton &b = buttons_[i];
        if (b.command == 0 || b.style == 0) continue;
        UiWindow *w = GetEmbeddedControl(int(i));
        if (!w) continue;
        UiRect r = w->Rect();
        r.bottom = r.top + button_h_ + (b.command == kCodeComboId ? kComboDrop : 0);
        w->Move(r);
    }
}

// The bitmap field's tip is a text under the toolbar's name; the others go from command id to
// command name to menu text, where "E&xit" gives "Exit". A missing step in that chain gives an
// empty tip.
std::string AToolBar::ToolTipText(int command) const {
    if (command == kBitmapFieldId) {
        TextResources *text = CurrentTextResources();
        return text ? text->GetControlText(name_, "ToolTip", "Info", "") : "";
    }
    std::string name = CommandName(command);
    ACommandTable *table = CurrentCommandTable();
    if (name.empty() || !table) return "";
    std::optional<std::string> menu = table->FindText(kMenuText, name);
    return menu ? WithoutMnemonics(Utf8ToAnsi(menu->c_str())) : "";
}

// Named tips come last so that they replace the ones derived from commands. The info field is left
// out and gets a tip only through UpdateToolTip. Walking named_tips_ here works because its keys
// are already cut to 19 characters: UpdateToolTip finds the pair and adds nothing to the list
// during the loop.
void AToolBar::RebuildToolTips() {
    tips_.clear();
    for (const auto &b : buttons_)
        if (b.command != 0 && b.command != kInfoFieldId) tips_.emplace_back(b.command, ToolTipText(b.command));
    for (auto &[key, command] : named_tips_) UpdateToolTip(key, command);
    ShowToolTips();
}

void AToolBar::RetextToolTips() {
    for (auto &[command, text] : tips_) text = ToolTipText(command);
    auto named = named_tips_;
    for (auto &[key, command] : named) UpdateToolTip(key, command);
    ShowToolTips();
}

void AToolBar::ShowToolTips() {
    // Each button's (or its field's) window shows its tip.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        UiWindow *w = GetEmbeddedControl(int(i));
        if (!w) w = ButtonWindow(int(i));
        if (w && w->Exists()) w->SetToolTip(buttons_[i].command ? ToolTipOf(buttons_[i].command) : "");
    }
}

std::string AToolBar::ToolTipOf(int command) const {
    for (const auto &[c, text] : tips_)
        if (c == command) return text;
    return "";
}

// Remembers key and command, so that RebuildToolTips and RetextToolTips can look the text up
// again. Keys count up to 19 characters; longer ones that agree in those are the same. The tip
// replaces the command's entry in tips_ or is added if it has none.
void AToolBar::UpdateToolTip(const std::string &key, int command) {
    std::string k = key.substr(0, 19);
    bool known = false;
    for (auto &[nk, nc] : named_tips_)
        if (nk == k && nc == command) known = true;
    if (!known) named_tips_.emplace_back(k, command);
    TextResources *text = CurrentTextResources();
    std::string tip = text ? text->GetControlText(name_, "ToolTip", k, "") : "";
    for (auto &[c, t] : tips_)
        if (c == command) {
            t = tip;
            ShowToolTips();
            return;
        }
    tips_.emplace_back(command, tip);
    ShowToolTips();
}

void AToolBar::SetEditTexts(const std::string &text, const std::string &info) {
    if (command_edit_ && command_edit_->Exists()) command_edit_->SetText(text);
    if (expand_edit_ && expand_edit_->Exists()) expand_edit_->SetText(text);
    SetInfoText(info);
}

void AToolBar::SetInfoText(const std::string &info) {
    if (info_field_ && info_field_->Exists()) info_field_->SetText(info);
}

// The edits only turn read-only, while the combo is disabled. The plain buttons are left to
// EnableButtons.
void AToolBar::EnableEmbeddedControls(bool enable) {
    if (command_edit_ && command_edit_->Exists()) command_edit_->SetReadOnlyStyle(!enable);
    if (expand_edit_ && expand_edit_->Exists()) expand_edit_->SetReadOnlyStyle(!enable);
    if (code_combo_ && code_combo_->Exists()) code_combo_->Enable(enable);
}

// If the file can't be read, the shown picture stays and only the button's file name changes.
void AToolBar::ReplaceButtonBitmap(int command, const std::string &file) {
    if (images_.empty()) return;
    auto picture = ReadPicture(file);
    int index = FindButton(command);
    if (index < 0) return;
    ToolBarButton &b = buttons_[size_t(index)];
    if (b.image < 0 || size_t(b.image) >= images_.size()) return;
    b.bitmap = file.substr(0, 20);
    if (picture) images_[size_t(b.image)] = {file, picture};
    if (UiWindow *w = ButtonWindow(index)) {
        if (picture) {
            w->SetPicture(picture);
            w->SetText("");
        }
        w->Invalidate(w->ClientRect());
    }
}

void AToolBar::ShowPaneSizeButton(int mode) {
    ReplaceButtonBitmap(kPaneSizeId, mode == 0 ? "HalfFull.bmp" : mode == 1 ? "Full.bmp" : "NormFull.bmp");
}

void AToolBar::CheckButton(int command, bool down) {
    int index = FindButton(command);
    if (UiWindow *w = ButtonWindow(index)) w->SetCheck(down ? 1 : 0);
}

void AToolBar::EnableButtons(const std::function<bool(int)> &enabled) {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].command == 0) continue;
        UiWindow *w = ButtonWindow(int(i));
        if (!w || !w->Exists()) continue;
        const bool on = enabled(buttons_[i].command);
        if (w->Enabled() != on) w->Enable(on);
    }
}

// Right and bottom edges don't belong to a button: at a width of 24, x 24 is already the second
// one. Placeholders are found, separators give -1.
int AToolBar::ButtonAt(int x, int y) const {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].command == 0) continue;
        UiRect r = ButtonRect(int(i));
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return int(i);
    }
    return -1;
}

// The topic is the command's name for a plain button the table knows; free space, separators,
// placeholders and the go button lead to the toolbar's own name.
std::string AToolBar::HelpTopicAt(int x, int y) const {
    int index = ButtonAt(x, y);
    if (index < 0) return name_;
    const ToolBarButton &b = buttons_[size_t(index)];
    if (b.style != 0 || b.go_button || b.command == 0) return name_;
    ACommandTable *table = CurrentCommandTable();
    std::optional<std::string> command = table ? table->GetCommandName(b.command) : std::nullopt;
    return command ? *command : name_;
}

int AToolBar::OnHelpInfo(int x, int y, bool from_menu) {
    if (from_menu || name_.empty()) return 0;
    HandleF1Help(this, HelpTopicAt(x, y));
    return 0;
}

// Only the info field follows the bar's width: in a bar 400 wide its right edge is 399. In a bar
// that ends before the field's left the width becomes 0 instead of negative.
void AToolBar::OnSize() {
    if (!info_field_ || !info_field_->Exists()) return;
    UiRect r = info_field_->Rect();
    r.right = std::max(r.left, ClientRect().right - 1);
    info_field_->Move(r);
}

int AToolBar::OnLanguageChanged() {
    RetextToolTips();
    return 1;
}

int64_t AToolBar::OnMessage(const UiEvent &event) {
    // The buttons are children of the bar, so their clicks arrive here and are passed on to the
    // parent, with the low word of wparam as command id.
    if (event.message == UI_COMMAND && ((event.wparam >> 16) & 0xFFFF) == UI_BN_CLICKED) {
        int command = int(event.wparam & 0xFFFF);
        if (CurrentUi() && Parent()) return CurrentUi()->Send(Parent(), UI_COMMAND, MakeCommandParam(command, 0), 0);
        return 0;
    }
    if (event.message == 1125) return OnLanguageChanged();
    int64_t r = UiWindow::OnMessage(event);
    if (event.message == UI_SIZE) OnSize();
    return r;
}

// Field toolbars are numbered 0, 1, 2 among themselves and command toolbars get -1: field,
// command, field, field gives 0, -1, 1, 2. The rebar stores the plain pointer and doesn't own the
// toolbar.
void AReBar::AddBand(UiWindow *toolbar, int id, bool command_bar, bool gripper) {
    int commands = 0;
    for (const auto &b : bands_) commands += b.command_bar ? 1 : 0;
    Band band;
    band.toolbar = toolbar;
    band.id = id;
    band.command_bar = command_bar;
    band.gripper = gripper;
    band.number = command_bar ? -1 : int(bands_.size()) - commands;
    bands_.push_back(band);
    Layout();
}

UiWindow *AReBar::BandToolbar(int number) const {
    for (const auto &b : bands_)
        if (b.number == number && !b.command_bar) return b.toolbar;
    return nullptr;
}

void AReBar::Layout() {
    // Bands whose toolbar isn't a child window here are skipped; the pointer is only compared, not
    // followed.
    auto placed = [this](UiWindow *t) {
        return t && std::find(Children().begin(), Children().end(), t) != Children().end();
    };
    // A field toolbar may already be stretched, so its present width says nothing about what it
    // needs.
    auto natural = [](UiWindow *t) {
        auto *bar = dynamic_cast<AToolBar *>(t);
        return bar ? bar->NaturalWidth() : t->Rect().Width();
    };
    const int room = Rect().Width();
    int top = 0;
    size_t i = 0;
    while (i < bands_.size()) {
        // One field toolbar (or none) and the command toolbars that follow it.
        size_t end = i + 1;
        while (end < bands_.size() && bands_[end].command_bar) ++end;
        UiWindow *field = !bands_[i].command_bar && placed(bands_[i].toolbar) ? bands_[i].toolbar : nullptr;
        int commands = 0;
        for (size_t k = field ? i + 1 : i; k < end; ++k)
            if (placed(bands_[k].toolbar)) commands += natural(bands_[k].toolbar);
        int left = 0, row_height = 0;
        if (field) {
            int w = natural(field);
            // The field toolbar takes the row's room but what its command toolbars need; when
            // they do not fit beside it, it takes the whole row and they go below.
            bool beside = w + commands <= room;
            // With a room of 1000, a field toolbar of 300 and commands of 200 it gets 800 and the
            // commands stand from 800 to 1000. With 900 and 200 it gets the full 1000 and they go
            // below. The max keeps a toolbar wider than the room at its natural width.
            w = std::max(w, beside ? room - commands : room);
            UiRect r{0, top, w, top + field->Rect().Height()};
            if (!(field->Rect() == r)) field->Move(r);
            left = w;
            row_height = field->Rect().Height();
            if (!beside && commands > 0) {
                top += row_height;
                // Zeroed so that the field's row is not added to top a second time after the loop.
                left = row_height = 0;
            }
        }
        for (size_t k = field ? i + 1 : i; k < end; ++k) {
            UiWindow *t = bands_[k].toolbar;
            if (!placed(t)) continue;
            int w = natural(t), h = t->Rect().Height();
            // left > 0 lets a toolbar wider than the room stand in a fresh row instead of moving
            // it down once more.
            if (left > 0 && left + w > room) {  // no room left in this row
                top += row_height;
                left = row_height = 0;
            }
            UiRect r{left, top, left + w, top + h};
            if (!(t->Rect() == r)) t->Move(r);
            left += w;
            row_height = std::max(row_height, h);
        }
        top += row_height;
        i = end;
    }
    int height = top;
    // Also ends the recursion: Move brings UI_SIZE back to OnMessage, which calls Layout again,
    // and that pass finds the height unchanged.
    if (!Exists() || Rect().Height() == height) return;
    Move({Rect().left, Rect().top, Rect().right, Rect().top + height});
    // The frame gives the room below the new height to its client area.
    if (Parent() && CurrentUi()) CurrentUi()->Send(Parent(), UI_SIZE, 0, 0);
}

int64_t AReBar::OnMessage(const UiEvent &event) {
    int64_t r = UiWindow::OnMessage(event);
    if (event.message == UI_SIZE) {
        // The rows follow the new width at once.
        Layout();
        Invalidate(ClientRect());
    }
    return r;
}
