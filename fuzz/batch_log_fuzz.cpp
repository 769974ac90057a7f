// The job manager's local batch log and target lists of arbitrary bytes: the bytes read as a
// batch.log (every job has a detail line, every detail line starts with at most 12 characters
// of its line, a name holds at most 30 and a target at most 10 characters), and split as a
// comma list of targets and of library codes, each within its count and length, joined back
// within 1000 characters.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "client/printing/batch_log.h"
#include "client/printing/print_daemon_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = "/tmp/kv_batch_log_fuzz." + std::to_string(::getpid());
    std::string text(reinterpret_cast<const char *>(data), size);
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    LocalBatchLog log("L-BIB");
    if (log.LoadFile(path) != 0) __builtin_trap();
    for (const BatchLogJob &job : log.Jobs()) {
        if (job.details.empty() || job.name.size() > 30 || job.target.size() > 10) __builtin_trap();
        for (const std::string &d : job.details)
            if (d.size() > static_cast<size_t>(LocalBatchLog::kPiece)) __builtin_trap();
    }
    std::vector<std::string> targets = SplitTargetList(text);
    if (targets.empty() || targets.size() > 30) __builtin_trap();
    for (const std::string &t : targets)
        if (t.size() > 10) __builtin_trap();
    std::vector<std::string> codes = ReadSettingList(text, 200, 5, false);
    if (codes.size() > 200) __builtin_trap();
    if (JoinSettingList(codes, "Libraries").size() > 1000) __builtin_trap();
    log.Shown(targets, static_cast<int>(size % 32));
    std::remove(path.c_str());
    return 0;
}
