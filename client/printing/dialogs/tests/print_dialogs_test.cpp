// The print utility's windows through the headless back end: the compose dialog's field rules,
// its Return keys, title and layout and its mail reaching a recording aiosmtpd peer (Bcc in the
// envelope only); a failed send keeping the dialog open; the sending window while a printout is
// mailed; the floating message closed by the interface's clock while other windows are served.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "client/controls/edit.h"
#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/mail/tests/mail_support.h"
#include "client/printing/dialogs/mailer_dialog.h"
#include "client/printing/dialogs/print_dialogs.h"
#include "client/printing/html_output.h"
#include "client/printing/print_utility.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace fs = std::filesystem;

namespace {

std::string Source(const std::string &rest) {
    return std::string(KV_SOURCE_DIR) + "/" + rest;
}

// Each test gets its own folders, settings, headless interface and mail peer. The driver answers
// message boxes, and TearDown turns a box that was not expected, or an expected one that never
// came, into a failure of the test that caused it.
class PrintDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        UseRoots(dir_);
        fs::copy(Source("client/resources/install"), InstallRoot(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        SetResourceFolder(Source("client/resources"));
        texts_ = std::make_unique<TextResources>();
        SetCurrentTextResources(texts_.get());
        app_ = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
        driver_ = std::make_unique<UiTestDriver>(*app_);
        fs::create_directories(dir_.File("peer"));
        peer_ = std::make_unique<SmtpPeer>(dir_.File("peer"));
        ASSERT_TRUE(peer_->ok()) << "aiosmtpd peer did not start";
        // The peer's free port is named by the secure form host:port (no STARTTLS asked for).
        WriteCommonSetting("Mail", "MailServer",
                           ("127.0.0.1:" + std::to_string(peer_->port())).c_str());
        WriteCommonSetting("Mail", "UseSecureSMTP", "Y");
        WriteCommonSetting("Mail", "FromAddress", "desk@library.test");
        WriteCommonSetting("Mail", "BccAddress", "archive@library.test");
    }
    void TearDown() override {
        for (const auto &t : driver_->Unexpected())
            ADD_FAILURE() << "unexpected box: " << t;
        for (const auto &t : driver_->Unmet())
            ADD_FAILURE() << "expected box not shown: " << t;
        // The PrintUtility of the test body is gone by now, while the mail-address hook may still
        // refer to it.
        UninstallPrintDialogs();
        // The driver works on *app_ by reference, so it has to go before the app.
        driver_.reset();
        app_.reset();
        SetCurrentTextResources(nullptr);
        peer_.reset();
        ClearRoots();
    }
    // Counts 1.eml, 2.eml and so on up to the first number that does not exist, so it relies on
    // the peer numbering its mails from 1 without gaps.
    int Mails() const {
        int n = 0;
        while (fs::exists(dir_.File("peer/" + std::to_string(n + 1) + ".eml")))
            ++n;
        return n;
    }
    // Python's email parser on mail n: its header and part lines.
    std::string Parsed(int n) {
        // A folder of its own for each mail, as the script puts the decoded parts there: the first
        // body part of mail 1 is read back from parts-1/part-1.bin.
        std::string out = dir_.File("parts-" + std::to_string(n));
        fs::create_directories(out);
        return RunTool("/usr/bin/python3 " + Quoted(Source("client/mail/tests/read_mail.py")) +
                       " " + Quoted(dir_.File("peer/" + std::to_string(n) + ".eml")) + " " +
                       Quoted(out));
    }

    // Declared first so that it is destroyed last: the peer and the texts work with files below
    // it.
    TempDir dir_;
    std::unique_ptr<TextResources> texts_;
    std::unique_ptr<UiApp> app_;
    std::unique_ptr<UiTestDriver> driver_;
    std::unique_ptr<SmtpPeer> peer_;
};

// Walks one dialog through its field rules in the order a user would meet them, then checks the
// single mail that results, both its envelope and its parsed content.
TEST_F(PrintDialogs, ComposeRulesAndTheMailWithItsBlindCopy) {
    PrintUtility print;
    MailerDlg dlg(nullptr, "   ", print);
    bool ran = false;
    int code = driver_->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
        ran = true;
        // A recipient of blanks is none: Send stays off; Return does nothing.
        EXPECT_EQ(d.Text(MailerDlg::kFrom), "desk@library.test");
        EXPECT_FALSE(d.Enabled(IDOK));
        EXPECT_EQ(dlg.Text(), "Mail: Untitled");
        // TypeInto adds to what the field holds, so the three blanks are taken out first.
        dlg.Item(MailerDlg::kTo)->SetText("");
        d.TypeInto(MailerDlg::kTo, "reader@example.test  ");
        EXPECT_TRUE(d.Enabled(IDOK));
        // The two blanks typed after the address are not part of the recipient.
        EXPECT_EQ(dlg.Recipient(), "reader@example.test");
        d.PressKey(VK_RETURN); // in To: no mail, the dialog stays
        EXPECT_FALSE(dlg.Ended());
        EXPECT_EQ(Mails(), 0);
        d.TypeInto(MailerDlg::kSubject, "Your loans \xC3\xA9t\xC3\xA9");
        d.FocusOn(MailerDlg::kBody); // leaving the subject names the window
        // The text is typed as UTF-8 but the window title is held in the ANSI code page, hence the
        // conversion before comparing.
        EXPECT_EQ(dlg.Text(), Utf8ToAnsi("Mail: Your loans \xC3\xA9t\xC3\xA9"));
        d.TypeInto(MailerDlg::kBody, "Line one");
        d.PressKey(VK_RETURN);
        d.TypeInto(MailerDlg::kBody, "Line two");
        EXPECT_EQ(d.Text(MailerDlg::kBody), "Line one\nLine two");
        EXPECT_FALSE(dlg.Ended());
        // From emptied: the configured sender goes out.
        d.FocusOn(MailerDlg::kFrom);
        dlg.Item(MailerDlg::kFrom)->SetText("");
        d.TypeInto(MailerDlg::kFrom, " ");
        // From holds one blank here, and Sender() drops blanks just as Recipient() does.
        EXPECT_EQ(dlg.Sender(), "");
        d.TypeInto(MailerDlg::kCc, "");
        d.Press(IDOK);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(code, IDOK);
    ASSERT_EQ(Mails(), 1);
    // The peer writes the envelope beside the mail: the sender on the first line, the recipients
    // after it.
    std::string env = ReadBytes(dir_.File("peer/1.env"));
    EXPECT_EQ(env.substr(0, env.find('\n')), "desk@library.test");
    EXPECT_NE(env.find("archive@library.test"), std::string::npos) << env;
    std::string parsed = Parsed(1);
    EXPECT_NE(parsed.find("header Subject Your loans \xC3\xA9t\xC3\xA9"), std::string::npos)
        << parsed;
    EXPECT_NE(parsed.find("header To <reader@example.test>"), std::string::npos) << parsed;
    // The blind copy address was found in the envelope above; finding it in the headers as well
    // would show it to the reader.
    EXPECT_EQ(parsed.find("archive@"), std::string::npos) << parsed;
    EXPECT_NE(ReadBytes(dir_.File("parts-1/part-1.bin")).find("Line one"), std::string::npos);
}

TEST_F(PrintDialogs, WhatIsSentOrNot) {
    struct Case {
        const char *from, *subject, *body;
        // Whether a mail must reach the peer; sender is compared only when this is true.
        bool sent;
        const char *sender;
    } cases[] = {
        {"desk@library.test", "", "", false, ""}, // nothing to send: closes
        {"desk@library.test", "Subject only", "", true, "desk@library.test"},
        {"", "", "Body only", true, "desk@library.test"},
        {"branch@library.test", "x", "", true, "branch@library.test"},
        {"Desk <evil@x.test>", "x", "", true, "desk@library.test"}, // not an address: FromAddress
    };
    // A running total, because all cases share one peer: it stays 0 after the first case and is 4
    // after the last.
    int mails = 0;
    for (const Case &c : cases) {
        PrintUtility print;
        MailerDlg dlg(nullptr, "reader@example.test", print);
        int code = driver_->RunModal(dlg, nullptr, [&](UiTestDriver &d) {
            dlg.Item(MailerDlg::kFrom)->SetText(c.from);
            d.TypeInto(MailerDlg::kSubject, c.subject);
            d.TypeInto(MailerDlg::kBody, c.body);
            d.Press(IDOK);
        });
        // Send ends the dialog with IDOK in every case, also when there was nothing to mail.
        EXPECT_EQ(code, IDOK) << c.from << c.subject;
        if (c.sent) ++mails;
        // Fatal on a mismatch, since the envelope read next is picked by this number.
        ASSERT_EQ(Mails(), mails) << c.from << c.subject;
        if (c.sent) {
            std::string env = ReadBytes(dir_.File("peer/" + std::to_string(mails) + ".env"));
            EXPECT_EQ(env.substr(0, env.find('\n')), c.sender);
        }
    }
}

// The dialog may close only after the mail has gone out. With the peer stopped, Send must report
// the failure in one box and leave the window open with everything the user typed.
TEST_F(PrintDialogs, FailedSendKeepsTheDialogWithItsTexts) {
    peer_.reset(); // nobody listens on the port any more
    PrintUtility print;
    MailerDlg dlg(nullptr, "reader@example.test", print);
    driver_->ExpectBox("", IDOK);
    bool stillOpen = false;
    // Opened without RunModal, so the test keeps control after Send and can look at the dialog; it
    // also has to destroy it itself at the end.
    dlg.CreateFromTemplate(nullptr);
    driver_->Open(dlg);
    driver_->TypeInto(MailerDlg::kSubject, "Kept");
    driver_->TypeInto(MailerDlg::kBody, "Kept body");
    driver_->Press(IDOK);
    // Both are needed: a dialog that was told to end can still have its window for a while.
    stillOpen = dlg.Exists() && !dlg.Ended();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(driver_->Text(MailerDlg::kSubject), "Kept");
    EXPECT_EQ(driver_->Text(MailerDlg::kBody), "Kept body");
    ASSERT_EQ(driver_->Boxes().size(), 1u);
    EXPECT_FALSE(driver_->Boxes()[0].text.empty());
    dlg.Destroy();
}

TEST_F(PrintDialogs, LayoutFollowsTheWorkArea) {
    PrintUtility print;
    MailerDlg dlg(nullptr, "reader@example.test", print);
    ASSERT_TRUE(driver_->Open(dlg));
    UiRect work = app_->Backend().WorkArea();
    int w = work.Width(), h = work.Height();
    UiRect r = dlg.Rect();
    // The centre less a quarter of the area, with each division rounded down on its own. A work
    // area from 0 that is 1001 wide gives 500 - 250 = 250, and the width checked below is 500.
    EXPECT_EQ(r.left, work.left + w / 2 - w / 4);
    EXPECT_EQ(r.top, work.top + h / 2 - h / 4);
    EXPECT_EQ(r.Width(), w / 2);
    EXPECT_EQ(r.Height(), h / 2);
    const int m = MailerDlg::kMargin;
    UiRect group = dlg.Item(MailerDlg::kGroup)->Rect();
    UiRect cancel = dlg.Item(IDCANCEL)->Rect();
    UiRect client = dlg.ClientRect();
    // The group box starts two margins from the left and three from the top, which is 10 and 15
    // with the margin of 5.
    EXPECT_EQ(group.left, 2 * m);
    EXPECT_EQ(group.top, 3 * m);
    EXPECT_EQ(group.right, client.Width() - 2 * m);
    EXPECT_EQ(cancel.right, group.right);
    EXPECT_EQ(cancel.bottom, client.Height() - 2 * m);
    UiRect from = dlg.Item(MailerDlg::kFrom)->Rect(), to = dlg.Item(MailerDlg::kTo)->Rect();
    EXPECT_EQ(from.top, group.top + 4 * m);
    EXPECT_EQ(to.top, from.bottom + m);
    EXPECT_EQ(dlg.Item(MailerDlg::kToLabel)->Rect().left, group.left + 2 * m);
    UiRect send = dlg.Item(IDOK)->Rect();
    // Halving odd widths loses up to a pixel, so the centres may differ by one.
    EXPECT_LE(std::abs((send.left + send.right) / 2 - client.Width() / 2), 1);
    // A new size lays the controls out again.
    dlg.Move({r.left, r.top, r.left + w / 2 + 100, r.top + h / 2 + 60});
    // The dialog was made 100 wider and 60 higher; the group's right edge must keep its two
    // margins to the new client edge.
    EXPECT_EQ(dlg.Item(MailerDlg::kGroup)->Rect().right, dlg.ClientRect().Width() - 2 * m);
    dlg.Destroy();
}

TEST_F(PrintDialogs, SendingWindowWhileAPrintoutIsMailed) {
    PrintUtility print;
    InstallPrintDialogs(print);
    // The installed hook is wrapped rather than replaced: the wrapper opens the real window, reads
    // its two texts while it is up, and hands the closing function back to the print utility.
    auto open = print.Hooks().mailWindow;
    std::string shown;
    print.Hooks().mailWindow = [&](const std::string &address) {
        auto close = open(address);
        if (UiWindow *w = app_->FindTopLevel("Sending mail"))
            shown = w->FindChild(SendMailDlg::kMessage)->Text() + "|" +
                    w->FindChild(SendMailDlg::kAddress)->Text();
        return close;
    };
    std::string html = dir_.File("notice.mail");
    WriteBytes(html, "<html><body><p>Overdue</p></body></html>\n");
    WriteBytes(dir_.File("data/vembacom/tab/eng/MailHead.dat"), "Dear reader\n");
    EXPECT_EQ(print.Output().SendPrintoutMail(html, "", "reader@example.test", "Notice"), 1);
    EXPECT_EQ(shown, "The printout is being mailed to|reader@example.test");
    // The utility has called the closing function by the time SendPrintoutMail returns, so the
    // window must be gone.
    EXPECT_EQ(app_->FindTopLevel("Sending mail"), nullptr);
    EXPECT_EQ(Mails(), 1);
    // With a log file (Spooler) no window is shown.
    shown.clear();
    std::FILE *log = std::tmpfile();
    print.SetLogFile(log);
    EXPECT_EQ(print.Output().SendPrintoutMail(html, "", "reader@example.test", "Notice"), 1);
    EXPECT_EQ(shown, "");
    // Taken back before the file is closed, so that the utility does not keep a closed FILE
    // pointer.
    print.SetLogFile(nullptr);
    std::fclose(log);
}

TEST_F(PrintDialogs, MailEditButtonOpensTheComposeDialog) {
    PrintUtility print;
    InstallPrintDialogs(print);
    std::string to;
    // Has to be set up before OpenMailer, which does not return until the modal dialog has ended;
    // the Cancel pressed here is what ends it.
    driver_->OnNextModal([&](UiTestDriver &d) {
        to = d.Text(MailerDlg::kTo);
        d.Press(IDCANCEL);
    });
    AMailEdit edit(nullptr, 1, 100);
    edit.Create(nullptr, 1, {0, 0, 100, 20}, "reader@example.test");
    edit.OpenMailer();
    EXPECT_EQ(to, "reader@example.test");
    edit.Destroy();
}

// A window with a timer of its own: its ticks show that the loop serves it.
class Ticker : public UiWindow {
public:
    Ticker() : UiWindow(UiKind::Frame) {}
    int ticks = 0;
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == UI_TIMER) ++ticks;
        return UiWindow::OnMessage(event);
    }
};

TEST_F(PrintDialogs, FloatingMessageForItsSecondsWhileOthersAreServed) {
    Ticker other;
    ASSERT_TRUE(other.Create(nullptr, 0, {0, 0, 50, 50}, "Other"));
    // A tick each 250 ms makes 12 in the 3 seconds the message is up, the number checked at the
    // end.
    app_->SetTimer(&other, 7, 250);
    std::vector<std::pair<int64_t, std::string>> seen;
    int64_t start = app_->Now();
    // The user's time passes in steps of 500 ms while the message waits.
    app_->SetIdleHook([&] {
        UiWindow *msg = app_->FindTopLevel("Message");
        // Noted before the clock moves on, so the entries read 0, 500, 1000 and so on up to 2500.
        // The step from 2500 brings the clock to 3000, where the message's timer ends the wait
        // before the hook runs again.
        seen.emplace_back(app_->Now() - start, msg ? msg->FindChild(6852)->Text() : "-");
        app_->AdvanceClock(500);
        // True tells the waiting loop that something happened, so it pumps again instead of asking
        // the back end to wait.
        return true;
    });
    PrintUtility print;
    InstallPrintDialogs(print);
    std::string path = dir_.File("message.prn");
    WriteBytes(path, "## - MESSAGE 3\nOne\nTwo\nThree\nFour\nFive\nSix\n");
    PrintoutInfo info;
    info.kind = PRINT_TYPE_MESSAGE;
    info.messageSeconds = 3;
    EXPECT_EQ(print.ShowMessagePrintout("KVL01", path, info), 1);
    // The hook refers to locals of this test and must not be called after they are gone.
    app_->SetIdleHook({});
    ASSERT_FALSE(seen.empty());
    // Shown from the start until 3 s had passed, then closed.
    EXPECT_EQ(seen.front(), (std::pair<int64_t, std::string>{0, "Five\n"}));
    EXPECT_EQ(seen.back().first, 2500);
    EXPECT_EQ(app_->Now() - start, 3000);
    EXPECT_EQ(app_->FindTopLevel("Message"), nullptr);
    // Each of the six steps of 500 ms covers two periods of 250 ms, and none may be lost while the
    // message waits.
    EXPECT_EQ(other.ticks, 12);
    other.Destroy();
}

} // namespace
