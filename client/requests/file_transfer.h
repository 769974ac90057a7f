// File transfer with Server, without a window: a get ("FTP", or "FTX" to have Server take the
// file away) or a put ("FTZ") on the request connection, in raw pieces of 100,000 bytes.
//
// Messages ("no_ver" in the place of the protocol version, length 6, then):
//   get  "FTP" or "FTX", server path                 (length 3 + path)
//   put  "FTZ", " " (never compressed), size 9, path (length 13 + path)
// Server answers 10 bytes: "OPEN      " -93, "PATH      " -90, for a get "SIZE      " -94;
// else for a get "+" (gzip data follows) or another character, then the size in 9 digits.
// After the data of a put Server answers nothing, so a store Server failed still gives 0.
// Server puts a stored file in place only after its last byte, and serves a connection's
// frames in order: a put ends with the login check sent behind its data and answered, so that
// when the put returns the whole file is in place for any use on another connection.
//
// Server serves a transfer only on a connection on which a request passed its user check: on
// a connection not known to have carried the transfer's own login check, the login check
// C0111 of the current login is sent first (a refused check ends the transfer with its
// error_code). The check and the transfer run on one connection, held open also under
// [Main] CloseConnection "Y" until the transfer ends.
//
// A get lands in a temporary file (exclusive, mode 0600, the per-user folder), is unpacked
// when Server sent "+", and is copied to the local path, whose folders are created; the target
// is replaced only when the whole copy is written, and the temporary files are removed on
// every path. Text mode (binary flag 0) turns CR LF into LF on a put (the size counted so) and
// LF into CR LF on a get of uncompressed data.
#pragma once

#include <functional>
#include <string>

#include "client/requests/request_base.h"

// Results of a transfer beside the socket channel's.
constexpr int kTransferPath = -90;     // Server refused the path
constexpr int kTransferLocal = -91;    // a local file could not be opened, or the copy failed
constexpr int kTransferWrite = -92;    // writing the temporary file failed
constexpr int kTransferOpen = -93;     // Server could not open its file
constexpr int kTransferSize = -94;     // "SIZE", no data announced, or an empty local file
constexpr int kTransferUnpack = -95;   // unpacking a compressed file failed
constexpr int kTransferSend = -97;     // sending failed for good
constexpr int kTransferReceive = -98;  // receiving failed for good

class SilentFileTransfer {
public:
    static constexpr int kGet = 1;
    static constexpr int kPut = 2;
    static constexpr int32_t kPiece = 100000;

    /// serverPath keeps at most 999 characters, trailing characters below "!" cut.
    SilentFileTransfer(const std::string &address, const std::string &localPath,
                       const std::string &serverPath, bool binary, int direction,
                       bool deleteFlag);
    /// 0, or a negative code (a refused login check: its positive error_code).
    int Run();
    /// Called after each piece with the bytes moved and the file size (the progress dialog).
    using Progress = std::function<void(long moved, long size)>;
    void SetProgress(Progress progress) { progress_ = std::move(progress); }

private:
    int LoginCheck();
    /// The login check C0111 of the current login on the connection: 0, a negative code, or
    /// its error_code.
    int SendLoginCheck();
    /// After the last piece of a put: the login check's reply, once the file is in place.
    int Settle();
    /// 0 and the socket in fd, a negative code, or the refused login check's error_code.
    int SendHeader(const std::string &message, bool isGet, char token[10], int &fd);
    int Get(const std::string &tempPath);
    int Put(const std::string &data);
    int GetWithRetry(const std::string &tempPath);
    int PutWithRetry(const std::string &data);
    int RunGet();
    int RunPut();

    std::string address_, localPath_, serverPath_;
    bool binary_, deleteFlag_;
    int direction_;
    bool compressed_ = false;
    Progress progress_;
};

/// Runs a SilentFileTransfer; the result's error_code is 0 or the code, its texts empty.
RequestResult TransferFile(RequestResult &out, const std::string &address,
                           const std::string &localPath, const std::string &serverPath,
                           bool binary, bool deleteFlag, int direction);
