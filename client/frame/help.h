// Help dispatch: each call reads [Main] HtmlHelp of the common ini again ("Y", the default,
// HTML help; anything else the classic help) and hands the request to the help viewer. The
// F1 routine every F1 handler uses: [Main] F1Help "Y" shows the topic, anything else shows
// the topic's name in a box.
#pragma once

#include <functional>
#include <string>

class UiWindow;

/// The help services of the client core. Without one set, the help trees of the start-up
/// (client/startup/help.h): pages opened by [Main] HelpViewer, a missing topic named in a box.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    virtual void HtmlHelpTopic(UiWindow *window, const std::string &topic) = 0;
    virtual void HtmlHelpIndex(UiWindow *window, const std::string &keyword) = 0;
    virtual void HtmlHelpShowIndex(UiWindow *window) = 0;
    virtual void HtmlHelpContents(UiWindow *window) = 0;
    virtual void HtmlHelpClose() = 0;
    virtual void WinHelpTopic(UiWindow *window, const std::string &topic) = 0;
    virtual void WinHelpOnHelp(UiWindow *window) = 0;
    virtual void WinHelpSearch(UiWindow *window, const std::string &keyword) = 0;
    virtual void WinHelpIndex(UiWindow *window) = 0;
    virtual void WinHelpContents(UiWindow *window) = 0;
    virtual void WinHelpQuit() = 0;
};
/// Null puts the stand-in back.
void SetHelpViewer(HelpViewer *viewer);
/// The framework's own viewer: the HTML help trees of the installation.
HelpViewer &HelpTreeViewer();
HelpViewer &CurrentHelpViewer();

void ShowHelp(UiWindow *window, const std::string &topic);
void OpenHelpOnHelp(UiWindow *window);
void OpenHelpSearch(UiWindow *window, const std::string &keyword);
void OpenHelpIndex(UiWindow *window);
void OpenHelpContents(UiWindow *window);
void CloseHelp();

/// The F1 routine: a request from a menu item is left to the default handling (false);
/// otherwise the topic is shown or, with [Main] F1Help other than "Y", named in a box (true).
bool HandleF1Help(UiWindow *window, const std::string &topic, bool from_menu = false);
/// The same with what a screen does in place of naming the topic (a form view opens its form
/// properties, a view shows its name).
bool HandleF1Help(UiWindow *window, const std::string &topic, bool from_menu,
                  const std::function<void()> &otherwise);
