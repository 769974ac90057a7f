// The client's table of libraries and their servers (library.ini), the libraries the program
// offers (per_lib.ini), and the gateway every request passes: LibraryDirectory::ServerCall,
// with its reply cache and its transaction log (server_trans.log).
//
// library.ini (installation root/vembacom/tab), lines of at most 202 characters, trailing
// blanks and tabs cut; a line beginning with "!" or of 37 characters or fewer is skipped:
//   cols 0-29  library name (code page 1252, read as UTF-8, at most 30 bytes)
//   cols 31-35 library code
//   from 37    host (at most 60 characters), optionally ":" and the port (at most 6; none: 0)
// per_lib.ini (installation root/<program folder>/tab): a library code in the first 5 columns
// of each line; empty lines and lines beginning with "!" are skipped.
//
// Traffic log pc_server_io.log (data root/<program folder>/files, mode 0600), written while
// [General] RawLog begins with "Y": one line per record, the request before the call ("OUT ")
// and the buffer as the call left it ("IN  "):
//   "<direction> [DD.MM.YYYY HH:MM:SS] " and the record up to its last non-blank, its secrets
//   masked as Server's request log masks them (CDC_MaskSecrets with the code's layout)
//
// Transaction line, 100 bytes, one per call:
//   0-4 library code, 5-12 date YYYYMMDD, 13-16 time HHMM, 17-26 request code (the record's
//   first 10 bytes), 27-29 result ("-" or a blank, then two digits), 30-49 the reply's module
//   name, 50-99 its service description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/transport/transaction_log.h"

struct LibraryEntry {
    std::string name; // UTF-8
    std::string code;
    std::string host;
    std::string port;
};

/// The length up to the last byte that is not a blank.
int32_t LengthWithoutTrailingBlanks(const char *data, int32_t length);

class LibraryDirectory {
public:
    /// Reads library.ini and per_lib.ini of the running program's roots and loads
    /// server_trans.log into the transaction log of 50 lines.
    LibraryDirectory();
    /// Saves the transaction log where it was loaded from.
    ~LibraryDirectory();
    LibraryDirectory(const LibraryDirectory &) = delete;
    LibraryDirectory &operator=(const LibraryDirectory &) = delete;

    /// The name of the library with the code (exact, first match), or false.
    bool GetLibraryName(const std::string &code, std::string &name) const;
    /// "host:port" of the library, or false.
    bool GetServerAddress(const std::string &code, std::string &address) const;
    /// The entry's index, or -1.
    int FindLibrary(const std::string &code) const;
    const std::vector<LibraryEntry> &Libraries() const { return entries_; }
    const std::vector<std::string> &ProgramLibraries() const { return perLib_; }

    /// One request to the library's server: buffer holds length bytes of request record and has
    /// room for size. 1 and the reply record in buffer (cut at size), or a negative result and
    /// the request in buffer again. With cache set an identical earlier request to the same
    /// library is answered from the last 40 replies, without a round trip or a log line.
    int ServerCall(const std::string &code, char *buffer, int32_t &length, int32_t size,
                   bool cache);

    /// One traffic-log line of the record (direction 0 out, 1 in; request: the client's layout
    /// or, for 0, Server's reply layout); nothing when the log is off or cannot be opened.
    void WriteRawLog(const char *data, int32_t length, int direction, bool request);
    const std::string &RawLogPath() const { return rawPath_; }

    TransactionLog &Transactions() { return transactions_; }
    const std::string &TransactionLogPath() const { return transPath_; }

private:
    void LoadLibraryIni(const std::string &path);
    void LoadPerLibIni(const std::string &path);

    struct CacheSlot {
        bool used = false;
        std::string code, request, reply;
    };
    std::vector<LibraryEntry> entries_;
    std::vector<std::string> perLib_;
    CacheSlot cache_[40];
    int nextSlot_ = 0;
    TransactionLog transactions_{50};
    std::string transPath_;
    std::string rawPath_; // empty while the traffic log is off
};
