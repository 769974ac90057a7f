// The item screens on the wx back end under Xvfb: the 852 location dialog over a field text,
// the trigger pane pair making a new trigger and the order index dialog over a recorded index;
// a screenshot of each kept among the build's test artifacts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/core/settings.h"
#include "client/shared/acquisition_requests.h"
#include "client/shared/item_dialogs.h"
#include "client/shared/library_requests.h"
#include "client/shared/order_index.h"
#include "client/shared/trigger_views.h"
#include "client/ui/dialog.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/wx/tests/artifacts.h"
#include "client/ui/wx/wx_backend.h"
#include "server/foundation/mem.h"

namespace fs = std::filesystem;

namespace {

// The existence test comes first because file_size throws on a missing file. The lower bound of
// 500 bytes rejects an empty or truncated picture; what the picture shows is not checked.
bool Kept(const std::string &png) { return fs::exists(png) && fs::file_size(png) > 500; }

// Builds one window.dat line: the id padded to 40 columns, one blank, then the caption from column
// 41. "Form852.Btn.Ok" has 14 letters, so it gets 26 blanks and the separating one. An id longer
// than 40 letters would be cut by the resize and so no longer match.
std::string IdLine(const std::string &id, const std::string &text) {
    std::string s = id;
    s.resize(40, ' ');
    return s + " " + text + "\n";
}

// The captions of the two screens, in the common window.dat.
void WriteCaptions(const std::string &root) {
    std::string path = root + "/install/vembacom/tab/eng/window.dat";
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is closed at the end of this statement, so these lines are in the file
    // before it is opened again below for appending.
    std::ofstream(path)
        << IdLine("Form852.Static.Prefix", "Prefix") << IdLine("Form852.Static.CallNumber", "Call number")
        << IdLine("Form852.Static.ItemPart", "Item part") << IdLine("Form852.Static.Suffix", "Suffix")
        << IdLine("Form852.Static.Source", "Source") << IdLine("Form852.Btn.Ok", "OK")
        << IdLine("Form852.Btn.Browse", "Browse") << IdLine("DocTriggerList.Tab.Screen0", "Triggers")
        << IdLine("DocTriggerList.Btn.New", "New") << IdLine("DocTriggerList.Btn.Delete", "Delete")
        << IdLine("DocTriggerListExpand.Tab.Screen0", "Trigger")
        << IdLine("DocTriggerListExpand.Static.OpenDate", "Opened")
        << IdLine("DocTriggerListExpand.Static.TriggerDate", "Due")
        << IdLine("DocTriggerListExpand.Static.Department", "Department")
        << IdLine("DocTriggerListExpand.Static.TriggerText", "Text")
        << IdLine("global.Btn.Modify", "Modify") << IdLine("global.Btn.Update", "Update")
        << IdLine("global.Btn.Add", "Add") << IdLine("global.Btn.Cancel", "Cancel")
        << IdLine("global.Btn.Help", "Help");
    // The order index's, as the shipped window.dat has them.
    std::ifstream shipped(std::string(KV_SOURCE_DIR) + "/client/resources/install/vembacom/tab/eng/window.dat");
    // Opened with app, because a plain open would empty the file and lose the captions just
    // written.
    std::ofstream more(path, std::ios::app);
    // rfind with start position 0 can match at the very beginning alone, which makes it a prefix
    // test: of the shipped lines, those whose id begins with "IndexList." are copied unchanged.
    for (std::string line; std::getline(shipped, line);)
        if (line.rfind("IndexList.", 0) == 0)
            more << line << "\n";
    more << IdLine("OrderShowExpand.Tab.Screen0", "Order");
}

// A fresh data and installation root for Purveyor (program 1) with the shipped resources.
struct WxRoots {
    // The tests declare this object first, so it is destroyed last and the folders outlive the
    // application and windows that use them.
    std::string path;
    WxRoots() {
        // mkdtemp replaces the six X in place, hence the writable string. The unique name keeps
        // runs side by side from sharing data or captions.
        std::string pattern = (fs::temp_directory_path() / "kv-shared-wx-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        SetDataRoot(path + "/data");
        SetInstallRoot(path + "/install");
        SetProgramNumber(1);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    }
    // Clears the two global roots so that a later test in the same process does not inherit paths
    // to a deleted folder. The error_code form of remove_all reports failure without throwing,
    // which a destructor must not do.
    ~WxRoots() {
        SetDataRoot("");
        SetInstallRoot("");
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Passes a field text through the dialog and back: the subfields are split into the edit fields,
// the test presses OK, and the same buffer then holds the text put together again.
TEST(SharedWxSmoke, LocationDialogOverAFieldText) {
    WxRoots roots;
    WriteCaptions(roots.path);
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    CustomControl::RegisterWindowClass();
    // The dialog writes its result into this buffer, so it is a writable array with room for 500
    // characters and the terminator, not a literal.
    char field[501] = "$$kREF$$h123.45$$iv.2";
    Form852Dlg dialog(nullptr, "L-BIB", "", "", "4", field);
    std::string png = Artifact("shared_wx_form852.png");
    // RunModal returns after the dialog has closed, so the checks on the open dialog stand in the
    // callback and those on the result after the call.
    int code = driver.RunModal(dialog, nullptr, [&](UiTestDriver &d) {
        EXPECT_EQ(d.Text(Form852Dlg::kPrefix), "REF");
        EXPECT_EQ(d.Text(Form852Dlg::kCallNumber), "123.45");
        EXPECT_EQ(d.Text(Form852Dlg::kItemPart), "v.2");
        EXPECT_TRUE(d.Enabled(Form852Dlg::kOk));
        // Lets pending work, such as painting, finish before the screenshot is taken.
        app.RunUntilIdle();
        EXPECT_TRUE(app.Backend().Capture(dialog, png));
        d.Press(Form852Dlg::kOk);
    });
    EXPECT_EQ(code, IDOK);
    // The call number came in under $$h and goes out under $$j, while prefix and item part keep
    // their codes. The changed letter shows that the field was really rebuilt and not just left
    // alone.
    EXPECT_STREQ(field, "$$kREF$$j123.45$$iv.2");
    EXPECT_TRUE(Kept(png));
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    CustomControl::UnregisterWindowClass();
}

// Links a list pane and a detail pane in one frame, first without a record and then with one, and
// types into a new trigger until the detail pane offers Modify.
TEST(SharedWxSmoke, TriggerPanePairMakingANewTrigger) {
    WxRoots roots;
    WriteCaptions(roots.path);
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    CustomControl::RegisterWindowClass();
    RegisterListBoxKind();
    {
        // The block ends the lives of frame and panes before the window class is unregistered
        // below. The frame is declared before the panes and so outlives them.
        UiFrameWindow frame;
        ASSERT_TRUE(frame.Create(nullptr, 1, {40, 40, 760, 520}, "Triggers"));
        app.SetMainWindow(&frame);
        DocTriggerList list;
        DocTriggerListExpand expand;
        ASSERT_TRUE(list.CreateForm(&frame, {0, 0, 720, 220}));
        ASSERT_TRUE(expand.CreateForm(&frame, {0, 220, 720, 440}));
        // The panes know each other by plain pointers set in both directions. Both must be linked
        // before the first Refresh, whose effect on the detail pane is checked too.
        list.SetExpandView(&expand);
        expand.SetListView(&list);
        frame.Show(true);
        // Without a record both panes are cleared; no request is sent.
        list.Refresh();
        EXPECT_EQ(list.EnabledState(), 0);
        EXPECT_EQ(expand.EnabledState(), 0);
        list.SetRecord("L-BIB", 1);
        EXPECT_EQ(expand.NewTrigger(1, 0), 1);
        // Directs the driver at the detail pane, so that the control ids used next are looked up
        // there and not in the list pane.
        driver.ActIn(expand);
        driver.TypeInto(DocTriggerListExpand::kText, "Check the invoice");
        app.RunUntilIdle();
        EXPECT_EQ(expand.Mode(), 2);
        EXPECT_TRUE(driver.Enabled(DocTriggerListExpand::kModify));
        std::string png = Artifact("shared_wx_trigger_panes.png");
        EXPECT_TRUE(app.Backend().Capture(frame, png));
        EXPECT_TRUE(Kept(png));
        // Taken down from the inside out: both panes while their parent still exists, then the
        // application's pointer to the frame, then the frame itself.
        expand.Destroy();
        list.Destroy();
        app.SetMainWindow(nullptr);
        frame.Destroy();
    }
    for (const auto &t : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << t;
    CustomControl::UnregisterWindowClass();
}

// A screen line segment: its length, width, layout and text.
std::string Segment(const std::string &text, int width) {
    char head[16];
    std::snprintf(head, sizeof head, "%04d%03dL01000", int(13 + text.size()), width);
    return head + text;
}

// Puts a four-digit length before the line, and the length includes its own four digits: a line of
// 100 characters starts with "0104".
std::string ListEntry(const std::string &line) {
    char length[8];
    std::snprintf(length, sizeof length, "%04d", int(line.size() + 4));
    return length + line;
}

// Server's order index as a recorded reply: the header and 25 orders of title 1, the first
// page of 20 with more after it, the next page the last five.
int recordedIndex(const std::string &, char *buffer, int32_t &length, int32_t size, bool) {
    RequestC0509Record r;
    std::memcpy(r.Wire(), buffer, static_cast<size_t>(std::min(length, r.Size())));
    r.Unpack();
    C0509Message &m = r.Msg();
    if (std::strncmp(buffer, "C0504", 5) == 0) {
        // The selected order's text: one line under a tab.
        RequestC0504Record text;
        std::memcpy(text.Wire(), buffer, static_cast<size_t>(std::min(length, text.Size())));
        text.Unpack();
        text.Header().error_code = 0;
        text.Pack();
        length = std::min(text.Size(), size);
        std::memcpy(buffer, text.Wire(), static_cast<size_t>(length));
        return 1;
    }
    {
        bool start = std::strncmp(m.start_mode, "START", 5) == 0;
        // The start mode selects the page: START gives orders 1 to 20, any other mode 21 to 25.
        // The mode must be read before the message is filled with the reply.
        int first = start ? 1 : 21, last = start ? 20 : 25;
        std::string data = ListEntry("003U" + Segment("Order number", 30) + Segment("Status", 10) +
                                     Segment("Title", 60) + "ORDINDEX");
        for (int n = first; n <= last; ++n) {
            char number[16], key[64];
            std::snprintf(number, sizeof number, "SM-%03d", n);
            // The key follows the three visible segments: nine digits for the title, five for the
            // order's sequence, then the number padded to 30. Order 3 gives
            // "00000000100003SM-003", which is where the document 1 and sequence 3 expected by the
            // test come from.
            std::snprintf(key, sizeof key, "000000001%05d%-30s", n, number);
            data += ListEntry("003U" + Segment(number, 30) + Segment("NEW", 10) +
                              Segment("A title of the demo", 60) + key);
        }
        // Counts the heading line too: 20 - 1 + 2 = 21 for the first page and 25 - 21 + 2 = 6 for
        // the last.
        m.no_lines = last - first + 2;
        // A position naming order 21 tells that more follows; the last page sends an empty one.
        std::snprintf(m.next_position, sizeof m.next_position, "%s", start ? "ONX000000021SM-021" : "");
        MEM_DataMove(&m.dsp, uint32_t(data.size()), data.data());
    }
    r.Pack();
    length = std::min(r.Size(), size);
    std::memcpy(buffer, r.Wire(), static_cast<size_t>(length));
    return 1;
}

TEST(SharedWxSmoke, OrderIndexDialogOverARecordedIndex) {
    WxRoots roots;
    WriteCaptions(roots.path);
    UiApp app(MakeWxBackend(true));
    UiTestDriver driver(app);
    CustomControl::RegisterWindowClass();
    RegisterListBoxKind();
    // Must be set before the dialog opens, since its requests are then answered by the function
    // above and not by a server.
    SetRequestServerCall(recordedIndex);
    std::string png = Artifact("shared_wx_order_index.png");
    int32_t document = 0, sequence = 0;
    std::string number;
    OrderIndexPreset preset{"N", "ONX", "SM-001", "", ""};
    // Registered beforehand because RunIndexListDialog does not return until its dialog is closed;
    // the callback acts while the dialog is open.
    driver.OnNextModal([&](UiTestDriver &d) {
        // The application's clock is moved by hand, so the delayed start of the form happens at
        // once and without real waiting.
        app.AdvanceClock(ABaseFormDlg::kStartDelayMs);  // the first form takes the focus
        ASSERT_NE(app.Focus(), nullptr);
        d.ActIn(*app.Focus()->TopLevel());
        UiWindow *dialog = app.Focus();
        // Climbs from the focused control to the window without a parent, so that the screenshot
        // covers the whole dialog and not one field.
        while (dialog->Parent() != nullptr)
            dialog = dialog->Parent();
        auto *list = dynamic_cast<AListBox *>(d.Control(IndexList::kList));
        ASSERT_NE(list, nullptr);
        EXPECT_GE(list->Count(), 20);
        EXPECT_EQ(d.Text(IndexList::kSearchText), "SM-001");
        d.ClickListLine(IndexList::kList, 2);
        app.RunUntilIdle();
        EXPECT_TRUE(app.Backend().Capture(*dialog, png));
        d.Press(IndexList::kOk);
    });
    EXPECT_EQ(RunIndexListDialog(nullptr, "L-BIB", &document, &sequence, &number, &preset), 1);
    EXPECT_EQ(number, "SM-003");
    EXPECT_EQ(document, 1);
    EXPECT_EQ(sequence, 3);
    EXPECT_TRUE(Kept(png));
    // The server call is global; resetting it keeps the recorded replies out of tests that run
    // later.
    SetRequestServerCall(nullptr);
    CustomControl::UnregisterWindowClass();
}

} // namespace
