// The peers of windows that show or take a text: static texts and pictures, group and status
// labels, the HTML view, edits and combo boxes.
#include "client/ui/wx/wx_peer.h"

#include <wx/html/htmlwin.h>
#include <wx/statbmp.h>

#include "client/ui/resources.h"

namespace wxpeer {
namespace {

// A static text, or a picture field.
class StaticPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        wxWindow *p = nullptr;
        if (int picture = w.IconId(false); picture && w.Text().empty()) {
            // A picture field (a toolbar's bitmap field): the bitmap resource.
            UiImage image;
            wxBitmap bitmap;
            if (UiLoadPicture(BitmapPath(picture), &image)) bitmap = PictureBitmap(image);
            p = new wxStaticBitmap(parent, wxID_ANY, bitmap, pos, size);
            return {p, this};
        }
        // A static text shows "&" as it is: it never takes a mnemonic.
        p = new wxStaticText(parent, wxID_ANY, "", pos, size);
        static_cast<wxStaticText *>(p)->SetLabelText(wxString::FromUTF8(w.Text()));
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        if (what == UiChange::Text) static_cast<wxControl *>(p)->SetLabelText(wxString::FromUTF8(w.Text()));
        else WxPeer::Update(w, p, what);
    }
    std::string NativeText(const UiWindow &, wxWindow *p) override {
        return static_cast<wxControl *>(p)->GetLabelText().utf8_string();
    }
};

// A group's or status bar's label.
class LabelPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        return {new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size), this};
    }
};

class HtmlPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        // The HTML view: wxHtmlWindow shows local files and runs no scripts.
        return {new wxHtmlWindow(parent, wxID_ANY, pos, size, wxHW_DEFAULT_STYLE | wxBORDER_SUNKEN), this};
    }
    std::string NativeText(const UiWindow &, wxWindow *p) override {
        return static_cast<wxHtmlWindow *>(p)->ToText().utf8_string();  // the page's text
    }
};

class EditPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        long style = (w.Style() & UI_MULTILINE ? wxTE_MULTILINE : 0) |
                     (w.Style() & UI_PASSWORD ? wxTE_PASSWORD : 0) |
                     (w.Style() & UI_READONLY ? wxTE_READONLY : 0);
        wxWindow *p = new wxTextCtrl(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size, style);
        BindText(p, w);
        BindEditInput(static_cast<wxTextCtrl *>(p), w);
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        auto *t = static_cast<wxTextCtrl *>(p);
        switch (what) {
        case UiChange::Text:
            // GTK puts the caret at the start of a new value: the model's selection holds.
            t->ChangeValue(wxString::FromUTF8(w.Text()));
            t->SetSelection(EditChars(w, w.SelStart()), EditChars(w, w.SelEnd()));
            break;
        case UiChange::Selection: t->SetSelection(EditChars(w, w.SelStart()), EditChars(w, w.SelEnd())); break;
        case UiChange::Style:
            t->SetEditable(!(w.Style() & UI_READONLY));
            WxPeer::Update(w, p, what);
            break;
        default: WxPeer::Update(w, p, what); break;
        }
    }
    std::string NativeText(const UiWindow &, wxWindow *p) override {
        return static_cast<wxTextCtrl *>(p)->GetValue().utf8_string();
    }

private:
    // Characters and pastes go to the model's control first; an answer other than 0 takes them.
    void BindEditInput(wxTextCtrl *t, UiWindow &w) {
        int handle = w.Handle();
        t->Bind(wxEVT_CHAR, [this, handle, t](wxKeyEvent &e) {
            UiWindow *x = Model(handle);
            int code = e.GetKeyCode();
            char32_t ch = 0;
            if (e.GetUnicodeKey() != WXK_NONE) ch = char32_t(e.GetUnicodeKey());
            if (code > 0 && code < 0x20) ch = char32_t(code);  // Ctrl+letter and Backspace
            if (!x || ch == 0 || code == WXK_TAB || code == WXK_ESCAPE) {
                e.Skip();
                return;
            }
            SyncSelection(t, *x);
            if (app_->Send(x, UI_CHAR, int64_t(ch), 0) != 0) return;
            // Ctrl+A selects the whole text, whatever GTK's key theme binds to it (the Emacs
            // theme moves to the start of the line).
            if (ch == 1) {
                t->SelectAll();
                SyncSelection(t, *x);
                return;
            }
            e.Skip();
        });
        t->Bind(wxEVT_TEXT_PASTE, [this, handle, t](wxClipboardTextEvent &e) {
            UiWindow *x = Model(handle);
            if (!x) {
                e.Skip();
                return;
            }
            SyncSelection(t, *x);
            if (app_->Send(x, UI_PASTE, 0, 0) == 0) e.Skip();
        });
    }
};

class ComboPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        // A template's combo height includes its drop-down list; the box itself takes its
        // natural one-line height.
        wxWindow *p = new wxComboBox(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos,
                                     wxSize(size.x, wxDefaultCoord));
        BindText(p, w);
        BindList(p, wxEVT_COMBOBOX, w);
        BindDropDown(static_cast<wxComboBox *>(p), w);
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        auto *c = static_cast<wxComboBox *>(p);
        wxString text = wxString::FromUTF8(w.Text());
        switch (what) {
        case UiChange::Text: c->ChangeValue(text); break;
        case UiChange::Items: {
            wxArrayString items;
            for (const auto &s : w.Items()) items.Add(wxString::FromUTF8(s));
            c->Set(items);
            c->ChangeValue(text);
            break;
        }
        case UiChange::Selection:
            c->SetSelection(w.Selection() < 0 ? wxNOT_FOUND : w.Selection());
            c->ChangeValue(text);
            break;
        default: WxPeer::Update(w, p, what); break;
        }
    }
    std::string NativeText(const UiWindow &, wxWindow *p) override {
        return static_cast<wxComboBox *>(p)->GetValue().utf8_string();
    }
    int NativeSelection(const UiWindow &, wxWindow *p) override { return static_cast<wxComboBox *>(p)->GetSelection(); }

private:
    // The user's own opening and closing of a combo's list reach the model's state.
    void BindDropDown(wxComboBox *c, UiWindow &w) {
        int handle = w.Handle();
        c->Bind(wxEVT_COMBOBOX_DROPDOWN, [this, handle](wxCommandEvent &e) {
            e.Skip();
            if (UiWindow *x = Model(handle)) x->NoteDroppedDown(true);
        });
        c->Bind(wxEVT_COMBOBOX_CLOSEUP, [this, handle](wxCommandEvent &e) {
            e.Skip();
            if (UiWindow *x = Model(handle)) x->NoteDroppedDown(false);
        });
    }
};

}  // namespace

std::unique_ptr<WxPeer> MakeStaticPeer(WxShared &shared) { return std::make_unique<StaticPeer>(shared); }
std::unique_ptr<WxPeer> MakeLabelPeer(WxShared &shared) { return std::make_unique<LabelPeer>(shared); }
std::unique_ptr<WxPeer> MakeHtmlPeer(WxShared &shared) { return std::make_unique<HtmlPeer>(shared); }
std::unique_ptr<WxPeer> MakeEditPeer(WxShared &shared) { return std::make_unique<EditPeer>(shared); }
std::unique_ptr<WxPeer> MakeComboPeer(WxShared &shared) { return std::make_unique<ComboPeer>(shared); }

}  // namespace wxpeer
