// Installing a client file fetched from Server. The file lands in a temporary file beside its
// target and replaces the target by rename only when it is complete and has the size Server
// listed, so a program file that is running is never rewritten in place: the running program
// keeps its old file, the next start gets the new one. The target keeps the mode of the file it
// replaces; a new file under bin/ gets 0755, any other 0644. A failed, cancelled or short fetch
// leaves the target unchanged and no temporary file behind.
#pragma once

#include <functional>
#include <string>

constexpr int kDownloadInstalled = 0;
constexpr int kDownloadFailed = -1;    // the fetch did not succeed (its own window told why)
constexpr int kDownloadWrongSize = -2; // the bytes received are not the size listed
constexpr int kDownloadLocal = -3;     // the temporary file or the rename failed

/// Fetches into the temporary path it is given; true when the whole file was moved.
using FetchInto = std::function<bool(const std::string &temporaryPath)>;

/// Fetches target's new content with fetch and installs it. newFileIsProgram: the mode for a
/// target that does not exist yet (0755, else 0644). One of the kDownload codes.
int DownloadClientFile(const FetchInto &fetch, const std::string &target, long listedSize,
                       bool newFileIsProgram);
