/*
 * Starts each shell test from the same keyboard mode, program number and empty factories, and
 * resets these afterwards, since they outlive a single test.
 */
#include "client/frame/tests/main_frame_support.h"

#include <cstdlib>
#include <filesystem>

#include "client/core/settings.h"
#include "client/frame/command_table.h"
#include "client/transport/server_connection.h"

namespace fs = std::filesystem;

void ShellTest::SetUp() {
    FrameTest::SetUp();
    // The sibling sockets of this test only.
    fs::create_directories(root + "/run");
    fs::permissions(root + "/run", fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    CopySourceInstall();
    LoginState login;
    login.program = 3;
    SetLoginState(login);
    SetFrameKeyboardMode(0);
    SetPrintUtilityFactory(nullptr);
    SetSearchPanesFactory(nullptr);
}

void ShellTest::TearDown() {
    SetFrameKeyboardMode(0);
    // A factory may hold references to the test body's locals, which are gone by now.
    SetPrintUtilityFactory(nullptr);
    SetSearchPanesFactory(nullptr);
    SetProgramNumber(3);
    FrameTest::TearDown();
}

std::unique_ptr<TestFrame> ShellTest::Make(bool create) {
    auto frame = std::make_unique<TestFrame>();
    // A failed creation is only recorded, so the caller still gets the frame; with false the
    // object exists without its window.
    if (create) EXPECT_TRUE(frame->CreateFrame({0, 0, 1000, 700}));
    app->SetMainWindow(frame.get());
    return frame;
}
