// What Lender's tests beside the real Server share: a Server set up to answer the desk, the
// client's installation files and resources, a library line of library.ini, and the headless
// frame logged in as the desk user through the login dialog.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/lender/desk/lender_frame.h"
#include "client/frame/testing/client_setup.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"

/// The per-user folder of the sibling sockets for this test process.
void UseLenderRuntimeFolder(const std::string &tag);
/// The set-up of a Server the desk can use: a patrons' picture folder ([Directories] BorPict),
/// without which Server answers no patron look-up.
ClientServerSetup LenderServerSetup(ClientServerFixture &fixture);
/// The client's installation files, and the common and Lender's resource folders.
void InstallLenderClientFiles();
/// Undoes InstallLenderClientFiles and the client's roots.
void RemoveLenderClientFiles();
/// The desk's client as a test on wx starts it: its files installed, no saved login, the login
/// dialog shown at the start and the frame's keys on.
void PrepareWxDeskClient();
/// Answers the next login dialog as the demo's desk user.
void AnswerDeskLogin(UiTestDriver &driver);

/// A headless interface and its driver, the framework wired, and the frame once started.
class LenderFrameTest : public HeadlessClientTest {
protected:
    LenderFrameTest();
    void EndFrame() override { frame.reset(); }
    /// The frame made and logged in as DESK through the login dialog; false when it was not.
    bool StartFrame();
    void Send(int command);
    std::unique_ptr<LenderMainFrame> frame;
};

