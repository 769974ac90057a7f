// A sibling process for the frame's tests, run from the installation's apps folder.
// <root> is the installation (and data) root, <work> the test's own folder.
//   "client <root> <work>": a headless Lender frame (program 3) on its receiver. Command 40
//   starts a library selection whose hook keeps serving the siblings until <work>/release
//   exists; the close sequence's "ExitApp" is answered yes. Each message box text goes to
//   <work>/boxes.log.
//   "spooler <root> <work>": the Spooler (program 5): 31 answers 0, 32 answers 0 and ends the
//   program, anything else -3; each command goes to <work>/spooler.log.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/settings.h"
#include "client/frame/main_frame.h"
#include "client/startup/siblings.h"
#include "client/transport/server_connection.h"
#include "client/ui/backend.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

namespace {

std::string g_root, g_work;

void Log(const std::string &file, const std::string &line) {
    std::ofstream(g_work + "/" + file, std::ios::app) << line << "\n";
}

class PeerFrame : public AMDIMainFrame {
public:
    explicit PeerFrame(SiblingReceiver &receiver) : AMDIMainFrame(nullptr, 7102), receiver_(receiver) {}
    int OnLibrarySelect(const std::string &code) override {
        Log("boxes.log", "selecting " + code);
        // Serves the siblings while the selection runs (the frame is busy), within a bound.
        for (int i = 0; i < 1200 && !std::filesystem::exists(g_work + "/release"); ++i) receiver_.Serve(100);
        return 0;
    }
    int64_t OnMessage(const UiEvent &event) override {
        if (event.message == kMsgSiblingOwnCommand && event.wparam == 40) {
            if (UiApp *app = CurrentUi()) app->Post(this, kMsgSelectLibrary, reinterpret_cast<int64_t>("L-BIB"), 0);
            return 0;
        }
        return AMDIMainFrame::OnMessage(event);
    }

private:
    SiblingReceiver &receiver_;
};

int RunSpooler() {
    SiblingReceiver receiver(5);
    if (!receiver.Listening()) return 3;
    bool done = false;
    auto handle = [&](int command, const std::string &, std::string *) {
        Log("spooler.log", std::to_string(command));
        if (command == 32) done = true;
        return command == 31 || command == 32 ? 0 : kSiblingFailed;
    };
    receiver.SetHandler(31, handle);
    receiver.SetHandler(32, handle);
    std::ofstream(g_work + "/spooler.ready") << "ready\n";
    for (int i = 0; i < 3000 && !done; ++i) receiver.Serve(100);
    return 0;
}

int RunClient() {
    UiApp app(std::make_unique<HeadlessBackend>());
    UiTestDriver driver(app);
    SetResourceFolder(g_root + "/resources");
    SiblingReceiver receiver(3);
    if (!receiver.Listening()) return 3;
    PeerFrame frame(receiver);
    if (!frame.CreateFrame({0, 0, 1000, 700})) return 4;
    app.SetMainWindow(&frame);
    frame.AttachReceiver(receiver);
    app.Send(&frame, 1125, 0, 0);
    driver.ExpectBox("Close the program", IDYES);
    std::ofstream(g_work + "/client.ready") << "ready\n";
    for (int i = 0; i < 3000 && frame.Exists(); ++i) {
        while (app.Pump()) {
        }
        receiver.Serve(100);
    }
    for (const auto &box : driver.Boxes()) Log("boxes.log", box.text);
    return frame.Exists() ? 5 : 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4) return 2;
    g_root = argv[2];
    g_work = argv[3];
    SetInstallRoot(g_root);
    SetDataRoot(g_root);
    SetProgramNumber(std::string(argv[1]) == "spooler" ? 5 : 3);
    LoginState login;
    login.program = 3;
    login.userName = "SYS";
    login.password = "PW";
    SetLoginState(login);
    return std::string(argv[1]) == "spooler" ? RunSpooler() : RunClient();
}
