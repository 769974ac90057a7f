/*
 * Passes control notifications to parent windows, sets colours, selections and icons, and builds
 * and adjusts menus held as plain data. The menu functions edit the items and flags of a UiMenu
 * and show nothing themselves. Popups are held by shared pointer, so a caller that greys commands
 * for display takes a CopyMenuDeep copy before running GrayMenuCommands on it. Column breaks are a
 * pass over one menu level, made once its items are in place, with heights taken from the current
 * back end.
 */
#include "client/ui/menu.h"

#include <algorithm>
#include <filesystem>

#include "client/ui/backend.h"
#include "client/ui/painter.h"
#include "client/ui/resources.h"

int64_t SendControlNotification(UiWindow *parent, UiWindow *control, int code) {
    if (!parent || !control || !CurrentUi()) return 0;
    return CurrentUi()->Send(parent, UI_COMMAND, MakeCommandParam(control->Id(), code),
                             control->Handle());
}

bool PostControlNotification(UiWindow *parent, UiWindow *control, int code) {
    if (!parent || !control || !CurrentUi()) return false;
    return CurrentUi()->Post(parent, UI_COMMAND, MakeCommandParam(control->Id(), code),
                             control->Handle());
}

void SetWindowBkColor(UiWindow *window, uint32_t colour) {
    if (window) window->SetBackColour(colour);
}

void FillClientArea(UiWindow *window, uint32_t colour) {
    if (!window) return;
    UiPainter &p = PainterOf(*window);
    p.FillRect(window->ClientRect(), colour);
}

int SetListBoxSelection(UiWindow *list, const int *indices, int count, bool select) {
    if (!list) return -1;
    // Both conditions are needed for the whole-list case; clearing it is one SetSelection(-1),
    // selecting it goes line by line.
    if (!indices && count == -1) {
        int n = int(list->Items().size());
        if (!select) list->SetSelection(-1);
        else
            for (int i = 0; i < n; ++i) list->SetSelected(i, true);
        return n;
    }
    for (int i = 0; indices && i < count; ++i) list->SetSelected(indices[i], select);
    return count;
}

bool SetWindowIconResource(UiWindow *window, int icon_id, bool large) {
    if (!window || !std::filesystem::exists(BitmapPath(icon_id))) return false;
    window->SetIconId(icon_id, large);
    return true;
}

bool InsertMenuUtf8(UiMenu *menu, int position, unsigned flags, int id, const char *text) {
    if (!menu) return false;
    UiMenu::Item item;
    item.flags = flags;
    item.id = id;
    if (text) item.text = text;
    // In a menu of three items, position 1 inserts before the second, while -1 and 7 both give 3,
    // the end.
    size_t at = position < 0 ? menu->items.size() : std::min(size_t(position), menu->items.size());
    menu->items.insert(menu->items.begin() + long(at), std::move(item));
    return true;
}

UiMenu CopyMenuDeep(const UiMenu &menu) {
    UiMenu copy = menu;
    // The plain copy still shares its popups with the source, so each is replaced by a copy of its
    // own, at every depth.
    for (UiMenu::Item &item : copy.items)
        if (item.popup) item.popup = std::make_shared<UiMenu>(CopyMenuDeep(*item.popup));
    return copy;
}

void GrayMenuCommands(UiMenu &menu, const std::function<bool(int)> &owns,
                      const std::function<bool(int)> &enabled) {
    for (UiMenu::Item &item : menu.items) {
        if (item.popup) {
            GrayMenuCommands(*item.popup, owns, enabled);
            continue;
        }
        // Commands that owns does not claim keep the grey state they already have.
        if (!owns(item.id)) continue;
        if (enabled(item.id)) item.flags &= ~MF_GRAYED;
        else item.flags |= MF_GRAYED;
    }
}

bool AppendMenuUtf8(UiMenu *menu, unsigned flags, int id, const char *text) {
    return InsertMenuUtf8(menu, -1, flags, id, text);
}

namespace {
int ItemHeight() { return CurrentUi() ? CurrentUi()->Backend().MenuItemHeight() : 20; }
int AreaHeight() { return CurrentUi() ? CurrentUi()->Backend().WorkArea().Height() : 0; }
}  // namespace

void SplitLongMenu(UiMenu *menu) {
    if (!menu) return;
    int h = ItemHeight(), area = AreaHeight(), running = 0;
    for (auto &item : menu->items) {
        running += h;
        // The item that reaches the limit carries the break: with height 20 and area 100 that is
        // the fifth.
        if (running >= area) {
            item.flags |= MF_MENUBARBREAK;
            running = 0;
        }
    }
}

void ResplitLongMenu(UiMenu *menu) {
    if (!menu) return;
    int h = ItemHeight(), area = AreaHeight(), running = 0;
    int caption = CurrentUi() ? CurrentUi()->Backend().CaptionHeight() : 0;
    for (auto &item : menu->items) {
        if (item.id == 0) {
            running += h / 2;
            continue;
        }
        // An earlier break is dropped first, so the menu can be split again after its items
        // change.
        item.flags &= ~unsigned(MF_MENUBARBREAK);
        running += h;
        if (running >= area) {
            item.flags |= MF_MENUBARBREAK;
            // The breaking item already stands in the new column, so it counts there: with height
            // 20, caption 20 and area 100, items 5 and 8 break.
            running = h + caption;
        }
    }
}
