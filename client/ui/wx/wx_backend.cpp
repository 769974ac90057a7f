#include "client/ui/wx/wx_backend.h"

#include "client/ui/grid.h"
#include "client/ui/painter.h"
#include "client/ui/picture.h"

#include <set>
#include <spawn.h>
#include <sys/wait.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <wx/wx.h>
#include <wx/calctrl.h>
#include <wx/statbmp.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/grid.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/notebook.h>
#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/treectrl.h>
#include <wx/clipbrd.h>
#include <wx/popupwin.h>
#include <wx/vlbox.h>
#include <wx/dcgraph.h>
#include <wx/filename.h>
#include <wx/graphics.h>
#include <wx/html/htmlwin.h>
#include <wx/html/htmprint.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <tuple>

#include "client/ui/resources.h"

extern char **environ;

namespace {

bool g_started = false;
int g_gtk_problems = 0;

// Every critical or warning line (GTK, GDK, GLib) is counted, then written as before. GTK logs
// through the structured writer, so the count sits there.
GLogWriterOutput CountingLogWriter(GLogLevelFlags level, const GLogField *fields, gsize count, gpointer data) {
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) ++g_gtk_problems;
    return g_log_writer_default(level, fields, count, data);
}

// Starts wxWidgets once per process; X11 is asked for, since under Wayland a program
// cannot place its top-level windows.
bool StartWx() {
    if (g_started) return true;
    static bool writer = false;
    if (!writer) g_log_set_writer_func(CountingLogWriter, nullptr, nullptr);
    writer = true;
    setenv("GDK_BACKEND", "x11", 1);
    static int argc = 1;
    static char name[] = "korvella";
    static char *argv[] = {name, nullptr};
    if (!wxApp::GetInstance()) wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "ui: wxWidgets cannot start (no display?)\n");
        return false;
    }
    wxInitAllImageHandlers();
    // A failed wx assertion is logged, never shown as a box that waits for a user.
    wxSetAssertHandler([](const wxString &file, int line, const wxString &, const wxString &cond,
                          const wxString &msg) {
        std::fprintf(stderr, "ui: wx assertion %s:%d %s %s\n", file.utf8_str().data(), line,
                     cond.utf8_str().data(), msg.utf8_str().data());
    });
    static wxGUIEventLoop *loop = new wxGUIEventLoop;
    wxEventLoopBase::SetActive(loop);
    g_started = true;
    return true;
}

bool OnPath(const char *tool) {
    const char *path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t start = 0;
    while (start <= p.size()) {
        size_t colon = p.find(':', start);
        std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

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
// An owner-drawn list of variable-height lines: the window of the tree measures and draws
// each line (UI_DRAWITEM into a recording painter, replayed here).
class OwnerDrawnList : public wxVListBox {
public:
    OwnerDrawnList(wxWindow *parent, const wxPoint &pos, const wxSize &size, UiApp *app, int handle)
        : wxVListBox(parent, wxID_ANY, pos, size, wxBORDER_SIMPLE), app_(app), handle_(handle) {}

protected:
    wxCoord OnMeasureItem(size_t n) const override {
        UiWindow *w = app_ ? app_->FromHandle(handle_) : nullptr;
        return w ? std::max(w->ItemHeight(int(n)), 1) : 1;
    }
    void OnDrawItem(wxDC &dc, const wxRect &rect, size_t n) const override {
        UiWindow *w = app_ ? app_->FromHandle(handle_) : nullptr;
        if (!w) return;
        UiPainter painter;
        UiDrawItem item{&painter, int(n), {0, 0, rect.width, rect.height}, UI_ODA_DRAWENTIRE, 0};
        if (IsSelected(n)) item.state |= UI_ODS_SELECTED;
        if (IsCurrent(n) && HasFocus()) item.state |= UI_ODS_FOCUS;
        if (!w->Enabled()) item.state |= UI_ODS_DISABLED;
        app_->Send(w, UI_DRAWITEM, 0, int64_t(&item));
        Replay(dc, painter.Ops(), rect.x, rect.y);
    }
    void OnDrawBackground(wxDC &, const wxRect &, size_t) const override {}

private:
    UiApp *app_;
    int handle_;
};

class WxBackend : public UiBackend {
public:
    explicit WxBackend(bool virtual_clock) : virtual_(virtual_clock) {
        ok_ = StartWx();
        start_ = std::chrono::steady_clock::now();
    }
    const char *Name() const override { return "wx"; }
    void Attach(UiApp &app) override { app_ = &app; }

    // A notebook or a scrolling list smaller than its tab strip or scroll bars need makes GTK
    // distribute negative sizes (gtk_box_gadget_distribute): until its rectangle holds what
    // GTK asks for it, it stays hidden.
    static bool NeedsItsRoom(wxWindow *p) {
        return dynamic_cast<wxNotebook *>(p) || dynamic_cast<wxListBox *>(p) || dynamic_cast<wxVListBox *>(p) ||
               dynamic_cast<wxTreeCtrl *>(p) || dynamic_cast<wxGrid *>(p) || dynamic_cast<wxHtmlWindow *>(p);
    }
    static bool ShownNatively(const UiWindow &w, wxWindow *p) {
        if (!w.Visible()) return false;
        if (!NeedsItsRoom(p)) return true;
        GtkRequisition least{0, 0};
        gtk_widget_get_preferred_size(GTK_WIDGET(p->GetHandle()), &least, nullptr);
        return w.Rect().Width() >= least.width && w.Rect().Height() >= least.height;
    }

    void CreatePeer(UiWindow &w) override {
        if (!ok_) return;
        wxWindow *parent = w.Parent() ? static_cast<wxWindow *>(w.Parent()->peer) : nullptr;
        const UiRect &r = w.Rect();
        wxPoint pos(r.left, r.top);
        wxSize size(std::max(r.Width(), 0), std::max(r.Height(), 0));
        wxWindow *p = nullptr;
        switch (w.Kind()) {
        case UiKind::Dialog:
        case UiKind::PropertySheet:
            if (!parent) {
                p = new wxDialog(nullptr, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size,
                                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
                break;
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
                    int handle = w.Handle();
                    popup->Bind(wxEVT_PAINT, [this, handle, popup](wxPaintEvent &) {
                        wxPaintDC dc(popup);
                        UiWindow *x = Model(handle);
                        if (!x) return;
                        UiPainter painter;
                        app_->Send(x, UI_PAINT, int64_t(&painter), 0);
                        Replay(dc, painter.Ops(), 0, 0);
                    });
                    p = popup;
                    break;
                }
            }
            if ((w.Style() & UI_OWNERDRAW) && parent) {
                // A child that paints itself; its right button goes to its window.
                auto *panel = new wxPanel(parent, wxID_ANY, pos, size);
                int handle = w.Handle();
                panel->Bind(wxEVT_PAINT, [this, handle, panel](wxPaintEvent &) {
                    wxPaintDC dc(panel);
                    UiWindow *x = Model(handle);
                    if (!x) return;
                    UiPainter painter;
                    app_->Send(x, UI_PAINT, int64_t(&painter), 0);
                    Replay(dc, painter.Ops(), 0, 0);
                });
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
            if (!parent) p = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size);
            else p = new wxPanel(parent, wxID_ANY, pos, size);
            break;
        case UiKind::Static:
            if (int picture = w.IconId(false); picture && w.Text().empty()) {
                // A picture field (a toolbar's bitmap field): the bitmap resource.
                UiImage image;
                wxBitmap bitmap;
                if (UiLoadPicture(BitmapPath(picture), &image)) bitmap = PictureBitmap(image);
                p = new wxStaticBitmap(parent, wxID_ANY, bitmap, pos, size);
                break;
            }
            // A static text shows "&" as it is: it never takes a mnemonic.
            p = new wxStaticText(parent, wxID_ANY, "", pos, size);
            static_cast<wxStaticText *>(p)->SetLabelText(wxString::FromUTF8(w.Text()));
            break;
        case UiKind::Html:
        case UiKind::WebBrowser:
            // The HTML view: wxHtmlWindow shows local files and runs no scripts.
            p = new wxHtmlWindow(parent, wxID_ANY, pos, size, wxHW_DEFAULT_STYLE | wxBORDER_SUNKEN);
            break;
        case UiKind::Group:
        case UiKind::StatusBar:
            p = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size);
            break;
        case UiKind::Button:
            p = new wxButton(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size);
            if (w.Style() & UI_DEFAULT) static_cast<wxButton *>(p)->SetDefault();
            if (w.Picture()) {
                ShowPicture(static_cast<wxButton *>(p), *w.Picture());
            } else if (int picture = w.IconId(false)) {
                // A picture button (a toolbar's): the bitmap resource.
                UiImage image;
                if (UiLoadPicture(BitmapPath(picture), &image)) ShowPicture(static_cast<wxButton *>(p), image);
            }
            FitNarrowButton(w, p);
            Bind(p, wxEVT_BUTTON, w);
            break;
        case UiKind::Check:
            p = new wxCheckBox(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size);
            Bind(p, wxEVT_CHECKBOX, w);
            break;
        case UiKind::Radio:
            p = new wxRadioButton(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size,
                                  (w.Style() & UI_GROUP) ? wxRB_GROUP : 0);
            Bind(p, wxEVT_RADIOBUTTON, w);
            break;
        case UiKind::Edit: {
            long style = (w.Style() & UI_MULTILINE ? wxTE_MULTILINE : 0) |
                         (w.Style() & UI_PASSWORD ? wxTE_PASSWORD : 0) |
                         (w.Style() & UI_READONLY ? wxTE_READONLY : 0);
            p = new wxTextCtrl(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos, size, style);
            BindText(p, w);
            BindEditInput(static_cast<wxTextCtrl *>(p), w);
            break;
        }
        case UiKind::Combo:
            // A template's combo height includes its drop-down list; the box itself takes its
            // natural one-line height.
            p = new wxComboBox(parent, wxID_ANY, wxString::FromUTF8(w.Text()), pos,
                               wxSize(size.x, wxDefaultCoord));
            BindText(p, w);
            BindList(p, wxEVT_COMBOBOX, w);
            BindDropDown(static_cast<wxComboBox *>(p), w);
            break;
        case UiKind::ListBox:
            if (w.Style() & UI_OWNERDRAW) {
                auto *l = new OwnerDrawnList(parent, pos, size, app_, w.Handle());
                l->SetItemCount(w.Items().size());
                BindOwnerDrawn(l, w);
                p = l;
                break;
            }
            [[fallthrough]];
        case UiKind::ListView:
            p = new wxListBox(parent, wxID_ANY, pos, size, 0, nullptr,
                              w.Style() & (UI_MULTISELECT | UI_EXTENDEDSELECT) ? wxLB_EXTENDED : wxLB_SINGLE);
            BindList(p, wxEVT_LISTBOX, w);
            {
                // A line double-clicked or activated: the model hears it as a double click
                // on that line's place.
                int handle = w.Handle();
                p->Bind(wxEVT_LISTBOX_DCLICK, [this, handle](wxCommandEvent &e) {
                    UiWindow *x = Model(handle);
                    if (!x || e.GetSelection() < 0) return;
                    UiRect r = x->ItemRect(e.GetSelection());
                    app_->DoubleClick(x, r.left + 2, r.top + r.Height() / 2);
                });
            }
            break;
        case UiKind::Tree:
            p = new wxTreeCtrl(parent, wxID_ANY, pos, size, wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
            static_cast<wxTreeCtrl *>(p)->AddRoot("");
            {
                // The user's choice (a click, the tree's own arrow keys) reaches the tree itself.
                int handle = w.Handle();
                p->Bind(wxEVT_TREE_SEL_CHANGED, [this, handle](wxTreeEvent &e) {
                    if (updating_) return;
                    UiWindow *x = Model(handle);
                    const std::vector<wxTreeItemId> &ids = tree_ids_[handle];
                    auto at = std::find(ids.begin(), ids.end(), e.GetItem());
                    if (!x || at == ids.end() || x->TreeSelection() == int(at - ids.begin())) return;
                    bool arrow = wxGetKeyState(WXK_UP) || wxGetKeyState(WXK_DOWN);
                    app_->ChooseTreeItem(x, int(at - ids.begin()), arrow);
                });
                // An item opened: the owner hears of it after the native event, for the
                // children it adds rebuild the native items.
                p->Bind(wxEVT_TREE_ITEM_EXPANDING, [this, handle, p](wxTreeEvent &e) {
                    if (updating_) return;
                    const std::vector<wxTreeItemId> &ids = tree_ids_[handle];
                    auto at = std::find(ids.begin(), ids.end(), e.GetItem());
                    if (at == ids.end()) return;
                    int index = int(at - ids.begin());
                    p->CallAfter([this, handle, index] {
                        if (UiWindow *x = Model(handle)) app_->ExpandTreeItem(x, index);
                    });
                });
            }
            break;
        case UiKind::Tab: {
            p = new wxNotebook(parent, wxID_ANY, pos, size);
            // Scroll arrows instead of a strip as wide as all its tabs: the notebook asks for
            // less room than a narrow form gives it.
            gtk_notebook_set_scrollable(GTK_NOTEBOOK(p->GetHandle()), TRUE);
            int handle = w.Handle();
            // A tab the user chose: the model hears of it as of a list line clicked.
            p->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this, handle](wxBookCtrlEvent &e) {
                if (updating_) return;
                UiWindow *x = Model(handle);
                if (!x) return;
                updating_ = true;
                x->SetSelection(e.GetSelection());
                updating_ = false;
                if (x->Parent())
                    app_->Send(x->Parent(), UI_COMMAND, MakeCommandParam(x->Id(), UI_LBN_SELCHANGE), handle);
            });
            break;
        }
        case UiKind::Custom:
            p = new wxWindow(parent, wxID_ANY, pos, size, wxFULL_REPAINT_ON_RESIZE);
            BindCustom(p, w);
            break;
        case UiKind::Calendar:
            p = new wxCalendarCtrl(parent, wxID_ANY, DayOf(w.Text()), pos, size);
            BindCalendar(static_cast<wxCalendarCtrl *>(p), w);
            break;
        case UiKind::Grid: {
            auto *g = new wxGrid(parent, wxID_ANY, pos, size);
            g->CreateGrid(0, 0);
            g->EnableEditing(false);
            g->SetRowLabelSize(0);
            g->EnableDragColMove(true);
            g->EnableDragRowSize(false);
            p = g;
            BindGrid(g, w);
            break;
        }
        }
        if (!p) return;
        w.peer = p;
        handles_[p] = w.Handle();
        if (!ShownNatively(w, p)) p->Hide();
        if (!w.Enabled()) p->Disable();
        {
            // The native focus moves with Tab and clicks: the tree follows it.
            int handle = w.Handle();
            p->Bind(wxEVT_SET_FOCUS, [this, handle](wxFocusEvent &e) {
                e.Skip();
                UiWindow *x = Model(handle);
                if (!x || updating_ || app_->Focus() == x) return;
                updating_ = true;
                app_->SetFocus(x);
                updating_ = false;
            });
        }
        if (p->IsTopLevel()) {
            int handle = w.Handle();
            // The screens' key filters see a native key before the dialog and the control.
            p->Bind(wxEVT_CHAR_HOOK, [this, p](wxKeyEvent &e) {
                UiKey key;
                key.vk = VirtualKey(e.GetKeyCode());
                key.scan = int(e.GetRawKeyFlags());
                key.modifiers = (e.ShiftDown() ? unsigned(UI_MOD_SHIFT) : 0u) |
                                (e.ControlDown() ? unsigned(UI_MOD_CTRL) : 0u) |
                                (e.AltDown() ? unsigned(UI_MOD_ALT) : 0u) |
                                (wxGetKeyState(WXK_CAPITAL) ? unsigned(UI_MOD_CAPS) : 0u);
                key.ch = e.GetUnicodeKey() == WXK_NONE ? 0 : char32_t(e.GetUnicodeKey());
                app_->SetModifiers(key.modifiers);
                if (key.vk == VK_INSERT) app_->ToggleInsert();
                if (key.vk != 0 && app_->FilterKey(key)) return;
                // Ctrl+A in a text field selects its whole text, whatever GTK's key theme binds
                // to it (the Emacs theme moves to the start of the line).
                auto *text = dynamic_cast<wxTextCtrl *>(wxWindow::FindFocus());
                if (key.vk == 'A' && key.modifiers == UI_MOD_CTRL && text && wxGetTopLevelParent(text) == p) {
                    text->SelectAll();
                    auto known = handles_.find(text);
                    if (UiWindow *x = known != handles_.end() ? Model(known->second) : nullptr)
                        x->SetEditSelection(0, int(x->Text().size()));
                    return;
                }
                e.Skip();
            });
            // The title area's menu: GTK leaves the title bar to the window manager, so a right
            // click on the window's own surface (not on a control) shows it.
            p->Bind(wxEVT_CONTEXT_MENU, [this, handle, p](wxContextMenuEvent &e) {
                UiWindow *x = Model(handle);
                if (!x || e.GetEventObject() != p || x->TitleMenu().empty()) {
                    e.Skip();
                    return;
                }
                wxMenu menu;
                std::map<int, int> ids;  // wx item id -> command id
                for (const auto &item : x->TitleMenu()) {
                    if (item.id == 0) {
                        menu.AppendSeparator();
                        continue;
                    }
                    wxMenuItem *mi = menu.Append(wxID_ANY, wxString::FromUTF8(item.text));
                    ids[mi->GetId()] = item.id;
                }
                int chosen = p->GetPopupMenuSelectionFromUser(menu);
                auto it = ids.find(chosen);
                if (it != ids.end())
                    if (UiWindow *y = Model(handle)) app_->ChooseTitleMenuItem(y, it->second);
            });
            p->Bind(wxEVT_CLOSE_WINDOW, [this, handle](wxCloseEvent &e) {
                // The close box acts as Cancel; the interface decides what goes.
                if (UiWindow *x = app_->FromHandle(handle))
                    app_->Send(x, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
                e.Veto();
            });
        }
    }

    void DestroyPeer(UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (!p) return;
        handles_.erase(p);
        drawn_.erase(w.Handle());
        w.peer = nullptr;
        p->Destroy();
    }

    void Update(UiWindow &w, UiChange what) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (!p || updating_) return;
        updating_ = true;
        wxString text = wxString::FromUTF8(w.Text());
        switch (what) {
        case UiChange::Text:
            if (auto *cal = dynamic_cast<wxCalendarCtrl *>(p)) cal->SetDate(DayOf(w.Text()));
            else if (dynamic_cast<wxGrid *>(p)) break;
            else if (w.Kind() == UiKind::Custom) p->Refresh();
            else if (auto *t = dynamic_cast<wxTextCtrl *>(p)) {
                // GTK puts the caret at the start of a new value: the model's selection holds.
                t->ChangeValue(text);
                t->SetSelection(EditChars(w, w.SelStart()), EditChars(w, w.SelEnd()));
            } else if (auto *c = dynamic_cast<wxComboBox *>(p)) c->ChangeValue(text);
            else if (auto *t = dynamic_cast<wxTopLevelWindow *>(p)) t->SetTitle(text);
            else if (auto *c = dynamic_cast<wxControl *>(p); c && w.Kind() == UiKind::Static) c->SetLabelText(text);
            else p->SetLabel(text);
            break;
        case UiChange::Rect: {
            const UiRect &r = w.Rect();
            FitNarrowButton(w, p);
            // wxDefaultCoord keeps a combo at its natural height (see CreatePeer); a rectangle
            // turned inside out is an empty one to GTK.
            p->SetSize(r.left, r.top, std::max(r.Width(), 0),
                       w.Kind() == UiKind::Combo ? wxDefaultCoord : std::max(r.Height(), 0));
            if (NeedsItsRoom(p)) p->Show(ShownNatively(w, p));
            break;
        }
        case UiChange::Visible:
            p->Show(ShownNatively(w, p));
            if (w.Visible() && dynamic_cast<wxTopLevelWindow *>(p)) p->Raise();
            break;
        case UiChange::Enabled: p->Enable(w.Enabled()); break;
        case UiChange::Check:
            if (auto *g = dynamic_cast<wxGrid *>(p)) {
                if (auto *model = dynamic_cast<UiGrid *>(&w)) FillGrid(g, *model);
            } else if (auto *c = dynamic_cast<wxCheckBox *>(p)) c->SetValue(w.Check() != 0);
            else if (auto *r = dynamic_cast<wxRadioButton *>(p)) {
                if (w.Check()) r->SetValue(true);
            }
            break;
        case UiChange::Items: {
            if (auto *g = dynamic_cast<wxGrid *>(p)) {
                if (auto *model = dynamic_cast<UiGrid *>(&w)) FillGrid(g, *model);
                break;
            }
            wxArrayString items;
            for (const auto &s : w.Items()) items.Add(wxString::FromUTF8(s));
            if (auto *v = dynamic_cast<OwnerDrawnList *>(p)) {
                v->SetItemCount(w.Items().size());
                v->RefreshAll();
            } else if (auto *l = dynamic_cast<wxListBox *>(p)) l->Set(items);
            else if (auto *n = dynamic_cast<wxNotebook *>(p)) {
                // A tab strip: one empty page a tab, the strip's own selection kept.
                n->DeleteAllPages();
                for (const auto &t : items) n->AddPage(new wxPanel(n), t);
                if (w.Selection() >= 0 && size_t(w.Selection()) < n->GetPageCount())
                    n->ChangeSelection(size_t(w.Selection()));
                n->Show(ShownNatively(w, n));
            }
            else if (auto *c = dynamic_cast<wxComboBox *>(p)) {
                c->Set(items);
                c->ChangeValue(text);
            } else if (auto *t = dynamic_cast<wxTreeCtrl *>(p)) {
                bool was = updating_;
                updating_ = true;  // the rebuild is no choice of the user
                t->DeleteChildren(t->GetRootItem());
                std::vector<wxTreeItemId> &ids = tree_ids_[w.Handle()];
                ids.clear();
                // The theme's icons the items index; one not found leaves its items bare.
                std::vector<int> icons;
                if (!w.TreeIcons().empty()) {
                    auto *list = new wxImageList(16, 16);
                    for (const std::string &name : w.TreeIcons()) {
                        wxBitmap b = wxArtProvider::GetBitmap(wxString::FromUTF8(name), wxART_OTHER, wxSize(16, 16));
                        icons.push_back(b.IsOk() ? list->Add(b) : -1);
                    }
                    t->AssignImageList(list);
                }
                for (const auto &item : w.TreeItems()) {
                    ids.push_back(t->AppendItem(item.parent < 0 ? t->GetRootItem() : ids[size_t(item.parent)],
                                                wxString::FromUTF8(item.text)));
                    if (item.bold) t->SetItemBold(ids.back(), true);
                    if (item.has_children) t->SetItemHasChildren(ids.back(), true);
                    if (item.image >= 0 && size_t(item.image) < icons.size() && icons[size_t(item.image)] >= 0)
                        t->SetItemImage(ids.back(), icons[size_t(item.image)]);
                }
                for (size_t i = ids.size(); i-- > 0;)  // the deepest first
                    if (w.TreeItems()[i].expanded) t->Expand(ids[i]);
                if (w.TreeSelection() >= 0 && size_t(w.TreeSelection()) < ids.size())
                    t->SelectItem(ids[size_t(w.TreeSelection())]);
                updating_ = was;
            }
            break;
        }
        case UiChange::Selection:
            if (auto *g = dynamic_cast<wxGrid *>(p)) {
                if (auto *model = dynamic_cast<UiGrid *>(&w)) ShowGridCursor(g, *model);
            } else if (auto *v = dynamic_cast<OwnerDrawnList *>(p)) {
                v->SetSelection(w.Selection());
                if (w.TopIndex() >= 0 && size_t(w.TopIndex()) < w.Items().size()) v->ScrollToRow(size_t(w.TopIndex()));
            } else if (auto *l = dynamic_cast<wxListBox *>(p)) {
                for (size_t i = 0; i < w.Items().size(); ++i) {
                    if (w.IsSelected(int(i))) l->SetSelection(int(i));
                    else l->Deselect(int(i));
                }
            } else if (auto *c = dynamic_cast<wxComboBox *>(p)) {
                c->SetSelection(w.Selection() < 0 ? wxNOT_FOUND : w.Selection());
                c->ChangeValue(text);
            } else if (auto *n = dynamic_cast<wxNotebook *>(p)) {
                if (w.Selection() >= 0 && size_t(w.Selection()) < n->GetPageCount())
                    n->ChangeSelection(size_t(w.Selection()));
            } else if (auto *tree = dynamic_cast<wxTreeCtrl *>(p)) {
                const std::vector<wxTreeItemId> &ids = tree_ids_[w.Handle()];
                bool was = updating_;
                updating_ = true;
                if (w.TreeSelection() >= 0 && size_t(w.TreeSelection()) < ids.size())
                    tree->SelectItem(ids[size_t(w.TreeSelection())]);
                else tree->UnselectAll();
                updating_ = was;
            } else if (auto *t = dynamic_cast<wxTextCtrl *>(p)) {
                t->SetSelection(EditChars(w, w.SelStart()), EditChars(w, w.SelEnd()));
            }
            break;
        case UiChange::Focus: p->SetFocus(); break;
        case UiChange::TitleMenu: break;  // built when it is shown
        case UiChange::Paint:
            if (auto *v = dynamic_cast<OwnerDrawnList *>(p)) v->RefreshAll();
            else p->Refresh();
            break;
        case UiChange::Font:
            if (const UiFont *f = w.Font()) {
                p->SetFont(NativeFont(*f));
                p->Refresh();
            }
            break;
        case UiChange::Picture:
            if (auto *b = dynamic_cast<wxButton *>(p); b && w.Picture()) ShowPicture(b, *w.Picture());
            break;
        case UiChange::ToolTip:
            if (w.ToolTip().empty()) p->UnsetToolTip();
            else p->SetToolTip(wxString::FromUTF8(w.ToolTip()));
            break;
        case UiChange::Style:
            if (auto *t = dynamic_cast<wxTextCtrl *>(p)) t->SetEditable(!(w.Style() & UI_READONLY));
            if (w.TextColour() != UiWindow::kDefaultTextColour) {
                p->SetForegroundColour(ToWx(w.TextColour()));
                p->Refresh();
            }
            break;
        }
        updating_ = false;
    }

    void Invalidate(UiWindow &w, const UiRect &r) override {
        if (auto *p = static_cast<wxWindow *>(w.peer)) p->RefreshRect(wxRect(r.left, r.top, r.Width(), r.Height()));
    }
    // GTK draws only in paint events: the part is painted again, and the window's paint
    // draws what it drew (its caret) from its state.
    void ShowDrawing(UiWindow &w, const UiRect &r) override { Invalidate(w, r); }
    bool SetClipboard(const std::string &text) override {
        if (!ok_ || !wxTheClipboard->Open()) return false;
        bool put = wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
        // The text stays on the X clipboard after the program ends.
        wxTheClipboard->Flush();
        wxTheClipboard->Close();
        return put;
    }

    int MeasureAdvance(const UiFont &font, char32_t ch) override {
        if (!ok_) return -1;
        auto key = std::make_tuple(font.face, font.height, font.bold, font.italic, ch);
        auto at = advances_.find(key);
        if (at != advances_.end()) return at->second;
        wxScreenDC dc;
        dc.SetFont(NativeFont(font));
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(wxString(wxUniChar(ch)), &w, &h);
        return advances_[key] = int(w);
    }
    int MeasureText(const UiFont &font, const std::string &text) override {
        if (!ok_) return -1;
        auto key = std::make_tuple(font.face, font.height, font.bold, font.italic, text);
        auto at = widths_.find(key);
        if (at != widths_.end()) return at->second;
        if (widths_.size() >= 4096) widths_.clear();  // a bound on the texts remembered
        wxScreenDC dc;
        dc.SetFont(NativeFont(font));
        wxCoord w = 0, h = 0;
        dc.GetTextExtent(VisualText(text), &w, &h);
        return widths_[key] = int(w);
    }

    bool ProcessNative() override {
        if (!ok_) return false;
        // A native event's handler may run a modal loop of its own (a button clicked with the
        // mouse opens a progress window): that loop needs the events and the clock as much as
        // the outer one, so a nested call dispatches too. Idle processing stays with the
        // outermost call.
        ++native_depth_;
        bool any = false;
        auto *loop = wxEventLoopBase::GetActive();
        while (loop && loop->Pending()) {
            loop->Dispatch();
            any = true;
        }
        if (wxTheApp) {
            if (wxTheApp->HasPendingEvents()) {
                wxTheApp->ProcessPendingEvents();  // what CallAfter queued
                any = true;
            }
            if (native_depth_ == 1) wxTheApp->ProcessIdle();
        }
        if (!virtual_ && app_) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start_).count();
            if (ms > app_->Now()) app_->AdvanceClock(ms - app_->Now());
        }
        --native_depth_;
        return any;
    }

    bool WaitNative() override {
        if (!ok_ || virtual_) return false;
        if (auto *loop = wxEventLoopBase::GetActive()) loop->DispatchTimeout(50);
        return true;
    }

    std::string NativeText(const UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (!p) return w.Text();
        if (auto *c = dynamic_cast<wxCalendarCtrl *>(p)) return YmdOf(c->GetDate());
        if (w.Kind() == UiKind::Custom) return w.Text();  // what it draws
        if (auto *h = dynamic_cast<wxHtmlWindow *>(p)) return h->ToText().utf8_string();  // the page's text
        if (auto *t = dynamic_cast<wxTextCtrl *>(p)) return t->GetValue().utf8_string();
        if (auto *c = dynamic_cast<wxComboBox *>(p)) return c->GetValue().utf8_string();
        if (auto *t = dynamic_cast<wxTopLevelWindow *>(p)) return t->GetTitle().utf8_string();
        if (auto *c = dynamic_cast<wxControl *>(p); c && w.Kind() == UiKind::Static) return c->GetLabelText().utf8_string();
        return p->GetLabel().utf8_string();
    }
    int NativeCheck(const UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (auto *c = dynamic_cast<wxCheckBox *>(p)) return c->GetValue() ? 1 : 0;
        if (auto *r = dynamic_cast<wxRadioButton *>(p)) return r->GetValue() ? 1 : 0;
        return w.Check();
    }
    int NativeSelection(const UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (auto *v = dynamic_cast<OwnerDrawnList *>(p)) return v->GetSelection();
        if (auto *l = dynamic_cast<wxListBox *>(p)) {
            wxArrayInt sel;
            return l->GetSelections(sel) > 0 ? sel[0] : -1;
        }
        if (auto *c = dynamic_cast<wxComboBox *>(p)) return c->GetSelection();
        if (auto *n = dynamic_cast<wxNotebook *>(p)) return n->GetSelection();
        return w.Selection();
    }
    std::string NativeDrawnText(const UiWindow &w) override {
        auto it = drawn_.find(w.Handle());
        return it == drawn_.end() ? std::string() : it->second;
    }
    bool NativeEnabled(const UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        return p ? p->IsThisEnabled() : w.Enabled();
    }
    UiRect NativeClientRect(const UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (!p) return w.ClientRect();
        wxSize size = p->GetClientSize();
        return {0, 0, size.GetWidth(), size.GetHeight()};
    }

    int NativeFocus() override {
        // The focus widget each top-level window keeps, active or not (Xvfb has no window
        // manager to activate one): the innermost peer holding it.
        UiWindow *f = app_ ? app_->Focus() : nullptr;
        UiWindow *top = f ? f->TopLevel() : nullptr;
        auto *tp = top ? static_cast<wxWindow *>(top->peer) : nullptr;
        if (!tp) return 0;
        GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(tp->GetHandle()));
        if (!focus) return 0;
        int best = 0;
        GtkWidget *best_widget = nullptr;
        for (auto &[win, handle] : handles_) {
            GtkWidget *wid = win->GetHandle();
            if (!wid || win->IsTopLevel()) continue;
            if (wid == focus || gtk_widget_is_ancestor(focus, wid)) {
                if (!best_widget || gtk_widget_is_ancestor(wid, best_widget)) {
                    best_widget = wid;
                    best = handle;
                }
            }
        }
        return best;
    }

    UiRect Desktop() override {
        if (!ok_) return {};
        wxRect r = wxDisplay(0u).GetGeometry();
        return {r.x, r.y, r.x + r.width, r.y + r.height};
    }
    UiRect WorkArea() override {
        if (!ok_) return {};
        wxRect r = wxDisplay(0u).GetClientArea();
        return {r.x, r.y, r.x + r.width, r.y + r.height};
    }
    UiRect WorkAreaOf(const UiWindow &w) override {
        if (!ok_) return {};
        auto *p = static_cast<wxWindow *>(w.peer);
        int index = p ? wxDisplay::GetFromWindow(p) : wxNOT_FOUND;
        wxRect r = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
        return {r.x, r.y, r.x + r.width, r.y + r.height};
    }
    int MenuItemHeight() override {
        int h = wxSystemSettings::GetMetric(wxSYS_MENU_Y);
        return h > 0 ? h : 24;
    }
    int CaptionHeight() override {
        int h = wxSystemSettings::GetMetric(wxSYS_CAPTION_Y);
        return h > 0 ? h : 24;
    }
    int DialogUnitsY(int du) override { return du * 5 / 2; }
    int ScreenDpiY() override {
        // The logical resolution the layout is scaled by (96 times the display's scale
        // factor), not the physical one the monitor reports: under Xvfb and on unscaled
        // screens 96.
        double scale = wxDisplay().GetScaleFactor();
        int dpi = int(wxDisplay::GetStdPPIValue() * (scale > 0 ? scale : 1.0) + 0.5);
        return dpi > 0 ? dpi : 96;
    }
    int BorderHeight() override {
        int h = wxSystemSettings::GetMetric(wxSYS_BORDER_Y);
        return h > 0 ? h : 1;
    }

    int ShowMessageBox(UiWindow *owner, const UiShownBox &box) override {
        if (!ok_) return 0;
        long style = 0;
        switch (box.style.buttons) {
        case UiBoxButtons::Ok: style = wxOK; break;
        case UiBoxButtons::OkCancel: style = wxOK | wxCANCEL; break;
        case UiBoxButtons::YesNo: style = wxYES_NO; break;
        case UiBoxButtons::YesNoCancel: style = wxYES_NO | wxCANCEL; break;
        }
        switch (box.style.icon) {
        case UiBoxIcon::Information: style |= wxICON_INFORMATION; break;
        case UiBoxIcon::Stop: style |= wxICON_ERROR; break;
        case UiBoxIcon::Question: style |= wxICON_QUESTION; break;
        case UiBoxIcon::Warning: style |= wxICON_WARNING; break;
        }
        auto codes = UiBoxButtonCodes(box.style.buttons);
        int def = codes[size_t(box.style.default_button - 1) < codes.size() ? box.style.default_button - 1 : 0];
        if (def == IDNO) style |= wxNO_DEFAULT;
        if (def == IDCANCEL) style |= wxCANCEL_DEFAULT;
        wxMessageDialog dlg(owner ? static_cast<wxWindow *>(owner->peer) : nullptr,
                            wxString::FromUTF8(box.text), wxString::FromUTF8(box.title), style);
        switch (dlg.ShowModal()) {
        case wxID_OK: return IDOK;
        case wxID_YES: return IDYES;
        case wxID_NO: return IDNO;
        default: return IDCANCEL;
        }
    }

    bool SetMenuBar(UiWindow &frame, const UiMenu &menu) override {
        auto *f = dynamic_cast<wxFrame *>(static_cast<wxWindow *>(frame.peer));
        if (!f) return false;
        // The same menu again (a frame's states, also while one of its menus opens): the bar
        // shown takes the texts and states in place.
        if (wxMenuBar *shown = f->GetMenuBar(); shown && SameMenuShape(*shown, menu, menu_opening_)) {
            size_t top = 0;
            for (const auto &item : menu.items) {
                if (!item.popup) continue;
                shown->SetMenuLabel(top, wxString::FromUTF8(item.text));
                shown->EnableTop(top, !(item.flags & MF_GRAYED));
                UpdateMenuInPlace(*shown->GetMenu(top), *item.popup);
                ++top;
            }
            return true;
        }
        // A bar made anew while one of its menus opens would close that menu.
        if (menu_opening_) return true;
        auto *bar = new wxMenuBar;
        for (const auto &top : menu.items) {
            if (!top.popup) continue;
            bar->Append(BuildMenu(*top.popup), wxString::FromUTF8(top.text));
        }
        f->SetMenuBar(bar);
        int handle = frame.Handle();
        if (!menu_frames_.insert(handle).second) return true;
        f->Bind(wxEVT_MENU, [this, handle](wxCommandEvent &e) {
            auto it = commands_.find(e.GetId());
            UiWindow *x = Model(handle);
            if (x && it != commands_.end())
                app_->Send(x, UI_COMMAND, MakeCommandParam(it->second, 0), 0);
        });
        // Before a menu of the bar shows, the frame gives its items their present states.
        f->Bind(wxEVT_MENU_OPEN, [this, handle](wxMenuEvent &e) {
            e.Skip();
            UiWindow *x = Model(handle);
            if (!x || menu_opening_) return;
            menu_opening_ = true;
            app_->Send(x, UI_INITMENU, 0, 0);
            menu_opening_ = false;
        });
        return true;
    }

    std::vector<std::string> NativeMenuTexts(UiWindow &frame) override {
        std::vector<std::string> texts;
        auto *f = dynamic_cast<wxFrame *>(static_cast<wxWindow *>(frame.peer));
        wxMenuBar *bar = f ? f->GetMenuBar() : nullptr;
        if (!bar) return texts;
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
            texts.push_back(bar->GetMenuLabel(i).utf8_string());
            for (wxMenuItem *item : bar->GetMenu(i)->GetMenuItems())
                if (!item->IsSeparator()) texts.push_back(item->GetItemLabel().utf8_string());
        }
        return texts;
    }

    bool ChooseFile(UiWindow *owner, const std::string &title, const std::string &wildcard,
                    bool save, std::string *path) override {
        if (!ok_) return false;
        // The start: a folder as it is, a file as its folder and name.
        wxString folder, name;
        if (!path->empty()) {
            wxFileName start = wxFileName::DirExists(wxString::FromUTF8(*path))
                                   ? wxFileName::DirName(wxString::FromUTF8(*path))
                                   : wxFileName(wxString::FromUTF8(*path));
            folder = start.GetPath();
            name = start.GetFullName();
        }
        wxFileDialog dlg(owner ? static_cast<wxWindow *>(owner->peer) : nullptr,
                         wxString::FromUTF8(title), folder, name,
                         wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                          : wxString::FromUTF8(wildcard),
                         save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dlg.ShowModal() != wxID_OK) return false;
        *path = dlg.GetPath().utf8_string();
        return true;
    }

    bool ChooseColour(UiWindow *owner, uint32_t *colour) override {
        if (!ok_) return false;
        wxColourData data;
        data.SetColour(wxColour(*colour & 0xFF, (*colour >> 8) & 0xFF, (*colour >> 16) & 0xFF));
        wxColourDialog dlg(owner ? static_cast<wxWindow *>(owner->peer) : nullptr, &data);
        if (dlg.ShowModal() != wxID_OK) return false;
        wxColour c = dlg.GetColourData().GetColour();
        *colour = uint32_t(c.Red()) | (uint32_t(c.Green()) << 8) | (uint32_t(c.Blue()) << 16);
        return true;
    }

    void CaptureMouse(UiWindow &w, bool on) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (!ok_ || !p) return;
        if (on && !p->HasCapture()) p->CaptureMouse();
        else if (!on && p->HasCapture()) p->ReleaseMouse();
    }

    int TrackPopupMenu(UiWindow &owner, const UiMenu &menu, int screen_x, int screen_y) override {
        auto *p = static_cast<wxWindow *>(owner.peer);
        if (!ok_ || !p) return 0;
        std::map<int, int> ids;
        std::unique_ptr<wxMenu> m(BuildMenu(menu, &ids));
        // The item highlighted goes to the owner, for its prompt.
        int handle = owner.Handle();
        m->Bind(wxEVT_MENU_HIGHLIGHT, [this, handle, &ids](wxMenuEvent &e) {
            auto it = ids.find(e.GetMenuId());
            if (UiWindow *x = app_->FromHandle(handle)) app_->Send(x, UI_MENUSELECT, it != ids.end() ? it->second : 0, 0);
        });
        int chosen = p->GetPopupMenuSelectionFromUser(*m, p->ScreenToClient(wxPoint(screen_x, screen_y)));
        auto it = ids.find(chosen);
        return it != ids.end() ? it->second : 0;
    }

    void SetBusyCursor(bool on) override {
        if (!ok_) return;
        if (on) wxBeginBusyCursor();
        else wxEndBusyCursor();
    }

    bool Beep(int) override {
        wxBell();
        return ok_;
    }

    bool PlayWave(const std::string &path) override {
        if (!OnPath("paplay")) {
            std::fprintf(stderr, "ui: no paplay; wave not played: %s\n", path.c_str());
            return true;
        }
        // No shell: the path is one argument.
        pid_t pid;
        char prog[] = "paplay";
        std::string arg = path;
        char *argv[] = {prog, arg.data(), nullptr};
        if (posix_spawnp(&pid, "paplay", nullptr, nullptr, argv, environ) != 0) return false;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return false;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // The X keyboard's layout of the current group from the root window's rules names
    // ("us", "am", "no(smi)"); "" without an X display.
    std::string KeyboardLayout() override {
        if (!ok_) return "";
        GdkDisplay *gd = gdk_display_get_default();
        if (!gd || !GDK_IS_X11_DISPLAY(gd)) return "";
        Display *dpy = GDK_DISPLAY_XDISPLAY(gd);
        Atom names = XInternAtom(dpy, "_XKB_RULES_NAMES", True);
        if (names == None) return "";
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), names, 0, 1024, False, XA_STRING, &type, &format,
                               &count, &after, &data) != Success || !data)
            return "";
        // Five texts one after another: rules, model, layouts, variants, options.
        std::vector<std::string> parts;
        for (unsigned long i = 0; i < count && parts.size() < 5;) {
            std::string part(reinterpret_cast<char *>(data) + i);
            parts.push_back(part);
            i += part.size() + 1;
        }
        XFree(data);
        if (parts.size() < 3) return "";
        XkbStateRec state{};
        unsigned group = XkbGetState(dpy, XkbUseCoreKbd, &state) == Success ? state.group : 0;
        auto nth = [](const std::string &list, unsigned n) {
            size_t start = 0;
            for (unsigned k = 0; k < n; ++k) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos) return std::string();
                start = comma + 1;
            }
            return list.substr(start, list.find(',', start) - start);
        };
        std::string layout = nth(parts[2], group), variant = parts.size() > 3 ? nth(parts[3], group) : "";
        return variant.empty() ? layout : layout + "(" + variant + ")";
    }

    bool Capture(UiWindow &w, const std::string &png_path) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (!p || !p->IsShown()) return false;
        p->Refresh();
        p->Update();
        // Let the window draw: the pending events handled, a few frames' time given.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until) {
            while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
            wxEventLoopBase::GetActive()->DispatchTimeout(20);
        }
        GdkWindow *gw = gtk_widget_get_window(p->GetHandle());
        if (!gw) return false;
        int width = gdk_window_get_width(gw), height = gdk_window_get_height(gw);
        GdkPixbuf *pb = gdk_pixbuf_get_from_window(gw, 0, 0, width, height);
        if (!pb) return false;
        GError *error = nullptr;
        bool saved = gdk_pixbuf_save(pb, png_path.c_str(), "png", &error, nullptr);
        if (error) {
            std::fprintf(stderr, "ui: screenshot not saved: %s\n", error->message);
            g_error_free(error);
        }
        g_object_unref(pb);
        return saved;
    }

    void ShowDropDown(UiWindow &w, bool show) override {
        if (auto *c = dynamic_cast<wxComboBox *>(static_cast<wxWindow *>(w.peer))) {
            if (show) c->Popup();
            else c->Dismiss();
        }
    }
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
    void ShowHtml(UiWindow &w, const std::string &path) override {
        auto *html = dynamic_cast<wxHtmlWindow *>(static_cast<wxWindow *>(w.peer));
        if (!html) return;
        if (path.empty()) html->SetPage("<html><body></body></html>");
        else html->LoadFile(wxFileName(wxString::FromUTF8(path)));
    }

    // The document laid out by wxHtmlDCRenderer (the renderer of wxHtmlPrintout) on a cairo
    // PDF surface: A4 at 72 points an inch with 40-point margins, a page a PDF page.
    bool RenderHtmlPdf(const std::string &html_path, const std::string &pdf_path) override {
        if (!ok_) return UiBackend::RenderHtmlPdf(html_path, pdf_path);
        wxString html;
        {
            std::FILE *in = std::fopen(html_path.c_str(), "rb");
            if (!in) return false;
            std::string data;
            char buffer[8192];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) data.append(buffer, n);
            std::fclose(in);
            html = wxString::FromUTF8(data);
            if (html.empty() && !data.empty()) html = wxString(data.c_str(), wxConvISO8859_1);
        }
        const int width = 595, height = 842, margin = 40;
        cairo_surface_t *surface = cairo_pdf_surface_create(pdf_path.c_str(), width, height);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return false;
        }
        cairo_t *cr = cairo_create(surface);
        // A context of its own for each page: one that lives past cairo_show_page draws
        // nothing more.
        wxString base = wxFileName(wxString::FromUTF8(html_path)).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
        auto with_page = [&](const std::function<void(wxHtmlDCRenderer &, wxGCDC &)> &use) {
            wxGraphicsRenderer *renderer = wxGraphicsRenderer::GetCairoRenderer();
            wxGraphicsContext *gc = renderer ? renderer->CreateContextFromNativeContext(cr) : nullptr;
            if (!gc) return false;
            wxGCDC dc(gc);
            wxHtmlDCRenderer page;
            page.SetDC(&dc);
            page.SetSize(width - 2 * margin, height - 2 * margin);
            page.SetHtmlText(html, base, true);
            use(page, dc);
            dc.GetGraphicsContext()->Flush();
            return true;
        };
        std::vector<int> breaks{0};
        bool ok = with_page([&](wxHtmlDCRenderer &page, wxGCDC &) {
            int total = page.GetTotalHeight();
            for (int pos = 0; pos < total;) {
                int next = page.FindNextPageBreak(pos);
                if (next == wxNOT_FOUND || next <= pos) next = std::max(total, pos + 1);
                breaks.push_back(next);
                pos = next;
            }
        });
        if (breaks.size() == 1) breaks.push_back(0);  // an empty document: one empty page
        for (size_t i = 0; ok && i + 1 < breaks.size(); ++i) {
            ok = with_page([&](wxHtmlDCRenderer &page, wxGCDC &) {
                page.Render(margin, margin, breaks[i], breaks[i + 1]);
            });
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return ok;
    }

    bool SetClipboardItems(const std::map<std::string, std::string> &items,
                           const std::string &text) override {
        if (!ok_ || !wxTheClipboard->Open()) return false;
        auto *all = new wxDataObjectComposite;
        for (const auto &[target, data] : items) {
            auto *item = new wxCustomDataObject(wxDataFormat(wxString::FromUTF8(target)));
            item->SetData(data.size(), data.data());
            all->Add(item);
        }
        // The text under GTK's text targets (UTF8_STRING and the others it offers), and under
        // the MIME name that programs ask for by name.
        all->Add(new wxTextDataObject(wxString::FromUTF8(text)), true);
        auto *mime = new wxCustomDataObject(wxDataFormat("text/plain;charset=utf-8"));
        mime->SetData(text.size(), text.data());
        all->Add(mime);
        bool put = wxTheClipboard->SetData(all);
        wxTheClipboard->Flush();
        wxTheClipboard->Close();
        return put;
    }

    int ReadClipboardItem(const std::string &target, std::string *data) override {
        if (!ok_ || !wxTheClipboard->Open()) return 0;
        const wxDataFormat format(wxString::FromUTF8(target));
        wxCustomDataObject item(format);
        bool got = wxTheClipboard->IsSupported(format) && wxTheClipboard->GetData(item);
        wxTheClipboard->Close();
        if (got && data)
            data->assign(static_cast<const char *>(item.GetData()), item.GetSize());
        return got ? 1 : 0;
    }

    bool ReadClipboard(std::string *text) override {
        if (!ok_ || !wxTheClipboard->Open()) return false;
        wxTextDataObject data;
        bool got = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        *text = got ? data.GetText().utf8_string() : std::string();
        return true;
    }

private:
    /// The menu as a wxMenu; each item's wx id mapped to its command in ids (the frame's map
    /// when none is given).
    wxMenu *BuildMenu(const UiMenu &menu, std::map<int, int> *ids = nullptr) {
        if (!ids) ids = &commands_;
        auto *m = new wxMenu;
        for (const auto &item : menu.items) {
            if (item.flags & MF_SEPARATOR) {
                m->AppendSeparator();
            } else if (item.popup) {
                m->AppendSubMenu(BuildMenu(*item.popup, ids), wxString::FromUTF8(item.text));
            } else {
                // wx ids stop below 0x7FFF while command ids go to 65535: wx numbers the item
                // and the frame maps it back to its command.
                auto *mi = new wxMenuItem(m, wxID_ANY, wxString::FromUTF8(item.text), "",
                                          (item.flags & MF_CHECKED) ? wxITEM_CHECK : wxITEM_NORMAL);
                // GTK takes an item's picture only before the item is in its menu.
                wxBitmap picture;
                if (item.bitmap && !(item.flags & MF_CHECKED) &&
                    picture.LoadFile(wxString::FromUTF8(BitmapPath(item.bitmap)), wxBITMAP_TYPE_PNG))
                    mi->SetBitmap(picture);
                m->Append(mi);
                if (item.flags & MF_CHECKED) mi->Check(true);
                if (item.flags & MF_GRAYED) mi->Enable(false);
                (*ids)[mi->GetId()] = item.id;
            }
        }
        return m;
    }

    UiWindow *Model(int handle) { return app_ ? app_->FromHandle(handle) : nullptr; }

    /// Whether the native menu holds the model's items in the same places and kinds (an item
    /// to be checked needs a check item; while a menu opens its check state is left alone).
    static bool SameMenuShape(const wxMenu &shown, const UiMenu &menu, bool opening) {
        const wxMenuItemList &items = shown.GetMenuItems();
        if (items.size() != menu.items.size()) return false;
        size_t i = 0;
        for (const wxMenuItem *native : items) {
            const UiMenu::Item &item = menu.items[i++];
            if (bool(item.flags & MF_SEPARATOR) != native->IsSeparator()) return false;
            if (bool(item.popup) != bool(native->GetSubMenu())) return false;
            if (item.popup && !SameMenuShape(*native->GetSubMenu(), *item.popup, opening)) return false;
            if (!item.popup && !opening && bool(item.flags & MF_CHECKED) && !native->IsCheckable()) return false;
        }
        return true;
    }
    static bool SameMenuShape(const wxMenuBar &shown, const UiMenu &menu, bool opening) {
        size_t top = 0;
        for (const auto &item : menu.items) {
            if (!item.popup) continue;
            if (top >= shown.GetMenuCount() || !SameMenuShape(*shown.GetMenu(top), *item.popup, opening)) return false;
            ++top;
        }
        return top == shown.GetMenuCount();
    }
    /// The model's texts, enabled and check states into the native items of the same shape.
    void UpdateMenuInPlace(wxMenu &shown, const UiMenu &menu) {
        size_t i = 0;
        for (wxMenuItem *native : shown.GetMenuItems()) {
            const UiMenu::Item &item = menu.items[i++];
            if (native->IsSeparator()) continue;
            native->SetItemLabel(wxString::FromUTF8(item.text));
            native->Enable(!(item.flags & MF_GRAYED));
            if (item.popup) {
                UpdateMenuInPlace(*native->GetSubMenu(), *item.popup);
                continue;
            }
            if (native->IsCheckable()) native->Check(item.flags & MF_CHECKED);
            commands_[native->GetId()] = item.id;
        }
    }

    void Bind(wxWindow *p, const wxEventTypeTag<wxCommandEvent> &type, UiWindow &w) {
        int handle = w.Handle();
        p->Bind(type, [this, handle](wxCommandEvent &) {
            if (updating_) return;
            if (UiWindow *x = Model(handle)) app_->Click(x);
        });
    }
    void BindCustom(wxWindow *p, UiWindow &w) {
        int handle = w.Handle();
        p->SetBackgroundStyle(wxBG_STYLE_PAINT);
        p->Bind(wxEVT_PAINT, [this, handle, p](wxPaintEvent &) {
            wxPaintDC dc(p);
            UiWindow *x = Model(handle);
            if (!x) return;
            app_->Paint(x);
            Replay(dc, PainterOf(*x).Ops(), 0, 0);
            // What reached the screen, for NativeDrawnText.
            std::string &drawn = drawn_[handle];
            drawn.clear();
            for (const auto &op : PainterOf(*x).Ops())
                if (op.what == "text") drawn += op.text;
        });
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
        // One message per wheel event, its delta as the system counts it (120 a notch).
        p->Bind(wxEVT_MOUSEWHEEL, [this, handle](wxMouseEvent &e) {
            UiWindow *x = Model(handle);
            if (!x || e.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
                e.Skip();
                return;
            }
            int delta = e.GetWheelDelta() > 0 ? e.GetWheelRotation() * 120 / e.GetWheelDelta() : 0;
            app_->MouseWheel(x, delta, e.GetX(), e.GetY());
        });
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
    // The model's columns, rows, widths, display order and row colours into the grid.
    void FillGrid(wxGrid *g, UiGrid &m) {
        g->BeginBatch();
        // Columns and rows made again only when their counts changed; wxGrid's column order
        // is put back to the natural one first (its order table does not follow a deletion).
        if (g->GetNumberCols() != m.ColumnCount()) {
            if (g->GetNumberCols() > 0) {
                g->ResetColPos();
                g->DeleteCols(0, g->GetNumberCols());
            }
            g->AppendCols(m.ColumnCount());
        }
        if (g->GetNumberRows() != m.RowCount()) {
            if (g->GetNumberRows() > 0) g->DeleteRows(0, g->GetNumberRows());
            g->AppendRows(m.RowCount());
        }
        wxArrayInt order;
        for (int c = 0; c < m.ColumnCount(); ++c) {
            g->SetColLabelValue(c, wxString::FromUTF8(m.ColumnTitle(c)));
            g->SetColSize(c, m.ColumnWidth(c));
            order.Add(m.OrderToIndex(c));
        }
        if (m.ColumnCount() > 0) g->SetColumnsOrder(order);
        for (int r = 0; r < m.RowCount(); ++r) {
            for (int c = 0; c < m.ColumnCount(); ++c) {
                wxString cell = wxString::FromUTF8(m.CellText(r, c));
                // A row's check box in front of the first column shown.
                if (m.CheckBoxes() && m.IndexToOrder(c) == 0)
                    cell = wxString::FromUTF8(m.RowChecked(r) ? "\u2611 " : "\u2610 ") + cell;
                g->SetCellValue(r, c, cell);
                g->SetCellTextColour(r, c, ToWx(m.RowTextColour(r)));
            }
        }
        g->EndBatch();
        ShowGridCursor(g, m);
    }
    void ShowGridCursor(wxGrid *g, UiGrid &m) {
        // Each row on its background, the current cell in its own colour (the button face);
        // the focused row selected.
        for (int r = 0; r < g->GetNumberRows() && r < m.RowCount(); ++r) {
            wxColour back = ToWx(m.RowBackColour(r));
            for (int c = 0; c < g->GetNumberCols(); ++c) g->SetCellBackgroundColour(r, c, back);
        }
        g->ClearSelection();
        int row = m.FocusedRow(), col = m.OrderToIndex(m.CurrentColumn());
        if (row >= 0 && row < g->GetNumberRows()) {
            g->SelectRow(row);
            if (col >= 0 && col < g->GetNumberCols()) {
                g->SetCellBackgroundColour(row, col, ToWx(m.CurrentCellColour(row)));
                g->SetGridCursor(row, col);
            }
        }
        g->ForceRefresh();
    }
    void BindGrid(wxGrid *g, UiWindow &w) {
        int handle = w.Handle();
        // A click becomes a press at the model's point of the cell; the grid does not move
        // its own cursor.
        g->Bind(wxEVT_GRID_CELL_LEFT_CLICK, [this, handle](wxGridEvent &e) {
            auto *m = dynamic_cast<UiGrid *>(Model(handle));
            if (!m) return;
            int x, y;
            m->CellPoint(e.GetRow(), e.GetCol(), &x, &y);
            app_->MouseDown(m, x, y);
        });
        // A right click on a cell: the press and release at the model's point of the cell.
        g->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [this, handle](wxGridEvent &e) {
            auto *m = dynamic_cast<UiGrid *>(Model(handle));
            if (!m) return;
            int x, y;
            m->CellPoint(e.GetRow(), e.GetCol(), &x, &y);
            app_->Send(m, UI_RBUTTONDOWN, 0, MakePointParam(x, y));
            if ((m = dynamic_cast<UiGrid *>(Model(handle))))
                app_->Send(m, UI_RBUTTONUP, 0, MakePointParam(x, y));
        });
        // The header: a right click on a heading, and a width the user dragged.
        g->Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, [this, handle](wxGridEvent &e) {
            auto *m = dynamic_cast<UiGrid *>(Model(handle));
            if (!m || e.GetRow() != -1 || e.GetCol() < 0) return;
            UiHeaderNotice notice;
            notice.code = kUiHeaderRightClick;
            notice.column = e.GetCol();
            wxPoint at = wxGetMousePosition();
            notice.screen_x = at.x;
            notice.screen_y = at.y;
            app_->Send(m, UI_NOTIFY, 0, reinterpret_cast<int64_t>(&notice));
        });
        g->Bind(wxEVT_GRID_COL_SIZE, [this, handle, g](wxGridSizeEvent &e) {
            auto *m = dynamic_cast<UiGrid *>(Model(handle));
            int col = e.GetRowOrCol();
            if (!m || updating_ || col < 0 || col >= m->ColumnCount()) return;
            updating_ = true;
            m->SetColumnWidth(col, g->GetColSize(col));
            updating_ = false;
            UiHeaderNotice notice;
            notice.code = kUiHeaderWidthChanged;
            notice.column = col;
            if ((m = dynamic_cast<UiGrid *>(Model(handle)))) app_->Send(m, UI_NOTIFY, 0, reinterpret_cast<int64_t>(&notice));
        });
        g->Bind(wxEVT_GRID_COL_MOVE, [this, handle, g](wxGridEvent &e) {
            e.Skip();
            // The order is known once the move is done.
            g->CallAfter([this, handle, g] {
                auto *m = dynamic_cast<UiGrid *>(Model(handle));
                if (!m || updating_) return;
                std::vector<int> order;
                for (int c = 0; c < g->GetNumberCols(); ++c) order.push_back(g->GetColAt(c));
                updating_ = true;
                m->SetColumnOrder(order);
                updating_ = false;
            });
        });
    }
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
    void BindText(wxWindow *p, UiWindow &w) {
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
    // Keys and clicks of an owner-drawn list go to its window first: a key it answers with
    // non-zero is its own; a click is its own (it selects the line and tells the parent).
    void BindOwnerDrawn(OwnerDrawnList *l, UiWindow &w) {
        int handle = w.Handle();
        l->Bind(wxEVT_KEY_DOWN, [this, handle](wxKeyEvent &e) {
            UiWindow *x = Model(handle);
            int vk = VirtualKey(e.GetKeyCode());
            if (!x || vk == 0 || app_->Send(x, UI_KEYDOWN, vk, 0) == 0) e.Skip();
        });
        l->Bind(wxEVT_LEFT_DOWN, [this, handle, l](wxMouseEvent &e) {
            UiWindow *x = Model(handle);
            if (!x) return;
            l->SetFocus();
            // The model counts lines from its top index, as the native list shows them.
            x->SetTopIndex(int(l->GetVisibleRowsBegin()));
            app_->Send(x, UI_LBUTTONDOWN, 0, MakePointParam(e.GetX(), e.GetY()));
        });
        l->Bind(wxEVT_LEFT_DCLICK, [this, handle, l](wxMouseEvent &e) {
            UiWindow *x = Model(handle);
            if (!x) return;
            x->SetTopIndex(int(l->GetVisibleRowsBegin()));
            app_->DoubleClick(x, e.GetX(), e.GetY());
        });
        // A scroll action of the native bar moves the window's top index and ends as
        // UI_SB_ENDSCROLL, once the native list has scrolled.
        for (auto type : {wxEVT_SCROLLWIN_THUMBRELEASE, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_TOP,
                          wxEVT_SCROLLWIN_BOTTOM})
            l->Bind(type, [this, handle, l](wxScrollWinEvent &e) {
                e.Skip();
                l->CallAfter([this, handle, l] {
                    UiWindow *x = Model(handle);
                    if (!x) return;
                    updating_ = true;
                    x->SetTopIndex(int(l->GetVisibleRowsBegin()));
                    updating_ = false;
                    app_->Send(x, UI_VSCROLL, UI_SB_ENDSCROLL, 0);
                });
            });
        BindList(l, wxEVT_LISTBOX, w);
    }

    // A picture of the model as a bitmap, grey 192,192,192 its mask as in the bitmap files.
    static wxBitmap PictureBitmap(const UiImage &picture) {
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
    static void ShowPicture(wxButton *b, const UiImage &picture) {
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
    static void FitNarrowButton(const UiWindow &w, wxWindow *p) {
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
    // A byte offset of the model's text as characters of the native control.
    static long EditChars(const UiWindow &w, int bytes) {
        return long(wxString::FromUTF8(w.Text().substr(0, size_t(bytes))).length());
    }
    // The model's selection from the control's, in bytes.
    void SyncSelection(wxTextCtrl *t, UiWindow &x) {
        long from = 0, to = 0;
        t->GetSelection(&from, &to);
        wxString v = t->GetValue();
        auto bytes = [&](long chars) { return int(v.Left(size_t(chars)).utf8_string().size()); };
        updating_ = true;
        x.SetEditSelection(bytes(from), bytes(to));
        updating_ = false;
    }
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
    void BindList(wxWindow *p, const wxEventTypeTag<wxCommandEvent> &type, UiWindow &w) {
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

    bool ok_ = false;
    bool virtual_;
    bool updating_ = false;
    // Measured advances by face, height, bold, italic and character.
    std::map<std::tuple<std::string, int, bool, bool, char32_t>, int> advances_;
    // Measured widths of whole texts, by the same font keys.
    std::map<std::tuple<std::string, int, bool, bool, std::string>, int> widths_;
    int native_depth_ = 0;  // ProcessNative calls in progress (nested by modal loops)
    UiApp *app_ = nullptr;
    std::chrono::steady_clock::time_point start_;
    std::map<wxWindow *, int> handles_;
    std::map<int, std::string> drawn_;  // a self-drawn window's texts of its last paint
    std::map<int, std::vector<wxTreeItemId>> tree_ids_;  // a tree's native items by index
    std::map<int, int> commands_;  // wx item id -> command id
    std::set<int> menu_frames_;    // the frames whose menu bar events are bound
    bool menu_opening_ = false;    // a frame sets its menu's states for a menu opening
};

}  // namespace

int WxGtkProblemCount() { return g_gtk_problems; }

std::unique_ptr<UiBackend> MakeWxBackend(bool virtual_clock) {
    return std::make_unique<WxBackend>(virtual_clock);
}

void WxWaitNative(int ms) {
    if (auto *loop = wxEventLoopBase::GetActive()) loop->DispatchTimeout(ms);
}

bool WxScreenRect(const UiWindow &w, UiRect *rect) {
    auto *p = static_cast<wxWindow *>(w.peer);
    if (!p || !p->IsShownOnScreen()) return false;
    wxRect r = p->GetScreenRect();
    *rect = {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
    return true;
}

void RegisterWxBackend() {
    RegisterUiBackend("wx", [] { return MakeWxBackend(false); });
}

std::unique_ptr<UiBackend> BackendForProgram(int argc, char **argv) {
    RegisterWxBackend();
    std::string name = ChooseUiBackend(argc, argv);
    auto backend = MakeUiBackend(name);
    if (!backend) std::fprintf(stderr, "ui: no back end \"%s\" (headless or wx)\n", name.c_str());
    return backend;
}
