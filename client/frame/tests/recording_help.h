// A help viewer that records each request as "kind:argument".
#pragma once

#include <string>
#include <vector>

#include "client/frame/help.h"

// Turns each help call into one string in a single list, so a test can check which calls came and
// in what order. The window passed in is not recorded.
class RecordingHelp : public HelpViewer {
public:
    std::vector<std::string> calls;
    void HtmlHelpTopic(UiWindow *, const std::string &t) override { calls.push_back("html-topic:" + t); }
    void HtmlHelpIndex(UiWindow *, const std::string &k) override { calls.push_back("html-index:" + k); }
    // The bare kind marks a call without a keyword; HtmlHelpIndex keeps its colon even when the
    // keyword is empty, so the two stay distinct.
    void HtmlHelpShowIndex(UiWindow *) override { calls.push_back("html-index"); }
    void HtmlHelpContents(UiWindow *) override { calls.push_back("html-contents"); }
    void HtmlHelpClose() override { calls.push_back("html-close"); }
    void WinHelpTopic(UiWindow *, const std::string &t) override { calls.push_back("win-topic:" + t); }
    void WinHelpOnHelp(UiWindow *) override { calls.push_back("win-helponhelp"); }
    void WinHelpSearch(UiWindow *, const std::string &k) override { calls.push_back("win-search:" + k); }
    void WinHelpIndex(UiWindow *) override { calls.push_back("win-index"); }
    void WinHelpContents(UiWindow *) override { calls.push_back("win-contents"); }
    void WinHelpQuit() override { calls.push_back("win-quit"); }
};
