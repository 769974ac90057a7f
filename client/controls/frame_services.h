// What the controls need of the main frame (template library, expand-text length, status-bar
// text, main pane and main window, the owner's resizer, the server-wait display). The controls never include the frame's headers: the
// main frame fills this seam at start-up; until it does, each service answers its "not there"
// result.
#pragma once

#include <string>

class UiWindow;
class Resizer;
struct UiKey;

class FrameServices {
public:
    virtual ~FrameServices() = default;
    /// The library whose code tables the controls list; empty when none is chosen.
    virtual std::string TemplateLibrary() { return ""; }
    /// The length to which expand controls cut their texts; 0 for no limit.
    virtual int ExpandTextLength() { return 0; }
    virtual void SetStatusText(const std::string & /*utf8*/) {}
    /// The main pane of the frame; null when no frame is shown.
    virtual UiWindow *MainPane() { return nullptr; }
    /// The resizer of the window that owns the control; null when it has none.
    virtual Resizer *OwnerResizer(UiWindow * /*owner*/) { return nullptr; }
    /// The key through the frame's common accelerators (targeting the main window); false
    /// when it names no command or there is no frame.
    virtual bool TranslateFrameKey(const UiKey & /*key*/) { return false; }
    /// The main window, which the toolbar's own buttons send their commands to; null when
    /// there is no frame.
    virtual UiWindow *MainWindow() { return nullptr; }
    /// Around a control's synchronous server call: the frame's wait display. Without a frame
    /// the interface's busy cursor alone shows the wait.
    virtual void BeginServerWait();
    virtual void EndServerWait();
};

/// The services in use: the frame's once it set them, else a stand-in that answers every
/// service with its "not there" result and logs the first use.
FrameServices &CurrentFrameServices();
/// Null puts the stand-in back.
void SetFrameServices(FrameServices *services);

/// The services' server wait for the life of the object, ended on every way out of the scope.
class FrameServerWait {
public:
    FrameServerWait() : services_(CurrentFrameServices()) { services_.BeginServerWait(); }
    ~FrameServerWait() { End(); }
    FrameServerWait(const FrameServerWait &) = delete;
    FrameServerWait &operator=(const FrameServerWait &) = delete;
    /// Ends the wait now; the scope's end then leaves it alone.
    void End() {
        if (open_) services_.EndServerWait();
        open_ = false;
    }

private:
    FrameServices &services_;
    bool open_ = true;
};
