#include "client/frame/help.h"

#include <cstdio>

#include "client/core/settings.h"
#include "client/startup/help.h"
#include "client/ui/ui.h"

namespace {

// The help services of the client core: the HTML help trees opened by the viewer of
// [Main] HelpViewer (xdg-open unless set); a topic that is not there is named in a box.
class TreeHelp : public HelpViewer {
public:
    void HtmlHelpTopic(UiWindow *, const std::string &t) override { ::HtmlHelpTopic(t); }
    void HtmlHelpIndex(UiWindow *, const std::string &k) override { ::HtmlHelpIndex(k); }
    void HtmlHelpShowIndex(UiWindow *) override { ::HtmlHelpSearch(); }
    void HtmlHelpContents(UiWindow *) override { ::HtmlHelpContents(); }
    void HtmlHelpClose() override { ::HtmlHelpClose(); }
    void WinHelpTopic(UiWindow *, const std::string &t) override { ::WinHelpTopic(t); }
    void WinHelpOnHelp(UiWindow *) override { ::WinHelpOnHelp(); }
    void WinHelpSearch(UiWindow *, const std::string &) override { ::WinHelpSearch(); }
    void WinHelpIndex(UiWindow *) override { ::WinHelpIndex(); }
    void WinHelpContents(UiWindow *) override { ::WinHelpContents(); }
    void WinHelpQuit() override { ::WinHelpQuit(); }
};

TreeHelp g_trees;
HelpViewer *g_viewer = nullptr;

bool UseHtmlHelp() {
    char value[8];
    ReadCommonSetting("Main", "HtmlHelp", "Y", value, sizeof value, 1, false);
    return value[0] == 'Y';
}

}  // namespace

void SetHelpViewer(HelpViewer *viewer) { g_viewer = viewer; }
HelpViewer &HelpTreeViewer() { return g_trees; }
HelpViewer &CurrentHelpViewer() { return g_viewer ? *g_viewer : g_trees; }

void ShowHelp(UiWindow *window, const std::string &topic) {
    if (UseHtmlHelp()) CurrentHelpViewer().HtmlHelpTopic(window, topic);
    else CurrentHelpViewer().WinHelpTopic(window, topic);
}

void OpenHelpOnHelp(UiWindow *window) {
    if (UseHtmlHelp()) ShowHelp(window, "HelpOnHelp");
    else CurrentHelpViewer().WinHelpOnHelp(window);
}

void OpenHelpSearch(UiWindow *window, const std::string &keyword) {
    if (UseHtmlHelp()) CurrentHelpViewer().HtmlHelpIndex(window, keyword);
    else CurrentHelpViewer().WinHelpSearch(window, keyword);
}

void OpenHelpIndex(UiWindow *window) {
    if (UseHtmlHelp()) CurrentHelpViewer().HtmlHelpShowIndex(window);
    else CurrentHelpViewer().WinHelpIndex(window);
}

void OpenHelpContents(UiWindow *window) {
    if (UseHtmlHelp()) CurrentHelpViewer().HtmlHelpContents(window);
    else CurrentHelpViewer().WinHelpContents(window);
}

void CloseHelp() {
    if (UseHtmlHelp()) CurrentHelpViewer().HtmlHelpClose();
    else CurrentHelpViewer().WinHelpQuit();
}

bool HandleF1Help(UiWindow *window, const std::string &topic, bool from_menu) {
    return HandleF1Help(window, topic, from_menu, [window, topic] {
        // Names the topic for help writers.
        if (UiApp *app = CurrentUi()) app->MessageBox(window, "", topic, UiBoxStyle{});
    });
}

bool HandleF1Help(UiWindow *window, const std::string &topic, bool from_menu,
                  const std::function<void()> &otherwise) {
    if (from_menu) return false;
    char value[2];
    ReadProgramZadIviSetting("Main", "F1Help", "Y", value, sizeof value, 1, true);
    if (value[0] == 'Y' || value[0] == 'y') ShowHelp(window, topic);
    else if (otherwise) otherwise();
    return true;
}
