// A client beside the real Server for tests: the demo runtime (its pool built as `make run`
// builds it), Server's korvella.cfg edited for the case (Encryption, DESKey, ScrambleKey,
// MaxIdle, further lines), and the client's ini files written for it (the common ini's [Main],
// library.ini naming the runtime's Server as "L-BIB", des_key.dat).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/requests/wire/demo_runtime.h"

class LibraryDirectory;

/// How both ends are set up for one case.
struct ClientServerSetup {
    int mode = 0;
    std::string serverScrambleKey, clientScrambleKey;
    std::string serverDesKey, clientDesKey; // first lines of the key files; empty: none
    int maxIdle = 300;
    std::string clientMain;   // further lines of the client's [Main]
    std::string clientIni;    // further sections of the client's common ini
    std::string serverConfig; // further sections appended to korvella.cfg
    std::vector<std::pair<std::string, std::string>> serverKeys; // korvella.cfg lines replaced
};

class ClientServerFixture {
public:
    ClientServerFixture();
    ~ClientServerFixture();
    /// Makes the runtime and builds its pool (with samples, the bibliographic samples too);
    /// records, when given, adds to the runtime's record files before the pool is built. False
    /// on a failure.
    bool Make(const std::string &prefix, bool samples = false,
              const std::function<void(DemoRuntime &)> &records = nullptr);
    /// Removes the runtime (Server stopped first).
    void Remove();
    /// Writes both ends' settings, starts Server and waits until it listens; the client's roots
    /// (under the runtime's client/) set for program. false on a failure (Server's errors in
    /// Errors()).
    bool Start(const ClientServerSetup &setup, int program = 7);
    /// A clean shutdown: the pool is free for the next start.
    void Stop();
    /// Logs the client in to the started Server (a fresh connection; by default the demo
    /// administrator) and routes the requests through a directory the fixture keeps.
    LibraryDirectory *LogIn(int program, const std::string &user = "SYS",
                            const std::string &password = "DEMO-ADMIN");
    /// Ends the login (the requests' instances, the directory, the connection), stops Server,
    /// removes the runtime and clears the client's roots.
    void Close();
    std::string Address() const;
    std::string Errors() const;
    DemoRuntime &Runtime() { return *demo_; }
    /// The directory of the login (null before LogIn).
    LibraryDirectory *Directory() const { return directory_.get(); }

private:
    DemoRuntime *demo_ = nullptr;
    std::string config_;
    std::unique_ptr<LibraryDirectory> directory_;
};

/// Saves the login as the user's saved login (password.dat below the roots set now), as a
/// user does who logs in with "Save the password"; the process's login is left empty. False
/// when it could not be written.
bool SaveTestLogin(int program, const std::string &user = "SYS",
                   const std::string &password = "DEMO-ADMIN");

/// 100 hexadecimal digits of a scrambler table drawn from the seed.
std::string TestScrambleKey(unsigned char seed);

/// The stand-in of the codes no program of the system answers (C0206, C0212, C0214 to C0218):
/// while it lives, the client's request of such a code is answered with the next reply recorded
/// for that code (a reply's code is its first five characters) and kept as sent; a request of
/// such a code without a recorded reply, and every other request, goes to the fixture's Server
/// over the wire. One at a time.
class StandInReplies {
public:
    explicit StandInReplies(ClientServerFixture &fixture);
    ~StandInReplies();
    StandInReplies(const StandInReplies &) = delete;
    StandInReplies &operator=(const StandInReplies &) = delete;

    /// Records a reply: the whole wire record as the serving side would write it.
    void Add(const std::string &reply);
    /// The requests of the code the stand-in answered, as sent.
    std::vector<std::string> Requests(const std::string &code) const;
    /// The codes of every request, in order, the forwarded ones too.
    const std::vector<std::string> &Codes() const { return codes_; }
    /// Replies recorded and not used yet.
    size_t Pending() const;
    void ClearRequests();

private:
    static int Call(const std::string &library, char *buffer, int32_t &length, int32_t size,
                    bool cache);
    ClientServerFixture &fixture_;
    std::vector<std::string> replies_;
    std::vector<std::pair<std::string, std::string>> requests_;
    std::vector<std::string> codes_;
};
