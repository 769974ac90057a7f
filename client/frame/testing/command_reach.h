// What a staff program's user can reach, read from the files the program ships: the items of
// its menus (the menu bar and the pop-ups its views show), the keys of accel.dat, the buttons of
// its command bars in TBarBmp.dat and toolbar.dat, and the buttons its field bars make in code.
// A key or a button names its command by name; the name becomes an id as the command table
// makes it, from the items of menu 100. The programs' reachability tests hold what is reached
// against the commands their frames handle.
#pragma once

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/ui/menu.h"
#include "client/ui/resources.h"

struct ReachSources {
    std::vector<std::string> menuFiles;     // menus.txt, the program's first
    std::vector<int> menus;                 // the menus the program shows, 100 (the bar) first
    std::vector<std::string> accelFiles;    // accel.dat, the program's first, then the common one
    std::string tbarFile;                   // TBarBmp.dat
    std::vector<std::string> commandBars;   // the names of the program's command bars in it
    std::vector<std::string> toolbarFiles;  // toolbar.dat of the command toolbar, when it shows
    std::vector<std::pair<int, std::string>> codeButtons;  // id, the bar that makes it
};

struct CommandReach {
    std::map<int, std::string> reached;                    // id -> the first place it is reached from
    std::map<int, std::string> names;                      // id -> its name (the menu item's text)
    std::vector<std::pair<int, std::string>> menuItems;    // every command item, with its path
    std::vector<std::string> deadNames;                    // a key or button whose name has no command
    std::vector<std::string> problems;                     // a file that could not be read
};

namespace command_reach {

inline std::string ReadWhole(const std::string &path, bool *ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = bool(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The command names of the string tables (the common one, then the program's, whose names
/// win), by id; a file that cannot be read or parsed adds nothing.
inline std::map<int, std::string> StringTable(const std::vector<std::string> &paths) {
    std::map<int, std::string> table;
    for (const std::string &path : paths) {
        bool ok = false;
        std::map<int, std::string> parsed;
        std::string error;
        if (ParseStringTable(ReadWhole(path, &ok), &parsed, &error))
            for (auto &[id, name] : parsed) table[id] = name;
    }
    return table;
}

inline std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    return s;
}

// The lines of a definition file: name (columns 1-40) and text (from column 42); comments,
// empty lines and lines beginning with a blank skipped.
inline std::vector<std::pair<std::string, std::string>> DefinitionLines(const std::string &text) {
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = TrimRight(line);
        if (line.empty() || line[0] == '!' || line[0] == ' ') continue;
        std::string name = TrimRight(line.substr(0, 40));
        std::string value = line.size() > 41 ? line.substr(41) : "";
        out.emplace_back(name, value);
    }
    return out;
}

inline void Walk(const UiMenu &menu, const std::string &path, CommandReach *reach, bool bar,
                 std::map<std::string, int> *byName) {
    for (const UiMenu::Item &item : menu.items) {
        if (item.flags & MF_SEPARATOR) continue;
        if (item.popup) {
            Walk(*item.popup, path + " > " + item.text, reach, bar, byName);
            continue;
        }
        const std::string where = path + " > " + item.text;
        reach->menuItems.emplace_back(item.id, where);
        reach->reached.emplace(item.id, where);
        reach->names.emplace(item.id, item.text);
        if (bar) byName->emplace(item.text, item.id);
    }
}

}  // namespace command_reach

inline CommandReach CollectCommandReach(const ReachSources &sources) {
    using namespace command_reach;
    CommandReach reach;
    // The program's menus over the common ones, as the resource loader takes them.
    std::map<int, UiMenu> menus;
    for (auto it = sources.menuFiles.rbegin(); it != sources.menuFiles.rend(); ++it) {
        bool ok = false;
        std::string text = ReadWhole(*it, &ok);
        std::map<int, UiMenu> parsed;
        std::string error;
        if (!ok || !ParseMenus(text, &parsed, &error)) {
            reach.problems.push_back(*it + ": " + (ok ? error : "cannot be read"));
            continue;
        }
        for (auto &[id, menu] : parsed) menus[id] = menu;
    }
    // Names become ids as the command table makes them: from the items of the menu bar.
    std::map<std::string, int> byName;
    for (int id : sources.menus) {
        auto found = menus.find(id);
        if (found == menus.end()) {
            reach.problems.push_back("menu " + std::to_string(id) + " is not in the resources");
            continue;
        }
        Walk(found->second, "menu " + std::to_string(id), &reach, id == sources.menus.front(), &byName);
    }
    auto named = [&](const std::string &name, const std::string &where) {
        auto id = byName.find(name);
        if (id == byName.end()) {
            reach.deadNames.push_back(where + ": " + name);
            return;
        }
        reach.reached.emplace(id->second, where + " " + name);
    };
    std::set<std::string> keyed;  // the program's file wins over the common one
    for (const std::string &path : sources.accelFiles) {
        bool ok = false;
        std::string text = ReadWhole(path, &ok);
        if (!ok) continue;  // a program without keys of its own
        for (const auto &[name, key] : DefinitionLines(text)) {
            if (!keyed.insert(name).second || key.empty()) continue;
            // Keys of commands this program does not have stay in the common file for others.
            if (byName.count(name)) named(name, "key " + key);
        }
    }
    if (!sources.tbarFile.empty()) {
        bool ok = false;
        std::string text = ReadWhole(sources.tbarFile, &ok);
        if (!ok) reach.problems.push_back(sources.tbarFile + ": cannot be read");
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            line = TrimRight(line);
            if (line.empty() || line[0] == '!' || line.size() < 32) continue;
            std::string bar = TrimRight(line.substr(0, 30));
            for (const std::string &mine : sources.commandBars)
                if (bar == mine) named(TrimRight(line.substr(31, 40)), "button of " + bar);
        }
    }
    for (const std::string &path : sources.toolbarFiles) {
        bool ok = false;
        std::string text = ReadWhole(path, &ok);
        if (!ok) continue;
        for (const auto &[name, position] : DefinitionLines(text))
            if (name != "BUTTON_COUNT" && !position.empty() && position[0] != '-') named(name, "toolbar button");
    }
    for (const auto &[id, bar] : sources.codeButtons) reach.reached.emplace(id, "button of " + bar);
    return reach;
}

/// What the reachability tests report: handled commands reached from nowhere, and menu items,
/// keys and buttons that lead to no handled command; each with its name. exceptions: the
/// commands reached only from code (or not handled on purpose), each with its reason.
struct ReachFindings {
    std::vector<std::string> unreached, deadItems;
    int checked = 0;
};

inline ReachFindings CheckCommandReach(const CommandReach &reach, const std::function<bool(int)> &handled,
                                       const std::map<int, std::string> &exceptions,
                                       const std::map<int, std::string> &stringTable) {
    ReachFindings findings;
    auto nameOf = [&](int id) {
        auto name = reach.names.find(id);
        if (name != reach.names.end()) return name->second;
        auto entry = stringTable.find(id);
        return entry != stringTable.end() ? entry->second : std::string("(no name)");
    };
    for (int id = 1; id <= 65535; ++id) {
        if (!handled(id)) continue;
        ++findings.checked;
        if (!reach.reached.count(id) && !exceptions.count(id))
            findings.unreached.push_back(std::to_string(id) + " " + nameOf(id));
    }
    for (const auto &[id, where] : reach.menuItems)
        if (!handled(id) && !exceptions.count(id)) findings.deadItems.push_back(where + " (" + std::to_string(id) + ")");
    for (const std::string &dead : reach.deadNames) findings.deadItems.push_back(dead);
    return findings;
}
