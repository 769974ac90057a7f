/*
 * Shows the interface's window tree as wxWidgets controls on GTK and X11, and lets tests read back
 * what those controls really display. The tree is the model: CreatePeer gives a window its native
 * control, Update pushes model changes into it, and bound event handlers carry the user's actions
 * back through the UiApp. Handlers keep a window's integer handle and look it up when an event
 * arrives, so a window gone meanwhile is simply not found. The updating_ flag stops a change on
 * one side from echoing back from the other. ProcessNative has to be called again and again, since
 * it dispatches native events and, on the real clock, moves the program's time.
 */
#include "client/ui/wx/wx_backend.h"

#include <set>
#include <spawn.h>
#include <sys/wait.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <wx/wx.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/colordlg.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/clipbrd.h>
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

#include "client/ui/minimum_size.h"
#include "client/ui/resources.h"
#include "client/ui/wx/wx_peer.h"

// POSIX leaves it to the program to declare this; PlayWave passes it on so that the player
// inherits the environment of this process.
extern char **environ;

namespace {

using namespace wxpeer;

// Set only when the whole start has succeeded, so after a failure the next back end tries again.
bool g_started = false;
// Grows for the life of the process and is never set back, so the problems of one stretch of work
// are the difference between two readings.
int g_gtk_problems = 0;

// Every critical or warning line (GTK, GDK, GLib) is counted, then written as before. GTK logs
// through the structured writer, so the count sits there.
GLogWriterOutput CountingLogWriter(GLogLevelFlags level, const GLogField *fields, gsize count, gpointer data) {
    // The level is a set of bits that can carry other flags beside the level itself, hence a mask
    // and not a comparison.
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) ++g_gtk_problems;
    return g_log_writer_default(level, fields, count, data);
}

// Starts wxWidgets once per process; X11 is asked for, since under Wayland a program
// cannot place its top-level windows.
bool StartWx() {
    if (g_started) return true;
    // GLib accepts a log writer only once per process. This flag is kept apart from g_started so
    // that a second try after a failed start does not install it again.
    static bool writer = false;
    if (!writer) g_log_set_writer_func(CountingLogWriter, nullptr, nullptr);
    writer = true;
    // Has to come before wxEntryStart, which opens the display. The last argument replaces a value
    // the environment already holds.
    setenv("GDK_BACKEND", "x11", 1);
    // wxWidgets and GTK may keep referring to the argument count and texts after the start, so
    // these are static and not locals of this call.
    static int argc = 1;
    static char name[] = "korvella";
    static char *argv[] = {name, nullptr};
    if (!wxApp::GetInstance()) wxApp::SetInstance(new wxApp());
    // The order matters: the toolkit comes up first, and only then can the application object be
    // initialised. OnRun is not called, so wxWidgets' own main loop never takes over;
    // ProcessNative dispatches the events instead.
    if (!wxEntryStart(argc, argv) || !wxTheApp || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "ui: wxWidgets cannot start (no display?)\n");
        return false;
    }
    // Until handlers are registered wxImage reads little more than BMP, while the menu pictures
    // are PNG files.
    wxInitAllImageHandlers();
    // A failed wx assertion is logged, never shown as a box that waits for a user.
    wxSetAssertHandler([](const wxString &file, int line, const wxString &, const wxString &cond,
                          const wxString &msg) {
        std::fprintf(stderr, "ui: wx assertion %s:%d %s %s\n", file.utf8_str().data(), line,
                     cond.utf8_str().data(), msg.utf8_str().data());
    });
    // Since no wxWidgets main loop runs, GetActive would give null outside a modal dialog. This
    // loop is made active by hand so that the Pending, Dispatch and DispatchTimeout calls below
    // have one to work on; it is kept until the process ends.
    static wxGUIEventLoop *loop = new wxGUIEventLoop;
    wxEventLoopBase::SetActive(loop);
    g_started = true;
    return true;
}

// Looks for an executable of this name in each directory of PATH, without running anything. With
// "/bin:/usr/bin" the first colon is at 4, which gives "/bin" and a new start of 5; the next
// search finds no colon, so "/usr/bin" is taken to the end and the loop stops. Empty entries are
// skipped.
bool OnPath(const char *tool) {
    const char *path = std::getenv("PATH");
    if (!path) return false;
    std::string p = path;
    size_t start = 0;
    // Equality is allowed for a PATH that ends in a colon: start then equals the size, where
    // substr still gives an empty text.
    while (start <= p.size()) {
        size_t colon = p.find(':', start);
        std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

// The back end; the state its peers share with it is WxShared's.
class WxBackend : public UiBackend, private WxShared {
public:
    // The object is built even when wxWidgets cannot start. ok_ then stays false, and methods such
    // as CreatePeer and MeasureText return early on it.
    explicit WxBackend(bool virtual_clock) : virtual_(virtual_clock) {
        ok_ = StartWx();
        // Zero point of the real clock: ProcessNative compares the time passed since here with the
        // UiApp's own time.
        start_ = std::chrono::steady_clock::now();
        // A dialog's smallest size is its native window's minimum: the user cannot drag it
        // smaller than the dialog keeps (its whole rectangle, as the peer sizes it).
        SetUiMinimumSizeHook([](const UiWindow &w, int width, int height) {
            // The hook captures nothing and finds the native window through w.peer, so a window
            // without a peer, or a child control, is passed over.
            if (auto *p = static_cast<wxWindow *>(w.peer); p && p->IsTopLevel()) p->SetMinSize(wxSize(width, height));
        });
    }
    // The hook is held outside this object, so it has to be taken back when the object goes.
    ~WxBackend() override { SetUiMinimumSizeHook(nullptr); }
    const char *Name() const override { return "wx"; }
    // Only the address is kept. The event handlers bound in CreatePeer use app_ without testing
    // it, so this must be called before native events are dispatched, and the UiApp must outlive
    // them.
    void Attach(UiApp &app) override { app_ = &app; }

    // Makes the native control for a window and ties the two together. Every early return leaves
    // w.peer unset, which the other methods take as "no native control": they then do nothing or
    // answer from the model. The parent's peer should exist first, because a parent without one is
    // passed on as null.
    void CreatePeer(UiWindow &w) override {
        if (!ok_) return;
        wxWindow *parent = w.Parent() ? static_cast<wxWindow *>(w.Parent()->peer) : nullptr;
        wxPoint pos(w.Rect().left, w.Rect().top);
        // A negative extent becomes 0, because wxWidgets reads -1 as a request to pick the size
        // itself.
        wxSize size(std::max(w.Rect().Width(), 0), std::max(w.Rect().Height(), 0));
        WxPeer *kind = peers_.For(w.Kind());
        if (!kind) return;
        WxNative made = kind->Create(w, parent, pos, size);
        wxWindow *p = made.window;
        if (!p) return;
        w.peer = p;
        // The way back from a native window to its model, used where wxWidgets or GTK names the
        // widget: the focus search in NativeFocus and Ctrl+A below.
        handles_[p] = w.Handle();
        // What is stored is the peer that Create returned, not the one looked up by kind; PeerOf
        // sends later updates and readings there.
        peer_of_[w.Handle()] = made.peer;
        // wxWidgets makes child controls shown and enabled, so only the opposite states need
        // setting.
        if (!ShownNatively(w, p)) p->Hide();
        if (!w.Enabled()) p->Disable();
        {
            // The native focus moves with Tab and clicks: the tree follows it.
            int handle = w.Handle();
            p->Bind(wxEVT_SET_FOCUS, [this, handle](wxFocusEvent &e) {
                // Focus events have to be skipped so that the control's own focus handling runs as
                // well.
                e.Skip();
                UiWindow *x = Model(handle);
                // Nothing is done when the window has gone, when the focus moved because the model
                // itself is updating the control, or when the model already has the focus there.
                if (!x || updating_ || app_->Focus() == x) return;
                // While the flag is up, an Update that SetFocus brings about returns at once
                // instead of setting the native focus a second time.
                updating_ = true;
                app_->SetFocus(x);
                updating_ = false;
            });
        }
        if (p->IsTopLevel()) {
            int handle = w.Handle();
            // The screens' key filters see a native key before the dialog and the control.
            p->Bind(wxEVT_CHAR_HOOK, [this, p](wxKeyEvent &e) {
                // Leaving this handler without Skip uses the key up; only a key that reaches the
                // Skip at the end goes on to the dialog's navigation and the focused control.
                UiKey key;
                key.vk = VirtualKey(e.GetKeyCode());
                key.scan = int(e.GetRawKeyFlags());
                // The event itself tells of Shift, Ctrl and Alt but not of Caps Lock, whose toggle
                // state is asked for separately.
                key.modifiers = (e.ShiftDown() ? unsigned(UI_MOD_SHIFT) : 0u) |
                                (e.ControlDown() ? unsigned(UI_MOD_CTRL) : 0u) |
                                (e.AltDown() ? unsigned(UI_MOD_ALT) : 0u) |
                                (wxGetKeyState(WXK_CAPITAL) ? unsigned(UI_MOD_CAPS) : 0u);
                key.ch = e.GetUnicodeKey() == WXK_NONE ? 0 : char32_t(e.GetUnicodeKey());
                // Set before the filter runs, so that whatever the key sets off sees the modifiers
                // held now and not those of the key before.
                app_->SetModifiers(key.modifiers);
                if (key.vk == VK_INSERT) app_->ToggleInsert();
                // A key without a virtual code (0) is not offered to the filter and goes on to the
                // native control.
                if (key.vk != 0 && app_->FilterKey(key)) return;
                // Ctrl+A in a text field selects its whole text, whatever GTK's key theme binds
                // to it (the Emacs theme moves to the start of the line).
                auto *text = dynamic_cast<wxTextCtrl *>(wxWindow::FindFocus());
                // The modifiers must be exactly Ctrl, so Ctrl+Shift+A passes on. The last test
                // makes sure that the focused field belongs to this window.
                if (key.vk == 'A' && key.modifiers == UI_MOD_CTRL && text && wxGetTopLevelParent(text) == p) {
                    text->SelectAll();
                    // The native selection alone would leave the model behind, so it is set there
                    // too. A text control that is not itself a recorded peer has no entry here,
                    // and then only the native side changes.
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
                // Context menu events climb from a control to its parents, so the event object
                // tells whether the click was on the window's own surface. Other clicks are
                // skipped, for their usual handling.
                if (!x || e.GetEventObject() != p || x->TitleMenu().empty()) {
                    e.Skip();
                    return;
                }
                wxMenu menu;
                std::map<int, int> ids;  // wx item id -> command id
                for (const auto &item : x->TitleMenu()) {
                    // In a title menu the id 0 marks a separator; the menus that BuildMenu takes
                    // use a flag for it.
                    if (item.id == 0) {
                        menu.AppendSeparator();
                        continue;
                    }
                    wxMenuItem *mi = menu.Append(wxID_ANY, wxString::FromUTF8(item.text));
                    ids[mi->GetId()] = item.id;
                }
                // Events are handled while the menu is open, so the window may be gone when this
                // returns; that is why it is looked up by handle once more below. A menu closed
                // without a choice gives an id that is not in the map.
                int chosen = p->GetPopupMenuSelectionFromUser(menu);
                auto it = ids.find(chosen);
                if (it != ids.end())
                    if (UiWindow *y = Model(handle)) app_->ChooseTitleMenuItem(y, it->second);
            });
            p->Bind(wxEVT_CLOSE_WINDOW, [this, handle](wxCloseEvent &e) {
                // The close box acts as Cancel; the interface decides what goes.
                if (UiWindow *x = app_->FromHandle(handle))
                    app_->Send(x, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
                // The veto keeps wxWidgets from closing the window itself; it goes only when
                // DestroyPeer is called for it.
                e.Veto();
            });
        }
    }

    // Forgets the native window before destroying it, so that events raised by the destruction no
    // longer find it in the maps or through w.peer. wxWidgets may delete a top-level window later
    // than this call, which makes the early forgetting matter all the more. A second call finds no
    // peer and does nothing.
    void DestroyPeer(UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (!p) return;
        handles_.erase(p);
        drawn_.erase(w.Handle());
        peer_of_.erase(w.Handle());
        w.peer = nullptr;
        p->Destroy();
    }

    // Carries one kind of change from the model to the control. A control changed by the program
    // can raise the same events as one changed by the user, and the flag lets handlers tell the
    // two apart. A call that arrives while the flag is up is dropped, not put off.
    void Update(UiWindow &w, UiChange what) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (!p || updating_) return;
        updating_ = true;
        PeerOf(w)->Update(w, p, what);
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
        // The clipboard takes ownership of the data object, so it is not deleted here.
        bool put = wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
        // The text stays on the X clipboard after the program ends.
        wxTheClipboard->Flush();
        wxTheClipboard->Close();
        return put;
    }

    // Gives the character's width in pixels as the native font draws it, or -1 when wxWidgets is
    // not running. Each result is remembered, so a repeated layout needs no new device context.
    int MeasureAdvance(const UiFont &font, char32_t ch) override {
        if (!ok_) return -1;
        // Only these four font fields tell entries apart. A further font attribute that alters
        // widths would have to join the key here and in MeasureText.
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
        // The whole table goes at once, which costs no more than measuring again: the 4097th
        // distinct text finds 4096 entries, clears them and is stored as the first.
        if (widths_.size() >= 4096) widths_.clear();  // a bound on the texts remembered
        wxScreenDC dc;
        dc.SetFont(NativeFont(font));
        wxCoord w = 0, h = 0;
        // The width is that of VisualText's result, while the key holds the text as it was passed.
        dc.GetTextExtent(VisualText(text), &w, &h);
        return widths_[key] = int(w);
    }

    // Handles everything that is waiting, without blocking, and tells whether an event was
    // dispatched or a queued call was run. Idle work and the movement of the clock do not count,
    // so a caller can repeat until it gets false.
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
            // Idle handling has to be called by hand, since the loop above only dispatches.
            if (native_depth_ == 1) wxTheApp->ProcessIdle();
        }
        // On the virtual clock time is left alone. On the real one the program's time is brought
        // up to the time passed: at 1250 ms with Now at 1200 it advances by 50. If Now is level or
        // ahead nothing happens, so the clock never runs backwards here.
        if (!virtual_ && app_) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start_).count();
            if (ms > app_->Now()) app_->AdvanceClock(ms - app_->Now());
        }
        --native_depth_;
        return any;
    }

    // Sleeps until an event comes or 50 ms have passed; true means that it waited, not that an
    // event came. On the virtual clock it refuses, since real waiting would not bring a timer any
    // nearer there.
    bool WaitNative() override {
        if (!ok_ || virtual_) return false;
        if (auto *loop = wxEventLoopBase::GetActive()) loop->DispatchTimeout(50);
        return true;
    }

    // This reading and those that follow it ask the control itself, so a test can compare what is
    // on the screen with the model. Without a native control the model's value is given. The peer
    // test has to come first, because PeerOf throws for a window that has no entry.
    std::string NativeText(const UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        return p ? PeerOf(w)->NativeText(w, p) : w.Text();
    }
    int NativeCheck(const UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        return p ? PeerOf(w)->NativeCheck(w, p) : w.Check();
    }
    int NativeSelection(const UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        return p ? PeerOf(w)->NativeSelection(w, p) : w.Selection();
    }
    // Gives "" for a window with no recorded drawing; DestroyPeer removes the entry.
    std::string NativeDrawnText(const UiWindow &w) override {
        auto it = drawn_.find(w.Handle());
        return it == drawn_.end() ? std::string() : it->second;
    }
    bool NativeEnabled(const UiWindow &w) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        // IsThisEnabled gives the control's own state. IsEnabled would also be false whenever a
        // parent is disabled.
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
        // GTK may name an inner widget that wxWidgets knows nothing of, so the search below asks
        // which recorded windows are or contain it.
        GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(tp->GetHandle()));
        if (!focus) return 0;
        int best = 0;
        GtkWidget *best_widget = nullptr;
        // The map is ordered by pointer, so an outer window can come before or after an inner one.
        // A candidate replaces the best so far only when it lies inside it: for a field in a
        // panel, the field wins in either order.
        for (auto &[win, handle] : handles_) {
            GtkWidget *wid = win->GetHandle();
            // The top-level window contains every focus widget in it and so would tell nothing; if
            // no other peer matches, the answer stays 0.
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

    // Gives the first display only. The right and bottom edges lie one past the last pixel, so a
    // display 1280 wide at x 0 has a right edge of 1280.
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
        // A window without a peer, or one lying on no display, gets the work area of the first
        // display.
        int index = p ? wxDisplay::GetFromWindow(p) : wxNOT_FOUND;
        wxRect r = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
        return {r.x, r.y, r.x + r.width, r.y + r.height};
    }
    int MenuItemHeight() override {
        // GetMetric gives -1 for a size the platform does not tell, hence the fixed value here and
        // in the two metrics like it below.
        int h = wxSystemSettings::GetMetric(wxSYS_MENU_Y);
        return h > 0 ? h : 24;
    }
    int CaptionHeight() override {
        int h = wxSystemSettings::GetMetric(wxSYS_CAPTION_Y);
        return h > 0 ? h : 24;
    }
    // Multiplies before dividing, because 5 / 2 alone would be 2 in whole numbers. 7 units give 35
    // / 2 = 17 pixels, the fraction dropped.
    int DialogUnitsY(int du) override { return du * 5 / 2; }
    int ScreenDpiY() override {
        // The logical resolution the layout is scaled by (96 times the display's scale
        // factor), not the physical one the monitor reports: under Xvfb and on unscaled
        // screens 96.
        double scale = wxDisplay().GetScaleFactor();
        // Adding 0.5 rounds to the nearest whole value: with a standard of 96, a scale of 1.25
        // gives 120. A scale that is not positive counts as 1.
        int dpi = int(wxDisplay::GetStdPPIValue() * (scale > 0 ? scale : 1.0) + 0.5);
        return dpi > 0 ? dpi : 96;
    }
    int BorderHeight() override {
        int h = wxSystemSettings::GetMetric(wxSYS_BORDER_Y);
        return h > 0 ? h : 1;
    }

    // Shows the box and waits for the answer, which comes back as one of the ID codes; 0 means
    // that no box could be shown.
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
        // default_button counts from 1, so 2 picks the second code. A value of 0 becomes -1, which
        // is huge as a size_t, fails the range test and falls back to the first code, as a number
        // past the end does.
        auto codes = UiBoxButtonCodes(box.style.buttons);
        int def = codes[size_t(box.style.default_button - 1) < codes.size() ? box.style.default_button - 1 : 0];
        // Only a default on No or Cancel has to be asked for; otherwise wxWidgets picks the
        // affirmative button.
        if (def == IDNO) style |= wxNO_DEFAULT;
        if (def == IDCANCEL) style |= wxCANCEL_DEFAULT;
        wxMessageDialog dlg(owner ? static_cast<wxWindow *>(owner->peer) : nullptr,
                            wxString::FromUTF8(box.text), wxString::FromUTF8(box.title), style);
        switch (dlg.ShowModal()) {
        case wxID_OK: return IDOK;
        case wxID_YES: return IDYES;
        case wxID_NO: return IDNO;
        // Any other result, the Cancel button's included, counts as Cancel.
        default: return IDCANCEL;
        }
    }

    // Takes one of three ways: a bar of the same shape is updated in place, a differing one is
    // left alone while a menu opens, and otherwise a new bar is built. Only a window that is not a
    // native frame gives false.
    bool SetMenuBar(UiWindow &frame, const UiMenu &menu) override {
        auto *f = dynamic_cast<wxFrame *>(static_cast<wxWindow *>(frame.peer));
        if (!f) return false;
        // The same menu again (a frame's states, also while one of its menus opens): the bar
        // shown takes the texts and states in place.
        if (wxMenuBar *shown = f->GetMenuBar(); shown && SameMenuShape(*shown, menu, menu_opening_)) {
            // Counts only the items that have a popup, because building the bar skips the others
            // too; counting them would shift every later menu by one.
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
        // The handlers stay with the frame when its bar is replaced, and they look commands_ up at
        // each event, so one binding serves later bars as well. Binding again would send each
        // command twice.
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
            // Answering UI_INITMENU may call SetMenuBar; the flag tells it that a menu is opening
            // and also keeps a further open event from sending the message again.
            menu_opening_ = true;
            app_->Send(x, UI_INITMENU, 0, 0);
            menu_opening_ = false;
        });
        return true;
    }

    // Lists each menu's title followed by the labels of its items, separators left out. A submenu
    // gives its own label but its items are not listed. The labels are raw, so mnemonic marks stay
    // in them.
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

    // The path is both the starting point and the result; it is left as it was when the user
    // cancels.
    bool ChooseFile(UiWindow *owner, const std::string &title, const std::string &wildcard,
                    bool save, std::string *path) override {
        if (!ok_) return false;
        // The start: a folder as it is, a file as its folder and name.
        wxString folder, name;
        if (!path->empty()) {
            // A path such as "/data/songs" would otherwise be split into the folder "/data" and
            // the name "songs". DirName takes the whole of it as a folder, which leaves the name
            // empty.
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
        // Red lies in the lowest byte: 0xC08040 gives red 0x40, green 0x80 and blue 0xC0. The
        // result is packed the same way with the top byte 0, and a cancelled dialog leaves the
        // value unchanged.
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
        // wxWidgets asserts on a second capture by the same window and on a release without a
        // capture, so repeated calls are filtered out here.
        if (on && !p->HasCapture()) p->CaptureMouse();
        else if (!on && p->HasCapture()) p->ReleaseMouse();
    }

    // Shows the menu and waits until it closes. Returns the command chosen, or 0 when the menu was
    // dismissed or could not be shown.
    int TrackPopupMenu(UiWindow &owner, const UiMenu &menu, int screen_x, int screen_y) override {
        auto *p = static_cast<wxWindow *>(owner.peer);
        if (!ok_ || !p) return 0;
        // A map of its own keeps this short-lived menu's ids out of commands_, which the frames'
        // menu handler reads.
        std::map<int, int> ids;
        // No menu bar takes this menu over, so it is owned here. It is declared after ids and
        // therefore destroyed first, which keeps the reference to ids in the handler below valid
        // for as long as the handler exists.
        std::unique_ptr<wxMenu> m(BuildMenu(menu, &ids));
        // The item highlighted goes to the owner, for its prompt.
        int handle = owner.Handle();
        m->Bind(wxEVT_MENU_HIGHLIGHT, [this, handle, &ids](wxMenuEvent &e) {
            auto it = ids.find(e.GetMenuId());
            // Highlighting something without a command, such as a submenu's heading, sends 0.
            if (UiWindow *x = app_->FromHandle(handle)) app_->Send(x, UI_MENUSELECT, it != ids.end() ? it->second : 0, 0);
        });
        // The caller gives screen coordinates, while wxWidgets wants them relative to the window.
        int chosen = p->GetPopupMenuSelectionFromUser(*m, p->ScreenToClient(wxPoint(screen_x, screen_y)));
        auto it = ids.find(chosen);
        return it != ids.end() ? it->second : 0;
    }

    void SetBusyCursor(bool on) override {
        if (!ok_) return;
        // wxWidgets counts these calls, so each "on" needs its own "off" before the normal cursor
        // comes back.
        if (on) wxBeginBusyCursor();
        else wxEndBusyCursor();
    }

    bool Beep(int) override {
        wxBell();
        return ok_;
    }

    // Plays the file through an outside player and waits until it has finished, so the caller
    // stands still for the length of the sound. A missing player is only reported and counts as
    // success; a player that fails gives false.
    bool PlayWave(const std::string &path) override {
        if (!OnPath("paplay")) {
            std::fprintf(stderr, "ui: no paplay; wave not played: %s\n", path.c_str());
            return true;
        }
        // No shell: the path is one argument.
        pid_t pid;
        char prog[] = "paplay";
        // The argument list wants writable texts, so the constant path is copied.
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
        // True asks only for an atom that already exists; None then means that no program has set
        // such a property on this server.
        Atom names = XInternAtom(dpy, "_XKB_RULES_NAMES", True);
        if (names == None) return "";
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // The length is counted in units of four bytes, so 1024 reads up to 4096 bytes.
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), names, 0, 1024, False, XA_STRING, &type, &format,
                               &count, &after, &data) != Success || !data)
            return "";
        // Five texts one after another: rules, model, layouts, variants, options.
        std::vector<std::string> parts;
        // Each text ends in a zero byte, and Xlib adds one after the data, so even the last has an
        // end. For "evdev", "pc105", "us,am" the positions are 0, 6 and 12. An empty text still
        // moves on by one and keeps its place in the list.
        for (unsigned long i = 0; i < count && parts.size() < 5;) {
            std::string part(reinterpret_cast<char *>(data) + i);
            parts.push_back(part);
            i += part.size() + 1;
        }
        // The parts are copies, so the property's memory can go before any of the returns below.
        XFree(data);
        if (parts.size() < 3) return "";
        XkbStateRec state{};
        // The first group is assumed when the keyboard's state cannot be read.
        unsigned group = XkbGetState(dpy, XkbUseCoreKbd, &state) == Success ? state.group : 0;
        // Takes the entry numbered n, from 0, out of a comma-separated list: "us,am" with 1 moves
        // start to 3 and gives "am", and with 2 gives "". For the last entry find returns npos,
        // and the oversized length is cut to what is left.
        auto nth = [](const std::string &list, unsigned n) {
            size_t start = 0;
            for (unsigned k = 0; k < n; ++k) {
                size_t comma = list.find(',', start);
                if (comma == std::string::npos) return std::string();
                start = comma + 1;
            }
            return list.substr(start, list.find(',', start) - start);
        };
        // Layouts and variants are parallel lists, so the same group picks from both. "us,no" with
        // ",smi" gives "us" for group 0 and "no(smi)" for group 1.
        std::string layout = nth(parts[2], group), variant = parts.size() > 3 ? nth(parts[3], group) : "";
        return variant.empty() ? layout : layout + "(" + variant + ")";
    }

    // Saves the window's picture as a PNG file. It needs a shown window and always spends the full
    // half second first, handling events meanwhile, so handlers may run during the call.
    bool Capture(UiWindow &w, const std::string &png_path) override {
        auto *p = static_cast<wxWindow *>(w.peer);
        if (!p || !p->IsShown()) return false;
        p->Refresh();
        // Let the window draw: the pending events handled, a few frames' time given.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (std::chrono::steady_clock::now() < until) {
            while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
            wxEventLoopBase::GetActive()->DispatchTimeout(20);
        }
        // A widget has no GDK window until it is realised, and then there is nothing to read.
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
    void ShowHtml(UiWindow &w, const std::string &path) override {
        auto *html = dynamic_cast<wxHtmlWindow *>(static_cast<wxWindow *>(w.peer));
        if (!html) return;
        // An empty path clears the view instead of loading a file.
        if (path.empty()) html->SetPage("<html><body></body></html>");
        else html->LoadFile(wxFileName(wxString::FromUTF8(path)));
    }

    // The document laid out by wxHtmlDCRenderer (the renderer of wxHtmlPrintout) on a cairo
    // PDF surface: A4 at 72 points an inch with 40-point margins, a page a PDF page.
    bool RenderHtmlPdf(const std::string &html_path, const std::string &pdf_path) override {
        // Without wxWidgets the base class's way of doing this is used.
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
            // FromUTF8 gives an empty text when the bytes are not valid UTF-8. Data that was not
            // empty is then read as Latin-1, in which every byte is a character.
            if (html.empty() && !data.empty()) html = wxString(data.c_str(), wxConvISO8859_1);
        }
        // With the margins taken off both sides, the text area is 515 by 762 points.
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
        // Sets up a renderer on the current PDF page and hands it to the callback. The document is
        // laid out anew each time, always at the same size, so the breaks found in the first pass
        // hold for the later ones. The wxGCDC owns the graphics context made here.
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
            // What the context still holds has to reach cairo before cairo_show_page ends the
            // page.
            dc.GetGraphicsContext()->Flush();
            return true;
        };
        std::vector<int> breaks{0};
        // The first pass draws nothing; it only collects the heights at which pages end. A
        // document 1800 high might give 0, 750, 1500 and 1800, which makes three pages.
        bool ok = with_page([&](wxHtmlDCRenderer &page, wxGCDC &) {
            int total = page.GetTotalHeight();
            for (int pos = 0; pos < total;) {
                int next = page.FindNextPageBreak(pos);
                // With no further break, or one that does not move on, the rest of the document
                // becomes the last page. Every round therefore advances and the loop ends.
                if (next == wxNOT_FOUND || next <= pos) next = std::max(total, pos + 1);
                breaks.push_back(next);
                pos = next;
            }
        });
        if (breaks.size() == 1) breaks.push_back(0);  // an empty document: one empty page
        // Neighbouring breaks are the start and end of a page, so there is one page fewer than
        // there are breaks.
        for (size_t i = 0; ok && i + 1 < breaks.size(); ++i) {
            ok = with_page([&](wxHtmlDCRenderer &page, wxGCDC &) {
                page.Render(margin, margin, breaks[i], breaks[i + 1]);
            });
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
        // Finishing the surface writes out the rest of the file, so the status is asked only
        // afterwards, when a failed write can show, and before the surface is destroyed.
        cairo_surface_finish(surface);
        ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        return ok;
    }

    bool SetClipboardItems(const std::map<std::string, std::string> &items,
                           const std::string &text) override {
        if (!ok_ || !wxTheClipboard->Open()) return false;
        // The composite takes ownership of each object added to it, and the clipboard takes the
        // composite, so nothing is deleted here.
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

    // Returns 1 when the clipboard holds the target and it could be read, else 0. data may be
    // null, to ask only whether it is there, and is left alone on 0.
    int ReadClipboardItem(const std::string &target, std::string *data) override {
        if (!ok_ || !wxTheClipboard->Open()) return 0;
        const wxDataFormat format(wxString::FromUTF8(target));
        wxCustomDataObject item(format);
        bool got = wxTheClipboard->IsSupported(format) && wxTheClipboard->GetData(item);
        // The clipboard can be closed already, since item now holds its own copy of the data.
        wxTheClipboard->Close();
        if (got && data)
            data->assign(static_cast<const char *>(item.GetData()), item.GetSize());
        return got ? 1 : 0;
    }

    // False means only that the clipboard could not be opened. One that holds no text gives true
    // and an empty text.
    bool ReadClipboard(std::string *text) override {
        if (!ok_ || !wxTheClipboard->Open()) return false;
        wxTextDataObject data;
        bool got = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        *text = got ? data.GetText().utf8_string() : std::string();
        return true;
    }

private:
    // The peer of a window with a native control.
    WxPeer *PeerOf(const UiWindow &w) { return peer_of_.at(w.Handle()); }

    /// The menu as a wxMenu; each item's wx id mapped to its command in ids (the frame's map
    /// when none is given).
    wxMenu *BuildMenu(const UiMenu &menu, std::map<int, int> *ids = nullptr) {
        // Submenus are built with the same map, so a choice at any depth can be found in it.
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
                // A checked item goes without its picture, and a picture that cannot be loaded
                // leaves a plain item.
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

    /// Whether the native menu holds the model's items in the same places and kinds (an item
    /// to be checked needs a check item; while a menu opens its check state is left alone).
    static bool SameMenuShape(const wxMenu &shown, const UiMenu &menu, bool opening) {
        const wxMenuItemList &items = shown.GetMenuItems();
        // Besides telling shapes apart, this keeps the index below inside menu.items.
        if (items.size() != menu.items.size()) return false;
        size_t i = 0;
        for (const wxMenuItem *native : items) {
            const UiMenu::Item &item = menu.items[i++];
            if (bool(item.flags & MF_SEPARATOR) != native->IsSeparator()) return false;
            if (bool(item.popup) != bool(native->GetSubMenu())) return false;
            if (item.popup && !SameMenuShape(*native->GetSubMenu(), *item.popup, opening)) return false;
            // Only one direction counts: a check item that the model no longer checks can be
            // unticked in place, while a plain item that has to be checked needs a new bar.
            if (!item.popup && !opening && bool(item.flags & MF_CHECKED) && !native->IsCheckable()) return false;
        }
        return true;
    }
    static bool SameMenuShape(const wxMenuBar &shown, const UiMenu &menu, bool opening) {
        size_t top = 0;
        for (const auto &item : menu.items) {
            // Items without a popup are not in the native bar, so they are stepped over here as
            // well. The final count catches a bar that has more menus than the model.
            if (!item.popup) continue;
            if (top >= shown.GetMenuCount() || !SameMenuShape(*shown.GetMenu(top), *item.popup, opening)) return false;
            ++top;
        }
        return top == shown.GetMenuCount();
    }
    /// The model's texts, enabled and check states into the native items of the same shape.
    void UpdateMenuInPlace(wxMenu &shown, const UiMenu &menu) {
        // Pairs the items by position alone, so it may be called only after SameMenuShape has
        // accepted the two menus.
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
            // A plain item is left as it is; calling Check on it would be a wxWidgets error.
            if (native->IsCheckable()) native->Check(item.flags & MF_CHECKED);
            // The same place may now stand for another command, so the item's id is mapped afresh.
            commands_[native->GetId()] = item.id;
        }
    }

    bool ok_ = false;
    // Whether the program moves the time itself; ProcessNative then leaves the clock alone and
    // WaitNative does not wait.
    bool virtual_;
    // Measured advances by face, height, bold, italic and character.
    std::map<std::tuple<std::string, int, bool, bool, char32_t>, int> advances_;
    // Measured widths of whole texts, by the same font keys.
    std::map<std::tuple<std::string, int, bool, bool, std::string>, int> widths_;
    int native_depth_ = 0;  // ProcessNative calls in progress (nested by modal loops)
    std::chrono::steady_clock::time_point start_;
    // Native window to model handle, one entry for each peer from CreatePeer until DestroyPeer.
    std::map<wxWindow *, int> handles_;
    WxPeerTable peers_{*this};
    std::map<int, WxPeer *> peer_of_;  // the peer that shows each window with a native one
    std::map<int, int> commands_;  // wx item id -> command id
    std::set<int> menu_frames_;    // the frames whose menu bar events are bound
    bool menu_opening_ = false;    // a frame sets its menu's states for a menu opening
};

}  // namespace

// Counts only from the moment StartWx has installed the log writer.
int WxGtkProblemCount() { return g_gtk_problems; }

// Never gives null: without a display the object is still made, and its methods return their "not
// available" values.
std::unique_ptr<UiBackend> MakeWxBackend(bool virtual_clock) {
    return std::make_unique<WxBackend>(virtual_clock);
}

// Handles at most one round of events, waiting no longer than ms. Before wxWidgets has started
// there is no active loop, and it returns at once.
void WxWaitNative(int ms) {
    if (auto *loop = wxEventLoopBase::GetActive()) loop->DispatchTimeout(ms);
}

bool WxScreenRect(const UiWindow &w, UiRect *rect) {
    auto *p = static_cast<wxWindow *>(w.peer);
    if (!p || !p->IsShownOnScreen()) return false;
    // The right and bottom edges of a wxRect lie inside it, hence the 1 added to each: x 10 with
    // width 20 has GetRight 29 and gives 30. On false the caller's rectangle is not touched.
    wxRect r = p->GetScreenRect();
    *rect = {r.GetLeft(), r.GetTop(), r.GetRight() + 1, r.GetBottom() + 1};
    return true;
}

// Reads the window's pixels from the screen into packed RGB, three bytes each and without gaps
// between rows. It handles events for 300 ms first, so handlers may run during the call.
bool WxCaptureImage(UiWindow &w, UiImage *image) {
    auto *p = static_cast<wxWindow *>(w.peer);
    if (!p || !p->IsShownOnScreen() || !image) return false;
    p->Refresh();
    p->Update();
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        wxEventLoopBase::GetActive()->DispatchTimeout(20);
    }
    // The widget's part of its GDK window (a widget without a window of its own draws on its
    // parent's).
    GtkWidget *widget = GTK_WIDGET(p->GetHandle());
    GdkWindow *gw = gtk_widget_get_window(widget);
    if (!gw) return false;
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    // A widget with a window of its own starts at 0,0 in it. One without is found at its
    // allocation, which is measured in the parent's window.
    int x = 0, y = 0;
    if (!gtk_widget_get_has_window(widget)) {
        x = a.x;
        y = a.y;
    }
    GdkPixbuf *pb = gdk_pixbuf_get_from_window(gw, x, y, a.width, a.height);
    if (!pb) return false;
    image->width = gdk_pixbuf_get_width(pb);
    image->height = gdk_pixbuf_get_height(pb);
    image->rgb.assign(size_t(image->width) * size_t(image->height) * 3, 0);
    // The source rows may be padded and may carry an alpha byte, so they are stepped by stride and
    // channels. With stride 12, 4 channels and width 3, row 1, column 2 is read at 12 + 8 = 20 and
    // written at (3 + 2) * 3 = 15.
    const int stride = gdk_pixbuf_get_rowstride(pb), channels = gdk_pixbuf_get_n_channels(pb);
    const guchar *pixels = gdk_pixbuf_get_pixels(pb);
    for (int row = 0; row < image->height; ++row)
        for (int col = 0; col < image->width; ++col)
            for (int c = 0; c < 3; ++c)
                image->rgb[(size_t(row) * size_t(image->width) + size_t(col)) * 3 + size_t(c)] =
                    pixels[row * stride + col * channels + c];
    g_object_unref(pb);
    return true;
}

// Tells whether a one-line text field has moved its text to the left, so that its beginning is out
// of sight. The type is tested first, because only a GtkEntry has the property read here; other
// controls give false.
bool WxTextScrolled(const UiWindow &w) {
    auto *p = static_cast<wxWindow *>(w.peer);
    if (!p || !p->IsShownOnScreen() || !GTK_IS_ENTRY(p->GetHandle())) return false;
    gint offset = 0;
    g_object_get(G_OBJECT(p->GetHandle()), "scroll-offset", &offset, nullptr);
    return offset > 0;
}

bool WxNativeMinimumSize(const UiWindow &top, int *width, int *height) {
    auto *p = static_cast<wxWindow *>(top.peer);
    if (!p) return false;
    wxSize least = p->GetMinSize();
    // wxWidgets holds -1 for a side without a minimum, so this means that none has been set, and
    // the outputs stay as they were.
    if (least.GetWidth() <= 0 || least.GetHeight() <= 0) return false;
    *width = least.GetWidth();
    *height = least.GetHeight();
    return true;
}

// Asks for a size and reports the one the window really has afterwards, which may differ, for
// example because of its minimum. The waiting events are handled in between, so that the size
// handlers have run before the size is read.
bool WxResizeNative(UiWindow &top, int width, int height, int *taken_width, int *taken_height) {
    auto *p = static_cast<wxWindow *>(top.peer);
    if (!p || !taken_width || !taken_height) return false;
    p->SetSize(width, height);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    const wxSize now = p->GetSize();
    *taken_width = now.GetWidth();
    *taken_height = now.GetHeight();
    return true;
}

// Describes each visible button with a text that sticks out of the window's client area or is
// smaller than GTK needs for its label. An empty list means that none was found. A button is named
// once at most, and the position is judged before the size.
std::vector<std::string> WxCutButtons(const UiWindow &top) {
    std::vector<std::string> out;
    auto *tp = static_cast<wxWindow *>(top.peer);
    // A missing window gives an entry of its own, so it cannot pass for a window without cut
    // buttons.
    if (!tp) return {"no native window"};
    wxSize client = tp->GetClientSize();
    wxPoint origin = tp->ClientToScreen(wxPoint(0, 0));
    std::function<void(const UiWindow &)> walk = [&](const UiWindow &w) {
        for (const UiWindow *c : w.Children()) {
            // The children of a hidden window are not looked at either.
            if (!c->Visible()) continue;
            auto *p = static_cast<wxWindow *>(c->peer);
            if (c->Kind() == UiKind::Button && !c->Text().empty() && p && GTK_IS_BUTTON(p->GetHandle())) {
                wxRect r = p->GetScreenRect();
                // From screen to client coordinates: a button at screen x 110, with the client
                // area starting at 100, lies at 10.
                r.Offset(-origin.x, -origin.y);
                int min_w = 0, min_h = 0;
                gtk_widget_get_preferred_width(p->GetHandle(), &min_w, nullptr);
                gtk_widget_get_preferred_height(p->GetHandle(), &min_h, nullptr);
                std::string name = "button " + std::to_string(c->Id()) + " \"" + c->Text() + "\" ";
                std::string size = std::to_string(r.GetWidth()) + " x " + std::to_string(r.GetHeight());
                // A button that ends exactly at the edge still fits: left 10 and width 90 give
                // GetRight 99, and 100 is not greater than a client width of 100.
                if (r.GetLeft() < 0 || r.GetTop() < 0 || r.GetRight() + 1 > client.GetWidth() ||
                    r.GetBottom() + 1 > client.GetHeight())
                    out.push_back(name + "at " + std::to_string(r.GetLeft()) + "," + std::to_string(r.GetTop()) +
                                  " " + size + " outside the client area " + std::to_string(client.GetWidth()) +
                                  " x " + std::to_string(client.GetHeight()));
                else if (r.GetHeight() < min_h || r.GetWidth() < min_w)
                    out.push_back(name + size + " where its label needs " + std::to_string(min_w) + " x " +
                                  std::to_string(min_h));
            }
            // Goes on into each visible child, also one that is no button or has no peer.
            walk(*c);
        }
    };
    walk(top);
    return out;
}

void RegisterWxBackend() {
    // The function is only stored here; wxWidgets is not started until the back end is asked for
    // by this name, and it then runs on the real clock.
    RegisterUiBackend("wx", [] { return MakeWxBackend(false); });
}

// Registration comes first, so that the name "wx" is known when the choice is made. For an unknown
// name a message is printed and null returned, which the caller has to test for.
std::unique_ptr<UiBackend> BackendForProgram(int argc, char **argv) {
    RegisterWxBackend();
    std::string name = ChooseUiBackend(argc, argv);
    auto backend = MakeUiBackend(name);
    if (!backend) std::fprintf(stderr, "ui: no back end \"%s\" (headless or wx)\n", name.c_str());
    return backend;
}
