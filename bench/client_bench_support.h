// Shared by the benchmarks that drive a desktop client's views against the demo Server on
// loopback: the client's folders and library.ini beside the runtime, the demo cataloguer's
// login, the connection and the library directory, and their teardown.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/resources.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"

/// Connects the client to the started Server of demo as the cataloguing program (2). The
/// client's tree is <runtime>/client; *root gets it. False when Server does not listen.
inline bool StartBenchClient(DemoRuntime &demo, std::unique_ptr<LibraryDirectory> &directory,
                             std::string *root) {
    WireClient probe;
    if (!probe.open(demo.port)) return false;
    *root = demo.dir() + "/client";
    std::filesystem::create_directories(*root + "/data/vembacom/tab");
    std::filesystem::create_directories(*root + "/install/vembacom/tab");
    SetDataRoot(*root + "/data");
    SetInstallRoot(*root + "/install");
    SetProgramNumber(2);
    SetResourceFolder(std::string(KV_BENCH_SOURCE_DIR) + "/client/resources");
    std::string line = "Demo library";
    line.resize(31, ' ');
    std::ofstream(*root + "/install/vembacom/tab/library.ini") << line << "L-BIB 127.0.0.1:" << demo.port << "\n";
    LoginState login;
    login.program = 2;
    login.userName = "CATALOGUER";
    login.password = "DEMO-CAT";
    login.stationId = "BENCH";
    SetLoginState(login);
    SocketCleanup();
    CreateServerConnection();
    directory = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory.get());
    return true;
}

/// Undoes StartBenchClient once the views are gone, then removes the runtime.
inline void StopBenchClient(DemoRuntime &demo, std::unique_ptr<LibraryDirectory> &directory) {
    RequestRegistry::DeleteAll();
    SetRequestDirectory(nullptr);
    directory.reset();
    DestroyServerConnection();
    demo.remove();
}
