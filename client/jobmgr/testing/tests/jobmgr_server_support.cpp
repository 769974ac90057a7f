#include "client/jobmgr/testing/tests/jobmgr_server_support.h"

#include <filesystem>
#include <string>
#include <utility>

#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/resources.h"

void ConnectStaffClient(std::function<void()> pump) {
    namespace fs = std::filesystem;
    fs::copy(std::string(KV_SOURCE_DIR) + "/client/resources/install", InstallRoot(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    SetResourceFolder(std::string(KV_SOURCE_DIR) + "/client/resources");
    LoginState login;
    login.program = 3;
    login.userName = "SYS";
    login.password = "DEMO-ADMIN";
    SetLoginState(login);
    SocketCleanup();
    CreateServerConnection(std::move(pump));
}
