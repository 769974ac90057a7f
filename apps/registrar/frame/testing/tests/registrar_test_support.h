// What Registrar's tests beside the real Server share: the client's installation files with
// Registrar's library folder, its program ini, the requests sent, and the headless frame logged
// in as the cataloguer through the login dialog.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/registrar/frame/registrar_frame.h"
#include "client/frame/testing/client_setup.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"

/// The per-user folder of the sibling sockets for this test process.
void UseRegistrarRuntimeFolder(const std::string &tag);
/// The set-up of a Server the client uses (no splash window).
ClientServerSetup RegistrarServerSetup();
/// The client's installation files, Registrar's library folder in the data root, and the common
/// and Registrar's resource folders.
void InstallRegistrarClientFiles();
/// Undoes InstallRegistrarClientFiles and the client's roots.
void RemoveRegistrarClientFiles();
/// The client as a test on wx starts it: no saved login, the login dialog shown at the start
/// and the frame's keys on.
void PrepareWxCataloguingClient();
/// Answers the next login dialog as the demo's cataloguer.
void AnswerCataloguerLogin(UiTestDriver &driver);
/// Registrar's program ini in the data root: "[OffLine] OffLine=<value>" (no key for a null
/// value), then the further text.
void WriteRegistrarIni(const char *offline, const std::string &more = "");
/// Registrar's ZadIvi.ini in the data root, whole.
void WriteRegistrarZadIvi(const std::string &text);
std::string ReadRegistrarZadIvi();

/// One request as it went to Server: its code and, for C0101, the library and relation type.
struct SentRequest {
    std::string code, library, relationType;
    std::string wire;  // the request record as sent
};
/// Every request of the process is recorded from here on.
void RecordRequests();
void StopRecordingRequests();
/// While on, C0203 CHECK-CAT (has the record been catalogued since it was opened?) fails with
/// -1 without reaching Server.
void FailCheckCataloguing(bool on);
std::vector<SentRequest> &SentRequests();
int CountSent(const std::string &code);
/// The wire of the last request of the code; empty when none was sent.
std::string LastSentWire(const std::string &code);

/// A headless interface and its driver, the framework wired, and the frame once started.
class RegistrarFrameTest : public HeadlessClientTest {
protected:
    RegistrarFrameTest();
    /// The requests recorded from the start.
    void SetUp() override;
    void EndFrame() override;
    /// The frame made and logged in through the login dialog (the cataloguer unless told);
    /// false when it was not.
    bool StartFrame(const char *user = "CATALOGUER", const char *password = "DEMO-CAT");
    void Send(int command);
    std::unique_ptr<RegistrarMainFrame> frame;
};

/// A suite of frame tests beside a demo Server of its own, started once for the suite (the
/// splash window off) with Registrar's client files installed; each test starts on line with
/// the suite's ZadIvi.ini and the first library chosen by itself.
class RegistrarServerTest : public RegistrarFrameTest {
protected:
    /// For SetUpTestSuite: the sibling folder and Server's folder named after the tag.
    static void StartSuite(const std::string &tag);
    /// For TearDownTestSuite: the requests' instances, Server and the client files gone.
    static void StopSuite();
    void SetUp() override;
    /// The suite's ZadIvi.ini, whole (none by default).
    virtual std::string ZadIviText() const { return ""; }
};
