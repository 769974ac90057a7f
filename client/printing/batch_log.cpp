// The local batch log and the batch-log settings.
#include "client/printing/batch_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/fields.h"
#include "client/core/settings.h"

namespace {

// Columns of a condensed log line.
constexpr size_t kMinLine = 21, kFullLine = 63, kTextAt = 64;

std::string Columns(const std::string &line, size_t from, size_t count) {
    std::string part = line.substr(from, count);
    while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.pop_back();
    return part;
}

} // namespace

std::string LocalBatchLog::Path() const {
    return BuildDataProgramPath({"logs", library_, "batch.log"});
}

int LocalBatchLog::Load() { return LoadFile(Path()); }

int LocalBatchLog::LoadFile(const std::string &path) {
    Clear();
    FILE *in = std::fopen(path.c_str(), "r");
    if (!in) return -1;
    char piece[kPiece + 1];
    BatchLogJob *job = nullptr;
    std::string previous;  // the job number of the previous line taken
    bool named = false;
    while (std::fgets(piece, sizeof piece, in)) {
        std::string line(piece);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.size() < kMinLine) continue;
        std::string number = line.substr(15, 6);
        // A number other than that of the line before starts a job, also one seen earlier.
        if (!job || number != previous) {
            jobs_.emplace_back();
            job = &jobs_.back();
            named = false;
        }
        previous = number;
        if (!named && line.size() >= kFullLine) {
            job->number = Columns(line, 15, 6);
            job->target = Columns(line, 22, 10);
            job->name = Columns(line, 33, 30);
            named = true;
        }
        std::string detail = line.substr(0, 12);
        if (line.size() > kTextAt) detail += line.substr(kTextAt);
        job->details.push_back(detail);
    }
    std::fclose(in);
    return 0;
}

std::vector<const BatchLogJob *> LocalBatchLog::Shown(const std::vector<std::string> &targets,
                                                     int filter) const {
    std::vector<const BatchLogJob *> shown;
    bool all = filter <= 0 || filter > static_cast<int>(targets.size());
    for (const BatchLogJob &job : jobs_)
        if (all || job.target == targets[static_cast<size_t>(filter - 1)]) shown.push_back(&job);
    return shown;
}

std::vector<std::string> SplitTargetList(const std::string &text, int limit) {
    std::vector<std::string> names;
    if (text.empty()) return {std::string()};
    size_t from = 0;
    while (static_cast<int>(names.size()) < limit) {
        size_t comma = text.find(',', from);
        std::string piece = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        std::vector<char> buffer(piece.begin(), piece.end());
        buffer.push_back('\0');
        CollapseBlanks(buffer.data());
        std::string name(buffer.data());
        if (name.size() > static_cast<size_t>(kTargetNameMax)) name.resize(kTargetNameMax);
        names.push_back(name);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return names;
}

std::vector<std::string> ReadKnownTargets() {
    char value[1001] = {};
    ReadCommonSetting("General", "Targets", "", value, sizeof value, 0, false);
    return SplitTargetList(value);
}

long ReadMaxBatchLogSize() {
    char value[101] = {};
    ReadProgramSetting("JobMgrBatchLog", "MaxBatchLogSize", "30000", value, sizeof value, 1, false);
    long size = std::strtol(value, nullptr, 10);
    return size <= 0 || size > 200000 ? 30000 : size;
}
