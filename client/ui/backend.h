// What a back end does for the interface: native peers of the windows, its own events, the
// screen's measures, boxes and sounds, and reading back what its controls show.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "client/ui/menu.h"
#include "client/ui/ui.h"

class UiBackend {
public:
    virtual ~UiBackend() = default;
    virtual const char *Name() const = 0;
    virtual void Attach(UiApp &) {}

    virtual void CreatePeer(UiWindow &w) = 0;
    virtual void DestroyPeer(UiWindow &w) = 0;
    virtual void Update(UiWindow &w, UiChange what) = 0;
    /// A part of a window to be drawn again (UI_PAINT) when the back end draws.
    virtual void Invalidate(UiWindow &, const UiRect &) {}
    /// What a window drew into its painter outside UI_PAINT is to reach the screen.
    virtual void ShowDrawing(UiWindow &, const UiRect &) {}
    /// Handles the back end's own waiting events; false when there were none.
    virtual bool ProcessNative() { return false; }
    /// Waits a little for the back end's own events (a modal loop with nothing to do); false
    /// when no event can ever come (the headless back end).
    virtual bool WaitNative() { return false; }

    // Reading back what the native control shows (the headless back end: the model).
    virtual std::string NativeText(const UiWindow &w) { return w.Text(); }
    virtual int NativeCheck(const UiWindow &w) { return w.Check(); }
    virtual int NativeSelection(const UiWindow &w) { return w.Selection(); }
    virtual bool NativeEnabled(const UiWindow &w) { return w.Enabled(); }
    /// The client area the native window has (a frame's menu bar takes its room); the model's
    /// own where there is no peer.
    virtual UiRect NativeClientRect(const UiWindow &w) { return w.ClientRect(); }
    /// The texts a self-drawn window (kind Custom) put on the screen in its last paint, joined
    /// in drawing order; "" before its first paint (the headless back end: the texts in its
    /// painter's record).
    virtual std::string NativeDrawnText(const UiWindow &w);
    /// Handle of the window the native focus is on, 0 for none.
    virtual int NativeFocus() = 0;

    // Screen measures in pixels.
    virtual UiRect Desktop() = 0;
    virtual UiRect WorkArea() = 0;
    /// The work area of the screen that shows the window (several monitors); the one work area
    /// where the back end knows of one screen.
    virtual UiRect WorkAreaOf(const UiWindow &) { return WorkArea(); }
    virtual int MenuItemHeight() = 0;
    virtual int CaptionHeight() = 0;
    /// The screen's logical vertical dots per inch (96 unscaled) and the height of a thin
    /// window border.
    virtual int ScreenDpiY() { return 96; }
    virtual int BorderHeight() { return 1; }
    /// The advance of the character in the font as the back end draws it; -1 leaves the
    /// interface's fixed metrics (painter.h), which the headless back end keeps.
    virtual int MeasureAdvance(const UiFont &, char32_t) { return -1; }
    /// The width of the UTF-8 text drawn as one string in the font (its characters' advances
    /// with the font's own spacing between them, as the back end draws it); -1 leaves the sum
    /// of the characters' advances (the headless back end).
    virtual int MeasureText(const UiFont &, const std::string &) { return -1; }
    /// Dialog units to pixels.
    virtual int DialogUnitsX(int du) { return du * 2; }
    virtual int DialogUnitsY(int du) { return du * 2; }

    /// A box shown by the system; the system button code pressed.
    virtual int ShowMessageBox(UiWindow *owner, const UiShownBox &box) = 0;
    /// The frame's menu bar from the model: each popup of the model's top level a menu. GTK
    /// menus have no column breaks: the break flags stay in the model and long menus scroll.
    virtual bool SetMenuBar(UiWindow &frame, const UiMenu &menu) = 0;
    /// The texts the frame's menu bar shows, each popup's title followed by its items' texts.
    virtual std::vector<std::string> NativeMenuTexts(UiWindow &frame) = 0;
    /// The system's file and colour choosers; false when cancelled. The file chooser starts
    /// where *path points on entry (a folder, or a file in its folder).
    virtual bool ChooseFile(UiWindow *owner, const std::string &title, const std::string &wildcard,
                            bool save, std::string *path) = 0;
    virtual bool ChooseColour(UiWindow *owner, uint32_t *colour) = 0;
    /// Shows the pop-up menu at the screen point and waits: the command id chosen, 0 for none.
    virtual int TrackPopupMenu(UiWindow &, const UiMenu &, int /*screen_x*/, int /*screen_y*/) { return 0; }
    /// The window takes (on) or gives back (off) the mouse capture.
    virtual void CaptureMouse(UiWindow &, bool /*on*/) {}
    /// kind: 0 beep, 1 information, 2 warning, 3 error, 4 question, 5 default.
    virtual bool Beep(int kind) = 0;
    virtual bool PlayWave(const std::string &path) = 0;
    /// The system clipboard takes the UTF-8 text; false when it cannot be opened.
    virtual bool SetClipboard(const std::string &) { return true; }
    /// The wait cursor on or off (the interface counts nested calls).
    virtual void SetBusyCursor(bool) {}
    /// The window as shown, saved as PNG.
    virtual bool Capture(UiWindow &w, const std::string &png_path) = 0;
    /// The keyboard layout in the X keyboard's names ("us", "am", "no(smi)"); "" when unknown.
    virtual std::string KeyboardLayout() { return ""; }
    /// The system clipboard's text; false when the back end has none (the interface keeps it).
    virtual bool ReadClipboard(std::string *) { return false; }
    /// The system clipboard takes the items (target -> UTF-8 data) and the text; false when it
    /// cannot be opened.
    virtual bool SetClipboardItems(const std::map<std::string, std::string> &, const std::string &) {
        return true;
    }
    /// The system clipboard's item of the target: 1 with its data, 0 when there is none, -1
    /// when the back end has no clipboard (the interface keeps it).
    virtual int ReadClipboardItem(const std::string &, std::string *) { return -1; }
    /// A combo's drop-down list opened or closed by the program.
    virtual void ShowDropDown(UiWindow &, bool) {}
    /// An HTML view shows the local file (empty: an empty page); the headless back end draws
    /// nothing, the view records its navigations.
    virtual void ShowHtml(UiWindow &, const std::string & /*path*/) {}
    /// The HTML file as a PDF file (the default: the interface's text layout, html_view.h).
    virtual bool RenderHtmlPdf(const std::string &html_path, const std::string &pdf_path);
};

/// In-process and deterministic: no peers, a fixed screen of 1280 by 1024 pixels (work area
/// 1280 by 984), menu items 20 pixels high, captions 24; sounds and boxes are recorded.
class HeadlessBackend : public UiBackend {
public:
    const char *Name() const override { return "headless"; }
    void Attach(UiApp &app) override { app_ = &app; }
    void CreatePeer(UiWindow &) override {}
    void DestroyPeer(UiWindow &) override {}
    void Update(UiWindow &, UiChange) override {}
    int NativeFocus() override;
    UiRect Desktop() override { return desktop_; }
    UiRect WorkArea() override { return work_area_; }
    int MenuItemHeight() override { return 20; }
    int CaptionHeight() override { return 24; }
    int ShowMessageBox(UiWindow *owner, const UiShownBox &box) override;
    bool ChooseFile(UiWindow *, const std::string &title, const std::string &, bool,
                    std::string *) override;
    bool ChooseColour(UiWindow *, uint32_t *) override;
    bool SetMenuBar(UiWindow &frame, const UiMenu &menu) override;
    std::vector<std::string> NativeMenuTexts(UiWindow &frame) override;
    bool Beep(int kind) override;
    bool PlayWave(const std::string &path) override;
    bool Capture(UiWindow &w, const std::string &png_path) override;

    int ScreenDpiY() override { return dpi_y_; }
    /// Tests set the screen's vertical dots per inch.
    void SetScreenDpiY(int dpi) { dpi_y_ = dpi; }
    std::string KeyboardLayout() override { return layout_; }
    void SetKeyboardLayout(const std::string &layout) { layout_ = layout; }
    void SetDesktop(const UiRect &desktop, const UiRect &work_area) {
        desktop_ = desktop;
        work_area_ = work_area;
    }
    /// Sounds as "beep:<kind>" and "wave:<path>".
    const std::vector<std::string> &Sounds() const { return sounds_; }

private:
    UiApp *app_ = nullptr;
    UiRect desktop_{0, 0, 1280, 1024};
    UiRect work_area_{0, 0, 1280, 984};
    std::vector<std::string> sounds_;
    std::map<int, UiMenu> menus_;
    std::string layout_;
    int dpi_y_ = 96;
};
