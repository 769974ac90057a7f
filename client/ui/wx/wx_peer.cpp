#include "client/ui/wx/wx_peer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <gtk/gtk.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/treectrl.h>
#include <wx/vlbox.h>

namespace wxpeer {

// The virtual key code of a wx key code; 0 for a key without one here.
int VirtualKey(int code) {
    if (code >= WXK_F1 && code <= WXK_F24) return VK_F1 + (code - WXK_F1);
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return code;
    if (code >= 'a' && code <= 'z') return code - 'a' + 'A';
    switch (code) {
    case WXK_BACK: return VK_BACK;
    case WXK_TAB: return VK_TAB;
    case WXK_RETURN: case WXK_NUMPAD_ENTER: return VK_RETURN;
    case WXK_ESCAPE: return VK_ESCAPE;
    case WXK_SPACE: return VK_SPACE;
    case WXK_END: return VK_END;
    case WXK_HOME: return VK_HOME;
    case WXK_LEFT: return VK_LEFT;
    case WXK_UP: return VK_UP;
    case WXK_RIGHT: return VK_RIGHT;
    case WXK_DOWN: return VK_DOWN;
    case WXK_INSERT: return VK_INSERT;
    case WXK_DELETE: return VK_DELETE;
    case WXK_PAGEUP: return VK_PRIOR;
    case WXK_PAGEDOWN: return VK_NEXT;
    default: return 0;
    }
}

// Colours of the painter are 0x00BBGGRR.
wxColour ToWx(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The native font of an interface font: the default one is the system's GUI font (what the
// native controls show); any other at its pixel height, as a control's own font is set.
wxFont NativeFont(const UiFont &f) {
    if (f == UiFont{}) return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    wxFont font(wxFontInfo(wxSize(0, std::max(f.height, 6)))
                    .FaceName(wxString::FromUTF8(f.face))
                    .Bold(f.bold)
                    .Italic(f.italic)
                    .Underlined(f.underline));
    return font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

// A text as it is drawn: in visual order already, so that GTK must not reorder it again.
wxString VisualText(const std::string &utf8) {
    return wxString::FromUTF8("\xE2\x80\xAD" + utf8 + "\xE2\x80\xAC");
}

// What a recording painter was asked to draw, drawn on a device context at (dx, dy).
void Replay(wxDC &dc, const std::vector<UiPainter::Op> &ops, int dx, int dy) {
    for (const auto &op : ops) {
        const UiRect &r = op.rect;
        if (op.what == "fill" || op.what == "frame") {
            if (op.what == "fill") dc.SetPen(*wxTRANSPARENT_PEN);
            else dc.SetPen(wxPen(ToWx(op.colour), std::max(op.pen_width, 1)));
            dc.SetBrush(wxBrush(ToWx(op.what == "fill" ? op.colour : op.background)));
            dc.DrawRectangle(r.left + dx, r.top + dy, r.Width(), r.Height());
        } else if (op.what == "line") {
            wxPenStyle style = op.pen_style == 4 ? wxPENSTYLE_DOT_DASH
                               : op.pen_style == 2 ? wxPENSTYLE_DOT
                               : op.pen_style == 1 ? wxPENSTYLE_SHORT_DASH : wxPENSTYLE_SOLID;
            dc.SetPen(wxPen(ToWx(op.colour), std::max(op.pen_width, 1), style));
            dc.DrawLine(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
        } else if (op.what == "image" && op.image && op.image->width > 0) {
            wxImage image(op.image->width, op.image->height);
            std::memcpy(image.GetData(), op.image->rgb.data(), op.image->rgb.size());
            dc.DrawBitmap(wxBitmap(image), r.left + dx, r.top + dy);
        } else if (op.what == "text") {
            // In the font the painter measured the text with (MeasureAdvance).
            dc.SetFont(NativeFont(op.font));
            dc.SetTextForeground(ToWx(op.colour));
            if (op.clipped)
                dc.SetClippingRegion(op.clip.left + dx, op.clip.top + dy, op.clip.Width(), op.clip.Height());
            if (op.opaque) {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(ToWx(op.background)));
                const UiRect &box = op.clipped ? op.clip : r;
                dc.DrawRectangle(box.left + dx, box.top + dy, box.Width(), box.Height());
            }
            dc.DrawText(VisualText(op.text), r.left + dx, r.top + dy);
            if (op.clipped) dc.DestroyClippingRegion();
        }
    }
}

wxDateTime DayOf(const std::string &ymd) {
    int y = 0, m = 0, d = 0;
    if (ymd.size() == 8 && std::sscanf(ymd.c_str(), "%4d%2d%2d", &y, &m, &d) == 3 && m >= 1 &&
        m <= 12 && d >= 1 && d <= wxDateTime::GetNumberOfDays(wxDateTime::Month(m - 1), y))
        return wxDateTime(wxDateTime::wxDateTime_t(d), wxDateTime::Month(m - 1), y);
    return wxDateTime::Today();
}

std::string YmdOf(const wxDateTime &t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.GetYear(), int(t.GetMonth()) + 1, t.GetDay());
    return text;
}

// A picture of the model as a bitmap, grey 192,192,192 its mask as in the bitmap files.
wxBitmap PictureBitmap(const UiImage &picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < size_t(picture.width) * size_t(picture.height) * 3)
        return wxBitmap();
    wxImage image(picture.width, picture.height, false);
    std::memcpy(image.GetData(), picture.rgb.data(), size_t(picture.width) * size_t(picture.height) * 3);
    image.SetMaskColour(192, 192, 192);
    return wxBitmap(image);
}

// A picture of the model on a button, grey 192,192,192 its mask as in the bitmap files.
// GTK's own image widget: wx's button bitmaps assume a button made with one.
void ShowPicture(wxButton *b, const UiImage &picture) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() < size_t(picture.width) * size_t(picture.height) * 3 || !GTK_IS_BUTTON(b->GetHandle()))
        return;
    GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, picture.width, picture.height);
    if (!pixbuf) return;
    guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t *from = &picture.rgb[(size_t(y) * size_t(picture.width) + size_t(x)) * 3];
            guchar *to = pixels + y * stride + x * 4;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = from[0] == 192 && from[1] == 192 && from[2] == 192 ? 0 : 255;
        }
    GtkWidget *image = gtk_image_new_from_pixbuf(pixbuf);
    g_object_unref(pixbuf);
    gtk_button_set_image(GTK_BUTTON(b->GetHandle()), image);
    // GTK hides button pictures by default.
    gtk_button_set_always_show_image(GTK_BUTTON(b->GetHandle()), TRUE);
}

// A button narrower or lower than GTK's padding and border allow (an edit's small companion
// button) loses them, so that GTK can draw it at the model's size.
void FitNarrowButton(const UiWindow &w, wxWindow *p) {
    if (w.Kind() != UiKind::Button || !GTK_IS_WIDGET(p->GetHandle())) return;
    int min_w = 0, min_h = 0;
    gtk_widget_get_preferred_width(p->GetHandle(), &min_w, nullptr);
    gtk_widget_get_preferred_height(p->GetHandle(), &min_h, nullptr);
    if (w.Rect().Width() >= min_w && w.Rect().Height() >= min_h) return;
    static GtkCssProvider *tight = [] {
        GtkCssProvider *css = gtk_css_provider_new();
        // No transition: the theme would otherwise ease the padding down over the first
        // frames, and the button's first allocation would still hold the theme's padding.
        gtk_css_provider_load_from_data(
            css, "button { padding: 0; margin: 0; border-width: 0; min-width: 0; min-height: 0; transition: none; }",
            -1, nullptr);
        return css;
    }();
    gtk_style_context_add_provider(gtk_widget_get_style_context(p->GetHandle()), GTK_STYLE_PROVIDER(tight),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// A check box's or radio button's label ends in an ellipsis where the model's width is less
// than the text needs: GTK then asks only for the indicator and the ellipsis, and does not
// squeeze the label below its own least width.
void FitCheckLabel(wxWindow *p) {
    if (!GTK_IS_BIN(p->GetHandle())) return;
    GtkWidget *label = gtk_bin_get_child(GTK_BIN(p->GetHandle()));
    if (label && GTK_IS_LABEL(label)) gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
}

// A byte offset of the model's text as characters of the native control.
long EditChars(const UiWindow &w, int bytes) {
    return long(wxString::FromUTF8(w.Text().substr(0, size_t(bytes))).length());
}

bool NeedsItsRoom(wxWindow *p) {
    return dynamic_cast<wxNotebook *>(p) || dynamic_cast<wxListBox *>(p) || dynamic_cast<wxVListBox *>(p) ||
           dynamic_cast<wxTreeCtrl *>(p) || dynamic_cast<wxGrid *>(p) || dynamic_cast<wxHtmlWindow *>(p);
}

namespace {

// The widget's own least size, asked of its class (its size request holds the size wx gave
// it last). GTK measures a hidden widget as 0 x 0: it is made visible for the question, kept
// from being mapped.
void LeastSize(wxWindow *p, int *least_w, int *least_h) {
    GtkWidget *g = GTK_WIDGET(p->GetHandle());
    const bool hidden = !gtk_widget_get_visible(g);
    if (hidden) {
        gtk_widget_set_child_visible(g, FALSE);
        gtk_widget_show(g);
    }
    int natural = 0;
    GTK_WIDGET_GET_CLASS(g)->get_preferred_width(g, least_w, &natural);
    GTK_WIDGET_GET_CLASS(g)->get_preferred_height(g, least_h, &natural);
    if (hidden) {
        gtk_widget_hide(g);
        gtk_widget_set_child_visible(g, TRUE);
    }
}

// A check box or radio button narrower than its indicator and the label's ellipsis: GTK
// cannot lay it out at that width.
bool TooNarrowForIndicator(const UiWindow &w, wxWindow *p) {
    if (!dynamic_cast<wxCheckBox *>(p) && !dynamic_cast<wxRadioButton *>(p)) return false;
    int least_w = 0, least_h = 0;
    LeastSize(p, &least_w, &least_h);
    return w.Rect().Width() < least_w;
}

}  // namespace

bool ShownNatively(const UiWindow &w, wxWindow *p) {
    if (!w.Visible()) return false;
    // An empty child (a pane closed to nothing) is hidden: GTK would keep it at the size it
    // had last and draw it there, behind its siblings.
    if (!p->IsTopLevel() && (w.Rect().Width() <= 0 || w.Rect().Height() <= 0)) return false;
    if (TooNarrowForIndicator(w, p)) return false;
    if (!NeedsItsRoom(p)) return true;
    int least_w = 0, least_h = 0;
    LeastSize(p, &least_w, &least_h);
    return w.Rect().Width() >= least_w && w.Rect().Height() >= least_h;
}

namespace {

const char *const kBarNames[2] = {"ui-horizontal-bar", "ui-vertical-bar"};

wxScrollBar *FindBar(wxWindow *p, bool vertical) {
    for (wxWindow *c : p->GetChildren())
        if (c->GetName() == kBarNames[vertical]) return static_cast<wxScrollBar *>(c);
    return nullptr;
}

}  // namespace

void WxPeer::PlaceScrollBars(UiWindow &w, wxWindow *p) {
    const int t = UiWindow::kScrollBarThickness;
    const int width = w.Rect().Width(), height = w.Rect().Height();
    for (bool vertical : {true, false}) {
        const UiWindow::ScrollBarState &b = w.ScrollBar(vertical);
        wxScrollBar *bar = FindBar(p, vertical);
        if (!b.shown) {
            if (bar) bar->Destroy();
            continue;
        }
        const bool other = w.ScrollBar(!vertical).shown;
        const int length = (vertical ? height : width) - (other ? t : 0);
        if (!bar) {
            // Made after the window's controls, so that it is drawn over those scrolled under it.
            bar = new wxScrollBar(p, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  vertical ? wxSB_VERTICAL : wxSB_HORIZONTAL, wxDefaultValidator,
                                  kBarNames[vertical]);
            const int handle = w.Handle();
            auto moved = [this, handle, vertical](wxScrollEvent &e) {
                if (updating_) return;
                if (UiWindow *x = Model(handle))
                    app_->Send(x, vertical ? UI_VSCROLL : UI_HSCROLL, UI_SB_THUMBPOSITION, e.GetPosition());
            };
            for (auto type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                              wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                              wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
                bar->Bind(type, moved);
        }
        // GTK is asked for the bar's least size before it is sized; a bar shorter than that
        // is not shown (the model shows bars only where the window has room for them).
        const wxSize least = bar->GetBestSize();
        if (length < (vertical ? least.y : least.x)) {
            bar->Hide();
            continue;
        }
        bar->SetScrollbar(b.position, b.page, b.range, b.page);
        if (vertical) bar->SetSize(width - t, 0, t, length);
        else bar->SetSize(0, height - t, length, t);
        bar->Show();
    }
}

void WxPeer::Update(UiWindow &w, wxWindow *p, UiChange what) {
    switch (what) {
    case UiChange::ScrollBars: PlaceScrollBars(w, p); break;
    case UiChange::Text:
        p->SetLabel(wxString::FromUTF8(w.Text()));
        // A check box's least width differs with and without a label.
        if (!p->IsTopLevel() && (dynamic_cast<wxCheckBox *>(p) || dynamic_cast<wxRadioButton *>(p)))
            p->Show(ShownNatively(w, p));
        break;
    case UiChange::Rect: {
        const UiRect &r = w.Rect();
        FitNarrowButton(w, p);
        // wxDefaultCoord keeps a combo at its natural height (see its Create); a rectangle
        // turned inside out is an empty one to GTK.
        p->SetSize(r.left, r.top, std::max(r.Width(), 0),
                   w.Kind() == UiKind::Combo ? wxDefaultCoord : std::max(r.Height(), 0));
        if (!p->IsTopLevel()) p->Show(ShownNatively(w, p));
        if (w.ScrollBar(true).shown || w.ScrollBar(false).shown) PlaceScrollBars(w, p);
        break;
    }
    case UiChange::Visible: p->Show(ShownNatively(w, p)); break;
    case UiChange::Enabled: p->Enable(w.Enabled()); break;
    case UiChange::Check:
    case UiChange::Items:
    case UiChange::Selection:
    case UiChange::Picture: break;  // shown by the kinds that have them
    case UiChange::Focus: p->SetFocus(); break;
    case UiChange::TitleMenu: break;  // built when it is shown
    case UiChange::Paint: p->Refresh(); break;
    case UiChange::Font:
        if (const UiFont *f = w.Font()) {
            p->SetFont(NativeFont(*f));
            p->Refresh();
            // Another font asks for another room.
            if (NeedsItsRoom(p)) p->Show(ShownNatively(w, p));
        }
        break;
    case UiChange::ToolTip:
        if (w.ToolTip().empty()) p->UnsetToolTip();
        else p->SetToolTip(wxString::FromUTF8(w.ToolTip()));
        break;
    case UiChange::Style:
        if (w.TextColour() != UiWindow::kDefaultTextColour) {
            p->SetForegroundColour(ToWx(w.TextColour()));
            p->Refresh();
        }
        break;
    }
}

std::string WxPeer::NativeText(const UiWindow &, wxWindow *p) { return p->GetLabel().utf8_string(); }

void WxPeer::Bind(wxWindow *p, const wxEventTypeTag<wxCommandEvent> &type, UiWindow &w) {
    int handle = w.Handle();
    p->Bind(type, [this, handle](wxCommandEvent &) {
        if (updating_) return;
        if (UiWindow *x = Model(handle)) app_->Click(x);
    });
}

void WxPeer::BindText(wxWindow *p, UiWindow &w) {
    int handle = w.Handle();
    p->Bind(wxEVT_TEXT, [this, handle, p](wxCommandEvent &) {
        if (updating_) return;
        UiWindow *x = Model(handle);
        if (!x) return;
        updating_ = true;
        if (auto *t = dynamic_cast<wxTextEntry *>(p)) x->SetText(t->GetValue().utf8_string());
        updating_ = false;
        // The model's caret is where the user's is, for a control that corrects the text.
        if (auto *t = dynamic_cast<wxTextCtrl *>(p)) SyncSelection(t, *x);
        // The style or the control may correct what the user put in (its peer then shows
        // the change).
        if (!app_->NoteUserEdit(x) || !(x = Model(handle))) return;
        if (x->Parent())
            app_->Send(x->Parent(), UI_COMMAND, MakeCommandParam(x->Id(), UI_EN_CHANGE), handle);
    });
}

void WxPeer::BindList(wxWindow *p, const wxEventTypeTag<wxCommandEvent> &type, UiWindow &w) {
    int handle = w.Handle();
    p->Bind(type, [this, handle](wxCommandEvent &e) {
        if (updating_) return;
        UiWindow *x = Model(handle);
        if (!x) return;
        updating_ = true;
        x->SetSelection(e.GetSelection());
        updating_ = false;
        if (x->Parent())
            app_->Send(x->Parent(), UI_COMMAND, MakeCommandParam(x->Id(), UI_LBN_SELCHANGE), handle);
    });
}

// The model's selection from the control's, in bytes.
void WxPeer::SyncSelection(wxTextCtrl *t, UiWindow &x) {
    long from = 0, to = 0;
    t->GetSelection(&from, &to);
    wxString v = t->GetValue();
    // GTK deletes the selected text before it reports the typed character: when the
    // control holds the model's text without the model's selection, with the caret where
    // the selection began, the model's selection stands, so that the character replaces it.
    const std::string &text = x.Text();
    const int start = x.SelStart(), end = x.SelEnd();
    if (start >= 0 && start < end && size_t(end) <= text.size() && from == to &&
        v.utf8_string() == text.substr(0, size_t(start)) + text.substr(size_t(end)) &&
        from == EditChars(x, start))
        return;
    auto bytes = [&](long chars) { return int(v.Left(size_t(chars)).utf8_string().size()); };
    updating_ = true;
    x.SetEditSelection(bytes(from), bytes(to));
    updating_ = false;
}

// A paint event draws what the window paints, replayed on the native window. A self-drawn
// control paints into its window's own painter (UiApp::Paint), and the texts that reached
// the screen are kept for NativeDrawnText; a popup or an owner-drawn child paints into a
// painter of the paint's own, sent with UI_PAINT.
void WxPeer::BindWheel(wxWindow *p, int handle) {
    p->Bind(wxEVT_MOUSEWHEEL, [this, handle](wxMouseEvent &e) {
        UiWindow *x = Model(handle);
        if (!x || e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
            e.Skip();
            return;
        }
        int delta = e.GetWheelDelta() > 0 ? e.GetWheelRotation() * 120 / e.GetWheelDelta() : 0;
        app_->MouseWheel(x, delta, e.GetX(), e.GetY());
    });
}

void WxPeer::BindReplayedPaint(wxWindow *p, int handle, bool self_drawn) {
    p->Bind(wxEVT_PAINT, [this, handle, p, self_drawn](wxPaintEvent &) {
        wxPaintDC dc(p);
        UiWindow *x = Model(handle);
        if (!x) return;
        if (!self_drawn) {
            UiPainter painter;
            app_->Send(x, UI_PAINT, int64_t(&painter), 0);
            Replay(dc, painter.Ops(), 0, 0);
            return;
        }
        app_->Paint(x);
        Replay(dc, PainterOf(*x).Ops(), 0, 0);
        // What reached the screen, for NativeDrawnText.
        std::string &drawn = drawn_[handle];
        drawn.clear();
        for (const auto &op : PainterOf(*x).Ops())
            if (op.what == "text") drawn += op.text;
    });
}

WxPeerTable::WxPeerTable(WxShared &shared) {
    auto add = [&](std::unique_ptr<WxPeer> peer, std::initializer_list<UiKind> kinds) {
        for (UiKind kind : kinds) by_kind_[kind] = peer.get();
        owned_.push_back(std::move(peer));
    };
    add(MakeWindowPeer(shared), {UiKind::Dialog, UiKind::PropertySheet, UiKind::Splitter, UiKind::Window,
                                 UiKind::View, UiKind::PropertyPage, UiKind::Toolbar, UiKind::Frame});
    add(MakeStaticPeer(shared), {UiKind::Static});
    add(MakeHtmlPeer(shared), {UiKind::Html, UiKind::WebBrowser});
    add(MakeLabelPeer(shared), {UiKind::Group, UiKind::StatusBar});
    add(MakeButtonPeer(shared), {UiKind::Button});
    add(MakeCheckPeer(shared), {UiKind::Check});
    add(MakeRadioPeer(shared), {UiKind::Radio});
    add(MakeEditPeer(shared), {UiKind::Edit});
    add(MakeComboPeer(shared), {UiKind::Combo});
    add(MakeListPeer(shared), {UiKind::ListBox, UiKind::ListView});
    add(MakeTreePeer(shared), {UiKind::Tree});
    add(MakeTabPeer(shared), {UiKind::Tab});
    add(MakeCustomPeer(shared), {UiKind::Custom});
    add(MakeCalendarPeer(shared), {UiKind::Calendar});
    add(MakeGridPeer(shared), {UiKind::Grid});
}

WxPeer *WxPeerTable::For(UiKind kind) const {
    auto at = by_kind_.find(kind);
    return at == by_kind_.end() ? nullptr : at->second;
}

}  // namespace wxpeer
