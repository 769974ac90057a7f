// ClientServerFixture (client_fixture.h).
#include "client/transport/testing/client_fixture.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/transport/library_directory.h"
#include "client/transport/saved_login.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "server/requests/wire/wire.h"

namespace {

void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

ClientServerFixture::ClientServerFixture() = default;
ClientServerFixture::~ClientServerFixture() = default;

bool ClientServerFixture::Make(const std::string &prefix, bool samples,
                               const std::function<void(DemoRuntime &)> &records) {
    demo_ = new DemoRuntime;
    if (!demo_->make(KV_SOURCE_DIR, prefix, samples) || !demo_->setPort())
        return false;
    if (records)
        records(*demo_);
    if (!demo_->load())
        return false;
    config_ = demo_->config();
    return true;
}

void ClientServerFixture::Remove() {
    if (demo_ == nullptr) return;
    demo_->remove();
    delete demo_;
    demo_ = nullptr;
}

bool ClientServerFixture::Start(const ClientServerSetup &s, int program) {
    namespace fs = std::filesystem;
    std::string config = config_;
    const std::string desLine = "DESKey            =";
    size_t at = config.find(desLine);
    if (at == std::string::npos) return false;
    std::string keys = "DESKey = ";
    if (!s.serverDesKey.empty()) {
        WriteFile(demo_->dir() + "/etc/des_key.dat", s.serverDesKey + "\n");
        keys += demo_->dir() + "/etc/des_key.dat";
    }
    if (!s.serverScrambleKey.empty()) keys += "\nScrambleKey = " + s.serverScrambleKey;
    config.replace(at, desLine.size(), keys);
    // The demo lets its own host talk without encryption; here every mode is the one set.
    size_t section = config.find("(IpfilterUNENCRYPTED)");
    size_t allowed = section == std::string::npos ? section : config.find("\nAllowed", section);
    if (allowed == std::string::npos) return false;
    config.erase(allowed, config.find('\n', allowed + 1) - allowed);
    config += "\n" + s.serverConfig;
    if (!demo_->writeConfig(config) || !demo_->set("Encryption", std::to_string(s.mode)) ||
        !demo_->set("MaxIdle", std::to_string(s.maxIdle)))
        return false;
    for (const auto &[key, value] : s.serverKeys)
        if (!demo_->set(key, value)) return false;
    if (!demo_->start(KV_SERVER_PROGRAM)) return false;
    WireClient probe;
    if (!probe.open(demo_->port)) return false;

    std::string root = demo_->dir() + "/client";
    fs::remove_all(root);
    fs::create_directories(root + "/data/vembacom/tab");
    fs::create_directories(root + "/install/vembacom/tab");
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(program);
    std::string ini = "[Main]\nEncryption = " + std::to_string(s.mode) + "\n" + s.clientMain;
    if (!s.clientScrambleKey.empty()) ini += "ScrambleKey = " + s.clientScrambleKey + "\n";
    ini += s.clientIni;
    WriteFile(root + "/data/vembacom/tab/vembacom.ini", ini);
    if (!s.clientDesKey.empty())
        WriteFile(root + "/data/vembacom/tab/des_key.dat", s.clientDesKey + "\r\n");
    std::string line = "Demo library";
    line.resize(31, ' ');
    WriteFile(root + "/install/vembacom/tab/library.ini", line + "L-BIB " + Address() + "\n");
    return true;
}

void ClientServerFixture::Stop() {
    if (demo_ != nullptr) demo_->server.stop(SIGINT);
}

LibraryDirectory *ClientServerFixture::LogIn(int program, const std::string &user,
                                             const std::string &password) {
    LoginState login;
    login.program = program;
    login.userName = user;
    login.password = password;
    SetLoginState(login);
    SocketCleanup();
    CreateServerConnection();
    directory_ = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory_.get());
    return directory_.get();
}

void ClientServerFixture::Close() {
    RequestRegistry::DeleteAll();
    SetRequestDirectory(nullptr);
    directory_.reset();
    DestroyServerConnection();
    Stop();
    Remove();
    SetDataRoot("");
    SetInstallRoot("");
}

std::string ClientServerFixture::Address() const {
    return "127.0.0.1:" + std::to_string(demo_->port);
}

std::string ClientServerFixture::Errors() const {
    return demo_->server.err();
}

std::string TestScrambleKey(unsigned char seed) {
    std::string hex;
    char two[3];
    for (int i = 0; i < 50; ++i) {
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(seed + i * 37));
        hex += two;
    }
    return hex;
}

bool SaveTestLogin(int program, const std::string &user, const std::string &password) {
    LoginState login;
    login.program = program;
    login.userName = user;
    login.password = password;
    SetLoginState(login);
    bool saved = SaveLogin();
    SetLoginState(LoginState());
    return saved;
}
