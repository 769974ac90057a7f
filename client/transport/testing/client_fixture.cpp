// ClientServerFixture (client_fixture.h).
#include "client/transport/testing/client_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstring>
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

// Sets up a real Server and a client in this process for one test case, and can answer some
// request codes in Server's place. Make builds the runtime and keeps its configuration text; Start
// edits a copy of that text for the case, starts Server and writes the client's files; LogIn then
// opens the client side, and Close takes everything down, client first. The roots, the login and
// the request hook are state of the whole process, so cases must run one after another. The hook
// is a plain function without an object, so it finds the living StandInReplies through this
// pointer.
StandInReplies *standIn = nullptr;

// The list decides before the recorded replies are looked at: a reply added for a code not listed
// here, such as C0213, is not used and stays in Pending.
bool answeredByStandIn(const std::string &code) {
    for (const char *c : {"C0206", "C0212", "C0214", "C0215", "C0216", "C0217", "C0218"})
        if (code == c) return true;
    return false;
}

void WriteFile(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

ClientServerFixture::ClientServerFixture() = default;
ClientServerFixture::~ClientServerFixture() = default;

bool ClientServerFixture::Make(const std::string &prefix, bool samples,
                               const std::function<void(DemoRuntime &)> &records) {
    // The runtime stays allocated when a later step fails, and the destructor does not free it, so
    // Remove or Close is due after a failed Make too.
    demo_ = new DemoRuntime;
    if (!demo_->make(KV_SOURCE_DIR, prefix, samples) || !demo_->setPort())
        return false;
    if (records)
        records(*demo_);
    if (!demo_->load())
        return false;
    // This text is kept unedited. Start works on a copy, so the keys and filters of one case do
    // not carry over into the next.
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
    // The text must match to the blank, padding included; a template that spaces this line
    // differently makes Start return false.
    const std::string desLine = "DESKey            =";
    size_t at = config.find(desLine);
    if (at == std::string::npos) return false;
    // DESKey gets the path of the key file, not the key. ScrambleKey goes on the line right after
    // it and so falls into the same section.
    std::string keys = "DESKey = ";
    if (!s.serverDesKey.empty()) {
        WriteFile(demo_->dir() + "/etc/des_key.dat", s.serverDesKey + "\n");
        keys += demo_->dir() + "/etc/des_key.dat";
    }
    if (!s.serverScrambleKey.empty()) keys += "\nScrambleKey = " + s.serverScrambleKey;
    config.replace(at, desLine.size(), keys);
    // The demo lets its own host talk without encryption; here every mode is the one set.
    size_t section = config.find("(IpfilterUNENCRYPTED)");
    // The search starts at the section, so an Allowed line of an earlier section is not hit. A
    // missing section passes its npos on, and one test below covers both misses.
    size_t allowed = section == std::string::npos ? section : config.find("\nAllowed", section);
    if (allowed == std::string::npos) return false;
    // Cuts from the line break before Allowed up to the next one, which stays. When Allowed is the
    // last line without a break, the count becomes huge and erase stops at the end of the text.
    config.erase(allowed, config.find('\n', allowed + 1) - allowed);
    config += "\n" + s.serverConfig;
    if (!demo_->writeConfig(config) || !demo_->set("Encryption", std::to_string(s.mode)) ||
        !demo_->set("MaxIdle", std::to_string(s.maxIdle)))
        return false;
    // These are set last, after Encryption and MaxIdle and on the file just written.
    for (const auto &[key, value] : s.serverKeys)
        if (!demo_->set(key, value)) return false;
    // Server is waited for as long as it runs: a loaded machine may take long to start it.
    if (!demo_->start(KV_SERVER_PROGRAM) || !demo_->server.ready(demo_->port)) return false;

    std::string root = demo_->dir() + "/client";
    // A des_key.dat of an earlier case must not survive, because a case without a client key
    // writes none.
    fs::remove_all(root);
    fs::create_directories(root + "/data/vembacom/tab");
    fs::create_directories(root + "/install/vembacom/tab");
    SetDataRoot(root + "/data");
    SetInstallRoot(root + "/install");
    SetProgramNumber(program);
    // The order matters: clientMain and ScrambleKey belong to [Main], while clientIni may open new
    // sections and so comes last. clientMain must end with a line break, or ScrambleKey would run
    // into its last line.
    std::string ini = "[Main]\nEncryption = " + std::to_string(s.mode) + "\n" + s.clientMain;
    if (!s.clientScrambleKey.empty()) ini += "ScrambleKey = " + s.clientScrambleKey + "\n";
    ini += s.clientIni;
    WriteFile(root + "/data/vembacom/tab/vembacom.ini", ini);
    if (!s.clientDesKey.empty())
        WriteFile(root + "/data/vembacom/tab/des_key.dat", s.clientDesKey + "\r\n");
    std::string line = "Demo library";
    // The 12 characters of the name are padded to 31, so that L-BIB starts at offset 31.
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
    // Drops a connection left from before and has the socket settings read again, so that the ini
    // file Start wrote counts.
    SocketCleanup();
    CreateServerConnection();
    directory_ = std::make_unique<LibraryDirectory>();
    SetRequestDirectory(directory_.get());
    return directory_.get();
}

void ClientServerFixture::Close() {
    // The request instances go while the directory still exists, and the raw pointer to it is
    // withdrawn before reset frees it.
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
        // The cast wraps at 256: seed 5 gives 05, 2a, 4f, and for i = 7 the sum 264 becomes 08. As
        // 37 is odd, no byte repeats within the 50.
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

// ---- StandInReplies ----

StandInReplies::StandInReplies(ClientServerFixture &fixture) : fixture_(fixture) {
    // Set before the hook is installed, because Call uses the pointer unchecked; the destructor
    // goes the other way round.
    standIn = this;
    SetRequestServerCall(&StandInReplies::Call);
}

StandInReplies::~StandInReplies() {
    SetRequestServerCall(nullptr);
    standIn = nullptr;
}

void StandInReplies::Add(const std::string &reply) { replies_.push_back(reply); }

std::vector<std::string> StandInReplies::Requests(const std::string &code) const {
    std::vector<std::string> sent;
    for (const auto &[c, request] : requests_)
        if (c == code) sent.push_back(request);
    return sent;
}

size_t StandInReplies::Pending() const { return replies_.size(); }

void StandInReplies::ClearRequests() {
    requests_.clear();
    codes_.clear();
}

int StandInReplies::Call(const std::string &library, char *buffer, int32_t &length, int32_t size,
                         bool cache) {
    StandInReplies &self = *standIn;
    // A request shorter than five characters gets an empty code, which is not in the list, and is
    // forwarded.
    const std::string code(buffer, length >= 5 ? 5 : 0);
    self.codes_.push_back(code);
    if (answeredByStandIn(code)) {
        for (auto it = self.replies_.begin(); it != self.replies_.end(); ++it) {
            // Replies for other codes are passed over, so the order of Add counts only among
            // replies of the same code.
            if (it->compare(0, 5, code) != 0) continue;
            // The request must be copied first, as the reply is written over it in the same
            // buffer.
            self.requests_.emplace_back(code, std::string(buffer, size_t(length)));
            // A reply longer than the caller's buffer is cut to its size.
            const size_t n = std::min(it->size(), size_t(size));
            std::memcpy(buffer, it->data(), n);
            length = int32_t(n);
            self.replies_.erase(it);
            return 1;
        }
    }
    LibraryDirectory *directory = self.fixture_.Directory();
    if (directory == nullptr) return -11;
    return directory->ServerCall(library, buffer, length, size, cache);
}
