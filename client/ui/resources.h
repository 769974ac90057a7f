// The resource files of the clients: dialog templates, menus, the string table (command id to
// command name) and bitmaps (PNG by resource id), read from the program's resource folder
// first, then from the common one.
//
// dialogs.txt, one dialog a block, "#" starts a comment line:
//   DIALOG <id> <x> <y> <w> <h> [<styles>] "<title>"
//     <KIND> <id> <x> <y> <w> <h> [<styles>] ["<text>"]      one line a control
//   END
// Rectangles are in dialog units; styles are words joined by "|" (TABSTOP, GROUP, DEFAULT,
// MULTISELECT, EXTENDEDSELECT, READONLY, PASSWORD, MULTILINE, DISABLED, HIDDEN); a text is in
// double quotes with \" and \\ as escapes. Kinds are those of UiKindName below DIALOG.
// menus.txt:
//   MENU <id>  /  ITEM <command id> "<text>" [GRAYED|CHECKED]  /  SEPARATOR  /
//   POPUP "<text>" ... END  /  END
// strings.txt: "<command id> <command name>" a line.
// bitmaps/<id>.png.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/menu.h"
#include "client/ui/ui.h"

struct UiTemplateItem {
    UiKind kind = UiKind::Static;
    int id = 0;
    int x = 0, y = 0, w = 0, h = 0;
    unsigned style = 0;
    std::string text;
};

struct UiDialogTemplate {
    int id = 0;
    int x = 0, y = 0, w = 0, h = 0;
    unsigned style = 0;
    std::string title;
    std::vector<UiTemplateItem> items;
};

/// Limits a resource file must keep.
constexpr int kMaxTemplateItems = 500;
constexpr int kMaxResourceNumber = 65535;
constexpr size_t kMaxResourceText = 1000;

/// Each reader fills out and answers true, or answers false with "line N: reason" in error
/// (out then holds what came before the faulty line).
bool ParseDialogTemplates(std::string_view text, std::vector<UiDialogTemplate> *out,
                          std::string *error);
bool ParseMenus(std::string_view text, std::map<int, UiMenu> *out, std::string *error);
bool ParseStringTable(std::string_view text, std::map<int, std::string> *out, std::string *error);

/// Where the resource files lie (a program sets it at start-up).
void SetResourceFolder(const std::string &folder);
const std::string &ResourceFolder();
/// A program's own resource folder, read before the common one: a dialog, menu, command name
/// or bitmap it holds wins over the common folder's of the same id (the programs' ids
/// collide, e.g. menu 100). Empty (the default): only the common folder.
void SetProgramResourceFolder(const std::string &folder);
const std::string &ProgramResourceFolder();
/// The template of the id from dialogs.txt; false (logged) when the file or the id is missing.
bool LoadDialogTemplate(int id, UiDialogTemplate *out);
bool LoadMenu(int id, UiMenu *out);
/// The command name of a command id from strings.txt; empty when there is none.
std::string CommandName(int id);
std::string BitmapPath(int id);
