// Updater's settings, list lines and download loop (update_plan.h).
#include "apps/updater/update_plan.h"

#include <algorithm>

#include "apps/updater/local_files.h"
#include "client/core/settings.h"

namespace {

// Upper bound on the distinct lines taken from an explicit selection.
constexpr size_t kMaxSelected = 200;

} // namespace

UpdateSettings ReadUpdateSettings() {
    UpdateSettings s;
    // Each buffer has one byte more than the longest value it takes, for the terminator.
    char library[6], type[11], minimize[3];
    ReadCommonSetting("VersionControl", "Library", "PCVER", library, sizeof library, 5, false);
    ReadCommonSetting("VersionControl", "Type", "", type, sizeof type, 1, false);
    // Read with room for two characters, so that a longer value is not cut to one and taken.
    ReadCommonSetting("VersionControl", "Minimize", "Y", minimize, sizeof minimize, 1, true);
    s.library = library;
    s.type = type;
    s.minimize = minimize[0] == 'Y' || minimize[0] == 'y';
    return s;
}

std::vector<UpdateLine> PlanUpdate(const std::vector<UpdateListRow> &rows, const std::string &type) {
    std::vector<UpdateLine> lines;
    for (const UpdateListRow &row : rows) {
        LocalFile local;
        LocalFileMatch match = CompareLocalFileDate(type, row.serverPath, local);
        // Tested before a line is built, so a row outside the marker folder leaves no trace, while
        // a refused one is still shown.
        if (match == LocalFileMatch::NoMarker) continue;
        UpdateLine line;
        line.serverPath = row.serverPath;
        line.serverTimeText = row.timeText;
        line.size = row.size;
        if (match == LocalFileMatch::Refused) {
            line.refused = true;
        } else {
            // Both times are fixed-width digits from year down to minute, so string order is time
            // order: 202603040506 is less than 202603040507 and is listed, while equal times are
            // not.
            if (!(local.time < row.time)) continue;
            line.localPath = local.path;
            line.localTimeText = local.timeText;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

DownloadOutcome DownloadLines(const std::vector<UpdateLine> &lines, const std::vector<size_t> &which,
                              const InstallLine &install) {
    std::vector<size_t> order;
    if (which.empty()) {
        for (size_t i = 0; i < lines.size(); ++i) order.push_back(i);
    } else {
        order = which;
        std::sort(order.begin(), order.end());
        // unique drops only adjacent duplicates, so the sort has to come first: {3, 0, 3} becomes
        // {0, 3}. Cutting afterwards keeps the lowest 200 indexes.
        order.erase(std::unique(order.begin(), order.end()), order.end());
        if (order.size() > kMaxSelected) order.resize(kMaxSelected);
    }
    DownloadOutcome outcome;
    for (size_t i : order) {
        // The range test must stay first, since it guards the access to lines[i]. Skipped lines
        // count neither as installed nor as failures.
        if (i >= lines.size() || lines[i].refused) continue;
        int rc = install(lines[i]);
        if (rc != 0) {
            outcome.code = rc;
            // Meaningful only together with a nonzero code, as 0 is also the index of the first
            // line. installed keeps the count reached before the failure.
            outcome.failed = i;
            return outcome;
        }
        ++outcome.installed;
    }
    return outcome;
}
