// The local file that a client file of Server's list replaces, and the local file's time.
//
// Server lists each client file by its full path on the server; the part after the marker
// folder ("/<type>/", or "/version/" without a type) is the file's place below the
// installation root. Only a rest made of plain names is taken: no "..", no "." and no empty
// segment, no leading "/", and the path it names must still lie below the installation root
// once links are resolved; anything else is refused and never fetched.
#pragma once

#include <string>

/// What CompareLocalFileDate made of a server path.
enum class LocalFileMatch {
    Mapped,   // a local path below the installation root
    NoMarker, // the path holds no marker folder: not a file of this workstation
    Refused,  // the rest after the marker is not a plain path below the installation root
};

/// The local file of a server path: its path relative to the program's folder ("../../" and
/// the rest after the marker), its time as "%Y%m%d%H%M" and as "%d %b %Y %H:%M" (local time,
/// English month abbreviations), or "000000000000" and "NEW" when there is no such file.
/// All three outputs are empty unless the result is Mapped.
struct LocalFile {
    std::string path;
    std::string time;
    std::string timeText;
};

LocalFileMatch CompareLocalFileDate(const std::string &type, const std::string &serverPath,
                                    LocalFile &out);

/// The absolute path of a mapped local path ("../../rest"): the rest below installRoot.
std::string LocalFileTarget(const std::string &installRoot, const std::string &localPath);
