// The heading and display correction dialogs against a loopback peer answering each request
// with the next recorded reply (Server has no handler for C1029 and C1032): the preview, a
// changed text disabling Accept, the update; the display form's check, a field error focusing
// its edit, an emptied form disabling both buttons, the update.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/controls/list_box.h"
#include "client/controls/unicode_edit.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/search/correct_dialogs.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"
#include "client/ui/ui.h"
#include "server/foundation/compress.h"

namespace fs = std::filesystem;

namespace {

// A longer text is cut and a shorter one filled with blanks, so the result is exactly width bytes.
// The fixed offsets the tests read at, such as 2255 for the end of the header, depend on that.
std::string Pad(const std::string &text, size_t width) {
    std::string r = text.substr(0, width);
    r.resize(width, ' ');
    return r;
}

// Fills with zeros on the left but never cuts: Digits(77, 9) gives "000000077", while a value with
// more digits than width comes out longer and would shift the fields behind it.
std::string Digits(long value, size_t width) {
    std::string r = std::to_string(value);
    return std::string(width > r.size() ? width - r.size() : 0, '0') + r;
}

// A reply's header as Server writes it.
std::string Header(const std::string &service, const std::string &action, int code = 0, int control = 0,
                   const std::string &text = "") {
    // The widths add up to 255 for the fields up to the message text and 2000 more for the blank
    // tail, 2255 in all. The tests use the same 2255 as the offset where a request's own data
    // begins, so a changed width here must be matched there.
    return Pad(service, 10) + Pad(action, 10) + Pad("L-BIB", 5) + Pad("ENG", 3) + Pad("CLERK", 10) +
           Pad("SECRET", 10) + Digits(code, 2) + Digits(control, 4) + Pad("", 1) + Pad(text, 200) + Pad("", 2000);
}

// A list entry whose four-digit length counts its own digits.
std::string Entry(const std::string &text) { return Digits(long(text.size()) + 4, 4) + text; }

// A screen line of one column with its key.
std::string ScreenLine(const std::string &text, const std::string &key) {
    // The column's length counts its own four digits and the nine attribute characters as well as
    // the text: "Heading" has 7 characters, so 7 + 13 gives "0020".
    return "002U" + Digits(long(text.size()) + 13, 4) + "080L01000" + text + "0013010 01000" + key;
}

// The C1029 reply: the lines as a list.
std::string HeadingReply(const std::string &action, const std::vector<std::string> &lines, int code = 0) {
    // Behind the header come a 2000-byte text field and a hundred nine-digit numbers, both left
    // empty, and only then the four-digit count and the entries. The UPDATE request is checked
    // against the same start: text at 2255, numbers at 4255.
    std::string r = Header("C1029", action, code) + Pad("", 2000);
    for (int i = 0; i < 100; ++i) r += Digits(0, 9);
    r += Digits(long(lines.size()), 4);
    for (const std::string &l : lines) r += Entry(l);
    return r;
}

// The C1032 reply: old and new display form, normalized form and key.
std::string DisplayReply(const std::string &action, const std::vector<std::string> &texts, int code = 0,
                         int control = 0, const std::string &error = "") {
    std::string r = Header("C1032", action, code, control, error) + Digits(77, 9);
    // Three old fields, then three new ones. Each half takes 2000 + 2000 + 69 = 4069 bytes, so
    // behind the header and the nine-digit number the new display form starts 4069 bytes in. Texts
    // the caller leaves out become blank fields, which keeps the record's length fixed.
    const size_t widths[] = {2000, 2000, 69, 2000, 2000, 69};
    for (size_t i = 0; i < 6; ++i) r += Pad(i < texts.size() ? texts[i] : "", widths[i]);
    return r;
}

// A stream socket may hand over fewer bytes than asked for, so the read is repeated until n bytes
// are there. It asks for no more than is still missing, which leaves a following frame in the
// socket. On end of stream or an error the result is short, and ReadPayload takes a short head as
// the end.
std::string ReadExactly(int fd, size_t n) {
    std::string out;
    char chunk[65536];
    while (out.size() < n) {
        ssize_t got = read(fd, chunk, std::min(sizeof chunk, n - out.size()));
        if (got <= 0) break;
        out.append(chunk, size_t(got));
    }
    return out;
}

// One request frame's payload (method 3, no encryption); empty at the end.
std::string ReadPayload(int fd) {
    // The head is six characters of version and six digits of packed length, the form Frame
    // writes. The length counts the packed body only, not the twelve bytes of the head.
    std::string head = ReadExactly(fd, 12);
    if (head.size() < 12) return "";
    std::string body = ReadExactly(fd, size_t(std::atoi(head.substr(6).c_str())));
    std::vector<char> plain(CPR_BUFSIZE);
    int32_t n = CPR_Decompress(body.data(), int32_t(body.size()), plain.data(), 3);
    return n > 0 ? std::string(plain.data(), size_t(n)) : "";
}

// The reverse of ReadPayload: 100 blanks go in front of the record, the whole is packed, and the
// twelve-byte head states the packed size. A packed size of 1234 gives the head "5.0   001234".
// The peer drops the same 100 bytes from each request it keeps.
std::string Frame(const std::string &record) {
    std::string payload = std::string(100, ' ') + record;
    std::vector<char> packed(payload.size() + CPR_ROOM);
    int32_t n = CPR_Compress(payload.data(), int32_t(payload.size()), packed.data(), 3);
    char head[13];
    std::snprintf(head, sizeof head, "%-6.6s%06d", "5.0", n);
    return std::string(head, 12) + std::string(packed.data(), size_t(n));
}

// A listener on 127.0.0.1 that answers each request of its connections with the next reply
// and keeps the requests (the frame's head off).
class RecordedPeer {
public:
    // The port is left at zero in the address, so the system picks a free one and getsockname
    // reads it back. It is known before the constructor returns, because Start writes it into
    // library.ini.
    explicit RecordedPeer(std::vector<std::string> replies) : replies_(std::move(replies)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(listener_, 4);
        socklen_t size = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{listener_, POLLIN, 0};
                // The wait ends after 20 ms without a caller, so the loop looks at stop_ again and
                // the destructor's join can finish. A plain accept would block until someone
                // connected.
                if (poll(&p, 1, 20) <= 0) continue;
                int fd = accept(listener_, nullptr, nullptr);
                if (fd < 0) continue;
                for (;;) {
                    std::string payload = ReadPayload(fd);
                    // A payload of 100 bytes or less holds no record, which includes the empty one
                    // at end of stream. When the replies are used up the connection is closed
                    // unanswered and the extra request is not kept. next_ runs on across
                    // connections, so the replies form one script for the whole test.
                    if (payload.size() <= 100 || next_ >= replies_.size()) break;
                    // The request is kept before its reply goes out, so by the time a dialog has
                    // its answer the request is already in the list.
                    requests_.push_back(payload.substr(100));
                    std::string frame = Frame(replies_[next_++]);
                    // MSG_NOSIGNAL turns a send to a closed connection into an error return;
                    // without it the signal would end the whole test program.
                    if (send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size())) break;
                }
                close(fd);
            }
        });
    }
    // The flag is set before the join, and the listener is closed only once the thread no longer
    // polls it. stop_ is looked at between connections only, so the join also waits until the
    // client's connection has ended.
    ~RecordedPeer() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    int Port() const { return port_; }
    // The sub-function of each request (the header's second field).
    std::vector<std::string> Actions() const {
        std::vector<std::string> out;
        for (const std::string &r : requests_) {
            // The header's first field is ten characters of service code and the second ten of
            // action. Its padding is taken off so that the tests can compare with plain "GET" or
            // "UPDATE".
            std::string a = r.substr(10, 10);
            while (!a.empty() && a.back() == ' ') a.pop_back();
            out.push_back(a);
        }
        return out;
    }
    const std::vector<std::string> &Requests() const { return requests_; }

private:
    std::vector<std::string> replies_, requests_;
    size_t next_ = 0;
    int listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The text of a Unicode edit of the dialog.
std::string EditText(UiTestDriver &d, int id) {
    // The cast gives null for a missing control or one of another class; the placeholder text then
    // fails the comparison with a readable message instead of crashing the test.
    auto *edit = dynamic_cast<AUnicodeEdit *>(d.Control(id));
    return edit ? edit->TextUtf8() : std::string("(no edit)");
}

// The tests call Start themselves instead of relying on SetUp, because each one brings its own
// replies and the peer must have its port before the client's files are written.
class CorrectPeer : public testing::Test {
protected:
    void Start(std::vector<std::string> replies) {
        peer = std::make_unique<RecordedPeer>(std::move(replies));
        char pattern[] = "/tmp/kv_correct_peer_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root + "/data/vembacom/tab");
        fs::create_directories(root + "/install/vembacom/tab/eng");
        std::ofstream(root + "/data/vembacom/tab/vembacom.ini") << "[Main]\n";
        std::string line = "Demo library";
        // The library's name fills a column of 31 characters, so that the code "L-BIB" begins
        // right behind it whatever the name's length.
        line.resize(31, ' ');
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the directory is created further down.
        std::ofstream(root + "/install/vembacom/tab/library.ini") << line << "L-BIB 127.0.0.1:" << peer->Port() << "\n";
        SetDataRoot(root + "/data");
        SetInstallRoot(root + "/install");
        SetProgramNumber(2);
        SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
        LoginState login;
        login.userName = "CLERK";
        login.password = "SECRET";
        SetLoginState(login);
        SocketCleanup();
        CreateServerConnection();
        directory = std::make_unique<LibraryDirectory>();
        SetRequestDirectory(directory.get());
        app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver = std::make_unique<UiTestDriver>(*app);
        parent.Create(nullptr, 0, {0, 0, 800, 600}, "parent");
    }
    void TearDown() override {
        // The driver is still null when Start stopped early on a failed assertion, and the rest of
        // the teardown has to run in that case too.
        if (driver) {
            for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
            for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
        }
        parent.Destroy();
        driver.reset();
        app.reset();
        RequestRegistry::DeleteAll();
        // The client's socket must be closed before the peer is destroyed: the peer's thread may
        // be blocked reading from that connection, and its destructor joins the thread.
        SocketClose();
        // The requests are told to forget the directory before it is deleted, so no pointer to a
        // destroyed object stays behind.
        SetRequestDirectory(nullptr);
        directory.reset();
        DestroyServerConnection();
        peer.reset();
        SetDataRoot("");
        SetInstallRoot("");
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    std::unique_ptr<RecordedPeer> peer;
    std::string root;
    std::unique_ptr<LibraryDirectory> directory;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
    UiWindow parent;
};

TEST_F(CorrectPeer, AChangedTextAfterAPreviewDisablesAcceptUntilCorrect) {
    const std::string caption = ScreenLine("Heading", "KEY");
    // Five replies, though Correct is pressed only twice: the "(unchanged)" one is used up before
    // the first press shows its line. The replies are handed out strictly in order, so one request
    // more or less in the dialog shifts all the later ones.
    Start({HeadingReply("GET", {caption, ScreenLine("Ibsen, Henrik 1828-1906", "Ibsen, Henrik"),
                                ScreenLine("Ibsen, H.", "Ibsen, H.")}),
           HeadingReply("CORRECT", {caption, ScreenLine("(unchanged)", "")}),
           HeadingReply("CORRECT", {caption, ScreenLine("Ibsen, Henrik -> 2 headings", "")}),
           HeadingReply("CORRECT", {caption, ScreenLine("Ibsen, Henrik, -> 2 headings", "")}),
           HeadingReply("UPDATE", {})});
    const int32_t numbers[] = {11, 12};
    std::string text;
    int status = -1;
    // The constructor itself sends the GET and hands back its result in status. The -1 set before
    // makes sure that the zero checked next was really written by the dialog.
    CorrectHeading dialog(&parent, "L-BIB", numbers, 2, &text, &status);
    ASSERT_EQ(status, 0);
    int end = driver->RunModal(dialog, &parent, [&](UiTestDriver &d) {
        // The headings, the first one's key in the edit, the empty preview.
        EXPECT_EQ(d.ListLines(CorrectHeading::kHeadings).size(), 2u);
        EXPECT_EQ(EditText(d, CorrectHeading::kText), "Ibsen, Henrik");
        EXPECT_TRUE(d.Enabled(CorrectHeading::kCorrect));
        EXPECT_FALSE(d.Enabled(CorrectHeading::kAccept));
        d.Press(CorrectHeading::kCorrect);
        EXPECT_TRUE(d.Enabled(CorrectHeading::kAccept));
        auto *preview = dynamic_cast<AListBox *>(d.Control(CorrectHeading::kPreview));
        ASSERT_NE(preview, nullptr);
        std::string line;
        preview->GetLine(&line, 0);
        EXPECT_NE(line.find("-> 2 headings"), std::string::npos) << line;
        // A changed text must be previewed again before it can be stored.
        d.FocusOn(CorrectHeading::kText);
        // The caret goes behind the text first, so the comma is appended and "Ibsen, Henrik"
        // becomes "Ibsen, Henrik,".
        d.PressKey(VK_END);
        d.TypeInto(CorrectHeading::kText, ",");
        EXPECT_FALSE(d.Enabled(CorrectHeading::kAccept));
        d.Press(CorrectHeading::kAccept);  // disabled: nothing is sent
        d.Press(CorrectHeading::kCorrect);
        EXPECT_TRUE(d.Enabled(CorrectHeading::kAccept));
        d.Press(CorrectHeading::kAccept);
    });
    EXPECT_EQ(end, IDOK);
    EXPECT_EQ(text, "Ibsen, Henrik,");
    std::vector<std::string> actions = peer->Actions();
    ASSERT_EQ(actions, (std::vector<std::string>{"GET", "CORRECT", "CORRECT", "CORRECT", "UPDATE"}));
    // The last request carries the corrected text and both heading numbers.
    const std::string &update = peer->Requests().back();
    // 2255 is the header's length; the 2000-byte text field starts there and the nine-digit
    // heading numbers follow it, so 11 and 12 read as "000000011000000012".
    EXPECT_EQ(update.substr(2255, 14), "Ibsen, Henrik,");
    EXPECT_EQ(update.substr(2255 + 2000, 18), "000000011000000012");
}

TEST_F(CorrectPeer, TheDisplayFormIsCheckedAFieldErrorFocusesItsEditAndUpdateStoresIt) {
    // The order is that of DisplayReply: display form, normalized form and key as they were, then
    // the same three as they will be. A GET reply carries equal halves, since nothing has been
    // changed yet.
    const std::vector<std::string> old = {"Ibsen, Henrik", "IBSEN HENRIK", "IBSEN HENRIK", "Ibsen, Henrik",
                                          "IBSEN HENRIK", "IBSEN HENRIK"};
    const std::vector<std::string> checked = {"Ibsen, Henrik", "IBSEN HENRIK", "IBSEN HENRIK",
                                              "Ibsen, Henrik [1828-1906]", "IBSEN HENRIK 1828 1906",
                                              "IBSEN HENRIK 1828"};
    Start({DisplayReply("GET", old),
           DisplayReply("CORRECT", old, 20, 1, "The normalized form is too long"),
           DisplayReply("CORRECT", checked), DisplayReply("PUT", checked)});
    std::string text;
    int status = -1;
    CorrectDisplay dialog(&parent, "L-BIB", 77, &text, &status);
    ASSERT_EQ(status, 0);
    int end = driver->RunModal(dialog, &parent, [&](UiTestDriver &d) {
        EXPECT_EQ(EditText(d, CorrectDisplay::kOldDisplay), "Ibsen, Henrik");
        EXPECT_EQ(EditText(d, CorrectDisplay::kNewKey), "IBSEN HENRIK");
        EXPECT_FALSE(d.Enabled(CorrectDisplay::kUpdate));
        // Emptied: neither Update nor Correct.
        auto *edit = dynamic_cast<AUnicodeEdit *>(d.Control(CorrectDisplay::kNewDisplay));
        ASSERT_NE(edit, nullptr);
        edit->SetTextUtf8("");
        // The text was set directly, so the edit's change notice is sent to the dialog by hand;
        // the states of the two buttons are checked after it.
        app->Send(&dialog, UI_COMMAND, MakeCommandParam(CorrectDisplay::kNewDisplay, UI_EN_CHANGE), edit->Handle());
        EXPECT_FALSE(d.Enabled(CorrectDisplay::kUpdate));
        EXPECT_FALSE(d.Enabled(CorrectDisplay::kCorrect));
        d.TypeInto(CorrectDisplay::kNewDisplay, "Ibsen, Henrik [1828-1906]");
        EXPECT_TRUE(d.Enabled(CorrectDisplay::kCorrect));
        EXPECT_FALSE(d.Enabled(CorrectDisplay::kUpdate));
        // Status 20: the field Server names (1, the new normalized form) gets the focus.
        d.Press(CorrectDisplay::kCorrect);
        EXPECT_EQ(d.FocusedId(), CorrectDisplay::kNewNormal);
        EXPECT_EQ(d.Text(CorrectDisplay::kMessage), "The normalized form is too long");
        EXPECT_FALSE(d.Enabled(CorrectDisplay::kUpdate));
        d.TypeInto(CorrectDisplay::kNewDisplay, "");
        edit->SetTextUtf8("Ibsen, Henrik [1828-1906]");
        app->Send(&dialog, UI_COMMAND, MakeCommandParam(CorrectDisplay::kNewDisplay, UI_EN_CHANGE), edit->Handle());
        d.Press(CorrectDisplay::kCorrect);
        EXPECT_EQ(EditText(d, CorrectDisplay::kNewNormal), "IBSEN HENRIK 1828 1906");
        EXPECT_TRUE(d.Enabled(CorrectDisplay::kUpdate));
        d.Press(CorrectDisplay::kUpdate);
    });
    EXPECT_EQ(end, IDOK);
    EXPECT_EQ(text, "Ibsen, Henrik [1828-1906]");
    EXPECT_EQ(peer->Actions(), (std::vector<std::string>{"GET", "CORRECT", "CORRECT", "PUT"}));
    // The check sends the new display form as typed.
    EXPECT_EQ(peer->Requests()[2].substr(2255 + 9 + 4069, 25), "Ibsen, Henrik [1828-1906]");
}

}  // namespace
