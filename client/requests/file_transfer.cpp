/*
 * Carries out one file get or put with Server over the request connection and reports the outcome
 * as a single code. Run calls RunGet or RunPut, which handle the local files; these go through a
 * retry wrapper to Get or Put, which move the data in pieces. Both start with SendHeader, which
 * has LoginCheck pass before it sends the transfer frame. Zero means success at each level, and
 * other codes travel upwards, with broken-connection codes turned into the transfer's own send or
 * receive codes by the retry wrappers. Which connection has passed the check is kept in file-level
 * variables, so it is shared by successive transfer objects.
 */
#include "client/requests/file_transfer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "client/core/files.h"
#include "client/requests/common_requests.h"
#include "client/transport/gunzip.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"

namespace {

// The connection on which the last login check of a transfer passed, and its user: a new
// connection, even one with the same socket number, or another user is checked again.
long checkedConnection = -1;
std::string checkedAddress;
std::string checkedUser;

// The 300 ms before a second attempt, the pump running; false when it cancelled.
bool pause300() {
    // The wait is cut into slices so that a cancel is noticed between them; poll without
    // descriptors only sleeps.
    for (int waited = 0; waited < 300; waited += kSocketRoundMs) {
        RunSocketPump();
        if (IsSocketCancelled()) return false;
        poll(nullptr, 0, kSocketRoundMs);
    }
    return true;
}

// Only a broken connection is worth a second attempt; refusals by Server and local file errors are
// returned at once.
bool retryable(int rc) {
    return (rc == kSocketPeerClosed || rc == kSocketReceiveFailed || rc == kSocketSendFailed) &&
           KeepsConnection();
}

// Removes a temporary file on every path out of a get.
struct TempFile {
    // An empty path means that no file was created, so the unpacked file of an uncompressed get
    // needs no removal.
    std::string path;
    ~TempFile() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

// Creates the folders along path (every prefix ending before a "/"); errors are ignored, the
// copy then fails.
void createFolders(const std::string &path) {
    // For "a/b/c.txt" the folder "a/b" is created. A name without a slash, or with its only slash
    // in front, needs no folder.
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    CreateFolderPath(path.substr(0, slash).c_str());
}

} // namespace

SilentFileTransfer::SilentFileTransfer(const std::string &address, const std::string &localPath,
                                       const std::string &serverPath, bool binary,
                                       int direction, bool deleteFlag)
    : address_(address), localPath_(localPath), serverPath_(serverPath.substr(0, 999)),
      binary_(binary), deleteFlag_(deleteFlag), direction_(direction) {
    // Trimming follows the cut to 999, so blanks that the cut leaves at the end go too. The cast
    // keeps bytes from 0x80 up from comparing as negative and being trimmed.
    while (!serverPath_.empty() && static_cast<unsigned char>(serverPath_.back()) < '!')
        serverPath_.pop_back();
}

int SilentFileTransfer::SendLoginCheck() {
    RequestC0111Record record;
    const LoginState &login = CurrentLogin();
    MessageHeader &h = record.Header();
    SetRequestField(h.con_lng, IFC_W_CON_LNG, RequestLanguage());
    SetRequestField(h.user_name, IFC_W_USER_NAME, login.userName);
    SetRequestField(h.user_password, IFC_W_USER_PASSWORD, login.password);
    record.Pack();
    int32_t length = record.Size();
    int rc = CallServerConnection(address_.c_str(), record.Wire(), length, record.Size());
    if (rc != kCallReplied) return rc;
    // The reply is unpacked into the record that was sent, so h, a reference into it, now shows
    // Server's error_code.
    record.Unpack();
    return h.error_code;
}

int SilentFileTransfer::LoginCheck() {
    int fd = SocketConnect(address_.c_str());
    if (fd < 0) return fd;
    if (SocketConnectionWasKept() && SocketConnectionSerial() == checkedConnection &&
        address_ == checkedAddress && CurrentLogin().userName == checkedUser)
        return 0;
    // The login check of the current login, on this connection.
    int rc = SendLoginCheck();
    // A refused or failed check returns before anything is remembered, so it cannot mark a
    // connection as checked.
    if (rc != 0) return rc;
    fd = SocketConnect(address_.c_str());
    if (fd < 0) return fd;
    // The connection is looked up again after the check, and is remembered only if it was kept,
    // because only then is it the one that carried the check.
    if (SocketConnectionWasKept()) {
        checkedConnection = SocketConnectionSerial();
        checkedAddress = address_;
        checkedUser = CurrentLogin().userName;
    }
    return 0;
}

int SilentFileTransfer::SendHeader(const std::string &message, bool isGet, char token[10],
                                   int &fd) {
    int rc = LoginCheck();
    if (rc != 0) return rc;
    fd = SocketConnect(address_.c_str());
    if (fd < 0) return fd;
    // A transfer frame carries "no_ver" where a request carries the protocol version.
    char head[13];
    // A get with a 20-character path has a message of 23 bytes and the head "no_ver000023". The
    // 13th byte of head is the terminator and stays out of the frame.
    std::snprintf(head, sizeof head, "%-6.6s%06d", "no_ver", static_cast<int>(message.size()));
    std::string frame = std::string(head, 12) + message;
    rc = SocketSend(true, fd, frame.data(), static_cast<int32_t>(frame.size()));
    if (rc != 0) return rc;
    rc = SocketReceive(true, fd, token, 10);
    if (rc != 0) return rc;
    // The token is ten raw bytes without a terminator, hence memcmp against words padded to ten.
    if (std::memcmp(token, "OPEN      ", 10) == 0) return kTransferOpen;
    if (std::memcmp(token, "PATH      ", 10) == 0) return kTransferPath;
    if (isGet && std::memcmp(token, "SIZE      ", 10) == 0) return kTransferSize;
    return 0;
}

int SilentFileTransfer::Get(const std::string &tempPath) {
    char token[10];
    int fd = -1;
    int header = SendHeader((deleteFlag_ ? "FTX" : "FTP") + serverPath_, true, token, fd);
    if (header != 0) return header;
    // Kept in the object because RunGet decides about unpacking after the attempts are over; a
    // second attempt sets it anew.
    compressed_ = token[0] == '+';
    // The size is read from the second byte up to the first non-digit: "+000250000" gives 250000
    // bytes of compressed data. No digits at all gives 0, which is treated as no data.
    long size = 0;
    for (int i = 1; i < 10; ++i) {
        if (token[i] < '0' || token[i] > '9') break;
        size = size * 10 + (token[i] - '0');
    }
    if (size <= 0) {
        SocketClose();
        return kTransferSize;
    }
    bool text = !binary_ && !compressed_;
    std::FILE *file = std::fopen(tempPath.c_str(), "wb");
    if (file == nullptr) {
        // The announced data is still to come on this connection; left open, the next request
        // would read file bytes as its reply.
        SocketClose();
        return kTransferLocal;
    }
    std::vector<char> piece(kPiece);
    std::string converted;
    long remaining = size;
    int rc = 0;
    while (remaining > 0) {
        // The last piece is shorter: 250000 bytes arrive as 100000, 100000 and 50000. Asking for
        // more than remains would wait for bytes that are not part of the file.
        int32_t n = static_cast<int32_t>(remaining < kPiece ? remaining : kPiece);
        rc = SocketReceive(true, fd, piece.data(), n);
        if (rc != 0) break;
        const char *out = piece.data();
        size_t outLength = static_cast<size_t>(n);
        if (text) {
            // Each byte is converted on its own, so a line end at a piece boundary needs no
            // special care. The output can be longer than n, but remaining and the progress count
            // received bytes.
            converted.clear();
            for (int32_t i = 0; i < n; ++i) {
                if (piece[static_cast<size_t>(i)] == '\n') converted += '\r';
                converted += piece[static_cast<size_t>(i)];
            }
            out = converted.data();
            outLength = converted.size();
        }
        if (std::fwrite(out, 1, outLength, file) != outLength) {
            SocketClose();
            rc = kTransferWrite;
            break;
        }
        remaining -= n;
        if (progress_) progress_(size - remaining, size);
        RunSocketPump();
        if (IsSocketCancelled()) {
            SocketClose();
            rc = kSocketCancelled;
            break;
        }
    }
    // fclose writes out what is still buffered, so a full disk may show only here. An earlier
    // error in rc takes precedence over it.
    if (std::fclose(file) != 0 && rc == 0) rc = kTransferWrite;
    return rc;
}

int SilentFileTransfer::Put(const std::string &data) {
    char size[10];
    // Nine digits and a terminator fill the array; 1234 bytes are announced as "000001234", and
    // only the nine digits go into the message.
    std::snprintf(size, sizeof size, "%09lu", static_cast<unsigned long>(data.size()));
    char token[10];
    int fd = -1;
    int header = SendHeader("FTZ " + std::string(size, 9) + serverPath_, false, token, fd);
    if (header != 0) return header;
    for (size_t at = 0; at < data.size(); at += kPiece) {
        size_t n = std::min(data.size() - at, static_cast<size_t>(kPiece));
        int rc = SocketSend(true, fd, data.data() + at, static_cast<int32_t>(n));
        if (rc != 0) return rc;
        if (progress_) progress_(static_cast<long>(at + n), static_cast<long>(data.size()));
        RunSocketPump();
        if (IsSocketCancelled()) {
            // Server still expects the rest of the announced size, so a later frame on this
            // connection would be taken for file data.
            SocketClose();
            return kSocketCancelled;
        }
    }
    return Settle();
}

int SilentFileTransfer::Settle() {
    // Server answers nothing after the data, renames the stored file into place once it has
    // read the last byte, and serves a connection's frames in their order: the reply to a
    // login check sent behind the data comes only once the file is in place. Server closing
    // the connection after the store (CloseAfterFtpRecv) shows the same; the call then goes on
    // a new connection. Only a cancel is passed on: the data went out whatever the answer.
    return SendLoginCheck() == kSocketCancelled ? kSocketCancelled : 0;
}

int SilentFileTransfer::GetWithRetry(const std::string &tempPath) {
    int rc = Get(tempPath);
    // With deleteFlag_ set there is no second attempt, since Server may already have taken the
    // file away. Otherwise Get runs again from the start, and opening the temporary file with "wb"
    // discards what the first attempt wrote.
    if (retryable(rc) && !deleteFlag_) {
        if (!pause300()) return kSocketCancelled;
        rc = Get(tempPath);
    }
    if (rc == kSocketPeerClosed || rc == kSocketReceiveFailed) return kTransferReceive;
    if (rc == kSocketSendFailed) return kTransferSend;
    return rc;
}

// The whole content is in memory, so a second attempt starts over with a new header and the first
// byte. A connection closed by the peer counts as a send failure here, but as a receive failure in
// GetWithRetry.
int SilentFileTransfer::PutWithRetry(const std::string &data) {
    int rc = Put(data);
    if (retryable(rc)) {
        if (!pause300()) return kSocketCancelled;
        rc = Put(data);
    }
    if (rc == kSocketPeerClosed || rc == kSocketSendFailed) return kTransferSend;
    if (rc == kSocketReceiveFailed) return kTransferReceive;
    return rc;
}

int SilentFileTransfer::RunGet() {
    TempFile received, unpacked;
    if (!MakeUniqueTempPath(received.path)) return kTransferLocal;
    int rc = GetWithRetry(received.path);
    if (rc != 0) {
        // Only negative codes are recorded as socket errors; a positive one is the error_code of a
        // refused login check.
        if (rc < 0) RecordSocketError("file transfer", __LINE__);
        return rc;
    }
    std::string source = received.path;
    if (compressed_) {
        if (!MakeUniqueTempPath(unpacked.path)) return kTransferLocal;
        // Get stored the compressed bytes unconverted, so the binary flag is handed on to the
        // unpacking step.
        if (GunzipFile(received.path.c_str(), unpacked.path.c_str(), binary_) != 0)
            return kTransferUnpack;
        source = unpacked.path;
    }
    createFolders(localPath_);
    return CopyFileData(source.c_str(), localPath_.c_str()) == 1 ? 0 : kTransferLocal;
}

int SilentFileTransfer::RunPut() {
    std::ifstream file(localPath_, std::ios::binary);
    if (!file) return kTransferLocal;
    std::ostringstream all;
    all << file.rdbuf();
    std::string data = all.str();
    if (!binary_) {
        std::string lf;
        lf.reserve(data.size());
        // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc". This has to
        // happen before Put, which announces the converted size.
        for (size_t i = 0; i < data.size(); ++i)
            if (!(data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')) lf += data[i];
        data.swap(lf);
    }
    // An empty file ends here, before any connection is made.
    if (data.empty()) return kTransferSize;
    int rc = PutWithRetry(data);
    if (rc < 0) RecordSocketError("file transfer", __LINE__);
    return rc;
}

int SilentFileTransfer::Run() {
    SetLastRequestText("PC-GBL-GET-FILE", 15);
    // A transfer is refused while a request is in progress, as both would use the same connection.
    if (TheServerConnection() != nullptr && TheServerConnection()->Busy()) return kCallBusy;
    // The login check and the transfer share one connection, also under CloseConnection "Y".
    SocketHoldConnection(true);
    // The early returns of RunGet and RunPut all come back here, so the hold is released whatever
    // the result. A return added between the two hold calls would have to release it as well.
    int rc = direction_ == kGet ? RunGet() : RunPut();
    SocketHoldConnection(false);
    return rc;
}

RequestResult TransferFile(RequestResult &out, const std::string &address,
                           const std::string &localPath, const std::string &serverPath,
                           bool binary, bool deleteFlag, int direction) {
    out = RequestResult();
    out.error_code = SilentFileTransfer(address, localPath, serverPath, binary, direction,
                                        deleteFlag)
                         .Run();
    return out;
}
