// Menus as a model the back ends show, and the window and menu functions the screens share:
// control notifications, window colours, list-box selection, icons, UTF-8 menu items and the
// breaking of long popup menus into columns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/ui/ui.h"

// Menu item flags as the system numbers them.
enum : unsigned {
    MF_STRING = 0, MF_GRAYED = 1, MF_CHECKED = 8, MF_POPUP = 0x10, MF_MENUBARBREAK = 0x20,
    MF_MENUBREAK = 0x40, MF_SEPARATOR = 0x800,
};

struct UiMenu {
    struct Item {
        unsigned flags = 0;
        int id = 0;
        std::string text;  // UTF-8
        std::shared_ptr<UiMenu> popup;
        int bitmap = 0;  // a bitmap resource shown beside the text (0: none)
    };
    std::vector<Item> items;
};

int64_t SendControlNotification(UiWindow *parent, UiWindow *control, int code);
bool PostControlNotification(UiWindow *parent, UiWindow *control, int code);
void SetWindowBkColor(UiWindow *window, uint32_t colour);
/// Fills the client rectangle through the window's painter.
void FillClientArea(UiWindow *window, uint32_t colour);
/// With indices (or a count other than -1): each listed line (un)selected, the count; with
/// none and count -1: every line, the number of lines. -1 for a null list.
int SetListBoxSelection(UiWindow *list, const int *indices, int count, bool select);
/// The icon of the resource id (a PNG among the bitmaps) as the window's large or small icon;
/// false when there is no such bitmap.
bool SetWindowIconResource(UiWindow *window, int icon_id, bool large);
/// The item at the end (text null: no text, as for separators); false for a null menu.
bool AppendMenuUtf8(UiMenu *menu, unsigned flags, int id, const char *text);
/// The item before position (at the end when position is past it).
bool InsertMenuUtf8(UiMenu *menu, int position, unsigned flags, int id, const char *text);
/// A copy down to the popups, so that a frame can grey items in what it shows while its
/// loaded model stays as it was.
UiMenu CopyMenuDeep(const UiMenu &menu);
/// Every item (popups walked, their titles left alone) for which owns is true is greyed or
/// not as enabled says.
void GrayMenuCommands(UiMenu &menu, const std::function<bool(int)> &owns,
                      const std::function<bool(int)> &enabled);
/// Menu-bar breaks where the running height of the items reaches the work area's height.
void SplitLongMenu(UiMenu *menu);
/// The breaks laid anew: separators count half an item, a column after a break starts with
/// an item and a caption.
void ResplitLongMenu(UiMenu *menu);
