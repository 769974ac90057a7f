// The RFID reader against the real Server on the demo runtime. REMOTE: Server's middleware is a
// python3 SOAP stand-in on loopback that keeps each envelope and answers scripted replies in
// turn (none left: status 500). LOCAL: the reader loads the test's stand-in of a vendor
// library from the installation's lib folder; the library records each call, and the item's
// data comes from Server (C0182). The first item of title 1 is on loan to patron 1.
#include "client/shared/rfid_reader.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/controls/custom_control.h"
#include "client/controls/list_box.h"
#include "client/controls/masked_edit.h"
#include "client/controls/screen_line.h"
#include "client/controls/tab_browser.h"
#include "client/core/date_format.h"
#include "client/core/settings.h"
#include "client/shared/items_list.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/shared/testing/tests/server_support.h"
#include "server/requests/wire/wire.h"

namespace fs = std::filesystem;

namespace {

// Takes one POST after another, whatever its path. An envelope's number is the count of files
// already kept plus one, so emptying the requests folder starts again at 001. The envelope is on
// disk before the reply goes out, so a test can read it as soon as its call returns. The reply
// with the lowest name is used and removed, which means that each reply serves once.
const char *kStandIn = R"(import http.server, os, sys
root, port = sys.argv[1], int(sys.argv[2])
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        kept = len(os.listdir(os.path.join(root, 'requests')))
        with open(os.path.join(root, 'requests', '%03d.xml' % (kept + 1)), 'wb') as f:
            f.write(body)
        queue = sorted(os.listdir(os.path.join(root, 'queue')))
        code, data = 500, b'no scripted reply'
        if queue:
            path = os.path.join(root, 'queue', queue[0])
            with open(path, 'rb') as f:
                data = f.read()
            os.remove(path)
            code = 200
        self.send_response(code)
        self.send_header('Content-Type', 'text/xml; charset=utf-8')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass
http.server.HTTPServer(('127.0.0.1', port), Handler).serve_forever()
)";

// The inner document travels as CDATA with an XML declaration of its own, so its tags need no
// escaping. It must not contain the CDATA end mark.
std::string soap(const std::string &inner) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><ExecuteResponse>"
           "<ExecuteResult><![CDATA[<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + inner +
           "]]></ExecuteResult></ExecuteResponse></soap:Body></soap:Envelope>";
}
// The tags may hold Item and User elements side by side, as the partial set in the first test
// does.
std::string tagRead(const std::string &tags) {
    return soap("<ReadTagInformationResponse><RecognizedTags>" + tags +
                "</RecognizedTags></ReadTagInformationResponse>");
}

SharedServer server;
std::string root; // the stand-in's folder
// -1 means no child process. TearDownTestSuite checks for a positive value because kill with -1
// would signal every process the user may signal.
pid_t middleware = -1;

// The vendor library stand-in's controls, reached through its own handle (the same object the
// reader loads: the links in lib point at it).
struct FakeVendor {
    void *handle = nullptr;
    void (*reset)() = nullptr;
    void (*set)(const char *, int) = nullptr;
    void (*setIds)(const char *, const char *, int) = nullptr;
    const char *(*calls)() = nullptr;
    // Loads the library and looks up its four controls; a missing one gives false. The handle
    // stays open for the whole run, which keeps the function pointers valid.
    bool Open() {
        handle = dlopen(KV_FAKE_RFID_VENDOR, RTLD_NOW);
        if (handle == nullptr) return false;
        reset = reinterpret_cast<void (*)()>(dlsym(handle, "FakeRfidReset"));
        set = reinterpret_cast<void (*)(const char *, int)>(dlsym(handle, "FakeRfidSet"));
        setIds = reinterpret_cast<void (*)(const char *, const char *, int)>(
            dlsym(handle, "FakeRfidSetIds"));
        calls = reinterpret_cast<const char *(*)()>(dlsym(handle, "FakeRfidCalls"));
        return reset && set && setIds && calls;
    }
    // The library hands over its log as one text with a line for each call, such as
    // "BibSetItemID(0,30001000000002)".
    std::vector<std::string> Calls() const {
        std::vector<std::string> out;
        std::istringstream in(calls());
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }
    // The entry points called, without their arguments.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        // Cuts at the opening bracket, so tests can compare the order of calls without the data.
        for (const std::string &c : Calls())
            out.push_back(c.substr(0, c.find('(')));
        return out;
    }
};
FakeVendor vendor;

// Stands in for the dialog's edit field. It counts ShowReading so that a test can tell a reading
// that was started from one that was skipped.
struct TestEdit : RfidEdit {
    std::string text;
    int readings = 0;
    std::string Text() const override { return text; }
    void SetText(const std::string &t) override { text = t; }
    void ShowReading() override { ++readings; }
};

class Rfid : public testing::Test {
public:
    static void SetUpTestSuite() {
        // The process number in the name keeps two runs at the same time out of each other's
        // folders.
        root = fs::temp_directory_path().string() + "/kv_client_rfid_" + std::to_string(getpid());
        fs::create_directories(root + "/requests");
        fs::create_directories(root + "/queue");
        std::ofstream(root + "/standin.py") << kStandIn;
        // The port is chosen here because both sides need it: the script gets it as an argument
        // and Server as part of MiddlewareURL.
        int port = WIRE_FreePort();
        ASSERT_GT(port, 0);
        middleware = fork();
        if (middleware == 0) {
            std::string p = std::to_string(port);
            execlp("python3", "python3", (root + "/standin.py").c_str(), root.c_str(), p.c_str(),
                   static_cast<char *>(nullptr));
            // Reached when python3 cannot be started. _exit ends the child at once, so it neither
            // goes on running the tests nor runs the parent's exit handlers.
            _exit(127);
        }
        ASSERT_GT(middleware, 0);
        WireClient probe;
        // Checked before Server starts, so a missing python3 shows up here and not as a puzzling
        // request error in a later test.
        ASSERT_TRUE(probe.open(port)) << "the middleware stand-in did not start";
        ClientServerSetup setup;
        setup.serverKeys.push_back({"MiddlewareURL", "http://127.0.0.1:" + std::to_string(port) + "/rfid"});
        // The loan written here gives the first item of title 1 its check-out data. Its date in
        // the 103 line comes back in the local loan test, with the day first, as the label's
        // check-out date.
        ASSERT_TRUE(server.Start("kv_client_rfid_", 1, false, [](DemoRuntime &demo) {
            std::ofstream(demo.dir() + "/records/loans.txt")
                << "ITM    $L 000000002\nBOR    $L 000000001\nSUB ZB\n100 A\n103 20260310\n\n"; // item 1/1
        }, setup));
        ASSERT_TRUE(vendor.Open()) << dlerror();
        fs::create_directories(InstallRoot() + "/lib");
        // Two names for one object. Case counts in file names here, so the setting BIBLIOCHIP.DLL
        // needs a link of its own. As both links lead to the file that vendor opened, the reader's
        // calls land in the log that the tests read.
        for (const char *name : {"BiblioChip.so", "BIBLIOCHIP.so"})
            fs::create_symlink(KV_FAKE_RFID_VENDOR, InstallRoot() + "/lib/" + name);
    }
    static void TearDownTestSuite() {
        server.Stop();
        if (middleware > 0) {
            kill(middleware, SIGTERM);
            waitpid(middleware, nullptr, 0);
            middleware = -1;
        }
        fs::remove_all(root);
    }

protected:
    // Puts the test in place of the message boxes. Messages, request errors and plain texts land
    // in three separate lists, so a test can check which way a fault was reported as well as what
    // it said.
    void SetUp() override {
        shown.clear();
        failed.clear();
        boxes.clear();
        RfidDisplay d;
        d.message = [this](const std::string &id, const std::string &, const MessageArgs &args) {
            std::string line = id;
            // Joins the id and its arguments with bars: RfidItemError with the number 2 becomes
            // "RfidItemError|2".
            for (const MessageArg &a : args)
                line += "|" + (a.kind == MessageArg::Text ? a.text : std::to_string(a.number));
            shown.push_back(line);
        };
        d.requestError = [this](const RequestResult &r) { failed.push_back(r.error_code); };
        d.errorText = [this](const std::string &text) { boxes.push_back(text); };
        SetRfidDisplay(d);
        vendor.reset();
    }
    // The callbacks hold a pointer to this test object, so they are taken away before it is
    // destroyed.
    void TearDown() override { SetRfidDisplay({}); }

    // [RfidMedia] as the case sets it; the keys it leaves out are deleted.
    static void settings(std::vector<std::pair<const char *, const char *>> values) {
        // The settings outlive a test, so each key is deleted first; otherwise a Submit or Debug
        // from an earlier case would still be in force. The tests call this before they make their
        // reader.
        for (const char *key : {"Method", "SuccessMessage", "Submit", "VendorLibrary", "CountryID",
                                "InstitutionID", "Debug", "WriteBorrower", "Reader"})
            WriteCommonSetting("RfidMedia", key, nullptr);
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // the keys written so far.
        for (const auto &[key, value] : values)
            ASSERT_EQ(WriteCommonSetting("RfidMedia", key, value), 1);
    }
    // The middleware's scripted replies; the envelopes it got are read with envelopes().
    static void script(const std::vector<std::string> &replies) {
        // Both folders are emptied: the next envelope is 001 again, and replies left over from the
        // last script cannot answer the new one.
        for (const auto &e : fs::directory_iterator(root + "/requests")) fs::remove(e.path());
        for (const auto &e : fs::directory_iterator(root + "/queue")) fs::remove(e.path());
        for (size_t i = 0; i < replies.size(); ++i) {
            char name[8];
            // Three digits keep the order of names the order of replies: the first is "001", the
            // tenth "010".
            std::snprintf(name, sizeof name, "%03zu", i + 1);
            std::ofstream(root + "/queue/" + name) << replies[i];
        }
    }
    // Reads 001, 002 and so on up to the first number missing, so the list holds the envelopes
    // since the last script() in the order they came.
    static std::vector<std::string> envelopes() {
        std::vector<std::string> out;
        for (int i = 1;; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "/%03d.xml", i);
            std::ifstream in(root + "/requests" + name);
            if (!in) break;
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }
    static std::string argOf(const std::vector<std::string> &calls, const std::string &name) {
        for (const std::string &c : calls)
            if (c.rfind(name + "(", 0) == 0) return c.substr(name.size() + 1, c.size() - name.size() - 2);
        return "<not called>";
    }

    std::vector<std::string> shown;
    std::vector<int> failed;
    std::vector<std::string> boxes;
};

TEST_F(Rfid, RemoteReadsTagsAndWritesCheckOutAndCheckIn) {
    settings({{"Method", "Remote"}, {"Reader", "DESK1"}, {"Submit", "Y"}});
    RfidReader reader;
    ASSERT_TRUE(reader.RemoteMode());
    TestEdit edit;
    script({tagRead("<Item><UID>E0040001</UID><ItemID>30001000000001</ItemID></Item>")});
    // False tells the caller to go on and submit. True means stay in the edit, because nothing was
    // read, RFID is off or Submit is off.
    EXPECT_FALSE(reader.FillEditFromTag(edit, "L-BIB", false)) << "read and submit on";
    EXPECT_EQ(edit.text, "30001000000001");
    EXPECT_EQ(edit.readings, 1);
    std::vector<std::string> sent = envelopes();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("<bib:reader>DESK1</bib:reader>"), std::string::npos) << sent[0];

    // A set of which not every part was read: status 20, silent for a patron card, shown for
    // an item, and the id taken either way.
    const std::string partial = tagRead(
        "<Item><UID>E1</UID><ItemID>30001000000003</ItemID><MediaPackage><TotalParts>3</TotalParts>"
        "<PartsFound>2</PartsFound></MediaPackage></Item><User><UID>U7</UID><UserID>20001000000001</UserID></User>");
    script({partial});
    // Text left in the edit would count as typed, and the tag would not be read at all.
    edit.text.clear();
    EXPECT_FALSE(reader.FillEditFromTag(edit, "L-BIB", true));
    EXPECT_EQ(edit.text, "20001000000001");
    EXPECT_TRUE(failed.empty());
    script({partial});
    edit.text.clear();
    EXPECT_FALSE(reader.FillEditFromTag(edit, "L-BIB", false));
    EXPECT_EQ(edit.text, "30001000000003");
    EXPECT_EQ(failed, std::vector<int>{20});

    // The label written: the tag read, then the item's data onto it.
    failed.clear();
    // Two replies, because writing a label takes two calls to the middleware: one finds the tag,
    // one writes to it.
    script({tagRead("<Item><UID>E00499</UID></Item>"), soap("<InitializeItemResponse></InitializeItemResponse>")});
    reader.InitItemLabel("L-BIB", 1, 1);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(shown, std::vector<std::string>{"RfidSuccess"});
    sent = envelopes();
    ASSERT_EQ(sent.size(), 2u);
    // The tag reply carried just a UID, so the item's number in the second envelope must come from
    // Server's data for item 1 of title 1.
    EXPECT_NE(sent[1].find("<ItemID>30001000000001</ItemID>"), std::string::npos) << sent[1];

    // InitItemLabel left its RfidSuccess here; without clearing it, the check that loan and return
    // show nothing would fail.
    shown.clear();
    script({soap("<CheckOutItemsResponse><SuccessList><Item><ItemID>30001000000001</ItemID></Item>"
                 "</SuccessList></CheckOutItemsResponse>")});
    EXPECT_TRUE(reader.CheckOut("L-BIB", 1, 1));
    script({soap("<CheckInItemsResponse><SuccessList><Item><ItemID>30001000000001</ItemID></Item>"
                 "</SuccessList></CheckInItemsResponse>")});
    EXPECT_TRUE(reader.CheckIn("L-BIB", 1, 1));
    EXPECT_TRUE(shown.empty()) << "no success message after a loan or a return";
    EXPECT_TRUE(failed.empty());
    // A middleware failure is Server's message.
    script({});
    EXPECT_FALSE(reader.CheckIn("L-BIB", 1, 1));
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_GT(failed[0], 0);
    // No tag read: the edit stays empty and the caller does not submit.
    failed.clear();
    edit.text.clear();
    // Nothing was scripted since, so this reading meets the same status 500. True keeps the caller
    // from submitting an empty edit.
    EXPECT_TRUE(reader.FillEditFromTag(edit, "L-BIB", false));
    EXPECT_EQ(edit.text, "");
    EXPECT_EQ(failed.size(), 1u);
}

// The items list's Rfid button: shown with REMOTE, it writes the selected item's label.
TEST_F(Rfid, TheItemsListWritesTheSelectedItemsLabelRemotely) {
    settings({{"Method", "Remote"}, {"Reader", "DESK1"}});
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    {
        // This fixture has no user interface of its own, so the test builds one. The nested blocks
        // settle the order of the end: the list goes first, then the frame and the window class,
        // and the app last.
        UiApp app(std::make_unique<HeadlessBackend>());
        DateFormat dates;
        SetControlDates(&dates);
        CustomControl::RegisterWindowClass();
        RegisterListBoxKind();
        RegisterBrowserKinds();
        UiFrameWindow frame;
        ASSERT_TRUE(frame.Create(nullptr, 1, {0, 0, 900, 500}, "Frame"));
        app.SetMainWindow(&frame);
        {
            ItemsList list;
            ASSERT_TRUE(list.CreateForm(&frame, {0, 0, 900, 400}));
            list.SetRecord("L-BIB", 1, 1);
            list.Refresh();
            // The button works on the selected item, so the test makes sure of the selection
            // before it clicks.
            ASSERT_EQ(list.CurrentItem().item_sequence, 1);
            ASSERT_TRUE(list.Item(ItemsList::kRfid)->Visible());
            script({tagRead("<Item><UID>E00499</UID></Item>"),
                    soap("<InitializeItemResponse></InitializeItemResponse>")});
            // Sends the list the command a click on the button would send. The envelopes are
            // counted right after it, so the write has to be finished when Send returns.
            app.Send(&list, UI_COMMAND, MakeCommandParam(ItemsList::kRfid, UI_BN_CLICKED), 0);
            EXPECT_TRUE(failed.empty());
            std::vector<std::string> sent = envelopes();
            ASSERT_EQ(sent.size(), 2u);
            EXPECT_NE(sent[1].find("<ItemID>30001000000001</ItemID>"), std::string::npos) << sent[1];
            list.Destroy();
        }
        // The app must not keep the address of a frame that is about to be destroyed.
        app.SetMainWindow(nullptr);
        frame.Destroy();
        CustomControl::UnregisterWindowClass();
        SetControlDates(nullptr);
        TabColLine::FreeColumnTable();
    }
}

TEST_F(Rfid, LocalLabelWriteCallsTheLibraryInOrder) {
    settings({{"Method", "local"}, {"CountryID", "DE"}, {"InstitutionID", "ISIL-9"}});
    RfidReader reader;
    ASSERT_TRUE(reader.LocalMode()) << "LOCAL in lower case";
    ASSERT_TRUE(reader.DefaultVendor());
    // Item 2 is not the one on loan. That is why the checks below expect 0 for checked out, and
    // nothing after the comma for the date.
    reader.InitItemLabel("L-BIB", 1, 2);
    EXPECT_EQ(shown, std::vector<std::string>{"RfidSuccess"});
    // The whole sequence is compared, so an extra call fails the test as surely as a missing one.
    // The kind of tag is settled before the first BibSet call, the pages are written after the
    // last, and the reader is closed at the end.
    const std::vector<std::string> order = {
        "BibOpenReader", "BibInventory", "BibGetIsUserCard", "BibGetIsItemLabel",
        "BibSetLibraryCountryID", "BibSetLibraryInstitutionID", "BibSetItemID", "BibSetItemType",
        "BibSetItemISBN", "BibSetItemTitle", "BibSetItemAuthor", "BibSetItemSignature",
        "BibSetItemLocation", "BibSetItemCheckedOut", "BibSetItemCheckOutDate",
        "BibSetItemBorrowerID", "BibWriteChangedPages", "BibCloseReader"};
    EXPECT_EQ(vendor.Names(), order);
    std::vector<std::string> calls = vendor.Calls();
    // The 0 in front of each argument is the tag's slot; the value written follows the comma.
    EXPECT_EQ(argOf(calls, "BibSetLibraryCountryID"), "0,DE");
    EXPECT_EQ(argOf(calls, "BibSetItemID"), "0,30001000000002");
    EXPECT_EQ(argOf(calls, "BibSetItemType"), "0,1");
    EXPECT_EQ(argOf(calls, "BibSetItemLocation"), "0,ZB/STACK");
    EXPECT_EQ(argOf(calls, "BibSetItemCheckedOut"), "0,0");
    EXPECT_EQ(argOf(calls, "BibSetItemCheckOutDate"), "0,");

    // A tag not yet an item label is formatted first; a failed format stops before Server.
    vendor.reset();
    vendor.set("itemLabel", 0);
    reader.InitItemLabel("L-BIB", 1, 2);
    calls = vendor.Calls();
    ASSERT_GE(calls.size(), 5u);
    // Position 4 comes right after opening, inventory and the two questions about the kind of tag,
    // so the formatting precedes the first field.
    EXPECT_EQ(calls[4], "BibInitItemLabel(0)");
    vendor.reset();
    vendor.set("itemLabel", 0);
    // A negative answer is a fault. The message names the entry point that failed and adds the
    // library's own error text.
    vendor.set("initLabel", -3);
    shown.clear();
    reader.InitItemLabel("L-BIB", 1, 2);
    EXPECT_EQ(shown, std::vector<std::string>{"RfidBibInitItemLabel|fake reader fault"});
    // The reader is closed on the failing path too, or it would stay open for the next operation.
    EXPECT_EQ(vendor.Names().back(), "BibCloseReader");
    EXPECT_EQ(argOf(vendor.Calls(), "BibSetItemID"), "<not called>");
}

TEST_F(Rfid, LocalLoanAndReturnRewriteTheLabelTheBorrowerOnlyWhenAskedFor) {
    // A null writeBorrower leaves the key out, to show that the default is not to write the
    // borrower.
    struct Case {
        const char *writeBorrower;
        bool borrower;
    } cases[] = {{nullptr, false}, {"Y", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.writeBorrower != nullptr ? c.writeBorrower : "default");
        if (c.writeBorrower != nullptr)
            settings({{"Method", "LOCAL"}, {"WriteBorrower", c.writeBorrower}});
        else
            settings({{"Method", "LOCAL"}});
        RfidReader reader;
        vendor.reset();
        // CheckOut does not make the loan. It asks Server for the item's data and rewrites the
        // label, so it needs the loan set up for item 1.
        EXPECT_TRUE(reader.CheckOut("L-BIB", 1, 1));
        std::vector<std::string> calls = vendor.Calls();
        EXPECT_EQ(argOf(calls, "BibSetItemCheckedOut"), "0,1");
        EXPECT_EQ(argOf(calls, "BibSetItemCheckOutDate"), "0,10.03.2026");
        // The rest of the label is the same in both cases; without WriteBorrower the field is
        // still set, but to an empty value.
        if (c.borrower)
            EXPECT_EQ(argOf(calls, "BibSetItemBorrowerID"), "0,00000000001!");
        else
            EXPECT_EQ(argOf(calls, "BibSetItemBorrowerID"), "0,");
        vendor.reset();
        // Uses item 2, which the fixture has not lent, so Server's data say not checked out and
        // the label loses its date and borrower.
        EXPECT_TRUE(reader.CheckIn("L-BIB", 1, 2));
        calls = vendor.Calls();
        EXPECT_EQ(argOf(calls, "BibSetItemCheckedOut"), "0,0");
        EXPECT_EQ(argOf(calls, "BibSetItemCheckOutDate"), "0,");
        EXPECT_EQ(argOf(calls, "BibSetItemBorrowerID"), "0,");
        EXPECT_TRUE(shown.empty()) << "no success message after a loan or a return";
    }
}

TEST_F(Rfid, LocalTagsOnTheReaderAndTheWrongKindOfTag) {
    settings({{"Method", "LOCAL"}, {"Submit", "Y"}});
    // inventory is the library's answer: the number of tags on the reader, or a fault if negative.
    // answer is what FillEditFromTag returns, and it is false just in the two rows where a number
    // was read.
    struct Case {
        const char *name;
        int inventory, userCard;
        bool wantCard;
        const char *message; // empty: none
        const char *text;
        bool answer;
    } cases[] = {
        {"no tag", 0, 0, false, "RfidNoItem", "", true},
        {"one item label", 1, 0, false, "", "30001000000001", false},
        {"two tags", 2, 0, false, "RfidItemError|2", "", true},
        {"a patron card where a label is wanted", 1, 1, false, "BibGetIsUserCard", "", true},
        {"a label where a card is wanted", 1, 0, true, "BibGetIsItemLabel", "", true},
        {"a patron card", 1, 1, true, "", "20001000000001", false},
        {"inventory failed", -1, 0, false, "RfidBibInventory|fake reader fault", "", true},
    };
    // One reader serves all the rows, so a refused tag or a failed inventory must not spoil the
    // row after it.
    RfidReader reader;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        vendor.reset();
        vendor.set("inventory", c.inventory);
        vendor.set("userCard", c.userCard);
        // A tag is either a card or a label, so this is the reverse of userCard. With the wrong
        // kind on the reader the message names the question that was answered with yes: a card
        // where a label is wanted gives BibGetIsUserCard.
        vendor.set("itemLabel", c.userCard != 0 ? 0 : 1);
        vendor.setIds("30001000000001", "20001000000001", 0);
        TestEdit edit;
        EXPECT_EQ(reader.FillEditFromTag(edit, "L-BIB", c.wantCard), c.answer);
        EXPECT_EQ(edit.text, c.text);
        if (*c.message != '\0')
            EXPECT_EQ(shown, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(shown.empty());
        // Holds for each row, the failed inventory included: once opened, the reader is closed
        // whatever happened in between.
        EXPECT_EQ(vendor.Names().back(), "BibCloseReader");
    }
    // A label write with two tags closes the reader and writes nothing.
    vendor.reset();
    vendor.set("inventory", 2);
    shown.clear();
    EXPECT_FALSE(reader.CheckOut("L-BIB", 1, 1));
    // Two tags leave it open which one is meant, so the reader is closed before Server's data are
    // put on a label. The count goes into the message.
    EXPECT_EQ(vendor.Names(), (std::vector<std::string>{"BibOpenReader", "BibInventory", "BibCloseReader"}));
    EXPECT_EQ(shown, std::vector<std::string>{"RfidItemError|2"});
    // A reader that does not open is not closed.
    vendor.reset();
    vendor.set("open", -2);
    shown.clear();
    TestEdit edit;
    // The open answered -2, so BibOpenReader is the one call in the log, and the caller is told
    // not to submit.
    EXPECT_TRUE(reader.FillEditFromTag(edit, "L-BIB", false));
    EXPECT_EQ(vendor.Names(), std::vector<std::string>{"BibOpenReader"});
    EXPECT_EQ(shown, std::vector<std::string>{"RfidBibOpenReader|fake reader fault"});
}

TEST_F(Rfid, LocalOtherVendorConventions) {
    // A name that differs from the default only in case: the other vendor's conventions.
    settings({{"Method", "LOCAL"}, {"VendorLibrary", "BIBLIOCHIP.DLL"}, {"Debug", "y"}});
    RfidReader reader;
    // The name is compared with case. The same letters in capitals are another vendor, and that
    // changes the calls made and how their answers are taken.
    ASSERT_FALSE(reader.DefaultVendor());
    // The last argument is 1 wherever these tests use the other vendor's conventions and 0 with
    // the default vendor.
    vendor.setIds("30001000000001", "20001000000001", 1);
    vendor.set("itemLabel", 1);
    // Under these conventions a positive answer to the open is no fault, and the reading has to go
    // on.
    vendor.set("open", 3); // a positive answer counts as ready
    TestEdit edit;
    EXPECT_TRUE(reader.FillEditFromTag(edit, "L-BIB", false)) << "submit off";
    EXPECT_EQ(edit.text, "30001000000001");
    EXPECT_EQ(argOf(vendor.Calls(), "BibGetItemID"), "0,area") << "slot and zeroed bytes";
    // Debug, accepted in lower case, shows a box for the id call with its answer and the data it
    // gave back. Reading an item makes one such box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("BibGetItemID()=0 (pUID=0x", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("(ItemID=30001000000001)"), std::string::npos) << boxes[0];

    vendor.reset();
    vendor.setIds("", "20001000000001", 1);
    vendor.set("userCard", 1);
    boxes.clear();
    edit.text.clear();
    reader.FillEditFromTag(edit, "L-BIB", true);
    EXPECT_EQ(edit.text, "20001000000001");
    // A patron card makes two boxes: one after the transponder's UID was read, one with the user's
    // number.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("After BibGetTransponderUID=0"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("(UID=E004)"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find("(UserID=20001000000001)"), std::string::npos) << boxes[1];

    // The label: pages read, the card check, and the format whatever it answers.
    vendor.reset();
    vendor.set("initLabel", -1);
    // The format answers -1, yet BibSetItemID must follow it. With the default vendor a failed
    // format ends the operation, as the local label test shows.
    reader.InitItemLabel("L-BIB", 1, 1);
    const std::vector<std::string> head = {"BibOpenReader", "BibInventory", "BibReadUsedPages",
                                           "BibGetIsUserCard", "BibInitItemLabel", "BibSetItemID"};
    std::vector<std::string> names = vendor.Names();
    // Guards the next comparison: with fewer than 6 calls, begin() + 6 would point past the end.
    ASSERT_GE(names.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6), head);
    EXPECT_EQ(names.back(), "BibCloseReader");
}

TEST_F(Rfid, VendorLibraryOnlyFromTheInstallationsLibFolderAndALoadRetried) {
    // These names carry a folder or are little more than dots. They are refused for their form, so
    // the answer is EINVAL even where such a file exists.
    for (const char *name : {"../BiblioChip.dll", "/tmp/BiblioChip.so", "lib/BiblioChip.dll", "..dll"}) {
        SCOPED_TRACE(name);
        settings({{"Method", "LOCAL"}, {"VendorLibrary", name}});
        RfidReader reader;
        shown.clear();
        reader.InitItemLabel("L-BIB", 1, 1);
        EXPECT_FALSE(reader.LibraryLoaded());
        // The message repeats the name just as it was set, followed by the error number.
        EXPECT_EQ(shown, std::vector<std::string>{std::string("RfidLoadError|") + name + "|" +
                                                   std::to_string(EINVAL)});
        EXPECT_TRUE(vendor.Calls().empty());
    }
    settings({{"Method", "LOCAL"}, {"VendorLibrary", "Later.dll"}});
    RfidReader reader;
    shown.clear();
    TestEdit edit;
    EXPECT_TRUE(reader.FillEditFromTag(edit, "L-BIB", false));
    // This name is allowed but no file stands behind it yet, so the error is ENOENT, not EINVAL.
    EXPECT_EQ(shown, std::vector<std::string>{"RfidLoadError|Later.dll|" + std::to_string(ENOENT)});
    // Installed afterwards: the next operation loads it.
    fs::create_symlink(KV_FAKE_RFID_VENDOR, InstallRoot() + "/lib/Later.so");
    shown.clear();
    vendor.setIds("30001000000001", "", 1); // another name than the default: the other vendor
    // The same reader object as before the link was made: a failed load is not remembered, and the
    // next operation tries again. The setting says .dll while the file found is the .so.
    EXPECT_TRUE(reader.FillEditFromTag(edit, "L-BIB", false));
    EXPECT_TRUE(reader.LibraryLoaded());
    EXPECT_EQ(edit.text, "30001000000001");
    EXPECT_TRUE(shown.empty());
}

TEST_F(Rfid, FillEditFromTagTypedTextOffAndSubmit) {
    struct Case {
        const char *name;
        const char *method, *submit;
        // Text other than blanks counts as typed: it stays as it is, leading blanks included, and
        // the caller may submit. Blanks alone count as empty, so with RFID on the tag's number
        // replaces them.
        const char *typed;
        bool answer;
        const char *text;
        int readings;
    } cases[] = {
        {"typed after blanks", "LOCAL", "Y", "  30001", false, "  30001", 0},
        {"RFID off", "", "Y", "", true, "", 0},
        {"RFID off, blanks only", "", "N", "   ", true, "   ", 0},
        {"submit on", "LOCAL", "Y", "", false, "30001000000001", 1},
        {"submit off", "LOCAL", "N", " ", true, "30001000000001", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings({{"Method", c.method}, {"Submit", c.submit}});
        RfidReader reader;
        vendor.reset();
        vendor.setIds("30001000000001", "", 0);
        TestEdit edit;
        edit.text = c.typed;
        EXPECT_EQ(reader.FillEditFromTag(edit, "L-BIB", false), c.answer);
        EXPECT_EQ(edit.text, c.text);
        EXPECT_EQ(edit.readings, c.readings);
        // No reading shown must also mean that the library was not touched, whether the text was
        // typed or RFID is off.
        if (c.readings == 0)
            EXPECT_TRUE(vendor.Calls().empty());
    }
    // Off: every operation does nothing.
    settings({});
    RfidReader off;
    EXPECT_FALSE(off.IsEnabled());
    // False is also the answer to a failed write. When RFID is off, the empty list of messages
    // tells the two apart.
    EXPECT_FALSE(off.CheckOut("L-BIB", 1, 1));
    EXPECT_FALSE(off.CheckIn("L-BIB", 1, 1));
    off.InitItemLabel("L-BIB", 1, 1);
    EXPECT_TRUE(shown.empty());
}

} // namespace
