// Help in the framework's HTML view: the help requests of the client open the pages of the
// installation's HTML help trees (client/startup/help.h: one folder per help file, a map file
// beside it) in the browser dialog. A topic that no map holds is named in words in the message
// "HelpTopicError"; a help tree or page that is not there gives "HelpError".
#pragma once

#include <string>

#include "client/frame/help.h"

class HtmlViewHelp : public HelpViewer {
public:
    void HtmlHelpTopic(UiWindow *window, const std::string &topic) override;
    void HtmlHelpIndex(UiWindow *window, const std::string &keyword) override;
    void HtmlHelpShowIndex(UiWindow *window) override;
    void HtmlHelpContents(UiWindow *window) override;
    void HtmlHelpClose() override {}
    void WinHelpTopic(UiWindow *window, const std::string &topic) override;
    void WinHelpOnHelp(UiWindow *window) override;
    void WinHelpSearch(UiWindow *window, const std::string &keyword) override;
    void WinHelpIndex(UiWindow *window) override;
    void WinHelpContents(UiWindow *window) override;
    void WinHelpQuit() override {}
};
HtmlViewHelp &DesktopHelpViewer();

/// A help topic in words, as a missing topic is named: the menu text of the command of that
/// name ("HELP_ON_HELP" -> "Using help"), else the name with its words apart ("HelpOnHelp" ->
/// "Help on help", "RECORD_EDITOR" -> "Record editor").
std::string HelpTopicWords(const std::string &topic);
