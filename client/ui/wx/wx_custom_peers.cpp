// The peers of a self-drawn window (its paint replayed, its keys, characters and mouse its
// window's) and of a month calendar.
#include "client/ui/wx/wx_peer.h"

#include <wx/calctrl.h>

namespace wxpeer {
namespace {

class CustomPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        wxWindow *p = new wxWindow(parent, wxID_ANY, pos, size, wxFULL_REPAINT_ON_RESIZE);
        BindCustom(p, w);
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        if (what == UiChange::Text) p->Refresh();
        else WxPeer::Update(w, p, what);
    }
    std::string NativeText(const UiWindow &w, wxWindow *) override { return w.Text(); }  // what it draws

private:
    void BindCustom(wxWindow *p, UiWindow &w) {
        int handle = w.Handle();
        p->SetBackgroundStyle(wxBG_STYLE_PAINT);
        BindReplayedPaint(p, handle, true);
        p->Bind(wxEVT_LEFT_DOWN, [this, handle](wxMouseEvent &e) {
            e.Skip();
            if (UiWindow *x = Model(handle)) app_->MouseDown(x, e.GetX(), e.GetY());
        });
        // GTK keeps sending moves to the window while its button is held, also outside it.
        p->Bind(wxEVT_MOTION, [this, handle](wxMouseEvent &e) {
            e.Skip();
            if (UiWindow *x = Model(handle); x && e.LeftIsDown()) app_->MouseMove(x, e.GetX(), e.GetY());
        });
        p->Bind(wxEVT_LEFT_UP, [this, handle](wxMouseEvent &e) {
            e.Skip();
            if (UiWindow *x = Model(handle)) app_->MouseUp(x, e.GetX(), e.GetY());
        });
        p->Bind(wxEVT_LEFT_DCLICK, [this, handle](wxMouseEvent &e) {
            e.Skip();
            if (UiWindow *x = Model(handle)) app_->DoubleClick(x, e.GetX(), e.GetY());
        });
        p->Bind(wxEVT_RIGHT_DOWN, [this, handle](wxMouseEvent &e) {
            e.Skip();
            if (UiWindow *x = Model(handle)) app_->Send(x, UI_RBUTTONDOWN, 0, MakePointParam(e.GetX(), e.GetY()));
        });
        BindWheel(p, handle);
        p->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this, handle](wxMouseCaptureLostEvent &) {
            if (app_->Captured() && app_->Captured()->Handle() == handle) app_->ReleaseCapture();
        });
        p->Bind(wxEVT_KEY_DOWN, [this, handle](wxKeyEvent &e) {
            UiWindow *x = Model(handle);
            int vk = VirtualKey(e.GetKeyCode());
            // The scan code of the key: X keycodes are scan codes + 8.
            int scan = int(e.GetRawKeyFlags()) - 8;
            if (!x || vk == VK_TAB || app_->Send(x, UI_KEYDOWN, vk, scan) == 0) e.Skip();
        });
        p->Bind(wxEVT_CHAR, [this, handle](wxKeyEvent &e) {
            UiWindow *x = Model(handle);
            wxChar ch = e.GetUnicodeKey();
            if (!x || ch == WXK_NONE || ch < 0x20 || ch == 0x7F) {
                e.Skip();
                return;
            }
            // GTK's input method commits its text as characters: those beyond Latin-1 reach
            // the control as composed text.
            if (ch >= 0x100) app_->ComposeText(wxString(ch).utf8_string());
            else app_->Send(x, UI_CHAR, int64_t(ch), 0);
        });
    }
};

class CalendarPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        auto *p = new wxCalendarCtrl(parent, wxID_ANY, DayOf(w.Text()), pos, size);
        BindCalendar(p, w);
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        if (what == UiChange::Text) static_cast<wxCalendarCtrl *>(p)->SetDate(DayOf(w.Text()));
        else WxPeer::Update(w, p, what);
    }
    std::string NativeText(const UiWindow &, wxWindow *p) override {
        return YmdOf(static_cast<wxCalendarCtrl *>(p)->GetDate());
    }

private:
    void BindCalendar(wxCalendarCtrl *c, UiWindow &w) {
        int handle = w.Handle();
        auto note = [this, handle, c](int code) {
            UiWindow *x = Model(handle);
            if (!x || updating_) return;
            updating_ = true;
            x->SetText(YmdOf(c->GetDate()));
            updating_ = false;
            if ((x = Model(handle)) && x->Parent())
                app_->Send(x->Parent(), UI_NOTIFY, MakeCommandParam(x->Id(), code), handle);
        };
        // GTK's calendar reports a click on a day and a month scrolled alike: a day is chosen
        // by a double click.
        c->Bind(wxEVT_CALENDAR_SEL_CHANGED, [note](wxCalendarEvent &) { note(UI_MCN_SELCHANGE); });
        c->Bind(wxEVT_CALENDAR_DOUBLECLICKED, [note](wxCalendarEvent &) { note(UI_MCN_SELECT); });
    }
};

}  // namespace

std::unique_ptr<WxPeer> MakeCustomPeer(WxShared &shared) { return std::make_unique<CustomPeer>(shared); }
std::unique_ptr<WxPeer> MakeCalendarPeer(WxShared &shared) { return std::make_unique<CalendarPeer>(shared); }

}  // namespace wxpeer
