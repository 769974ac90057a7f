// Shared by the main frame's tests: the client tree with the shipped definition files, and a
// frame whose status bar or rebar can be made to fail.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/frame/main_frame.h"
#include "client/frame/tests/frame_support.h"

class TestFrame : public AMDIMainFrame {
public:
    TestFrame() : AMDIMainFrame(nullptr, 7101) {}
    bool fail_status = false, fail_rebar = false;
    std::vector<int> own;  // the program's own messages it heard (1324, 1337)
    int64_t veto = 0;
    int64_t language_answer = -1;  // >= 0: the answer to 1125 in place of the frame's
    bool keep_commands = false;    // commands are only recorded
    std::vector<int> commands;
    int64_t disconnect_answer = 0;
    std::vector<int64_t> closed;  // wparam of each 1157
    int64_t OnWindowClosed(int64_t wparam, int64_t) override {
        closed.push_back(wparam);
        return disconnect_answer;
    }
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == 1125 && language_answer >= 0) {
            own.push_back(int(event.wparam));
            return language_answer;
        }
        if (event.message == UI_COMMAND && keep_commands) {
            commands.push_back(int(event.wparam & 0xFFFF));
            return 0;
        }
        if (event.message == kMsgCloseVeto) {
            own.push_back(event.message);
            return veto;
        }
        if (event.message == kMsgSiblingOwnCommand) {
            own.push_back(int(event.wparam));
            return 42;
        }
        return AMDIMainFrame::OnMessage(event);
    }

protected:
    bool CreateStatusBar() override { return !fail_status && AMDIMainFrame::CreateStatusBar(); }
    bool CreateRebar() override { return !fail_rebar && AMDIMainFrame::CreateRebar(); }
};

/// The print utility as the frame and the status bar see it.
class FakePrint : public FramePrintUtility {
public:
    explicit FakePrint(int mode) : mode_(mode) {}
    int PrintConfiguration() const override { return mode_; }
    void SetPrintConfiguration(int mode) override { mode_ = mode; }

private:
    int mode_;
};

class ShellTest : public FrameTest {
protected:
    void SetUp() override;
    void TearDown() override;
    /// The common ini at the data root.
    void Ini(const std::string &text) const { Write("data/vembacom/tab/vembacom.ini", text); }
    /// A frame made and created at (0, 0, 1000, 700).
    std::unique_ptr<TestFrame> Make(bool create = true);
};
