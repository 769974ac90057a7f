// The help requests in the browser dialog (help_view.h).
#include "client/desktop/help_view.h"

#include <sys/stat.h>

#include <cctype>
#include <optional>

#include "client/core/settings.h"
#include "client/frame/browser_dialogs.h"
#include "client/frame/command_table.h"
#include "client/startup/help.h"
#include "client/text/messages.h"
#include "client/ui/helpers.h"
#include "client/ui/ui.h"

namespace {

// True for a regular file only: a folder or a path that stat cannot reach gives false.
bool IsFile(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A request without a window falls back on the main window; the result is still null when there is
// no UI.
UiWindow *Owner(UiWindow *window) {
    if (window) return window;
    UiApp *app = CurrentUi();
    return app ? app->MainWindow() : nullptr;
}

// The page in the browser dialog until the user closes it; "HelpError" when it is not there.
void OpenPage(UiWindow *window, const std::string &page) {
    UiWindow *owner = Owner(window);
    if (page.empty() || !IsFile(page)) {
        ShowMessage(owner, "HelpError", "");
        return;
    }
    ABrowserDlg dialog(owner, page, 0);
    dialog.DoModal(owner);
}

// The located path has no ending: it is the folder of the pages, and with ".h" or ".hh" added it
// names the map beside that folder.
std::string Tree(bool html, bool common) { return LocateHelpFile(HelpFileName(ProgramNumber(), html, common)); }

void OpenContents(UiWindow *window, bool html) {
    std::string name = HelpFileName(ProgramNumber(), html, false);
    // A program without a help file name passes on an empty page, which OpenPage answers with
    // "HelpError".
    OpenPage(window, name.empty() ? "" : LocateHelpFile(name) + "/index.html");
}

// The topic's page: the program's map first, then the common one.
void OpenTopic(UiWindow *window, bool html, const std::string &topic) {
    // The HTML maps hold their topics with a prefix: "Main" is looked up as "IDH_Main" there and
    // as "Main" in the other kind.
    const std::string key = html ? "IDH_" + topic : topic;
    for (bool common : {false, true}) {
        if (HelpFileName(ProgramNumber(), html, common).empty()) continue;
        std::string tree = Tree(html, common);
        int number = LookUpHelpTopic(tree + (html ? ".h" : ".hh"), key);
        // A negative number means that this map lacks the topic, and the loop goes on. Number 1
        // opens "/1.html" in the tree. The first map that holds the topic decides: if its page
        // file is missing, OpenPage reports that and the common tree is not tried.
        if (number >= 0) return OpenPage(window, tree + "/" + std::to_string(number) + ".html");
    }
    ShowMessage(Owner(window), "HelpTopicError", "s", {HelpTopicWords(topic)});
}

}  // namespace

std::string HelpTopicWords(const std::string &topic) {
    if (ACommandTable *commands = CurrentCommandTable(); commands && commands->GetCommandId(topic) != 0) {
        if (std::optional<std::string> text = commands->FindText(0, topic)) {
            // The text after a tab is cut off; without a tab find gives npos and the whole text
            // stays. The loop below then takes off trailing dots three at a time, but leaves a
            // label that is nothing but "...".
            std::string label = text->substr(0, text->find('\t'));
            label = WithoutMnemonics(label);
            while (label.size() > 3 && label.compare(label.size() - 3, 3, "...") == 0) label.resize(label.size() - 3);
            if (!label.empty()) return label;
        }
    }
    std::string words;
    for (size_t i = 0; i < topic.size(); ++i) {
        // The character functions need a value that is not negative, hence the unsigned char.
        unsigned char c = static_cast<unsigned char>(topic[i]);
        if (c == '_') {
            words += ' ';
            continue;
        }
        // A blank goes in only where a capital follows a small letter: "ItemTree" becomes "Item
        // tree", while the capitals of "RECORD" stay together. The first character keeps its case
        // and the later ones become small.
        bool upper = std::isupper(c);
        if (upper && i > 0 && std::islower(static_cast<unsigned char>(topic[i - 1]))) words += ' ';
        words += char(words.empty() ? c : std::tolower(c));
    }
    return words;
}

void HtmlViewHelp::HtmlHelpTopic(UiWindow *window, const std::string &topic) { OpenTopic(window, true, topic); }
void HtmlViewHelp::HtmlHelpIndex(UiWindow *window, const std::string &) { OpenContents(window, true); }
void HtmlViewHelp::HtmlHelpShowIndex(UiWindow *window) { OpenContents(window, true); }
void HtmlViewHelp::HtmlHelpContents(UiWindow *window) { OpenContents(window, true); }
void HtmlViewHelp::WinHelpTopic(UiWindow *window, const std::string &topic) { OpenTopic(window, false, topic); }
void HtmlViewHelp::WinHelpOnHelp(UiWindow *window) { OpenTopic(window, false, "HelpOnHelp"); }
void HtmlViewHelp::WinHelpSearch(UiWindow *window, const std::string &) { OpenContents(window, false); }
void HtmlViewHelp::WinHelpIndex(UiWindow *) {}
void HtmlViewHelp::WinHelpContents(UiWindow *window) { OpenContents(window, false); }

// The viewer is made at the first call and lives until the program ends, so the pointer given to
// SetHelpViewer stays good.
HtmlViewHelp &DesktopHelpViewer() {
    static HtmlViewHelp viewer;
    return viewer;
}
