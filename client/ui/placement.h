// Window placement from the stored places in ZadIvi.ini, and the Resizer that keeps the
// controls of a resizable dialog, view or page at fixed distances from chosen edges.
#pragma once

#include <vector>

#include "client/ui/ui.h"

/// Applies the value of the key in the section ("Center", or "x,y", "x,y,w", "x,y,w,h"
/// relative to the main window's corner); 1.
int RestoreWindowPlacement(UiWindow *window, const char *key, const char *section);
int RestoreWindowLocation(UiWindow *window, const char *key);
/// To the main window's corner plus (x, y), with the size given (-1 keeps it), kept inside the
/// main window and then the desktop's right and bottom edges.
void PlaceWindow(UiWindow *window, int x, int y, int width, int height);
void CenterWindowOnDesktop(UiWindow *window, int dx, int dy);

// Anchor flags.
enum : int { ANCHOR_LEFT = 1, ANCHOR_RIGHT = 2, ANCHOR_TOP = 4, ANCHOR_BOTTOM = 8,
             ANCHOR_HIDE = 16 };

class Resizer {
public:
    struct Entry {
        int flags = 0;
        UiWindow *control = nullptr;
        UiRect base;
        int id = 0;
        UiRect stored;
    };
    Resizer() = default;
    virtual ~Resizer() = default;

    void AddControl(UiWindow *control, int flags, int id);
    void Resize(UiWindow *parent);
    void UpdateControl(UiWindow *control);
    void ResetAndMirrorAnchor(UiWindow *control);
    void MirrorAnchor(UiWindow *control);
    UiRect GetOriginalRect(UiWindow *control) const;
    void SetControlRect(UiWindow *control, int left, int top, int right, int bottom);

    // The same operations under the names the form hosts call them by.
    /// Registers the parent's control of that id.
    void AddToResizer(UiWindow *parent, int id, int flags) {
        if (parent) AddControl(parent->FindChild(id), flags, id);
    }
    /// The control's current rectangle becomes its base and stored rectangle.
    void RebaseControl(UiWindow *control) {
        if (control) SetRegisteredRect(control, control->Rect());
    }
    void SetRegisteredRect(UiWindow *control, const UiRect &r) {
        SetControlRect(control, r.left, r.top, r.right, r.bottom);
    }
    void MirrorAnchors(UiWindow *control) { MirrorAnchor(control); }
    void SetReferenceSize(int width, int height) { width_ = width; height_ = height; }
    void GetReferenceSize(int *width, int *height) const { *width = width_; *height = height_; }
    int ControlCount() const { return int(entries_.size()); }
    std::vector<int> ControlIds() const;
    const std::vector<Entry> &Entries() const { return entries_; }

private:
    Entry *First(UiWindow *control);
    std::vector<Entry> entries_;
    int width_ = 0, height_ = 0;
};
