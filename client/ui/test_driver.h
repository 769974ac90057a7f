// Drives the interface as a new user would: opens a dialog or view, types into a control by
// its id, presses keys and buttons, clicks list lines and tree items, and reads back what the
// back end's controls show. It answers the message boxes it was told to expect; a box it did
// not expect is answered by its last button and kept as a failure with its text.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/ui/dialog.h"
#include "client/ui/ui.h"

class UiTestDriver {
public:
    explicit UiTestDriver(UiApp &app);
    ~UiTestDriver();

    /// Shows the dialog modelessly and makes it the window the driver acts in.
    bool Open(UiDialog &dialog, UiWindow *parent = nullptr);
    /// Acts in a window already shown (a view, a frame).
    void ActIn(UiWindow &window) { window_ = &window; }
    /// The window the driver acts in (in a step of OnNextModal: that modal window).
    UiWindow *Window() const { return window_; }
    /// Runs the dialog modally; steps run once the dialog waits for the user. The end code.
    int RunModal(UiDialog &dialog, UiWindow *parent, std::function<void(UiTestDriver &)> steps);

    /// Runs the steps in the next modal window once it waits for the user (for a modal run
    /// the test does not start itself); call before the code that opens it. A step may set
    /// the answer of a modal it opens itself; when that one ends, the step acts in its own
    /// window again.
    void OnNextModal(std::function<void(UiTestDriver &)> steps);

    UiWindow *Control(int id) const;
    void FocusOn(int id);
    /// Focuses the control and types the UTF-8 text into it character by character.
    void TypeInto(int id, const std::string &utf8);
    void PressKey(int vk, unsigned modifiers = 0);
    /// Selects bytes [start, end) of an edit's text, as a drag of the mouse would.
    void SelectText(int id, int start, int end);
    /// Paste from the edit's context menu.
    void PasteInto(int id);
    void Press(int id);  // a button, check box or radio clicked
    void ClickListLine(int id, int index);
    /// The line clicked (selected as ClickListLine does), then double-clicked inside its
    /// rectangle (scrolled into view first).
    void DoubleClickListLine(int id, int index);
    void ClickTreeItem(int id, const std::string &text);
    /// The tree's item opened by its plus sign (UiApp::ExpandTreeItem).
    void ExpandTreeItem(int id, int index);

    std::string Text(int id) const;
    int Checked(int id) const;
    int Selection(int id) const;
    std::vector<std::string> ListLines(int id) const;
    bool Enabled(int id) const;
    /// Id of the control the back end has the focus on, -1 for none.
    int FocusedId() const;

    /// The next box whose text holds the part is answered by the button (a system code).
    void ExpectBox(const std::string &text_part, int button);
    const std::vector<UiShownBox> &Boxes() const { return app_.ShownBoxes(); }
    /// Texts of boxes nobody expected, and expectations no box met.
    const std::vector<std::string> &Unexpected() const { return unexpected_; }
    std::vector<std::string> Unmet() const;

private:
    int Answer(const UiShownBox &box);
    void Settle() { app_.RunUntilIdle(); }
    UiApp &app_;
    UiApp::BoxAnswerer previous_answerer_;  // given back on destruction: drivers nest
    UiWindow *window_ = nullptr;
    struct Expected { std::string part; int button; };
    std::deque<Expected> expected_;
    std::vector<std::string> unexpected_;
};
