// What Purveyor's tests beside the real Server share: the client's installation files and
// resources, and the headless frame logged in as the acquisitions user through the login
// dialog.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apps/purveyor/frame/purveyor_frame.h"
#include "client/frame/testing/client_setup.h"
#include "client/transport/testing/client_fixture.h"
#include "client/ui/test_driver.h"

/// The per-user folder of the sibling sockets for this test process.
void UsePurveyorRuntimeFolder(const std::string &tag);
/// Adds the acquisitions desk's orders to the runtime's records before its pool is built:
/// LQ-0101 (title 2, sequence 1, V-ALPHA, NEW, M), LQ-0102 (2/2, V-BET, SV, M), LQ-0103 (3/1,
/// V-ALPHA, LC, O), LQ-0104 (3/2, V-BET, CLS, M), LQ-0105 (25/1, V-ALPHA, SV, S) and LQ-0106 (5/1,
/// V-ALPHA, SV, M), each on the 2026 book budget at ZB in euros. The demo library holds these
/// six orders already: a runtime given them has each of them twice.
void AddPurveyorOrders(DemoRuntime &demo);
/// The set-up of a Server the client uses (no splash window).
ClientServerSetup PurveyorServerSetup();
/// The client's installation files, and the common and Purveyor's resource folders.
void InstallPurveyorClientFiles();
/// Undoes InstallPurveyorClientFiles and the client's roots.
void RemovePurveyorClientFiles();
/// The client as a test on wx starts it: no saved login, the login dialog shown at the start
/// and the frame's keys on.
void PrepareWxAcquisitionsClient();
/// Answers the next login dialog as the demo's acquisitions user.
void AnswerAcquisitionsLogin(UiTestDriver &driver);

/// A headless interface and its driver, the framework wired, and the frame once started.
class PurveyorFrameTest : public HeadlessClientTest {
protected:
    PurveyorFrameTest();
    void EndFrame() override { frame.reset(); }
    /// The frame made and logged in through the login dialog (as ACQ unless another user is
    /// named); false when it was not.
    bool StartFrame(std::unique_ptr<PurveyorMainFrame> made = nullptr, const std::string &user = "ACQ",
                    const std::string &password = "DEMO-ACQ");
    void Send(int command);
    std::unique_ptr<PurveyorMainFrame> frame;
};
