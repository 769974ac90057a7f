// The digital object dialog against the real Server on the demo runtime, as the demo
// cataloguer, with lighttpd serving the object folder under /objects/ as Server's address names
// it and curl fetching what the address of C9017 GET leads to: a title without object gets one,
// has it replaced, its link text changed and then deleted.
#include "apps/registrar/editor/object_browse.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "apps/registrar/dialogs/testing/tests/server_dialogs_support.h"
#include "client/core/settings.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/transaction_log.h"
#include "client/ui/ui.h"
#include "server/requests/wire/wire.h"

namespace {

ClientServerFixture fixture;
pid_t web = -1;
int webPort = 0;

std::string ReadAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The body lighttpd answers for the address, and its HTTP status.
std::string Fetch(const std::string &url, int *status) {
    const std::string dir = fixture.Runtime().dir();
    const std::string body = dir + "/fetched", code = dir + "/status";
    std::remove(body.c_str());
    WIRE_Run("curl -s -g -o '" + body + "' -w '%{http_code}' 'http://127.0.0.1:" +
             std::to_string(webPort) + url + "' > '" + code + "'");
    *status = std::atoi(ReadAll(code).c_str());
    return ReadAll(body);
}

C9017Message Stored(int32_t number) {
    RequestResult out;
    RequestC9017::Instance()->Get(out, number, "L-BIB");
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    return RequestC9017::Instance()->Record().Msg();
}

class ObjectBrowseServer : public DialogsServerTest {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(StartDialogsServer(fixture, "kv_registrar_object_", nullptr, true));
        const std::string dir = fixture.Runtime().dir();
        ASSERT_EQ(WIRE_Run("mkdir -p '" + dir + "/run/objects' '" + dir + "/www' '" + dir +
                           "/pc'"), 0);
        webPort = WIRE_FreePort();
        ASSERT_GT(webPort, 0);
        const std::string conf = dir + "/lighttpd.conf";
        std::ofstream(conf) << "server.document-root = \"" << dir << "/www\"\n"
                            << "server.bind = \"127.0.0.1\"\n"
                            << "server.port = " << webPort << "\n"
                            << "server.modules = (\"mod_alias\")\n"
                            << "server.errorlog = \"" << dir << "/lighttpd.err\"\n"
                            << "server.stat-cache-engine = \"disable\"\n"
                            << "mimetype.assign = (\".txt\" => \"text/plain\")\n"
                            << "alias.url = (\"/objects/\" => \"" << dir << "/run/objects/\")\n";
        web = fork();
        if (web == 0) {
            execlp("lighttpd", "lighttpd", "-D", "-f", conf.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        ASSERT_GT(web, 0);
        WireClient probe;
        ASSERT_TRUE(probe.open(webPort)) << "lighttpd did not start";
    }
    static void TearDownTestSuite() {
        if (web > 0) {
            kill(web, SIGTERM);
            waitpid(web, nullptr, 0);
            web = -1;
        }
        fixture.Close();
    }

protected:
    void SetUp() override {
        DialogsServerTest::SetUp();
        pc = fixture.Runtime().dir() + "/pc";
        ASSERT_EQ(WriteProgramSetting("Objects", "SourceDirectory", pc.c_str()), 1);
        frame.Create(nullptr, 0, {0, 0, 1000, 700}, "frame");
    }
    void TearDown() override {
        frame.Destroy();
        DialogsServerTest::TearDown();
    }
    std::string PcFile(const std::string &name, const std::string &body) {
        const std::string path = pc + "/" + name;
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }
    int Run(int32_t number, std::function<void(UiTestDriver &)> steps) {
        driver->OnNextModal(std::move(steps));
        return RunObjectBrowse(&frame, number, "L-BIB");
    }
    bool Shown(UiTestDriver &d, int id) {
        UiWindow *w = d.Control(id);
        return w != nullptr && w->Visible() && w->Enabled();
    }

    UiFrameWindow frame;
    std::string pc;
};

TEST_F(ObjectBrowseServer, AttachReplaceChangeAndDeleteTheObjectOfATitle) {
    const int32_t title = 2;
    ASSERT_EQ(Stored(title).file_size, 0) << "title 2 has no object";

    // No object: no Delete, no size, OK hidden; a link text alone does not make OK appear.
    const std::string first = PcFile("Notes \xc3\xa9t\xc3\xa9.txt", "first object body");
    EXPECT_EQ(Run(title, [&](UiTestDriver &d) {
        EXPECT_FALSE(Shown(d, ObjectBrowse::kDelete));
        EXPECT_FALSE(Shown(d, ObjectBrowse::kOk));
        EXPECT_EQ(d.Text(ObjectBrowse::kFileSize), "");
        d.TypeInto(ObjectBrowse::kUrlText, "The notes");
        d.Press(ObjectBrowse::kPublic);
        EXPECT_FALSE(Shown(d, ObjectBrowse::kOk)) << "no object to change";
        app->QueueChooserAnswer(first);
        d.Press(ObjectBrowse::kBrowse);
        EXPECT_EQ(app->LastChooserStart(), pc) << "[Objects] SourceDirectory";
        EXPECT_EQ(d.Text(ObjectBrowse::kPcPath), first);
        EXPECT_TRUE(Shown(d, ObjectBrowse::kOk));
        d.Press(ObjectBrowse::kOk);
    }), IDOK);
    // Server was given the temporary file by its bare name, not by the path C0173 answered.
    const std::string sent = RequestC9017::Instance()->Record().Msg().ftp_file;
    EXPECT_EQ(sent, RequestC0173::Instance()->BaseName());
    EXPECT_EQ(sent.find('/'), std::string::npos) << sent;
    EXPECT_NE(std::string(RequestC0173::Instance()->FileName()).find('/'), std::string::npos);
    C9017Message m = Stored(title);
    EXPECT_EQ(m.file_size, 17);
    EXPECT_STREQ(m.pc_file, first.c_str()) << "the PC path in UTF-8";
    EXPECT_STREQ(m.urltext, "The notes");
    EXPECT_STREQ(m.permission, "P");
    int status = 0;
    EXPECT_EQ(Fetch(m.url, &status), "first object body") << m.url;
    EXPECT_EQ(status, 200);

    // The object shown; a new file replaces it, and OK says the object changed.
    const std::string second = PcFile("second.txt", "the second, longer object body");
    EXPECT_EQ(Run(title, [&](UiTestDriver &d) {
        EXPECT_TRUE(Shown(d, ObjectBrowse::kDelete));
        EXPECT_EQ(d.Text(ObjectBrowse::kFileSize), "17");
        EXPECT_EQ(d.Text(ObjectBrowse::kUrlText), "The notes");
        EXPECT_EQ(d.Checked(ObjectBrowse::kPublic), 1);
        EXPECT_EQ(d.Checked(ObjectBrowse::kHide), 0);
        EXPECT_FALSE(Shown(d, ObjectBrowse::kOk));
        app->QueueChooserAnswer(second);
        d.Press(ObjectBrowse::kBrowse);
        EXPECT_EQ(d.Text(ObjectBrowse::kFileSize), "");
        EXPECT_EQ(d.Text(ObjectBrowse::kDateTime), "");
        EXPECT_EQ(static_cast<ObjectBrowse *>(d.Control(ObjectBrowse::kOk)->Parent())->State(),
                  ObjectBrowse::kReplaceFile);
        d.Press(ObjectBrowse::kOk);
    }), IDOK);
    m = Stored(title);
    EXPECT_EQ(m.file_size, 30);
    EXPECT_EQ(Fetch(m.url, &status), "the second, longer object body");

    // The link text and permission of the stored object.
    EXPECT_EQ(Run(title, [&](UiTestDriver &d) {
        d.TypeInto(ObjectBrowse::kUrlText, " again");
        EXPECT_TRUE(Shown(d, ObjectBrowse::kOk));
        d.Press(ObjectBrowse::kLoggedUser);
        EXPECT_EQ(d.Checked(ObjectBrowse::kPublic), 0);
        d.Press(ObjectBrowse::kOk);
    }), IDOK);
    m = Stored(title);
    EXPECT_STREQ(m.urltext, "The notes again");
    EXPECT_STREQ(m.permission, "U");
    EXPECT_EQ(m.file_size, 30);

    // Delete answered No keeps everything; Yes deletes at once, and OK only closes.
    EXPECT_EQ(Run(title, [&](UiTestDriver &d) {
        d.ExpectBox("Delete the digital object", IDNO);
        d.Press(ObjectBrowse::kDelete);
        EXPECT_EQ(d.Text(ObjectBrowse::kFileSize), "30");
        d.ExpectBox("Delete the digital object", IDYES);
        d.Press(ObjectBrowse::kDelete);
        EXPECT_FALSE(Shown(d, ObjectBrowse::kDelete));
        EXPECT_FALSE(d.Control(IDCANCEL)->Visible());
        EXPECT_TRUE(Shown(d, ObjectBrowse::kOk));
        for (int id : {ObjectBrowse::kPcPath, ObjectBrowse::kUrl, ObjectBrowse::kUrlText,
                       ObjectBrowse::kFileSize, ObjectBrowse::kDateTime})
            EXPECT_EQ(d.Text(id), "") << id;
        EXPECT_EQ(d.Checked(ObjectBrowse::kLoggedUser), 0);
        const size_t sent = RequestDirectory()->Transactions().Count();
        d.Press(ObjectBrowse::kOk);
        EXPECT_EQ(RequestDirectory()->Transactions().Count(), sent) << "no request after the delete";
    }), IDOK);
    m = Stored(title);
    EXPECT_EQ(m.file_size, 0);
    EXPECT_STREQ(m.url, "");
}

// The demo's object of title 4 shown; Cancel leaves it as it is.
TEST_F(ObjectBrowseServer, TheDemoObjectShownAndLeft) {
    EXPECT_EQ(Run(4, [&](UiTestDriver &d) {
        EXPECT_TRUE(Shown(d, ObjectBrowse::kDelete));
        EXPECT_NE(d.Text(ObjectBrowse::kFileSize), "");
        EXPECT_NE(d.Text(ObjectBrowse::kUrl), "");
        EXPECT_EQ(d.Checked(ObjectBrowse::kLoggedUser), 1);
        d.Press(IDCANCEL);
    }), IDCANCEL);
    int status = 0;
    Fetch(Stored(4).url, &status);
    EXPECT_EQ(status, 200) << "the demo's object is served";
}

} // namespace

namespace {

// Without the GET reply (a library the client does not know) neither the permission nor the
// link text enables OK, Browse still does; the failed upload ends the dialog with Cancel.
TEST_F(ObjectBrowseServer, AFailedReadAndAFailedUploadEndWithCancel) {
    const std::string file = PcFile("lost.txt", "never stored");
    driver->ExpectBox("", IDOK);  // the read refused
    driver->OnNextModal([&](UiTestDriver &d) {
        EXPECT_FALSE(static_cast<ObjectBrowse *>(d.Control(ObjectBrowse::kOk)->Parent())->Initialised());
        d.TypeInto(ObjectBrowse::kUrlText, "text");
        d.Press(ObjectBrowse::kHide);
        EXPECT_FALSE(Shown(d, ObjectBrowse::kOk));
        app->QueueChooserAnswer(file);
        d.Press(ObjectBrowse::kBrowse);
        EXPECT_TRUE(Shown(d, ObjectBrowse::kOk));
        d.ExpectBox("", IDOK);  // the upload refused
        d.Press(ObjectBrowse::kOk);
    });
    EXPECT_EQ(RunObjectBrowse(&frame, 2, "L-XYZ"), IDCANCEL);
    EXPECT_EQ(Stored(2).file_size, 0);
}

// A Delete has changed the stored object even when the dialog is then closed by its close box
// (which the interface sends as Cancel: the Cancel button itself is hidden then).
TEST_F(ObjectBrowseServer, TheCloseBoxAfterADeleteStillSaysTheObjectChanged) {
    const std::string file = PcFile("short.txt", "short");
    EXPECT_EQ(Run(2, [&](UiTestDriver &d) {
        app->QueueChooserAnswer(file);
        d.Press(ObjectBrowse::kBrowse);
        d.Press(ObjectBrowse::kOk);
    }), IDOK);
    ASSERT_EQ(Stored(2).file_size, 5);
    EXPECT_EQ(Run(2, [&](UiTestDriver &d) {
        d.ExpectBox("Delete the digital object", IDYES);
        d.Press(ObjectBrowse::kDelete);
        UiWindow *dialog = d.Control(ObjectBrowse::kOk)->Parent();
        app->Send(dialog, UI_COMMAND, MakeCommandParam(IDCANCEL, UI_BN_CLICKED), 0);
    }), IDOK);
    EXPECT_EQ(Stored(2).file_size, 0);
}

} // namespace
