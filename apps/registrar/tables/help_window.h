// The table editor's help windows and input hint: CHelpWnd shows lines (the table's HELP
// block, or one column's help) in an owner-drawn list, sizes itself to them and prints them;
// CBalloonTip is the small yellow balloon with a pointer that tells what a cell accepts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/menu.h"
#include "client/ui/ui.h"

/// The list of a help window: one line per item, each with its own background colour; the
/// item data is the text colour (0: drawn as the system's selection colours).
class CHelpListBox : public UiWindow {
public:
    static constexpr int kDefaultFontSize = 14, kMinFontSize = 6, kMaxFontSize = 24;
    CHelpListBox() : UiWindow(UiKind::ListBox) {}
    /// [HelpWnd] FontSize of the program's ini when it lies in 6 .. 24, else 14.
    static int ReadFontSize();
    /// The item's index, or -1 when it cannot be added.
    int AddLine(const std::string &text, uint32_t data, uint32_t colour);
    uint32_t LineData(int index) const;
    /// The font the lines are drawn and measured in.
    UiFont LineFont() const;
    int64_t OnMessage(const UiEvent &event) override;

    int fontSize = kDefaultFontSize;
    std::vector<uint32_t> colours;

private:
    void DrawItem(const UiDrawItem &item);
    std::vector<uint32_t> data_;
};

class CHelpWnd : public UiWindow {
public:
    static constexpr int kMenu = 1160, kListId = 7712;
    enum : int { kCmdPrint = 38045, kCmdClose = 38046, kCmdOnTop = 38061 };
    /// System measures the layout uses: the edge of a sunken border, the scroll bars.
    static constexpr int kEdge = 2, kScrollBar = 16;

    /// name: "HelpWnd" for the table help, "HelpColWnd" for a column help.
    explicit CHelpWnd(std::string name = "HelpWnd");
    ~CHelpWnd() override;

    void SetLines(const std::vector<std::string> &l) { lines = l; }
    void SetLineColour(uint32_t colour) { lineColour = colour; }
    void LayoutTableHelp();
    void LayoutColumnHelp();
    void SetTopmost(int flag);
    bool Topmost() const { return topmost_; }
    /// Writes the lines to the file, a newline after each; false when it cannot be written.
    bool WriteLines(const std::string &path) const;
    /// Prints the lines: a print file of their own in the user's temporary folder, printed
    /// and removed; false when nothing was printed.
    bool PrintLines();
    /// Prints the text file (its lines rendered as a page, sent to [Print] LpCommand).
    bool PrintFile(const std::string &path);
    /// The print file PrintLines wrote last (gone once it returned).
    const std::string &LastPrintFile() const { return lastPrintFile_; }

    bool PreTranslateKey(const UiKey &key) override;
    int64_t OnMessage(const UiEvent &event) override;

    std::string name;
    std::vector<std::string> lines;
    uint32_t lineColour = 0xFFFFFF;
    int maxTextWidth = -1;
    CHelpListBox *listBox = nullptr;
    UiMenu menu;

protected:
    void OnCreated() override;

private:
    void PlaceList();
    void FillList();
    int ItemHeights() const;
    int Extra(bool twoBars) const;
    void Pad();
    bool topmost_ = false;
    std::string lastPrintFile_;
    CHelpListBox list_;
};

/// The input hint: a pale yellow balloon whose pointer shows at the given point; it hides
/// itself after its seconds.
class CBalloonTip : public UiWindow {
public:
    static constexpr int kTimer = 8262;
    CBalloonTip();
    ~CBalloonTip() override;

    /// The popup made for the owner at (0, 0), width x height; false when it cannot be made.
    bool Create(UiWindow *owner);
    void SetDefaultSeconds(int seconds) { defaultSeconds = seconds; }
    void SetWidth(int pixels) { width = pixels; }
    /// The text (and seconds; < 0: the default) shown for the control when none is given.
    void SetControlText(const UiWindow *control, const std::string &text, int seconds);
    /// Shows the balloon with its pointer at the screen point; a null text takes the one
    /// registered for the control.
    void ShowAt(const UiWindow *control, const char *text, int seconds, int x, int y);
    void Hide();
    int64_t OnMessage(const UiEvent &event) override;

    /// The text rectangle for a client area of the height (the inside of the ellipse).
    static UiRect TextRect(int w, int h);

    int width = 100, height = 20;
    uint32_t fillColour = 0xC0FFFF;  // RGB(255, 255, 192)
    uint32_t frameColour = 0, textColour = 0;
    int fontHeight = 14;
    std::string fontFace = "Arial";
    std::string text;
    int defaultSeconds = 5;
    int timerId = 0;
    struct ControlText { std::string text; int seconds; };
    std::map<int, std::unique_ptr<ControlText>> controlTexts;  // by the control's handle
    UiFont font;
    /// The shape: the body right of the pointer and the pointer's triangle; the interface has
    /// no shaped windows, so the window stays a rectangle and both are drawn inside it.
    UiRect bodyRect;
    int arrow[6] = {0, 0, 0, 0, 0, 0};
    UiRect textRect;

private:
    void StartTimer(int seconds);
    void Shape();
    void Paint(UiPainter &painter);
};
