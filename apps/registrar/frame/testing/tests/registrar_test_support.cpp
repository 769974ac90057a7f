// Registrar's shared test set-up (registrar_test_support.h).
#include "apps/registrar/frame/testing/tests/registrar_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/registrar/frame/registrar_wiring.h"
#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/frame/login.h"
#include "client/requests/request_base.h"
#include "client/shared/library_requests.h"
#include "client/transport/library_directory.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"

namespace fs = std::filesystem;

namespace {

// Shared by the whole process: Recording appends to it, RecordRequests empties it, and
// StopRecordingRequests leaves it readable.
std::vector<SentRequest> g_sent;
bool g_fail_check_cat = false;

// Reads a fixed-width field that may fill all n characters without a terminator: strnlen stops at
// n, then the padding spaces go. "ITM  " in five characters gives "ITM"; an all-blank field gives
// "".
std::string Trimmed(const char *s, size_t n) {
    std::string t(s, strnlen(s, n));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// Stands in for the requests' server call while recording is on. The copy in sent is taken before
// the call goes on, because buffer and length are passed on modifiable and may then hold the
// answer.
int Recording(const std::string &library, char *buffer, int32_t &length, int32_t size, bool cache) {
    SentRequest sent{std::string(buffer, 5), library, "", std::string(buffer, size_t(std::max(length, 0)))};
    if (sent.code == "C0101") {
        // Unpacked in a record of its own, so the buffer that goes to Server stays as the caller
        // packed it. Other codes leave relationType empty.
        RequestC0101Record record;
        std::memcpy(record.Wire(), buffer, size_t(std::min(length, record.Size())));
        record.Unpack();
        sent.relationType = Trimmed(record.Msg().relation_type, sizeof record.Msg().relation_type);
    }
    // Recorded before the refusal below, so a refused CHECK-CAT still counts in CountSent.
    g_sent.push_back(sent);
    // The cataloguing question refused before it reaches Server.
    if (g_fail_check_cat && sent.code == "C0203" && sent.wire.find("CHECK-CAT") != std::string::npos) return -1;
    return RequestDirectory()->ServerCall(library, buffer, length, size, cache);
}

std::string DataProgramFile(const std::string &name) { return DataRoot() + "/registrar/tab/" + name; }

}  // namespace

void UseRegistrarRuntimeFolder(const std::string &tag) { UseClientRuntimeFolder("registrar", tag); }

ClientServerSetup RegistrarServerSetup() {
    ClientServerSetup setup;
    setup.clientMain = "ActivateSplashWindow=N\n";
    return setup;
}

void InstallRegistrarClientFiles() {
    InstallClientFiles("registrar");
    const std::string install = std::string(KV_SOURCE_DIR) + "/client/resources/install";
    // The library tables lie in the data root's program folder.
    fs::create_directories(DataRoot() + "/registrar");
    // The copy creates libs but not its parent, hence the folder made first. Files already there
    // are kept.
    fs::copy(install + "/registrar/libs", DataRoot() + "/registrar/libs",
             fs::copy_options::recursive | fs::copy_options::skip_existing);
    // The demo's patron library, served by the same Server.
    std::string first;
    std::getline(std::ifstream(InstallRoot() + "/vembacom/tab/library.ini"), first);
    // "L-BIB " is six characters, so L-PAT gets whatever follows that code on the first line of
    // the table.
    AddLibraryLine("Demo patrons", "L-PAT", first.substr(first.find("L-BIB ") + 6));
}

void RemoveRegistrarClientFiles() { RemoveClientFiles(); }

void PrepareWxCataloguingClient() { PrepareWxClient(2); }

void AnswerCataloguerLogin(UiTestDriver &driver) { AnswerLogin(driver, "CATALOGUER", "DEMO-CAT"); }

void WriteRegistrarIni(const char *offline, const std::string &more) {
    fs::create_directories(DataRoot() + "/registrar/tab");
    // Each call replaces the whole file, so settings from an earlier call are lost unless passed
    // again in more.
    std::ofstream out(DataProgramFile("registrar.ini"), std::ios::trunc);
    if (offline) out << "[OffLine]\nOffLine=" << offline << "\n";
    out << more;
}

void WriteRegistrarZadIvi(const std::string &text) {
    fs::create_directories(DataRoot() + "/registrar/tab");
    std::ofstream(DataProgramFile("ZadIvi.ini"), std::ios::trunc) << text;
}

std::string ReadRegistrarZadIvi() {
    // A missing file reads as "", the same as an empty one.
    std::ifstream in(DataProgramFile("ZadIvi.ini"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void RecordRequests() {
    g_sent.clear();
    SetRequestServerCall(Recording);
}
// The refusal switch is reset here so that it can't leak into the next test.
void StopRecordingRequests() {
    SetRequestServerCall(nullptr);
    g_fail_check_cat = false;
}
// Takes effect only between RecordRequests and StopRecordingRequests, since Recording is what
// reads the switch.
void FailCheckCataloguing(bool on) { g_fail_check_cat = on; }
std::vector<SentRequest> &SentRequests() { return g_sent; }
// Searches from the newest request back, so a repeated code gives its latest wire.
std::string LastSentWire(const std::string &code) {
    for (auto it = g_sent.rbegin(); it != g_sent.rend(); ++it)
        if (it->code == code) return it->wire;
    return "";
}
int CountSent(const std::string &code) {
    return int(std::count_if(g_sent.begin(), g_sent.end(), [&](const SentRequest &s) { return s.code == code; }));
}

RegistrarFrameTest::RegistrarFrameTest() : HeadlessClientTest(2, WireRegistrarServices, UnwireRegistrarServices) {}

void RegistrarFrameTest::SetUp() {
    HeadlessClientTest::SetUp();
    RecordRequests();
}

void RegistrarFrameTest::EndFrame() {
    // The frame goes while recording is still on, so requests sent by its destruction are recorded
    // too.
    frame.reset();
    StopRecordingRequests();
}

bool RegistrarFrameTest::StartFrame(const char *user, const char *password) {
    frame = std::make_unique<RegistrarMainFrame>();
    app->SetMainWindow(frame.get());
    // Queued before CreateFrame, which runs the login dialog and returns only once it is answered.
    // The transfer's answer is likewise queued before OK is pressed. Both strings are captured as
    // pointers and must outlive CreateFrame.
    driver->OnNextModal([user, password](UiTestDriver &d) {
        d.TypeInto(LoginDialog::kUser, user);
        d.TypeInto(LoginDialog::kPassword, password);
        // The print templates' transfer that the connection starts waits for its first tick.
        d.OnNextModal([](UiTestDriver &) { CurrentUi()->AdvanceClock(1); });
        d.Press(IDOK);
    });
    const bool created = frame->CreateFrame({0, 0, 1200, 800});
    // A start that fetched nothing leaves no answer for a later dialog.
    app->SetIdleHook(nullptr);
    return created;
}

void RegistrarFrameTest::Send(int command) { app->Send(frame.get(), UI_COMMAND, command); }

namespace {
ClientServerFixture g_suite_server;
}  // namespace

// A failed assertion returns from here at once, so the client files are installed only beside a
// running Server. The tag "audit" gives the prefix "kv_registrar_audit_".
void RegistrarServerTest::StartSuite(const std::string &tag) {
    UseRegistrarRuntimeFolder(tag);
    ASSERT_TRUE(g_suite_server.Make("kv_registrar_" + tag + "_", true));
    ASSERT_TRUE(g_suite_server.Start(RegistrarServerSetup(), 2)) << g_suite_server.Errors();
    InstallRegistrarClientFiles();
}

void RegistrarServerTest::StopSuite() {
    // The request instances go while Server is still running; its folder is removed only after it
    // has stopped.
    RequestRegistry::DeleteAll();
    g_suite_server.Stop();
    g_suite_server.Remove();
    RemoveRegistrarClientFiles();
}

void RegistrarServerTest::SetUp() {
    RegistrarFrameTest::SetUp();
    // Written afresh for each test, before it calls StartFrame, so one test's changes to these
    // files don't reach the next.
    WriteRegistrarIni("N");
    WriteRegistrarZadIvi(ZadIviText());
    WriteCommonSetting("Main", "DataBaseAutoSelect", "Y");
}
