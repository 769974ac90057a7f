// The native peers of the wx back end: one class per kind of window, each making its native
// control, binding what the user does there back to the window tree, and showing the model's
// changes on the control. The back end picks a window's peer by its kind (WxPeerTable).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/wx.h>

#include "client/ui/backend.h"
#include "client/ui/painter.h"
#include "client/ui/picture.h"

namespace wxpeer {

// Colours of the painter are 0x00BBGGRR.
wxColour ToWx(uint32_t c);
// The native font of an interface font: the default one is the system's GUI font (what the
// native controls show); any other at its pixel height, as a control's own font is set.
wxFont NativeFont(const UiFont &f);
// A text as it is drawn: in visual order already, so that GTK must not reorder it again.
wxString VisualText(const std::string &utf8);
// What a recording painter was asked to draw, drawn on a device context at (dx, dy).
void Replay(wxDC &dc, const std::vector<UiPainter::Op> &ops, int dx, int dy);
// The virtual key code of a wx key code; 0 for a key without one here.
int VirtualKey(int code);
// The day of a YYYYMMDD text (today for one that is no day), and the text of a day.
wxDateTime DayOf(const std::string &ymd);
std::string YmdOf(const wxDateTime &t);
// A picture of the model as a bitmap, grey 192,192,192 its mask as in the bitmap files.
wxBitmap PictureBitmap(const UiImage &picture);
// A picture of the model on a button (GTK's own image widget).
void ShowPicture(wxButton *b, const UiImage &picture);
// A button narrower or lower than GTK's padding and border allow loses them.
void FitNarrowButton(const UiWindow &w, wxWindow *p);
// A check box's or radio button's label ends in an ellipsis where its width is short.
void FitCheckLabel(wxWindow *p);
// A byte offset of the model's text as characters of the native control.
long EditChars(const UiWindow &w, int bytes);
// A notebook or a scrolling list smaller than its tab strip or scroll bars need makes GTK
// distribute negative sizes (gtk_box_gadget_distribute): until its rectangle holds what GTK
// asks for it, it stays hidden.
bool NeedsItsRoom(wxWindow *p);
// Whether the window is shown natively: visible, with its room where it needs it, and a check
// box or radio button at least as wide as its indicator and the label's ellipsis.
bool ShownNatively(const UiWindow &w, wxWindow *p);

// What the back end and its peers share.
struct WxShared {
    UiApp *app_ = nullptr;
    // The back end is setting a native control: the events that causes are no user's.
    bool updating_ = false;
    std::map<int, std::string> drawn_;  // a self-drawn window's texts of its last paint

    UiWindow *Model(int handle) { return app_ ? app_->FromHandle(handle) : nullptr; }
};

class WxPeer;
// A native control made for a window, and the peer that shows the window's changes on it.
struct WxNative {
    wxWindow *window = nullptr;
    WxPeer *peer = nullptr;
};

// The peer of a kind of window. A peer lives as long as the back end: the native events it
// binds reach the window tree through the window's handle.
class WxPeer {
public:
    explicit WxPeer(WxShared &shared)
        : shared_(shared), app_(shared.app_), updating_(shared.updating_), drawn_(shared.drawn_) {}
    virtual ~WxPeer() = default;

    // The native control of w under parent (null for a top-level window) at pos and size, with
    // what the user does there bound; no window when the kind has no control here.
    virtual WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) = 0;
    // A change of the model shown on its native control p; what a kind does not handle itself
    // is handled alike for all (WxPeer::Update).
    virtual void Update(UiWindow &w, wxWindow *p, UiChange what);
    // What the native control shows: its text, check and selection.
    virtual std::string NativeText(const UiWindow &w, wxWindow *p);
    virtual int NativeCheck(const UiWindow &w, wxWindow *) { return w.Check(); }
    virtual int NativeSelection(const UiWindow &w, wxWindow *) { return w.Selection(); }

protected:
    UiWindow *Model(int handle) { return shared_.Model(handle); }
    // A click of a button-like control.
    void Bind(wxWindow *p, const wxEventTypeTag<wxCommandEvent> &type, UiWindow &w);
    // The user's typing into a text control or a combo's text.
    void BindText(wxWindow *p, UiWindow &w);
    // The user's choice of a line.
    void BindList(wxWindow *p, const wxEventTypeTag<wxCommandEvent> &type, UiWindow &w);
    // The model's selection from the control's, in bytes.
    void SyncSelection(wxTextCtrl *t, UiWindow &x);
    // A paint event replays what the window paints.
    void BindReplayedPaint(wxWindow *p, int handle, bool self_drawn);
    // The wheel over the window: one message per event, its delta as the system counts it
    // (120 a notch).
    void BindWheel(wxWindow *p, int handle);
    // The scroll bars the model shows at the window's edges, moved by the user as it scrolls.
    void PlaceScrollBars(UiWindow &w, wxWindow *p);

    // The shared state, under the names the peers' code uses.
    WxShared &shared_;
    UiApp *&app_;
    bool &updating_;
    std::map<int, std::string> &drawn_;
};

// The peers by kind of window, one each.
class WxPeerTable {
public:
    explicit WxPeerTable(WxShared &shared);
    // The peer of a kind; null for a kind without one.
    WxPeer *For(UiKind kind) const;

private:
    std::vector<std::unique_ptr<WxPeer>> owned_;
    std::map<UiKind, WxPeer *> by_kind_;
};

// The peers of each group of kinds, in files of their own.
std::unique_ptr<WxPeer> MakeWindowPeer(WxShared &shared);    // wx_window_peer.cpp
std::unique_ptr<WxPeer> MakeStaticPeer(WxShared &shared);    // wx_text_peers.cpp
std::unique_ptr<WxPeer> MakeLabelPeer(WxShared &shared);
std::unique_ptr<WxPeer> MakeHtmlPeer(WxShared &shared);
std::unique_ptr<WxPeer> MakeEditPeer(WxShared &shared);
std::unique_ptr<WxPeer> MakeComboPeer(WxShared &shared);
std::unique_ptr<WxPeer> MakeButtonPeer(WxShared &shared);    // wx_button_peers.cpp
std::unique_ptr<WxPeer> MakeCheckPeer(WxShared &shared);
std::unique_ptr<WxPeer> MakeRadioPeer(WxShared &shared);
std::unique_ptr<WxPeer> MakeListPeer(WxShared &shared);      // wx_list_peers.cpp
std::unique_ptr<WxPeer> MakeTreePeer(WxShared &shared);
std::unique_ptr<WxPeer> MakeTabPeer(WxShared &shared);
std::unique_ptr<WxPeer> MakeGridPeer(WxShared &shared);      // wx_grid_peer.cpp
std::unique_ptr<WxPeer> MakeCustomPeer(WxShared &shared);    // wx_custom_peers.cpp
std::unique_ptr<WxPeer> MakeCalendarPeer(WxShared &shared);

}  // namespace wxpeer
