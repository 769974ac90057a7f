// The peers of lists: list boxes (owner-drawn ones drawn line by line by their window), trees
// and tab strips.
#include "client/ui/wx/wx_peer.h"

#include <gtk/gtk.h>

#include <algorithm>

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/notebook.h>
#include <wx/treectrl.h>
#include <wx/vlbox.h>

namespace wxpeer {
namespace {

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


class OwnerDrawnListPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        auto *l = new OwnerDrawnList(parent, pos, size, app_, w.Handle());
        FitLowList(l);
        l->SetItemCount(w.Items().size());
        BindOwnerDrawn(l, w);
        return {l, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        auto *v = static_cast<OwnerDrawnList *>(p);
        switch (what) {
        case UiChange::Items:
            v->SetItemCount(w.Items().size());
            v->RefreshAll();
            break;
        case UiChange::Selection:
            v->SetSelection(w.Selection());
            if (w.TopIndex() >= 0 && size_t(w.TopIndex()) < w.Items().size()) v->ScrollToRow(size_t(w.TopIndex()));
            break;
        case UiChange::Paint: v->RefreshAll(); break;
        default: WxPeer::Update(w, p, what); break;
        }
    }
    int NativeSelection(const UiWindow &, wxWindow *p) override { return static_cast<OwnerDrawnList *>(p)->GetSelection(); }

private:
    // The theme's scroll bar asks for a slider 40 px high, so GTK would not show a list laid out
    // lower than about 46 px (a list a form stretches keeps 24): the list would be hidden under
    // its header. A short slider lets the list show in the room its form gives it.
    static void FitLowList(OwnerDrawnList *l) {
        GtkWidget *g = GTK_WIDGET(l->GetHandle());
        if (!GTK_IS_SCROLLED_WINDOW(g)) return;
        GtkWidget *bar = gtk_scrolled_window_get_vscrollbar(GTK_SCROLLED_WINDOW(g));
        if (!bar) return;
        static GtkCssProvider *short_slider = [] {
            GtkCssProvider *css = gtk_css_provider_new();
            gtk_css_provider_load_from_data(css, "scrollbar.vertical slider { min-height: 8px; }", -1, nullptr);
            return css;
        }();
        gtk_style_context_add_provider(gtk_widget_get_style_context(bar), GTK_STYLE_PROVIDER(short_slider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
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
};

class ListPeer : public WxPeer {
public:
    explicit ListPeer(WxShared &shared) : WxPeer(shared), owner_drawn_(shared) {}
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        if (w.Kind() == UiKind::ListBox && (w.Style() & UI_OWNERDRAW)) return owner_drawn_.Create(w, parent, pos, size);
        wxWindow *p = new wxListBox(parent, wxID_ANY, pos, size, 0, nullptr,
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
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        auto *l = static_cast<wxListBox *>(p);
        switch (what) {
        case UiChange::Items: {
            wxArrayString items;
            for (const auto &s : w.Items()) items.Add(wxString::FromUTF8(s));
            l->Set(items);
            break;
        }
        case UiChange::Selection:
            for (size_t i = 0; i < w.Items().size(); ++i) {
                if (w.IsSelected(int(i))) l->SetSelection(int(i));
                else l->Deselect(int(i));
            }
            break;
        default: WxPeer::Update(w, p, what); break;
        }
    }
    int NativeSelection(const UiWindow &, wxWindow *p) override {
        wxArrayInt sel;
        return static_cast<wxListBox *>(p)->GetSelections(sel) > 0 ? sel[0] : -1;
    }

private:
    OwnerDrawnListPeer owner_drawn_;
};

class TreePeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        wxWindow *p = new wxTreeCtrl(parent, wxID_ANY, pos, size, wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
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
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        switch (what) {
        case UiChange::Items: {
            auto *t = static_cast<wxTreeCtrl *>(p);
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
            break;
        }
        case UiChange::Selection: {
            auto *tree = static_cast<wxTreeCtrl *>(p);
            const std::vector<wxTreeItemId> &ids = tree_ids_[w.Handle()];
            bool was = updating_;
            updating_ = true;
            if (w.TreeSelection() >= 0 && size_t(w.TreeSelection()) < ids.size())
                tree->SelectItem(ids[size_t(w.TreeSelection())]);
            else tree->UnselectAll();
            updating_ = was;
            break;
        }
        default: WxPeer::Update(w, p, what); break;
        }
    }

private:
    std::map<int, std::vector<wxTreeItemId>> tree_ids_;  // a tree's native items by index
};

// A tab strip's tabs as high as their text and a small margin: GTK's own theme asks for more
// than the strips of the forms give (a 35-pixel strip asked for 39), and a notebook allocated
// less than it asks for logs a critical line at each allocation.
void UseCompactTabs(GtkWidget *notebook) {
    static GtkCssProvider *css = [] {
        GtkCssProvider *c = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            c, "notebook.kv-strip > header > tabs > tab { min-height: 0; padding-top: 2px; padding-bottom: 2px; }", -1,
            nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(c),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return c;
    }();
    (void)css;
    gtk_style_context_add_class(gtk_widget_get_style_context(notebook), "kv-strip");
}

class TabPeer : public WxPeer {
public:
    using WxPeer::WxPeer;
    WxNative Create(UiWindow &w, wxWindow *parent, const wxPoint &pos, const wxSize &size) override {
        wxWindow *p = new wxNotebook(parent, wxID_ANY, pos, size);
        // Scroll arrows instead of a strip as wide as all its tabs: the notebook asks for
        // less room than a narrow form gives it.
        gtk_notebook_set_scrollable(GTK_NOTEBOOK(p->GetHandle()), TRUE);
        UseCompactTabs(GTK_WIDGET(p->GetHandle()));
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
        return {p, this};
    }
    void Update(UiWindow &w, wxWindow *p, UiChange what) override {
        auto *n = static_cast<wxNotebook *>(p);
        switch (what) {
        case UiChange::Items: {
            wxArrayString items;
            for (const auto &s : w.Items()) items.Add(wxString::FromUTF8(s));
            // A tab strip: one empty page a tab, the strip's own selection kept.
            n->DeleteAllPages();
            for (const auto &t : items) n->AddPage(new wxPanel(n), t);
            if (w.Selection() >= 0 && size_t(w.Selection()) < n->GetPageCount())
                n->ChangeSelection(size_t(w.Selection()));
            n->Show(ShownNatively(w, n));
            break;
        }
        case UiChange::Selection:
            if (w.Selection() >= 0 && size_t(w.Selection()) < n->GetPageCount())
                n->ChangeSelection(size_t(w.Selection()));
            break;
        default: WxPeer::Update(w, p, what); break;
        }
    }
    int NativeSelection(const UiWindow &, wxWindow *p) override { return static_cast<wxNotebook *>(p)->GetSelection(); }
};

}  // namespace

std::unique_ptr<WxPeer> MakeListPeer(WxShared &shared) { return std::make_unique<ListPeer>(shared); }
std::unique_ptr<WxPeer> MakeTreePeer(WxShared &shared) { return std::make_unique<TreePeer>(shared); }
std::unique_ptr<WxPeer> MakeTabPeer(WxShared &shared) { return std::make_unique<TabPeer>(shared); }

}  // namespace wxpeer
