// The offline desk's files of one library: offlender.dat, one 113-character line per loan or
// return recorded while no server was at hand, and offlender.log, Server's answers to the lines
// uploaded. Both lie in files/<library>/ of the program's data folder, hold patron ids and are
// created 0600.
//
// offlender.dat line (blank-padded):  0 date YYYYMMDD 8, 8 time HHMM 4, 12 "L" or "R" 1,
//                                     13 item barcode 80, 93 patron id 20 (blank in a return)
// offlender.log line (as Server sent it): 0 barcode 80, 80 patron id 20, 100 kind letter 1,
//                                     101 answer text
//
// An upload goes in blocks of C0434. Every block Server accepts leaves the data file at once
// (the rest is written to a temporary file beside it and renamed over it), so an upload that
// stops resumes at the first block not accepted and never replays a line twice. Before that
// rewrite the count of the data file's leading lines Server has accepted is written to
// offlender.sent beside it (a file of its own, renamed into place): when the rewrite fails,
// those lines are never sent again, and the next use of the file takes them off first. While
// such an upload is unfinished the file offlender.resume stands beside the data file: the next
// upload then appends to the log instead of emptying it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/request_base.h"

/// The file error of the offline files in a RequestResult.
constexpr int kOfflineFileError = -91;

struct OfflineLenderRecord {
    static constexpr size_t kLength = 113;
    static constexpr size_t kBarcode = 80, kPatron = 20;
    /// The line of a loan ('L') or return ('R'): each field cut or blank-padded.
    static std::string Build(const std::string &date, const std::string &time, char kind,
                             const std::string &barcode, const std::string &patronId);
};

struct OfflineLogEntry {
    std::string barcode, patronId, text;
    char kind = ' ';
};

/// A library code that may name a folder: 1 to 5 letters, digits or "-".
bool IsOfflineLibraryCode(const std::string &code);
/// files/<library>/offlender.dat and offlender.log of the program's data folder; false (both
/// empty) for a library code that names no folder.
bool OfflinePaths(const std::string &library, std::string *dataPath, std::string *logPath);

class OfflineStore {
public:
    static constexpr int kMaxBlockLines = 442;  // whole lines in C0434's 50000-character field
    static constexpr int kDefaultBlockSize = 200;

    /// Creates a missing data file (0600) and reads whether it holds a line.
    OfflineStore(const std::string &dataPath, const std::string &logPath, const std::string &library);

    /// The record with today's date and the current time appended as one line; -91 when the
    /// file cannot be opened or written.
    RequestResult AddLoan(const std::string &patronId, const std::string &barcode);
    RequestResult AddReturn(const std::string &barcode);
    /// Empties the data file (an unfinished upload is given up with it).
    void ClearData();
    /// Reads again whether the data file holds a line.
    void CheckData();
    /// The data file was replaced by an imported one: an unfinished upload of the old lines is
    /// given up.
    void TakeImported();
    bool HasData() const { return hasData_; }

    /// Reads the log: every line of more than 100 characters that does not begin with a blank
    /// becomes an entry; -91 when the log can neither be opened nor created.
    RequestResult LoadLog();
    void ClearLog();
    const std::vector<OfflineLogEntry> &LogEntries() const { return entries_; }

    /// [OfflineLender] BlockSize as the upload takes it: a number outside 1..1000 (or none)
    /// becomes 200, and at most 442 go in one block.
    static int BlockSizeOf(const std::string &setting);
    /// Counts the data file's lines and notes where each block of blockSize lines starts (no
    /// empty last block). The log is emptied unless an earlier upload stopped part-way. -91 when
    /// the data file cannot be read.
    RequestResult PrepareUpload(int blockSize);
    /// Sends the next block under the library's code; its answers are appended to the log and
    /// its lines leave the data file. With no block left: sending cleared, result 0. A failed
    /// block ends the upload (its lines and the later ones stay in the data file).
    RequestResult SendNextBlock(const std::string &library);
    bool Sending() const { return sending_; }
    int BlockCount() const { return int(blockLines_.size()); }
    int NextBlock() const { return next_; }
    /// The line count of each block of the prepared upload.
    const std::vector<int> &BlockLines() const { return blockLines_; }
    /// Whether an upload stopped part-way (its accepted blocks left the data file).
    bool ResumePending() const;

    const std::string &DataPath() const { return dataPath_; }
    const std::string &LogPath() const { return logPath_; }
    const std::string &Library() const { return library_; }

private:
    RequestResult Append(const std::string &line);
    bool DropLeadingLines(int count);
    void SetResume(bool pending);
    /// The data file's leading lines that Server has accepted but that are still in it.
    int SentLines() const;
    /// Writes that count (0: removes the file); false when it cannot be written.
    bool SetSentLines(int count);
    /// Takes the accepted lines off the data file: false when they are still in it.
    bool DropSentLines();
    /// The data file's lines not yet accepted; false when it cannot be read.
    bool ReadPending(std::string &content);

    std::string dataPath_, logPath_, library_;
    bool hasData_ = false;
    std::vector<OfflineLogEntry> entries_;
    int blockSize_ = 0;
    std::vector<int> blockLines_;
    int next_ = 0;
    bool sending_ = false;
};
