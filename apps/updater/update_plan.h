// What Updater does between the list and the downloads, apart from its dialog: its settings,
// the lines of the files newer on the server, and the download loop over all or some lines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "apps/updater/update_list_request.h"

/// [VersionControl] of the common ini: Library (5 characters, a longer value cut, a shorter
/// one missing: "PCVER"), Type (up to 10 characters, empty for "version"), Minimize (exactly
/// one character, "Y" or "y" minimises; default "Y").
struct UpdateSettings {
    std::string library;
    std::string type;
    bool minimize = true;
};
UpdateSettings ReadUpdateSettings();

/// One line of the list: a file newer on the server, or one whose path was refused (shown,
/// never fetched).
struct UpdateLine {
    std::string serverPath;
    std::string localPath;      // "../../" and the rest; empty when refused
    std::string localTimeText;  // "%d %b %Y %H:%M" or "NEW"
    std::string serverTimeText;
    long size = 0;
    bool refused = false;
};

/// The lines of the rows in reply order: a row whose local file is older than the server's
/// (plain comparison of "%Y%m%d%H%M"; a missing file always), and every refused row. A row
/// without the marker folder is not listed.
std::vector<UpdateLine> PlanUpdate(const std::vector<UpdateListRow> &rows, const std::string &type);

/// Installs one line's file (DownloadClientFile with the transfer); a kDownload code.
using InstallLine = std::function<int(const UpdateLine &line)>;

struct DownloadOutcome {
    size_t installed = 0;
    int code = 0;      // the first failure's kDownload code, 0 when all were installed
    size_t failed = 0; // the index of the line that failed
};

/// The lines named by which (all lines when which is empty), at most 200, in list order;
/// refused lines are skipped. The first failure stops the loop.
DownloadOutcome DownloadLines(const std::vector<UpdateLine> &lines, const std::vector<size_t> &which,
                              const InstallLine &install);
