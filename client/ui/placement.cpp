/*
 * Places windows relative to the main window or the desktop, and recalculates the rectangles of
 * registered controls when their parent changes size. Restoring reads one setting and ends in
 * PlaceWindow or CenterWindowOnDesktop. The Resizer measures each control's base rectangle against
 * one reference size, width_ by height_, so the two must belong together. Controls therefore have
 * to be registered while the parent still has the size they were laid out for; Resize then works
 * from these bases and not from the previous pass's edges.
 */
#include "client/ui/placement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/core/settings.h"
#include "client/ui/backend.h"

namespace {

// Falls back to the desktop while there is no main window, and to an empty rectangle without an
// application.
UiRect MainRect() {
    UiApp *app = CurrentUi();
    UiWindow *main = app ? app->MainWindow() : nullptr;
    if (main) return main->Rect();
    return app ? app->Backend().Desktop() : UiRect{};
}

// The number after the n-th comma (n = 0: at the start); fallback when there is none.
int NumberAfterComma(const char *text, int n, int fallback) {
    const char *p = text;
    for (int i = 0; i < n; ++i) {
        p = std::strchr(p, ',');
        if (!p) return fallback;
        ++p;
    }
    // atoi stops at the next comma: in "10,20,300" with n = 1 it reads 20. An empty field gives 0,
    // not the fallback.
    return std::atoi(p);
}

}  // namespace

int RestoreWindowPlacement(UiWindow *window, const char *key, const char *section) {
    if (!window || !CurrentUi()) return 1;
    char value[20];
    SettingsLevel level =
        ReadAnyZadIviSetting(section, key, "Center", value, sizeof value, 1, false);
    // A form dialog left at the default gets two thirds of the work area: 1920 by 1080 gives 1280
    // by 720. A stored "Center" has another level and goes on to the centring below.
    if (level == SettingsLevel::Default && window->IsFormDialog()) {
        UiRect work = CurrentUi()->Backend().WorkArea();
        PlaceWindow(window, 0, 0, (work.Width() / 3) * 2, (work.Height() / 3) * 2);
        return 1;
    }
    if (std::strcmp(value, "Center") == 0) {
        CenterWindowOnDesktop(window, 0, 0);
        return 1;
    }
    // A missing width or height becomes -1, which PlaceWindow takes as "keep the present size".
    PlaceWindow(window, NumberAfterComma(value, 0, 0), NumberAfterComma(value, 1, 0),
                NumberAfterComma(value, 2, -1), NumberAfterComma(value, 3, -1));
    return 1;
}

int RestoreWindowLocation(UiWindow *window, const char *key) {
    return RestoreWindowPlacement(window, key, "WindowLocation");
}

void PlaceWindow(UiWindow *window, int x, int y, int width, int height) {
    if (!window || !CurrentUi()) return;
    UiRect m = MainRect(), d = CurrentUi()->Backend().Desktop();
    UiRect r = window->Rect();
    int w = r.Width(), h = r.Height();
    r = {m.left + x, m.top + y, m.left + x + w, m.top + y + h};
    if (width != -1) r.right = r.left + width;
    if (height != -1) r.bottom = r.top + height;
    auto shift_x = [&](int dx) { r.left += dx; r.right += dx; };
    auto shift_y = [&](int dy) { r.top += dy; r.bottom += dy; };
    // The right edge is corrected before the left, so the left edge wins when the window is wider
    // than the main one. With a main window from 0 to 800 and a width of 1000, the first shift
    // gives -200 to 800 and the second 0 to 1000. The desktop's edges come last and overrule both.
    if (r.right > m.right) shift_x(m.right - r.right);
    if (r.left < m.left) shift_x(m.left - r.left);
    if (r.bottom > m.bottom) shift_y(m.bottom - r.bottom);
    if (r.top < m.top) shift_y(m.top - r.top);
    if (r.right > d.right) shift_x(d.right - r.right);
    if (r.bottom > d.bottom) shift_y(d.bottom - r.bottom);
    window->Move(r);
}

void CenterWindowOnDesktop(UiWindow *window, int dx, int dy) {
    if (!window || !CurrentUi()) return;
    UiRect d = CurrentUi()->Backend().Desktop();
    UiRect r = window->Rect();
    int w = r.Width(), h = r.Height();
    int left = d.right / 2 + dx - w / 2, top = d.bottom / 2 + dy - h / 2;
    window->Move({left, top, left + w, top + h});
}

// ---- Resizer ----

Resizer::Entry *Resizer::First(UiWindow *control) {
    for (auto &e : entries_)
        if (e.control == control) return &e;
    return nullptr;
}

void Resizer::AddControl(UiWindow *control, int flags, int id) {
    if (flags == 0 || !control) return;
    // A control added twice gets two entries; First finds the earlier one, while UpdateControl
    // changes both.
    entries_.push_back({flags, control, control->Rect(), id, control->Rect()});
    // The first control with a parent fixes the reference size, unless SetReferenceSize has
    // already done so; later controls are measured against the same size.
    if ((width_ == 0 || height_ == 0) && control->Parent()) {
        UiRect p = control->Parent()->ClientRect();
        width_ = p.Width();
        height_ = p.Height();
    }
}

void Resizer::Resize(UiWindow *parent) {
    // A minimised parent has no useful client area to lay the controls out in, so they stay as
    // they are.
    if (!parent || width_ == 0 || height_ == 0 || parent->Minimised()) return;
    UiRect p = parent->ClientRect();
    for (auto &e : entries_) {
        UiWindow *c = e.control;
        bool browser = c->Kind() == UiKind::WebBrowser;
        bool collapsed = browser && c->Rect().Empty();
        // A browser with an empty rectangle was collapsed by its owner, so its layout is worked
        // out from the stored rectangle instead.
        UiRect r = collapsed ? e.stored : c->Rect();
        int w = browser ? e.stored.Width() : r.Width();
        int h = browser ? e.stored.Height() : r.Height();
        int f = e.flags;
        if ((f & ANCHOR_LEFT) && (f & ANCHOR_RIGHT)) {
            r.left = e.base.left;
            // Keeps the distance to the parent's right edge: a base right of 380 in a reference
            // width of 400 leaves 20, so a parent 500 wide puts the edge at 480.
            r.right = p.right - (width_ - e.base.right);
        } else if (f & ANCHOR_RIGHT) {
            r.right = p.right - (width_ - e.base.right);
            r.left = r.right - w;
        } else if (f & ANCHOR_LEFT) {
            r.left = e.base.left;
            r.right = r.left + w;
        }
        if ((f & ANCHOR_TOP) && (f & ANCHOR_BOTTOM)) {
            r.top = e.base.top;
            r.bottom = p.bottom - (height_ - e.base.bottom);
        } else if (f & ANCHOR_BOTTOM) {
            r.bottom = p.bottom - (height_ - e.base.bottom);
            r.top = r.bottom - h;
        } else if (f & ANCHOR_TOP) {
            r.top = e.base.top;
            r.bottom = r.top + h;
        }
        if (browser) {
            // A browser the parent squeezed keeps a pixel: only its owner collapses it, and an
            // empty one would never be given a size again.
            if (!collapsed) {
                r.right = std::max(r.right, r.left + 1);
                r.bottom = std::max(r.bottom, r.top + 1);
            }
            e.stored = r;
            // A collapsed browser stays empty, but the size it would have now is remembered in
            // stored for when it is opened again.
            c->Move(collapsed ? UiRect{} : r);
        } else if (f & ANCHOR_HIDE) {
            // An empty rectangle adds nothing to the union with the parent.
            if (!r.Empty() && !p.Contains(r)) {
                // The control is hidden without being moved, so a later pass still finds its old
                // width and height in Rect().
                c->Show(false);
            } else {
                if (!c->Visible()) c->Show(true);
                c->Move(r);
            }
        } else {
            c->Move(r);
        }
    }
}

void Resizer::UpdateControl(UiWindow *control) {
    if (!control || !control->Parent()) return;
    for (auto &e : entries_)
        if (e.control == control) {
            const bool parked = control->Kind() == UiKind::WebBrowser && control->Rect().Empty();
            // The reference size is not renewed here, so the new base is measured against width_
            // and height_, whatever size the parent has now.
            e.base = parked ? e.stored : control->Rect();
            // A browser is sized from its stored rectangle: moved (inside its tab strip), it
            // keeps the new size, not the old one below its new top.
            if (!parked) e.stored = control->Rect();
        }
}

void Resizer::ResetAndMirrorAnchor(UiWindow *control) {
    for (auto &e : entries_) {
        if (e.control != control || !(e.flags & (ANCHOR_LEFT | ANCHOR_RIGHT))) continue;
        e.base = e.stored = control->Rect();
        int h = e.flags & (ANCHOR_LEFT | ANCHOR_RIGHT);
        // Only a single horizontal anchor is swapped; a control tied to both edges keeps its flags
        // and just stretches as before.
        if (h == ANCHOR_LEFT) e.flags = (e.flags & ~ANCHOR_LEFT) | ANCHOR_RIGHT;
        else if (h == ANCHOR_RIGHT) e.flags = (e.flags & ~ANCHOR_RIGHT) | ANCHOR_LEFT;
        return;
    }
}

void Resizer::MirrorAnchor(UiWindow *control) {
    // Unlike ResetAndMirrorAnchor, this leaves the base rectangle alone, so the next Resize
    // measures the other edge from the old base.
    Entry *e = First(control);
    if (!e) return;
    int h = e->flags & (ANCHOR_LEFT | ANCHOR_RIGHT);
    if (h == ANCHOR_LEFT) e->flags = (e->flags & ~ANCHOR_LEFT) | ANCHOR_RIGHT;
    else if (h == ANCHOR_RIGHT) e->flags = (e->flags & ~ANCHOR_RIGHT) | ANCHOR_LEFT;
}

UiRect Resizer::GetOriginalRect(UiWindow *control) const {
    // For a browser this is the rectangle of the last Resize; other controls keep the one from
    // registration or its last explicit update. An unregistered control gives an empty rectangle.
    for (const auto &e : entries_)
        if (e.control == control) return e.stored;
    return {};
}

void Resizer::SetControlRect(UiWindow *control, int left, int top, int right, int bottom) {
    if (Entry *e = First(control)) e->base = e->stored = {left, top, right, bottom};
}

std::vector<int> Resizer::ControlIds() const {
    std::vector<int> ids;
    for (const auto &e : entries_) ids.push_back(e.id);
    return ids;
}
