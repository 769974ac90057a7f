// Help over HTML trees and the viewer of [Main] HelpViewer.
#include "client/startup/help.h"
#include "client/core/fields.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <charconv>
#include <fstream>

#include "client/core/settings.h"
#include "client/text/fonts.h"
#include "client/text/messages.h"

extern char **environ;

namespace {

std::string g_win_help;   // the located WinHelp tree, empty when none
std::string g_html_help;  // the located HTML tree

bool Exists(const std::string &path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string LanguageFolder() {
    std::string code = "eng";
    if (LanguageTable *table = CurrentLanguageTable()) code = table->Code();
    for (char &c : code) c = char(std::tolower(static_cast<unsigned char>(c)));
    return code.empty() ? "eng" : code;
}

// The map beside a tree: its path with the extension replaced (a folder has none) by ".h" or
// ".hh".
std::string MapFile(const std::string &tree, bool html) { return tree + (html ? ".h" : ".hh"); }

std::string Locate(int program, bool html, bool common) {
    std::string name = HelpFileName(program, html, common);
    return name.empty() ? "" : LocateHelpFile(name);
}

void Fail(const char *id, const std::string &topic = "") {
    if (topic.empty() && std::string(id) == "HelpError")
        ShowMessage(nullptr, id, "");
    else
        ShowMessage(nullptr, id, "s", {topic});
}

void OpenIndex(std::string *located, bool html) {
    *located = Locate(ProgramNumber(), html, false);
    if (located->empty() || !OpenHelpPage(*located + "/index.html")) Fail("HelpError");
}

// Topic in the program's map, then in the common one; the tree where it was found.
int FindTopic(bool html, const std::string &name, std::string *tree) {
    for (bool common : {false, true}) {
        *tree = Locate(ProgramNumber(), html, common);
        if (tree->empty()) continue;
        int number = LookUpHelpTopic(MapFile(*tree, html), name);
        if (number >= 0) return number;
    }
    return -1;
}

}  // namespace

std::string HelpFileName(int program, bool html, bool common) {
    if (common) return "ComHlp";
    switch (program) {
    case 1: return "PurveyorHlp";
    case 2: return "CatHlp";
    case 3: return "LenderHlp";
    case 4: return "FarlendHlp";
    case 6: return html ? "" : "OverseerHlp";
    default: return "";
    }
}

std::string LocateHelpFile(const std::string &name) {
    std::string language = LanguageFolder();
    std::string candidates[] = {
        BuildDataCommonPath({"help", language}) + "/" + name,
        BuildDataCommonPath({"help", "eng"}) + "/" + name,
        BuildPathFor(ProgramNumber(), 4, {"help", language}) + "/" + name,
        BuildPathFor(ProgramNumber(), 4, {"help", "eng"}) + "/" + name,
    };
    for (const auto &c : candidates)
        if (Exists(c)) return c;
    return candidates[3];
}

int LookUpHelpTopic(const std::string &map_file, const std::string &topic) {
    std::ifstream in(map_file);
    for (std::string line; std::getline(in, line);) {
        line = TrimmedBothEnds(line, " \t\r\n");
        if (line.find(topic) == std::string::npos) continue;
        size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        std::string rest = line.substr(blank + 1);
        rest.erase(0, rest.find_first_not_of(" \t"));
        size_t split = rest.find('\t');
        if (split == std::string::npos) split = rest.find(' ');
        if (split == std::string::npos || rest.substr(0, split) != topic) continue;
        std::string number = TrimmedBothEnds(rest.substr(split + 1), " \t\r\n");
        int value = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
            value < 0)
            continue;
        return value;
    }
    return -1;
}

bool OpenHelpPage(const std::string &page) {
    char viewer[1000] = {};
    ReadCommonSetting("Main", "HelpViewer", "xdg-open", viewer, sizeof viewer, 1, false);
    std::string program = viewer, target = page;
    char *argv[] = {program.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void WinHelpOnHelp() {
    std::string tree = Locate(ProgramNumber(), false, true);
    if (!OpenHelpPage(tree + "/index.html")) Fail("HelpError");
}
void WinHelpSearch() { OpenIndex(&g_win_help, false); }
void WinHelpContents() { OpenIndex(&g_win_help, false); }
void WinHelpIndex() {}
void WinHelpQuit() { g_win_help.clear(); }

void WinHelpTopic(const std::string &topic) {
    int number = FindTopic(false, topic, &g_win_help);
    if (number < 0) return Fail("HelpTopicError", topic);
    if (!OpenHelpPage(g_win_help + "/" + std::to_string(number) + ".html")) Fail("HelpError");
}

void HtmlHelpContents() { OpenIndex(&g_html_help, true); }
void HtmlHelpSearch() { OpenIndex(&g_html_help, true); }
void HtmlHelpIndex(const std::string &keyword) {
    g_html_help = Locate(ProgramNumber(), true, false);
    if (g_html_help.empty() || !OpenHelpPage(g_html_help + "/index.html"))
        Fail("HelpTopicError", keyword);
}
void HtmlHelpClose() { g_html_help.clear(); }

void HtmlHelpTopic(const std::string &topic) {
    int number = FindTopic(true, "IDH_" + topic, &g_html_help);
    if (number < 0 || !OpenHelpPage(g_html_help + "/" + std::to_string(number) + ".html"))
        Fail("HelpTopicError", topic);
}
