// A package of text files kept on Server, brought into a local folder and unpacked there.
//
// Package file: text lines (read in pieces of at most 998 characters). Line 1 is the version
// text. A line beginning "PKC_FILE_BEGIN " opens a section; the rest of the line names the
// file it carries. Every other line belongs to the current section's file (lines before the
// first section belong to none). Trailing blanks and tabs and the line end are dropped; each
// line is written with "\n".
//
// Local folder: the package file, the files unpacked from it, and the user's own variants: a
// file named as an unpacked one with its last character "~" (index.ht~ for index.htm), which
// an import never deletes and, when the user agrees, copies over the unpacked file.
//
// A section's file name with a "/", "..", a leading "." or a control character is refused
// ("PackageLocalFileExtention", its lines dropped), so that nothing lands outside the folder.
// The package is unpacked into a staging folder beside the local folder; only when the whole
// package was written are the old files removed and the new ones moved in, so a failed
// unpack leaves the old files.
#pragma once

#include <string>

class UiWindow;

class RemotePackage {
public:
    explicit RemotePackage(UiWindow *parent);
    ~RemotePackage();

    /// 1 fetched and unpacked, 0 nothing done, -1 the transfer or the unpack failed.
    int Import(const std::string &library, const std::string &server_path,
               const std::string &version, const std::string &local_folder,
               const std::string &file_name);
    /// The first line of the local package, line end and trailing blanks and tabs cut.
    void ReadVersionLine(std::string &out) const;
    /// The first line of the local package replaced by the expected version.
    void StampVersion();
    /// 1 done, -1 when the package or an output file cannot be written.
    int Extract();

private:
    UiWindow *parent_;
    std::string library_, server_path_, version_, folder_, file_name_, local_path_;
};
