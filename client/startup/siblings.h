// The sibling programs of one workstation: each running client program listens on a Unix-domain
// socket named by its program number in a folder only the user can reach, and answers one
// command number and a short text per connection with an answer number and a text.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class UiWindow;

// Answers common to all commands.
constexpr int kSiblingDone = 0;
constexpr int kSiblingNotRunning = -2;  // given by the sender itself
constexpr int kSiblingFailed = -3;      // no exchange came about, or the text was malformed
constexpr int kSiblingBusy = -4;

/// The longest text of an exchange in either direction; longer ones are cut.
constexpr size_t kSiblingTextMax = 999;

/// The per-user folder of the sockets: korvella below $XDG_RUNTIME_DIR, else korvella-<uid> in
/// the system's temporary folder; made with mode 0700. Empty when it exists but is not a folder
/// of this user reachable by nobody else.
std::string SiblingSocketFolder();
/// The socket of a program number; empty for numbers outside 1 to 6 or without a safe folder.
std::string SiblingSocketPath(int program);
/// The executable of a program below the installation root ("apps/lender/bin/lender").
std::string SiblingProgramPath(int program);

/// True when the program's socket answers.
bool FindProgramWindow(int program);

/// Called every 100 ms while a sender waits (the UI interface's pending events).
using SiblingPump = void (*)();
void SetSiblingPump(SiblingPump pump);

/// Sends the command with the text (none: null) and answers the receiver's answer; the answer
/// text replaces *text. A command above 6 to a program that is not running starts it first and
/// waits 3 seconds, then up to 15 times 1 second for an answer 0 to command 2.
int SendToSibling(int program, int command, std::string *text = nullptr);
/// 0 failed or a number outside 1 to 6, 1 already running and brought forward, 2 started.
/// The program starts with the arguments split at blanks as its argv (no shell).
int StartSiblingProgram(UiWindow *parent, int program, const std::string &arguments = "");
/// Command 3 to every program 1 to 6 but the given one, then to the given one.
void CloseAllClients(int last_program);
/// Command 4 with "user/password" of the login to programs 1 to 6.
void BroadcastLogin();
/// Command 6 to programs 1 to 6.
void BroadcastStationId();

/// The listening side of one program. A command is handed to the handler given for it; command
/// 2 answers 0 and others -3 when no handler is given. Only peers of this user whose executable
/// lies in the installation's apps folder are served; others are closed without an answer.
class SiblingReceiver {
public:
    /// Text in: the command's text; *answer: the answer text (cut to 999 bytes).
    using Handler = std::function<int(int command, const std::string &text, std::string *answer)>;

    /// Listens for the program; Listening() is false when a copy answers there already or the
    /// socket cannot be made.
    explicit SiblingReceiver(int program);
    ~SiblingReceiver();
    SiblingReceiver(const SiblingReceiver &) = delete;
    SiblingReceiver &operator=(const SiblingReceiver &) = delete;

    bool Listening() const { return fd_ >= 0; }
    int program() const { return program_; }
    int fd() const { return fd_; }
    void SetHandler(int command, Handler handler) { handlers_[command] = std::move(handler); }
    /// Serves the connections waiting now, or arriving within timeout_ms; answers how many.
    int Serve(int timeout_ms = 0);
    /// The answer to one command, as a peer gets it (also for a sender in this process).
    int Handle(int command, const std::string &text, std::string *answer);

private:
    void ServeOne(int client);

    int program_;
    int fd_ = -1;
    std::string path_;
    std::map<int, Handler> handlers_;
};
