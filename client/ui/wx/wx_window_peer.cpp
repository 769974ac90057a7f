// The peers of windows that hold others: dialogs and frames at the top, popups, and the panels
// of child windows (owner-drawn ones painted by their window).
#include "client/ui/wx/wx_peer.h"

#include <utility>

#include <wx/popupwin.h>

namespace wxpeer {
namespace {

// A dialog or frame at the top: its text is its title.
class TopLevelPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &, wxWindow *, const wxPoint &, const wxSize &) override { return {}; }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        switch (what) {
        case UiChange::Text: static_cast<wxTopLevelWindow *>(p)->SetTitle(wxString::FromUTF8(w.Text())); break;
        case UiChange::Visible:
            p->Show(w.Visible());
            if (w.Visible()) p->Raise();
            break;
        default: WxPeer::Update(w, p, what); break;
        }
    }
    std::string NativeText(const UiWindow &, wxWindow *p) override {
        return static_cast<wxTopLevelWindow *>(p)->GetTitle().utf8_string();
    }
};

class WindowPeer : public WxPeer {
public:
    explicit WindowPeer(WxShared &shared) : WxPeer(shared), top_(shared) {}

    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        const UiRect &r = w.Rect();
        wxWindow *p = nullptr;
        switch (w.Kind()) {
        case UiKind::Dialog:
        case UiKind::PropertySheet:
            if (!parent) {
                p = new wxDialog(nullptr, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size,
                                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
                return {p, &top_};
            }
            [[fallthrough]];
        case UiKind::Splitter:  // a splitter that draws its borders paints like a window
        case UiKind::Window:
            if ((w.Style() & UI_POPUP) && !parent) {
                // A popup that never takes the focus, painted by its window.
                wxWindow *top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
                if (top) {
                    auto *popup = new wxPopupWindow(top, wxBORDER_NONE);
                    popup->SetSize(r.left, r.top, r.Width(), r.Height());
                    BindReplayedPaint(popup, w.Handle(), false);
                    p = popup;
                    break;
                }
            }
            if ((w.Style() & UI_OWNERDRAW) && parent) {
                // A child that paints itself; its right button goes to its window.
                auto *panel = new wxPanel(parent, wxID_ANY, pos, size);
                int handle = w.Handle();
                BindReplayedPaint(panel, handle, false);
                for (auto [type, message] : {std::pair{wxEVT_RIGHT_DOWN, int(UI_RBUTTONDOWN)},
                                             std::pair{wxEVT_LEFT_DOWN, int(UI_LBUTTONDOWN)},
                                             std::pair{wxEVT_LEFT_UP, int(UI_LBUTTONUP)}})
                    panel->Bind(type, [this, handle, message](wxMouseEvent &e) {
                        if (UiWindow *x = Model(handle))
                            app_->Send(x, message, 0, MakePointParam(e.GetX(), e.GetY()));
                    });
                if (w.Kind() == UiKind::Splitter)  // a splitter that draws itself drags its bars
                    panel->Bind(wxEVT_MOTION, [this, handle](wxMouseEvent &e) {
                        if (UiWindow *x = Model(handle))
                            app_->Send(x, UI_MOUSEMOVE, 0, MakePointParam(e.GetX(), e.GetY()));
                    });
                p = panel;
                break;
            }
            [[fallthrough]];
        case UiKind::View:
        case UiKind::PropertyPage:
        case UiKind::Toolbar:  // a strip that holds its tools as child windows
        case UiKind::Frame:
            if (!parent) return {new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size), &top_};
            p = new wxPanel(parent, wxID_ANY, pos, size);
            if (w.Kind() == UiKind::View) BindWheel(p, w.Handle()); // the wheel over a view scrolls it
            break;
        default: break;
        }
        return {p, this};
    }

private:
    TopLevelPeer top_;
};

}  // namespace

std::unique_ptr<WxPeer> MakeWindowPeer(WxShared &shared) { return std::make_unique<WindowPeer>(shared); }

}  // namespace wxpeer
