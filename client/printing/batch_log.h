// The local copy of the server's condensed batch log of one library (logs/<library>/batch.log
// of the program folder) read into jobs: a run of lines with one job number is one job, its
// name and target from the first line long enough to hold them, one detail line per log line.
// Also the two settings the batch-log page reads: the known print targets ([General] Targets)
// and the size the server may send ([JobMgrBatchLog] MaxBatchLogSize).
#pragma once

#include <string>
#include <vector>

struct BatchLogJob {
    std::string number;  // six characters, the grouping key
    std::string target;  // up to 10 characters, trailing blanks and tabs cut
    std::string name;    // up to 30 characters, trailing blanks and tabs cut
    /// Each: a 12-character timestamp YYYYMMDDHHMM, then the line's text.
    std::vector<std::string> details;
};

class LocalBatchLog {
public:
    /// The longest piece of a line read at once; the rest of a longer line is the next line.
    static constexpr int kPiece = 263;

    explicit LocalBatchLog(const std::string &library) : library_(library) {}

    void SetLibrary(const std::string &library) { library_ = library; }
    const std::string &Library() const { return library_; }
    /// logs/<library>/batch.log of the program folder at the data root (folders created).
    std::string Path() const;
    void Clear() { jobs_.clear(); }
    /// Reads Path(); 0, or -1 when the file cannot be opened (the jobs then empty).
    int Load();
    /// Reads the given file the same way.
    int LoadFile(const std::string &path);
    const std::vector<BatchLogJob> &Jobs() const { return jobs_; }
    /// The jobs a filter shows, in file order: all for 0, else those whose target equals
    /// targets[filter - 1] exactly. Line n of the page's job list is element n.
    std::vector<const BatchLogJob *> Shown(const std::vector<std::string> &targets, int filter) const;

private:
    std::string library_;
    std::vector<BatchLogJob> jobs_;
};

/// The most print targets the page and the settings hold, and the longest name.
constexpr int kBatchLogTargets = 30;
constexpr int kTargetNameMax = 10;

/// A comma list split into at most `limit` names, each with its blanks collapsed and cut to
/// 10 characters; an empty text gives one empty name.
std::vector<std::string> SplitTargetList(const std::string &text, int limit = kBatchLogTargets);
/// [General] Targets of the common ini through SplitTargetList.
std::vector<std::string> ReadKnownTargets();
/// [JobMgrBatchLog] MaxBatchLogSize of the program's ini; not above 0 or above 200000: 30000.
long ReadMaxBatchLogSize();
