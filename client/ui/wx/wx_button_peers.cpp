// The peers of buttons, check boxes and radio buttons.
#include "client/ui/wx/wx_peer.h"

#include "client/ui/resources.h"

namespace wxpeer {
namespace {

// Makes native buttons, check boxes and radio buttons for windows of the interface and carries
// later changes of the model into them. Create builds the control from the window's text, adjusts
// its fit, binds its command event to the window and returns it paired with the peer. Update
// handles the one change peculiar to its kind and leaves the rest to WxPeer. These classes add no
// fields, so window and control come in with each call.
class ButtonPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        wxWindow *p = new wxButton(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size);
        if (w.Style() & UI_DEFAULT) static_cast<wxButton *>(p)->SetDefault();
        if (w.Picture()) {
            // The window's own picture wins over the icon resource.
            ShowPicture(static_cast<wxButton *>(p), *w.Picture());
        } else if (int picture = w.IconId(false)) {
            // A picture button (a toolbar's): the bitmap resource.
            UiImage image;
            // If the bitmap does not load, the button keeps its text alone.
            if (UiLoadPicture(BitmapPath(picture), &image)) ShowPicture(static_cast<wxButton *>(p), image);
        }
        FitNarrowButton(w, p);
        Bind(p, wxEVT_BUTTON, w);
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        if (what == UiChange::Picture) {
            // With the picture gone from the model, the button goes on showing the last one.
            if (w.Picture()) ShowPicture(static_cast<wxButton *>(p), *w.Picture());
        } else {
            WxPeer::Update(w, p, what);
        }
    }
};

class CheckPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        wxWindow *p = new wxCheckBox(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size);
        FitCheckLabel(p);
        Bind(p, wxEVT_CHECKBOX, w);
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        // SetValue raises no wxEVT_CHECKBOX, so the change does not echo back. Any nonzero state
        // ticks the box: a model state of 2 reads back as 1 from NativeCheck.
        if (what == UiChange::Check) static_cast<wxCheckBox *>(p)->SetValue(w.Check() != 0);
        else WxPeer::Update(w, p, what);
    }
    int NativeCheck(const UiWindow &, wxWindow *p) override { return static_cast<wxCheckBox *>(p)->GetValue() ? 1 : 0; }
};

class RadioPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        wxWindow *p = new wxRadioButton(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size,
                                        (w.Style() & UI_GROUP) ? wxRB_GROUP : 0);
        FitCheckLabel(p);
        Bind(p, wxEVT_RADIOBUTTON, w);
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        // Only a set mark is passed on; checking one button natively clears the others of its
        // group.
        if (what != UiChange::Check) WxPeer::Update(w, p, what);
        else if (w.Check()) static_cast<wxRadioButton *>(p)->SetValue(true);
    }
    int NativeCheck(const UiWindow &, wxWindow *p) override { return static_cast<wxRadioButton *>(p)->GetValue() ? 1 : 0; }
};

}  // namespace

std::unique_ptr<WxPeer> MakeButtonPeer(WxShared &shared) { return std::make_unique<ButtonPeer>(shared); }
std::unique_ptr<WxPeer> MakeCheckPeer(WxShared &shared) { return std::make_unique<CheckPeer>(shared); }
std::unique_ptr<WxPeer> MakeRadioPeer(WxShared &shared) { return std::make_unique<RadioPeer>(shared); }

}  // namespace wxpeer
