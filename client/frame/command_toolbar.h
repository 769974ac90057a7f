// The frame's toolbar of menu commands: buttons and separators taken one by one, sized for the
// command table's picture size and text position, the command's menu text as tooltip, emptied
// and rebuilt when the user changes the configuration. Each button is a child window; a click
// reaches the frame as the button's command.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/ui/ui.h"

class ACommandTable;
class CommandImageList;

class CommandToolBar : public UiWindow {
public:
    static constexpr int kToolbarId = 0xE800;
    static constexpr int kSeparatorWidth = 8;
    static constexpr size_t kMaxTooltip = 79;
    /// Placement modes: 0 top with a gripper, 1 top, 2 left, any other none.
    enum : int { kTopGripper = 0, kTop = 1, kLeft = 2 };

    struct Button {
        int command = 0;  // 0 for a separator
        int image = -1;
        bool separator = false;
        bool enabled = false;
        std::string text, tooltip;
        std::shared_ptr<UiWindow> window;
    };

    CommandToolBar() : UiWindow(UiKind::Toolbar) {}
    ~CommandToolBar() override;

    /// A child of the frame along its top (or left) edge; the size mode is the current command
    /// table's.
    bool Create(UiWindow *frame, int placement);
    int Placement() const { return placement_; }
    void SetSizeMode(int mode) { size_mode_ = mode; }
    int SizeMode() const { return size_mode_; }

    /// A button (disabled until EnableAllButtons) at the position (-1: the end).
    bool AddButton(int command, int image, int position = -1);
    bool InsertButton(int command, int image, int position = -1) { return AddButton(command, image, position); }
    bool AddSeparator(int position = -1);
    bool InsertSeparator(int position = -1) { return AddSeparator(position); }
    bool DeleteButton(int index);
    bool RemoveAllButtons();
    /// Every button removed, then the command table fills the bar again.
    bool Rebuild();
    /// The button at the index becomes the command (its picture) or a separator.
    bool SetButton(int index, int command, int image);
    bool SetSeparator(int index);
    bool SetButtonText(int index, const std::string &text);

    /// Picture 16, 24 or 32 by the size mode; button = picture + 8 by + 7; text below: at least
    /// the text's width and higher by its height; text right: wider by its width.
    void SetSizes(int text_width, int text_height);
    void SetButtonSizes(int text_width, int text_height) { SetSizes(text_width, text_height); }
    int PictureSize() const { return picture_; }
    int ButtonWidth() const { return button_w_; }
    int ButtonHeight() const { return button_h_; }
    /// The first button's size plus the widths (horizontal) or heights of the others.
    void GetExtent(bool horizontal, int *width, int *height) const;
    /// The command of the button holding the point (the bar's client coordinates); 0 for a
    /// separator or outside.
    int CommandAt(int x, int y) const;

    void RebuildToolTips();
    void BuildToolTips() { RebuildToolTips(); }
    /// The tip of a command: its menu text cut to 79 bytes; empty without one.
    std::string TooltipText(int command) const;
    void EnableAllButtons();

    int ButtonCount() const { return int(buttons_.size()); }
    const Button &ButtonAt(int index) const { return buttons_[size_t(index)]; }
    void SetImageLists(const CommandImageList *hot, const CommandImageList *cold) {
        hot_ = hot;
        cold_ = cold;
    }
    const CommandImageList *HotImages() const { return hot_; }

    int64_t OnMessage(const UiEvent &event) override;

private:
    void Layout();
    void MakeWindow(Button &b);
    void Replace(int index, Button b);
    int placement_ = kTop;
    int size_mode_ = 3;
    int picture_ = 24, button_w_ = 32, button_h_ = 31;
    std::vector<Button> buttons_;
    const CommandImageList *hot_ = nullptr, *cold_ = nullptr;
};

/// The name the frame's customisation knows the same toolbar by.
using MenuCommandToolBar = CommandToolBar;
