/*
 * Sets up a staff client for server tests and turns what a scripted run left over into failures.
 * ConnectStaffClient puts files, resources and login in place before it creates the connection.
 */
#include "client/jobmgr/testing/tests/jobmgr_server_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/resources.h"
#include "client/ui/test_driver.h"

void ConnectStaffClient(std::function<void()> pump) {
    namespace fs = std::filesystem;
    // InstallRoot() is read here, so the root has to be set before the call; overwriting lets the
    // copy land on a tree that already has files.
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

std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

void ExpectScriptedBoxes(UiTestDriver &driver) {
    // ADD_FAILURE does not end the function, so one run reports every leftover text.
    for (const auto &text : driver.Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver.Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
}
