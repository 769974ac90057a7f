// Set-up steps the desktop clients' tests share beside the real Server: the sibling sockets'
// folder, the source tree's installation files and resources, the login a wx test starts with
// and its answer, the check of the scripted boxes, the end of a wx client's run, and the
// fixture of a client's headless frame tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

class ClientServerFixture;

/// A new folder of the temporary folder named prefix and the process id, open to the owner
/// only, as XDG_RUNTIME_DIR: the sibling sockets of this test alone. Returns the folder.
std::string UsePrivateRuntimeDir(const std::string &prefix);
/// The source tree's install folder copied into the install root (an existing file kept or
/// overwritten as existing says) and its resources as the resource folder.
void UseSourceResources(std::filesystem::copy_options existing);
/// A failure for each box the driver met unscripted and each scripted box not shown.
void ExpectScriptedBoxes(UiTestDriver &driver);

/// The runtime folder "kv-<program>-<tag>-<pid>" as UsePrivateRuntimeDir makes it.
void UseClientRuntimeFolder(const std::string &program, const std::string &tag);
/// The client's installation files (existing ones kept), and the common resource folder and
/// the program's own (apps/<program>/resources).
void InstallClientFiles(const std::string &program);
/// Undoes InstallClientFiles and the client's roots.
void RemoveClientFiles();
/// A library of library.ini: name, code, Server's address.
void AddLibraryLine(const std::string &name, const std::string &code, const std::string &address);
/// The client as a test on wx starts it: no saved login, the login dialog shown at the start
/// with the login state given, and the frame's keys on.
void PrepareWxClient(int loginState);
/// Answers the next login dialog as the user with the password.
void AnswerLogin(UiTestDriver &driver, const std::string &user, const std::string &password);
/// After a wx client's run, its frame gone and its services unwired: the frame's keys off, no
/// saved login, the requests' instances deleted, Server stopped and its folder removed, the
/// client's files undone.
void EndWxClient(ClientServerFixture &server);

/// What a client's headless frame tests share: the login set-up of PrepareWxClient, a headless
/// interface and its driver, the program's services wired; at the end the scripted boxes
/// checked, the frame ended (EndFrame), the services unwired, the interface gone, no saved
/// login and the frame's keys off.
class HeadlessClientTest : public testing::Test {
protected:
    HeadlessClientTest(int loginState, void (*wire)(), void (*unwire)())
        : loginState_(loginState), wire_(wire), unwire_(unwire) {}
    void SetUp() override;
    void TearDown() override;
    /// The frame's end, before the services are unwired.
    virtual void EndFrame() = 0;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;

private:
    int loginState_;
    void (*wire_)();
    void (*unwire_)();
};
