// The wx back end as a user meets it on a display: a template dialog opened, text typed, OK
// pressed, the end code read; a screenshot of the dialog kept among the build's test
// artifacts; what a self-drawn window painted, read back from its peer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/ui/dialog.h"
#include "client/ui/painter.h"
#include "client/ui/placement.h"
#include "client/ui/tests/ui_support.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"

namespace {

using WxSmoke = UiTest;

TEST_F(WxSmoke, TemplateDialogTypedIntoAndConfirmed) {
    EXPECT_STREQ(app->Backend().Name(), "wx");
    UiDialog dlg(7000);
    std::string png = Artifact("ui_wx_sample_dialog.png");
    bool captured = false;
    std::string typed;
    int code = driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        d.TypeInto(7002, "Smoke test");
        d.Press(7003);
        typed = d.Text(7002);
        captured = app->Backend().Capture(dlg, png);
        d.Press(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(typed, "Smoke test");
    ASSERT_TRUE(captured);
    // A PNG file: its signature, and more than an empty image.
    std::ifstream in(png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    EXPECT_GT(std::filesystem::file_size(png), 500u);
}

}  // namespace

#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <chrono>

namespace {

// Runs the native events until the condition holds (X events of simulated keys arrive
// asynchronously); false when it still does not after ten seconds.
template <class Pred>
bool SpinUntil(UiApp &app, Pred done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        wxTheApp->Yield(true);
        app.RunUntilIdle();
    }
    return true;
}

TEST_F(WxSmoke, NativeKeysReachTheTreeThroughTheFilterAndTheControls) {
    class Filtered : public UiDialog {
    public:
        Filtered() : UiDialog(7000) {}
        int f2 = 0;
        bool PreTranslateKey(const UiKey &key) override {
            if (key.vk == VK_F1 + 1) {
                ++f2;
                return true;
            }
            return false;
        }
    } dlg;
    ASSERT_TRUE(driver->Open(dlg));
    auto *w = static_cast<wxWindow *>(dlg.peer);
    w->Raise();
    wxUIActionSimulator sim;
    wxPoint centre = w->GetScreenRect().GetPosition() + wxPoint(20, 20);
    sim.MouseMove(centre);
    ASSERT_TRUE(SpinUntil(*app, [&] { return wxGetMousePosition() == centre; }));
    driver->FocusOn(7002);
    sim.Text("kv");
    sim.Char(WXK_F2);
    sim.Char(WXK_TAB);
    bool arrived = SpinUntil(*app, [&] { return app->Focus() == dlg.Item(7003); });
    EXPECT_TRUE(arrived) << "the Tab did not arrive";
    EXPECT_EQ(dlg.Item(7002)->Text(), "kv");  // the tree follows the native edit
    EXPECT_EQ(dlg.f2, 1);                      // the filter took F2
    EXPECT_EQ(driver->FocusedId(), 7003);      // and the native focus moved on
}

// A choice in the native tree reaches the tree itself, then its parent; a tree item's bold flag,
// a window's font and tip reach the native control; an item opened there reaches the tree.
TEST_F(WxSmoke, ANativeTreeChoiceReachesTheTreeAndItsParent) {
    class Tree : public UiWindow {
    public:
        Tree() : UiWindow(UiKind::Tree) {}
        std::vector<int> chosen;
        int64_t OnMessage(const UiEvent &e) override {
            if (e.message == UI_TREECHOOSE) chosen.push_back(int(e.wparam));
            return UiWindow::OnMessage(e);
        }
    };
    class Owner : public UiDialog {
    public:
        Owner() : UiDialog(7000) {}
        int notified = 0;
        int64_t OnMessage(const UiEvent &e) override {
            if (e.message == UI_NOTIFY && ((e.wparam >> 16) & 0xFFFF) == UI_TVN_SELCHANGED) ++notified;
            return UiDialog::OnMessage(e);
        }
    } dlg;
    ASSERT_TRUE(driver->Open(dlg));
    Tree tree;
    ASSERT_TRUE(tree.Create(&dlg, 9100, {10, 10, 200, 120}));
    int root = tree.AddTreeItem("Root");
    tree.AddTreeItem("First", root);
    tree.AddTreeItem("Second", root);
    UiTreeItem bold = tree.TreeItems()[size_t(root)];
    bold.bold = bold.expanded = true;
    tree.SetTreeItem(root, bold);
    UiFont font;
    font.face = "DejaVu Sans";
    font.height = 18;
    tree.SetFont(font);
    tree.SetToolTip("Navigation");
    auto *native = dynamic_cast<wxTreeCtrl *>(static_cast<wxWindow *>(tree.peer));
    ASSERT_NE(native, nullptr);
    wxTreeItemIdValue cookie;
    wxTreeItemId top = native->GetFirstChild(native->GetRootItem(), cookie);
    ASSERT_TRUE(top.IsOk());
    EXPECT_TRUE(native->IsBold(top));
    EXPECT_TRUE(native->IsExpanded(top));
    EXPECT_EQ(native->GetToolTipText(), "Navigation");
    EXPECT_EQ(native->GetFont().GetPixelSize().GetHeight(), 18);
    wxTreeItemId first = native->GetFirstChild(top, cookie);
    wxTreeItemId second = native->GetNextChild(top, cookie);
    ASSERT_TRUE(second.IsOk());
    native->SelectItem(second);
    ASSERT_TRUE(SpinUntil(*app, [&] { return !tree.chosen.empty(); }));
    EXPECT_EQ(tree.chosen, std::vector<int>{2});
    EXPECT_EQ(tree.TreeSelection(), 2);
    EXPECT_EQ(dlg.notified, 1);
    // The program's own selection is no choice of the user.
    tree.SetTreeSelection(1);
    for (int i = 0; i < 10; ++i) app->Backend().ProcessNative();
    EXPECT_EQ(native->GetSelection(), first);
    EXPECT_EQ(tree.chosen.size(), 1u);

    // An item with the plus sign opened in the native tree: the tree hears of it after the
    // native event and adds the children, which the native tree shows under the item open.
    std::vector<int> opened;
    tree.On(UI_TREEEXPANDING, [&](const UiEvent &e) {
        opened.push_back(int(e.wparam));
        tree.AddTreeItem("Third", int(e.wparam));
        return int64_t(1);
    });
    int lazy = tree.AddTreeItem("Lazy", root);
    UiTreeItem plus = tree.TreeItems()[size_t(lazy)];
    plus.has_children = true;
    tree.SetTreeItem(lazy, plus);
    for (int i = 0; i < 10; ++i) app->Backend().ProcessNative();
    top = native->GetFirstChild(native->GetRootItem(), cookie);
    wxTreeItemId shown = native->GetLastChild(top);
    ASSERT_TRUE(shown.IsOk());
    EXPECT_EQ(native->GetItemText(shown), "Lazy");
    EXPECT_TRUE(native->ItemHasChildren(shown)) << "the plus sign";
    native->Expand(shown);
    ASSERT_TRUE(SpinUntil(*app, [&] { return tree.TreeItems()[size_t(lazy)].expanded; }));
    EXPECT_EQ(opened, std::vector<int>{lazy});
    shown = native->GetLastChild(native->GetFirstChild(native->GetRootItem(), cookie));
    EXPECT_TRUE(native->IsExpanded(shown));
    EXPECT_EQ(native->GetChildrenCount(shown), 1u);
    EXPECT_EQ(native->GetItemText(native->GetFirstChild(shown, cookie)), "Third");
    tree.Destroy();
}

}  // namespace

namespace {

TEST(WxChoice, ProgramsChooseTheBackEndByArgumentOrDisplay) {
    char prog[] = "lender", wx[] = "--ui=wx", headless[] = "--ui=headless", bogus[] = "--ui=curses";
    struct Case { char *arg; const char *name; };
    const Case cases[] = {{wx, "wx"}, {headless, "headless"}, {nullptr, "wx"}};  // a display is there
    for (const auto &c : cases) {
        char *argv[] = {prog, c.arg};
        auto b = BackendForProgram(c.arg ? 2 : 1, argv);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->Name(), c.name);
    }
    char *argv[] = {prog, bogus};
    EXPECT_EQ(BackendForProgram(2, argv), nullptr);
}

}  // namespace

namespace {

TEST_F(WxSmoke, WindowsArePlacedWhereTheInterfaceSaysOnX11) {
    EXPECT_STREQ(std::getenv("GDK_BACKEND"), "x11");  // asked for even where Wayland was set
    UiFrameWindow main;
    ASSERT_TRUE(main.Create(nullptr, 1, {100, 50, 1100, 850}, "Main"));
    main.Show(true);
    app->SetMainWindow(&main);
    UiDialog dlg(1018);
    ASSERT_TRUE(driver->Open(dlg));
    PlaceWindow(&dlg, 30, 40, -1, -1);
    auto *w = static_cast<wxWindow *>(dlg.peer);
    EXPECT_TRUE(SpinUntil(*app, [&] { return w->GetScreenPosition() == wxPoint(130, 90); }))
        << w->GetScreenPosition().x << "," << w->GetScreenPosition().y;
}

}  // namespace

namespace {

TEST_F(WxSmoke, KeyboardLayoutComesFromTheXServer) {
    // Xvfb's keyboard has the X rules' default layout.
    std::string layout = app->Backend().KeyboardLayout();
    EXPECT_FALSE(layout.empty());
    EXPECT_EQ(layout.find(','), std::string::npos) << layout;
}

}  // namespace

namespace {

// A template's combo height holds its drop-down list too: the box shows one line, at the
// template's place and width, also after a move; the interface keeps the template's rectangle.
TEST_F(WxSmoke, ComboBoxesTakeOneLineWhateverTheirTemplateHeight) {
    UiDialog dlg(4010);  // the batch-log page: filter combo 6833, 82 units high
    ASSERT_TRUE(driver->Open(dlg));
    UiWindow *combo = dlg.FindChild(6833);
    ASSERT_NE(combo, nullptr);
    auto *box = dynamic_cast<wxComboBox *>(static_cast<wxWindow *>(combo->peer));
    ASSERT_NE(box, nullptr);
    UiRect rect = combo->Rect();
    ASSERT_GT(rect.Height(), 80);
    const int natural = box->GetBestSize().y;
    EXPECT_LT(natural, 50);
    EXPECT_EQ(box->GetPosition(), wxPoint(rect.left, rect.top));
    EXPECT_EQ(box->GetSize(), wxSize(rect.Width(), natural));

    combo->Move({rect.left + 10, rect.top, rect.right, rect.bottom + 40});
    EXPECT_EQ(combo->Rect().Height(), rect.Height() + 40);
    EXPECT_EQ(box->GetPosition(), wxPoint(rect.left + 10, rect.top));
    EXPECT_EQ(box->GetSize(), wxSize(rect.Width() - 10, natural));

    // Other controls keep their template height.
    auto *list = static_cast<wxWindow *>(dlg.FindChild(6832)->peer);
    EXPECT_EQ(list->GetSize().y, dlg.FindChild(6832)->Rect().Height());
}

TEST_F(WxSmoke, TreeItemsCarryTheThemesIconsAndStayWithoutAMissingOne) {
    UiDialog dlg(7000);
    ASSERT_TRUE(driver->Open(dlg));
    UiWindow tree(UiKind::Tree);
    ASSERT_TRUE(tree.Create(&dlg, 7100, {0, 0, 200, 120}, "", UI_TABSTOP));
    tree.SetTreeIcons({"folder", "kv-no-such-icon"});
    for (int image : {0, 1, -1}) {
        UiTreeItem item{"item", -1};
        item.image = image;
        tree.SetTreeItem(tree.AddTreeItem("item"), item);
    }
    auto *native = static_cast<wxTreeCtrl *>(tree.peer);
    std::vector<int> images;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId id = native->GetFirstChild(native->GetRootItem(), cookie); id.IsOk();
         id = native->GetNextChild(native->GetRootItem(), cookie))
        images.push_back(native->GetItemImage(id));
    ASSERT_EQ(images.size(), 3u);  // every item listed
    EXPECT_GE(images[0], 0);       // the theme's folder
    EXPECT_EQ(images[1], -1);      // an icon the theme lacks: none
    EXPECT_EQ(images[2], -1);
    tree.Destroy();
    dlg.Destroy();
}

}  // namespace

namespace {

// A self-drawn window that writes its window text in its paint.
class TextPainter : public UiWindow {
public:
    TextPainter() : UiWindow(UiKind::Custom) {}
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message != UI_PAINT) return UiWindow::OnMessage(event);
        auto *painter = reinterpret_cast<UiPainter *>(event.wparam);
        painter->FillRect(ClientRect(), 0xFFFFFF);
        painter->DrawText(4, 4, Text());
        return 0;
    }
};

// What a self-drawn window's paint put on the screen is read back from the peer: nothing before
// it was painted, the new text after it was set and painted again.
TEST_F(WxSmoke, ASelfDrawnWindowsPaintedTextIsReadBack) {
    UiWindow top;
    ASSERT_TRUE(top.Create(nullptr, 1, {40, 40, 440, 240}, "Drawn"));
    TextPainter drawn;
    ASSERT_TRUE(drawn.Create(&top, 2, {10, 10, 310, 50}, "first", UI_HIDDEN));
    EXPECT_EQ(app->Backend().NativeDrawnText(drawn), "");
    drawn.Show(true);
    top.Show(true);
    ASSERT_TRUE(SpinUntil(*app, [&] { return app->Backend().NativeDrawnText(drawn) == "first"; }))
        << app->Backend().NativeDrawnText(drawn);
    drawn.SetText("second \xC3\xA9");
    app->Invalidate(&drawn);
    ASSERT_TRUE(SpinUntil(*app, [&] { return app->Backend().NativeDrawnText(drawn) == "second \xC3\xA9"; }))
        << app->Backend().NativeDrawnText(drawn);
    drawn.Destroy();
    top.Destroy();
}

}  // namespace

// What the user sees of a dialog's buttons: whole where the template puts them, cut once one
// lies past the bottom edge or is made lower than its label needs.
TEST_F(WxSmoke, CutButtonsAreNamed) {
    UiDialog dlg(7000);
    driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        for (int i = 0; i < 20; ++i) app->Backend().ProcessNative();
        EXPECT_EQ(WxCutButtons(dlg), std::vector<std::string>{});
        UiWindow *ok = dlg.Item(IDOK);
        ASSERT_NE(ok, nullptr);
        UiRect r = ok->Rect();
        int h = dlg.ClientRect().Height();
        ok->Move({r.left, h - r.Height() / 2, r.right, h + r.Height() / 2});
        for (int i = 0; i < 20; ++i) app->Backend().ProcessNative();
        std::vector<std::string> cut = WxCutButtons(dlg);
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_NE(cut[0].find("outside the client area"), std::string::npos) << cut[0];
        ok->Move({r.left, r.top, r.right, r.top + 8});
        for (int i = 0; i < 20; ++i) app->Backend().ProcessNative();
        cut = WxCutButtons(dlg);
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_NE(cut[0].find("where its label needs"), std::string::npos) << cut[0];
        d.Press(IDCANCEL);
    });
}

// A check box or radio button given less width than its label takes (a long text in a narrow
// field) shows the label cut with an ellipsis; one narrower than its indicator is hidden
// natively until its rectangle holds it again. GTK logs nothing on the way.
TEST_F(WxSmoke, NarrowChecksAndRadiosKeepToTheirWidth) {
    UiDialog dlg(7000);
    driver->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        const int gtk_lines = WxGtkProblemCount();
        struct Row { int id; int width; bool shown; };
        const Row rows[] = {{7003, 60, true}, {7004, 60, true}, {7003, 6, false}, {7005, 3, false}};
        for (const Row &row : rows) {
            UiWindow *w = dlg.Item(row.id);
            ASSERT_NE(w, nullptr) << row.id;
            const UiRect r = w->Rect();
            w->SetText("A label far longer than the field it stands in");
            w->Move({r.left, r.top, r.left + row.width, r.bottom});
            for (int i = 0; i < 20; ++i) app->Backend().ProcessNative();
            auto *p = static_cast<wxWindow *>(w->peer);
            EXPECT_EQ(p->IsShown(), row.shown) << row.id << " at " << row.width << " px";
            if (row.shown) {
                EXPECT_EQ(p->GetSize().x, row.width) << row.id;
            }
            // Back at its own width it is shown again.
            w->Move(r);
            for (int i = 0; i < 20; ++i) app->Backend().ProcessNative();
            EXPECT_TRUE(p->IsShown()) << row.id;
        }
        EXPECT_EQ(WxGtkProblemCount(), gtk_lines) << "GTK logged critical or warning lines (above on standard error)";
        d.Press(IDCANCEL);
    });
}
