// The frame's toolbars with embedded fields. A toolbar's name picks its lines of TBarBmp.dat,
// its ini section and its window.dat tooltip keys. Plain buttons show a picture of the common
// folder's TBarBmp folder (a picture that cannot be read shows "Def.bmp", so the following
// buttons keep theirs); placeholder buttons carry an embedded control instead: the command
// edit 7175, the info text 7176, the code combo 7177, the expand edit 7178 and a bitmap 7179.
// Each button is a child window with the button's command id; a click reaches the frame as
// that command.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/painter.h"
#include "client/ui/ui.h"

class VembaEdit;
class ToolBarInfoField;
class AExpand_Combo;
class ToolBarExpandEdit;

struct ToolBarButton {
    int command = 0;          // 0 for a pure spacer
    std::string bitmap;       // file in the TBarBmp folder (at most 20 characters)
    int position = 0;
    int image = 0;
    int style = 0;            // 0 plain; else a placeholder without picture
    int go_button = 0;        // a plain button showing "Go.bmp"
    int width = 0;            // pixels; 0 takes the bar's button width
};

/// A button of a bar's layout as the programs' bar tables write it: 0 for a separator, width
/// -1 for a separator, placeholder 1 for separators and embedded fields, button 1 for a plain
/// button.
struct ButtonLayoutEntry {
    int command = 0;
    std::string text;
    int position = -1;
    int width = -1;
    int placeholder = 0;
    int button = 0;
};

class AToolBar : public UiWindow {
public:
    enum : int {
        kCommandEditId = 7175, kInfoFieldId = 7176, kCodeComboId = 7177, kExpandEditId = 7178,
        kBitmapFieldId = 7179, kPaneSizeId = 33906,
    };
    static constexpr int kComboDrop = 100;

    struct Image {
        std::string file;  // the file whose picture this is ("Def.bmp" after a fallback)
        std::shared_ptr<const UiImage> bitmap;
    };

    AToolBar(const std::string &name, bool read_table);
    ~AToolBar() override;

    const std::string &Name() const { return name_; }
    /// A child of the frame: the control font, the buttons (TBarBmp.dat or FillButtons) and
    /// their pictures. False when the window or the buttons cannot be made.
    bool Create(UiWindow *frame, int id);

    /// The buttons of a toolbar that does not read TBarBmp.dat.
    virtual void FillButtons(std::vector<ToolBarButton> *) {}
    /// The buttons of FillButtons as layout entries (appended).
    void FillButtonLayout(std::vector<ButtonLayoutEntry> *list);
    /// The control embedded at the button index, when its window exists.
    virtual UiWindow *GetEmbeddedControl(int index);

    void ResizeButtons(int extra_width);
    void ApplySizes();
    void LayoutEmbeddedControls();
    void RebuildToolTips();
    void RetextToolTips();

    bool CreateCommandEdit(int max_length, bool upper);
    bool CreateInfoField();
    bool CreateCodeCombo(const char *library, const char *table, const char *filter, int cache, int mode);
    bool CreateExpandEdit(int button_command, int max_length, bool upper);
    bool CreateBitmapField(int bitmap_id);
    /// A caption in the bitmap field's place (7179), in the bar's control font: for a bar whose
    /// field is told by its name rather than a picture. BitmapField() is then the caption.
    bool CreateLabelField(const std::string &utf8);

    void SetEditTexts(const std::string &text, const std::string &info);
    void SetInfoText(const std::string &info);
    void EnableEmbeddedControls(bool enable);
    void UpdateToolTip(const std::string &key, int command);
    void ReplaceButtonBitmap(int command, const std::string &file);
    /// Button 33906 by the pane-size mode: 0 "HalfFull.bmp", 1 "Full.bmp", else "NormFull.bmp".
    void ShowPaneSizeButton(int mode);
    void CheckButton(int command, bool down);
    /// Each button with a command enabled as the rule answers for its command.
    void EnableButtons(const std::function<bool(int)> &enabled);
    /// F1 at the point (toolbar client coordinates); from_menu: help asked for a menu item.
    int OnHelpInfo(int x, int y, bool from_menu = false);
    /// The topic F1 at the point names.
    std::string HelpTopicAt(int x, int y) const;
    void OnSize();
    int OnLanguageChanged();

    // Read back (tests, the frame's keyboard navigation).
    const std::vector<ToolBarButton> &Buttons() const { return buttons_; }
    const std::vector<Image> &Images() const { return images_; }
    UiWindow *ButtonWindow(int index) const;
    /// The button holding the point; -1 none (buttons with a command only).
    int ButtonAt(int x, int y) const;
    std::string ToolTipOf(int command) const;
    int ButtonWidth() const { return button_w_; }
    /// The width its buttons and fields take, whatever width a band gives it.
    int NaturalWidth() const;
    int ButtonHeight() const { return button_h_; }
    int ExtraWidth() const { return extra_width_; }
    uint32_t DescriptionColour() const { return description_colour_; }
    VembaEdit *CommandEdit() const { return command_edit_.get(); }
    ToolBarInfoField *InfoField() const { return info_field_.get(); }
    AExpand_Combo *CodeCombo() const { return code_combo_.get(); }
    ToolBarExpandEdit *ExpandEdit() const { return expand_edit_.get(); }
    UiWindow *BitmapField() const { return bitmap_field_.get(); }
    int BitmapFieldResource() const { return bitmap_resource_; }
    const UiFont &ControlFont() const { return font_; }

    int64_t OnMessage(const UiEvent &event) override;

protected:
    void LoadButtonTable();
    bool LoadButtons();
    void ReadDescriptionColor();
    void CreateControlFont();

private:
    int FindButton(int command) const;
    void ShowToolTips();
    bool AddButtonImage(const std::string &file);
    std::shared_ptr<const UiImage> ReadPicture(const std::string &file) const;
    void Layout();
    UiRect ButtonRect(int index) const;
    std::string ToolTipText(int command) const;
    bool PlaceControl(UiWindow *control, int command, bool combo, unsigned style = UI_TABSTOP);

    std::string name_;
    bool read_table_;
    std::vector<ToolBarButton> buttons_;
    std::vector<std::unique_ptr<UiWindow>> windows_;  // one per button
    std::vector<Image> images_;
    std::vector<std::pair<std::string, int>> named_tips_;  // key (19 characters), command
    std::vector<std::pair<int, std::string>> tips_;        // command, text
    int bitmap_w_ = 16, bitmap_h_ = 16;
    int button_w_ = 0, button_h_ = 0, extra_width_ = 0;
    uint32_t description_colour_ = 0xFF;
    UiFont font_;
    std::unique_ptr<VembaEdit> command_edit_;
    std::unique_ptr<ToolBarInfoField> info_field_;
    std::unique_ptr<AExpand_Combo> code_combo_;
    std::unique_ptr<ToolBarExpandEdit> expand_edit_;
    std::unique_ptr<UiWindow> bitmap_field_;
    int bitmap_resource_ = 0;
};

/// The general-commands toolbar of every frame: TBarBmp.dat's lines of its name.
class AGeneralCommandsBar : public AToolBar {
public:
    explicit AGeneralCommandsBar(const std::string &name = "GeneralCommandsBar") : AToolBar(name, true) {}
    bool Create(UiWindow *frame, int id) {
        if (!AToolBar::Create(frame, id)) return false;
        ResizeButtons(0);
        return true;
    }
};

/// The frame's toolbar band manager: each band holds one toolbar; a field toolbar starts a new
/// row, a command toolbar follows on the row before it. The band's number tells the field
/// toolbars apart for the pane keys (-1 for a command toolbar).
class AReBar : public UiWindow {
public:
    struct Band {
        UiWindow *toolbar = nullptr;
        int id = 0;
        int number = -1;
        bool command_bar = false;
        bool gripper = false;
    };
    AReBar() : UiWindow(UiKind::Toolbar) {}
    /// A band for the toolbar (a child of this rebar) at the end; its number from the bands
    /// before it.
    void AddBand(UiWindow *toolbar, int id, bool command_bar, bool gripper);
    const std::vector<Band> &Bands() const { return bands_; }
    /// The toolbar of the band with that number; null without one.
    UiWindow *BandToolbar(int number) const;
    /// The rows placed under each other; the rebar as high as they are. A row is a field
    /// toolbar, which takes the room its command toolbars leave, and those command toolbars;
    /// a command toolbar that does not fit beside the toolbars before it starts a row of its own.
    void Layout();
    int64_t OnMessage(const UiEvent &event) override;

private:
    std::vector<Band> bands_;
};
