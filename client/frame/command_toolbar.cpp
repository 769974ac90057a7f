/*
 * Keeps one record per button or separator, gives each a child window when the bar itself exists,
 * and lines them up along the frame's edge. Adding, replacing or deleting a record ends in a new
 * layout, which moves the child windows first and then resizes the bar. A child's picture and
 * caption are fixed while its window is made, so the image lists have to be set before buttons are
 * added. Clicks on the children arrive as messages to the bar and go on to its parent as the
 * button's command.
 */
#include "client/frame/command_toolbar.h"

#include <algorithm>

#include "client/core/encoding.h"
#include "client/frame/command_table.h"
#include "client/ui/helpers.h"
#include "client/ui/resources.h"

CommandToolBar::~CommandToolBar() {
    // The button windows go with the bar's window first, their objects with the records.
    Destroy();
}

bool CommandToolBar::Create(UiWindow *frame, int placement) {
    if (!frame) return false;
    placement_ = placement;
    if (ACommandTable *table = CurrentCommandTable()) size_mode_ = table->GetBitmapType();
    if (!UiWindow::Create(frame, kToolbarId, {0, 0, 0, 0}, "", 0)) return false;
    SetSizes(0, 0);
    return true;
}

void CommandToolBar::MakeWindow(Button &b) {
    // When called on a copied record, as SetButtonText does, this drops only the copy's share of
    // the window; the bar's own record keeps the old one until Replace overwrites it. Without a
    // bar window the record stays windowless, and the layout and tip code skip it.
    b.window.reset();
    if (!Exists()) return;
    auto w = std::make_shared<UiWindow>(b.separator ? UiKind::Static : UiKind::Button);
    // The button shows its cold picture (the hot and cold lists share their indexes).
    bool picture = !b.separator && cold_ && b.image >= 0 && b.image < cold_->Count();
    if (picture) w->SetIconId(cold_->Resource(b.image), false);
    // A button without a picture shows its command's text rather than nothing.
    std::string text = b.separator ? "" : !b.text.empty() || picture ? b.text : TooltipText(b.command);
    unsigned style = b.enabled || b.separator ? 0u : unsigned(UI_DISABLED);
    if (w->Create(this, b.separator ? -1 : b.command, {0, 0, 0, 0}, text, style))
        b.window = std::move(w);
}

void CommandToolBar::Replace(int index, Button b) {
    MakeWindow(b);
    buttons_[size_t(index)] = std::move(b);
    Layout();
}

// Position -1 appends; otherwise the new button goes before the one now at that index. With three
// buttons, 3 also appends and 4 is refused.
bool CommandToolBar::AddButton(int command, int image, int position) {
    if (position < -1 || position > ButtonCount()) return false;
    Button b;
    b.command = command;
    b.image = image;
    MakeWindow(b);
    buttons_.insert(position == -1 ? buttons_.end() : buttons_.begin() + position, std::move(b));
    Layout();
    return true;
}

bool CommandToolBar::AddSeparator(int position) {
    if (position < -1 || position > ButtonCount()) return false;
    Button b;
    b.separator = true;
    b.enabled = true;  // and wrapping
    MakeWindow(b);
    buttons_.insert(position == -1 ? buttons_.end() : buttons_.begin() + position, std::move(b));
    Layout();
    return true;
}

bool CommandToolBar::DeleteButton(int index) {
    if (index < 0 || index >= ButtonCount()) return false;
    buttons_.erase(buttons_.begin() + index);
    Layout();
    return true;
}

bool CommandToolBar::RemoveAllButtons() {
    while (ButtonCount() > 0) DeleteButton(ButtonCount() - 1);  // the last first
    return true;
}

// With no current command table the bar is left empty and the result is false.
bool CommandToolBar::Rebuild() {
    RemoveAllButtons();
    ACommandTable *table = CurrentCommandTable();
    return table && table->BuildToolBar(this);
}

bool CommandToolBar::SetButton(int index, int command, int image) {
    if (index < 0 || index >= ButtonCount()) return false;
    Button b;
    b.command = command;
    b.image = image;
    // A button keeps its enabled state when its command changes, but one that takes a separator's
    // place starts disabled until EnableAllButtons.
    b.enabled = !buttons_[size_t(index)].separator && buttons_[size_t(index)].enabled;
    Replace(index, std::move(b));
    return true;
}

bool CommandToolBar::SetSeparator(int index) {
    if (index < 0 || index >= ButtonCount()) return false;
    Button b;
    b.separator = true;
    b.enabled = true;
    Replace(index, std::move(b));
    return true;
}

bool CommandToolBar::SetButtonText(int index, const std::string &text) {
    if (index < 0 || index >= ButtonCount() || buttons_[size_t(index)].separator) return false;
    Button b = buttons_[size_t(index)];
    b.text = text;
    // Made anew with its text: a picture button takes its label when it is made.
    Replace(index, std::move(b));
    return true;
}

void CommandToolBar::SetSizes(int text_width, int text_height) {
    // Mode divided by 3 gives the size, the remainder the text position. Mode 4 has a 24 picture
    // and a 32 by 31 button; text of 50 by 13 below it makes 50 by 44. In mode 5 the same text at
    // the right makes 82 by 31.
    picture_ = size_mode_ <= 2 ? 16 : size_mode_ <= 5 ? 24 : 32;
    button_w_ = picture_ + 8;
    button_h_ = picture_ + 7;
    if (size_mode_ % 3 == 1) {
        button_w_ = std::max(button_w_, text_width);
        button_h_ += text_height;
    } else if (size_mode_ % 3 == 2) {
        button_w_ += text_width;
    }
    Layout();
}

void CommandToolBar::Layout() {
    bool vertical = placement_ == kLeft;
    int at = 0;
    for (auto &b : buttons_) {
        // A separator is narrow only along the bar's direction. In mode 3 a horizontal button,
        // separator and button take 0 to 32, 32 to 40 and 40 to 72.
        int w = b.separator && !vertical ? kSeparatorWidth : button_w_;
        int h = b.separator && vertical ? kSeparatorWidth : button_h_;
        UiRect r = vertical ? UiRect{0, at, w, at + h} : UiRect{at, 0, at + w, h};
        if (b.window && !(b.window->Rect() == r)) b.window->Move(r);
        at += vertical ? h : w;
    }
    if (!Exists() || !Parent()) return;
    UiRect p = Parent()->ClientRect();
    UiRect mine = vertical ? UiRect{0, 0, button_w_, p.bottom} : UiRect{0, 0, p.right, button_h_};
    // The docked placements fill the parent's width or height; any value above kLeft shrinks the
    // bar to its buttons instead.
    if (placement_ > kLeft) {
        int w = 0, h = 0;
        GetExtent(true, &w, &h);
        mine = {0, 0, w, h};
    }
    if (!(Rect() == mine)) Move(mine);
}

void CommandToolBar::GetExtent(bool horizontal, int *width, int *height) const {
    int w = 0, h = 0;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Button &b = buttons_[i];
        int bw = b.separator && horizontal ? kSeparatorWidth : button_w_;
        int bh = b.separator && !horizontal ? kSeparatorWidth : button_h_;
        if (i == 0) {
            w = bw;
            h = bh;
        } else if (horizontal) {
            w += bw;
        } else {
            h += bh;
        }
    }
    *width = w;
    *height = h;
}

int CommandToolBar::CommandAt(int x, int y) const {
    for (const auto &b : buttons_) {
        if (!b.window) continue;
        const UiRect &r = b.window->Rect();
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return b.separator ? 0 : b.command;
    }
    return 0;
}

std::string CommandToolBar::TooltipText(int command) const {
    std::string name = CommandName(command).substr(0, 40);
    ACommandTable *table = CurrentCommandTable();
    // Only a command of the table has a menu text.
    if (name.empty() || !table || !table->GetCommandName(command)) return "";
    std::optional<std::string> text = table->FindText(kMenuText, name);
    std::string tip = text ? WithoutMnemonics(Utf8ToAnsi(text->c_str())) : "";
    return tip.substr(0, kMaxTooltip);
}

// Tips are not set when a button is made, so this has to run again after buttons are added or
// replaced.
void CommandToolBar::RebuildToolTips() {
    for (auto &b : buttons_) {
        b.tooltip = b.command != 0 && !b.separator ? TooltipText(b.command) : "";
        if (b.window) b.window->SetToolTip(b.tooltip);
    }
}

void CommandToolBar::EnableAllButtons() {
    for (auto &b : buttons_) {
        if (b.separator || b.command == 0) continue;
        b.enabled = true;
        if (b.window) b.window->Enable(true);
    }
}

int64_t CommandToolBar::OnMessage(const UiEvent &event) {
    if (event.message == UI_COMMAND && ((event.wparam >> 16) & 0xFFFF) == UI_BN_CLICKED) {
        // A button's click is its command to the frame.
        int command = int(event.wparam & 0xFFFF);
        if (CurrentUi() && Parent()) return CurrentUi()->Send(Parent(), UI_COMMAND, MakeCommandParam(command, 0), 0);
        return 0;
    }
    return UiWindow::OnMessage(event);
}
