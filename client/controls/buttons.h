// The small controls of the control tables: push buttons, radio buttons and check boxes with
// UTF-8 captions, bitmap buttons that load a run of four bitmaps, static texts, and the text
// field the main toolbar shows in place of one of its buttons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/ui/ui.h"

/// Messages radio buttons and check boxes send their owner on a click: 1344 with the id given
/// at construction, then a command with code 1135 and the window's own id.
constexpr int kMsgButtonClicked = 1344;
constexpr int kNotifyButtonClicked = 1135;
constexpr int kDefaultButtonBitmap = 548;

/// Implemented by controls that act on their own click, which the host reflects to them.
class ClickReflected {
public:
    virtual ~ClickReflected() = default;
    virtual void OnReflectedClick() = 0;
};

class VembaButton : public UiWindow {
public:
    VembaButton() : UiWindow(UiKind::Button) {}
    virtual void SetCaption(const std::string &utf8);

protected:
    explicit VembaButton(UiKind kind) : UiWindow(kind) {}
};

class VembaRadioButton : public VembaButton, public ClickReflected {
public:
    explicit VembaRadioButton(int control_id = -1)
        : VembaButton(UiKind::Radio), control_id_(control_id) {}
    int ControlId() const { return control_id_; }
    void OnReflectedClick() override;

private:
    int control_id_;
};

class VembaCheckBox : public VembaButton, public ClickReflected {
public:
    explicit VembaCheckBox(int control_id = -1)
        : VembaButton(UiKind::Check), control_id_(control_id) {}
    int ControlId() const { return control_id_; }
    void OnReflectedClick() override;

private:
    int control_id_;
};

/// A button showing the bitmaps id (up), id + 1 (down), id + 2 (focus), id + 3 (disabled).
class VembaBitmapButton : public UiWindow {
public:
    explicit VembaBitmapButton(UiWindow * /*parent, not used*/ = nullptr, int bitmap_id = -1)
        : UiWindow(UiKind::Button), bitmap_id_(bitmap_id) {}
    void SetBitmapId(int id) { bitmap_id_ = id; }
    int BitmapId() const { return bitmap_id_; }
    /// Id -1 becomes 548; loads the four bitmaps and sizes the button to the first. False when
    /// the first cannot be read (the button keeps its size).
    virtual bool LoadButtonBitmaps();
    /// The files of the four bitmaps, once loaded.
    const std::vector<std::string> &BitmapFiles() const { return files_; }

private:
    int bitmap_id_;
    std::vector<std::string> files_;
};

class AStaticText : public UiWindow {
public:
    /// top_aligned 0 centres the text vertically.
    explicit AStaticText(int top_aligned = 0, UiKind kind = UiKind::Static)
        : UiWindow(kind), top_aligned_(top_aligned) {}
    virtual void SetText(const std::string &utf8);
    /// Ampersands are shown, never taken as mnemonics; flag 0 adds vertical centring, another
    /// flag removes it.
    virtual void ApplyStyle();
    bool NoPrefix() const { return no_prefix_; }
    bool CentredVertically() const { return centred_; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on) { transparent_ = on; }

private:
    int top_aligned_;
    bool no_prefix_ = false;
    bool centred_ = false;
    bool transparent_ = false;
};

/// The text field of the main toolbar: a UTF-8 text drawn per character with the fonts of key
/// prefix "TextBar", its tooltip the same text.
class ToolBarInfoField : public AStaticText {
public:
    static constexpr int kToolId = 7176;
    explicit ToolBarInfoField(UiWindow *toolbar) : AStaticText(0), toolbar_(toolbar) {}
    void SetText(const std::string &utf8) override;
    void SetTextColour(uint32_t colour) { colour_ = colour; }
    uint32_t TextColour() const { return colour_; }
    const std::string &InfoText() const { return text_; }
    const std::string &Tooltip() const { return tooltip_; }
    /// A mouse press gives the focus to the toolbar first.
    void OnMousePress();
    /// Draws the text in the client rectangle, left aligned (right for right-to-left text).
    void Paint();

private:
    UiWindow *toolbar_;
    std::string text_;
    std::string tooltip_;
    uint32_t colour_ = 0;
};
