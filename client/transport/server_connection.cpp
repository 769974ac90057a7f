// ServerConnection (server_connection.h).
#include "client/transport/server_connection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <new>

#include "client/core/settings.h"
#include "client/transport/identity.h"
#include "client/transport/socket_channel.h"

namespace {

constexpr int32_t kEnvelope = 100;
constexpr int32_t kHead = 12;
constexpr int kPauseMs = 300;

// The login sits in pages of its own marked don't-dump: its strings keep short texts (the
// 10-character passwords) inside the object, longer ones get their heap pages marked too.
struct LoginPage {
    void *base = nullptr;
    size_t size = 0;
    LoginState *state = nullptr;
};
LoginPage page;

void Wipe(std::string &text) {
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

void MarkHeapText(const std::string &text) {
    if (text.capacity() < 16) return;  // held inside the object
    uintptr_t pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    uintptr_t first = reinterpret_cast<uintptr_t>(text.data()) & ~(pageSize - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(text.data()) + text.capacity() + 1;
    ::madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTDUMP);
}

void ReleaseAtExit() { ReleaseLoginState(); }

LoginState &Login() {
    if (page.state != nullptr) return *page.state;
    size_t size = (sizeof(LoginState) + static_cast<size_t>(::sysconf(_SC_PAGESIZE)) - 1) &
                  ~(static_cast<size_t>(::sysconf(_SC_PAGESIZE)) - 1);
    void *base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        static LoginState fallback;  // no page to be had: the login still works
        return fallback;
    }
    ::madvise(base, size, MADV_DONTDUMP);
    page = {base, size, new (base) LoginState()};
    std::atexit(ReleaseAtExit);
    return *page.state;
}

MessageBoxHook messageBox = nullptr;
std::string recordedBoxes;
std::string lastRequest;
std::unique_ptr<ServerConnection> connection;

std::string Trimmed(const char *text, size_t n) {
    std::string out(text, n);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
    return out;
}

void ShowMessageBox(const char *text) {
    if (messageBox != nullptr) {
        messageBox(text);
        return;
    }
    recordedBoxes += text;
    recordedBoxes += '\n';
}

} // namespace

void SetLoginState(const LoginState &state) {
    LoginState &login = Login();
    if (&state == &login) return;
    Wipe(login.password);
    Wipe(login.savedPassword);
    login = state;
    MarkHeapText(login.password);
    MarkHeapText(login.savedPassword);
}

const LoginState &CurrentLogin() {
    return Login();
}

void ReleaseLoginState() {
    if (page.state == nullptr) return;
    Wipe(page.state->password);
    Wipe(page.state->savedPassword);
    page.state->~LoginState();
    ::explicit_bzero(page.base, page.size);
    page.state = new (page.base) LoginState();
}

bool IsDontDumpMemory(const void *address) {
    // smaps lists each mapping's range and, in VmFlags, "dd" for don't-dump.
    std::ifstream smaps("/proc/self/smaps");
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long from = 0, to = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx%n", &from, &to, &used) == 2 && line[used] == ' ') {
            inside = at >= from && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line.find(" dd") != std::string::npos;
    }
    return false;
}

const char *ProgramCode(int program) {
    switch (program) {
    case 1: return "PURVEYOR";
    case 2: return "CAT";
    case 3: return "LENDER";
    case 4: return "FARLEND";
    default: return "UTIL";
    }
}

void SetMessageBoxHook(MessageBoxHook hook) {
    messageBox = hook;
}

const std::string &RecordedMessageBoxes() {
    return recordedBoxes;
}

void ClearRecordedMessageBoxes() {
    recordedBoxes.clear();
}

const std::string &LastRequestText() {
    return lastRequest;
}

void SetLastRequestText(const char *record, int32_t length) {
    lastRequest = Trimmed(record, static_cast<size_t>(length < 0 ? 0 : length > 20 ? 20 : length));
}

ServerConnection::ServerConnection() {
    char value[4];
    ReadCommonSetting("Main", "Compression", "3", value, 2, 1, true);
    compression_ = value[0] == '1' || value[0] == 'Y' || value[0] == 'y' ? 1
                   : value[0] == '2'                                     ? 2
                   : value[0] == '3'                                     ? 3
                                                                         : 0;
    ReadCommonSetting("Main", "Retry", "1", value, 3, 1, false);
    retry_ = std::atoi(value);
    if (retry_ < 0) retry_ = 0;
    ReadCommonSetting("Main", "Encryption", "0", value, 2, 1, true);
    encryption_ = value[0] >= '0' && value[0] <= '9' ? value[0] - '0' : 0;
    scrambleKeyFailed_ = ApplyScrambleKeySetting() != 0;
    key_.Load();
    // The buffers of a call, made once: no call allocates or clears 300 KB anew.
    wire_.resize(kMessageBufferSize);
    plain_.resize(kMessageBufferSize + 64);
    decoded_.resize(kMessageBufferSize);
}

std::string ServerConnection::Envelope() {
    std::string address = address_;
    address.resize(12, ' ');
    std::string code = ProgramCode(CurrentLogin().program);
    std::string account = account_, station = CurrentLogin().stationId;
    std::string profile = CurrentLogin().profile.empty() ? "default" : CurrentLogin().profile;
    // Server reads the application id backwards from byte 99: the program code and its ";"
    // must end there, so the free texts give way, the longest first.
    size_t room = kEnvelope - address.size() - uuid_.size() - code.size() - 5;
    while (account.size() + station.size() + profile.size() > room) {
        std::string *longest = &account;
        if (station.size() > longest->size()) longest = &station;
        if (profile.size() > longest->size()) longest = &profile;
        longest->pop_back();
    }
    std::string envelope = address + account + ";" + station + ";" + profile + ";" + uuid_ + ";" +
                           code + ";";
    envelope.resize(kEnvelope, ' ');
    return envelope;
}

int ServerConnection::WriteFrame(int socket, const char *body, int32_t length) {
    char head[kHead + 1];
    std::snprintf(head, sizeof head, "%-6.6s%06d", CurrentLogin().version.c_str(), length);
    std::string frame(head, kHead);
    frame.append(body, static_cast<size_t>(length));
    return SocketSend(true, socket, frame.data(), static_cast<int32_t>(frame.size()));
}

int ServerConnection::ReadFrame(int socket, char *buffer, int32_t &length, bool &gotAny) {
    length = 0;
    gotAny = false;
    char head[kHead];
    // The first byte apart: a kept connection that ends before it never served the request.
    int rc = SocketReceive(true, socket, head, 1);
    if (rc != 0) return rc;
    gotAny = true;
    if ((rc = SocketReceive(true, socket, head + 1, kHead - 1)) != 0) return rc;
    size_t versionLength = CurrentLogin().version.size() < 6 ? CurrentLogin().version.size() : 6;
    if (std::memcmp(head, CurrentLogin().version.data(), versionLength) != 0) {
        SocketClose(); // the rest of the frame stays unread: the stream cannot be trusted
        return kCallNoVersion;
    }
    int32_t size = 0;
    for (int i = 6; i < kHead; ++i) {
        if (head[i] < '0' || head[i] > '9') {
            SocketClose();
            return kSocketReceiveFailed;
        }
        size = size * 10 + (head[i] - '0');
    }
    if (size > kMessageBufferSize) {
        SocketClose();
        return kSocketReceiveFailed;
    }
    if ((rc = SocketReceive(true, socket, buffer, size)) != 0) return rc;
    length = size;
    return 0;
}

namespace {
long pausesBegun = 0;
}

long ServerConnection::PausesBegun() { return pausesBegun; }

bool ServerConnection::Pause300() {
    ++pausesBegun;
    SetSocketCancel(false);
    for (int waited = 0; waited < kPauseMs; waited += kSocketRoundMs) {
        RunSocketPump();
        if (IsSocketCancelled()) return false;
        poll(nullptr, 0, kSocketRoundMs);
    }
    return true;
}

int ServerConnection::ExchangeOnce(const char *address, int32_t &length, bool &resend) {
    resend = false;
    int fd = SocketConnect(address);
    if (fd < 0) return fd;
    bool kept = SocketConnectionWasKept();
    int rc = WriteFrame(fd, sent_.data(), static_cast<int32_t>(sent_.size()));
    if (rc != 0) {
        resend = rc == kSocketSendFailed;
        return rc;
    }
    bool gotAny = false;
    rc = ReadFrame(fd, wire_.data(), length, gotAny);
    if (rc != 0) resend = kept && !gotAny && (rc == kSocketPeerClosed || rc == kSocketReceiveFailed);
    return rc;
}

int ServerConnection::Exchange(const char *address, int32_t &length) {
    int rc = 0;
    for (int attempt = 0;; ++attempt) {
        bool resend = false;
        rc = ExchangeOnce(address, length, resend);
        if (rc == 0) return kCallReplied;
        if (!resend || !KeepsConnection() || attempt >= retry_) break;
        if (!Pause300()) {
            SocketClose();
            rc = kSocketCancelled;
            break;
        }
    }
    RecordSocketError(__FILE__, __LINE__);
    return rc == kSocketPeerClosed ? kSocketReceiveFailed : rc;
}

int ServerConnection::Call(const char *address, char *buffer, int32_t &length, int32_t size) {
    busy_ = true;
    if (address_.empty()) address_ = GetWorkstationAddress();
    if (account_.empty()) account_ = GetWindowsUserName();
    if (uuid_.empty()) uuid_ = NewRequestUuid();
    module_.clear();
    service_.clear();

    int rc = kSocketSendFailed;
    int32_t requestLength = length;
    // The request stays in the caller's buffer: the payload is built and coded in our own.
    if (requestLength >= 0 && requestLength <= kMessageBufferSize - kEnvelope &&
        !(encryption_ == 1 && scrambleKeyFailed_)) {
        std::string payload = Envelope();
        payload.append(buffer, static_cast<size_t>(requestLength));
        std::vector<char> &packed = packed_;
        packed.resize(payload.size() + 12);
        int32_t packedLength = coder_.CompressMessage(
            payload.data(), static_cast<int32_t>(payload.size()), packed.data(), 0, compression_);
        wire_.resize(kMessageBufferSize);
        int32_t wireLength = 0;
        if (packedLength >= 0 &&
            EncryptMessage(key_.Text(), packed.data(), packedLength, wire_.data(), wireLength,
                           kMessageBufferSize, encryption_) == 0) {
            sent_.assign(wire_.data(), static_cast<size_t>(wireLength));
            int32_t replyLength = 0;
            rc = Exchange(address, replyLength);
            if (rc == kCallReplied) rc = DecodeReply(wire_.data(), replyLength, buffer, length, size);
        }
    }
    if (rc != kCallReplied) length = requestLength;
    busy_ = false;
    return rc;
}

int ServerConnection::DecodeReply(const char *body, int32_t bodyLength, char *buffer,
                                  int32_t &length, int32_t size) {
    std::vector<char> &plain = plain_, &decoded = decoded_;
    int32_t plainLength = 0;
    if (DecryptMessage(key_.Text(), body, bodyLength, plain.data(), plainLength,
                       static_cast<int32_t>(plain.size()), encryption_) != 0) {
        SocketClose();
        return kSocketReceiveFailed;
    }
    int32_t n = coder_.DecompressMessage(plain.data(), plainLength, decoded.data(), 0,
                                         compression_);
    if (n < kEnvelope) {
        SocketClose();
        return kSocketReceiveFailed;
    }
    module_ = Trimmed(decoded.data() + 30, 20);
    service_ = Trimmed(decoded.data() + 50, 50);
    int32_t record = n - kEnvelope;
    if (record > size) record = size; // never past the caller's buffer
    std::memcpy(buffer, decoded.data() + kEnvelope, static_cast<size_t>(record));
    length = record;
    return kCallReplied;
}

void CreateServerConnection(SocketPump pump) {
    if (pump) SetSocketPump(std::move(pump));
    connection = std::make_unique<ServerConnection>();
}

void DestroyServerConnection() {
    connection.reset();
    SocketCleanup();
}

ServerConnection *TheServerConnection() {
    return connection.get();
}

int CallServerConnection(const char *address, char *buffer, int32_t &length, int32_t size) {
    if (connection == nullptr) return kSocketNoSocket;
    if (connection->Busy()) {
        ShowMessageBox("Single Thread only");
        return kCallBusy;
    }
    return connection->Call(address, buffer, length, size);
}

void GetReplyModuleAndService(std::string &module, std::string &service) {
    module = connection != nullptr ? connection->ModuleName() : "";
    service = connection != nullptr ? connection->ServiceDescription() : "";
}

int GetEncryptionType() {
    return connection != nullptr ? connection->EncryptionType() : 0;
}

void CancelServerCall() {
    SetSocketCancel(true);
}
