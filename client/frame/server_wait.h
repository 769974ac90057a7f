// The wait display around a screen's server call and the messages Server sends with a reply.
// The busy cursor is the UI interface's; a main window that offers a busy indicator (its
// status bar) registers it here, and the indicator then runs while the wait lasts.
//
// Messages of a reply (RequestResult::message_text): a 2-digit count, then per message a
// 4-digit length and that many characters. A length that is not 4 digits or runs past the
// text ends the list; a message shows at most 507 characters, trailing blanks and tabs cut.
#pragma once

#include <string>
#include <vector>

#include "client/requests/request_base.h"

class UiWindow;

/// What the main window's busy indicator does; mode 1 the text goes into the status bar,
/// 2 into a small modeless window.
class ServerWaitIndicator {
public:
    virtual ~ServerWaitIndicator() = default;
    virtual void Start(const std::string &text, char direction, int mode) = 0;
    virtual void Stop() = 0;
};
/// The main window's indicator (null: none, only the cursor shows the wait).
void SetServerWaitIndicator(ServerWaitIndicator *indicator);

/// BeginServerWaitText with the standard message, direction 'L' and mode 1.
void BeginServerWait();
/// The busy cursor on, and the indicator started when there is one. Waits are not counted:
/// one EndServerWait ends any number begun.
void BeginServerWaitText(const std::string &text, char direction, int mode);
/// The indicator stopped, the busy cursor off; 0.
int EndServerWait();
bool InServerWait();

/// A server wait for the life of the object: BeginServerWait (or BeginServerWaitText) on
/// construction, EndServerWait at End or, at the latest, on leaving the scope while the wait is
/// still on (ShowServerMessages may have ended it), so an early return or an exception never
/// leaves the cursor and the indicator on.
class ServerWaitScope {
public:
    ServerWaitScope() { BeginServerWait(); }
    ServerWaitScope(const std::string &text, char direction, int mode) {
        BeginServerWaitText(text, direction, mode);
    }
    ~ServerWaitScope() {
        if (open_ && InServerWait()) EndServerWait();
    }
    ServerWaitScope(const ServerWaitScope &) = delete;
    ServerWaitScope &operator=(const ServerWaitScope &) = delete;
    /// Ends the wait now; the scope's end then leaves the display alone.
    void End() {
        if (open_) EndServerWait();
        open_ = false;
    }

private:
    bool open_ = true;
};

/// The messages of a message text, in order.
std::vector<std::string> SplitServerMessages(const std::string &message_text);
/// EndServerWait, then each message of the result in a "SERVER_MESSAGE" box, in list order.
void ShowServerMessages(UiWindow *window, RequestResult result);
