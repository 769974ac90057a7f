// The job manager's two print-file lists of one library: the local print folder
// files/<library>/print (LocalPrintFileList) and the server's print directory, listed page by
// page with C1201 (RemotePrintFileList). Each entry keeps a listing line, which the screens use
// as a line key and turn back into the entry with the list's ParseLine. Both lists are
// process-wide and deleted at exit with the request singletons. The local-name rules and the
// rename without replace that the job manager's screens share live here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/request_base.h"

/// The orders of both lists.
enum : int {
    JOB_SORT_NAME_UP = 0, JOB_SORT_NAME_DOWN, JOB_SORT_DATE_UP, JOB_SORT_DATE_DOWN,
    JOB_SORT_SIZE_UP, JOB_SORT_SIZE_DOWN
};

struct JobFileEntry {
    std::string name;
    /// date 0-7, time 8-11, size 12-20 (sizes of ten digits or more: "999999999"), name.
    std::string line;
    long date = 0;  // YYYYMMDD, local time
    long time = 0;  // HHMM, local time
    int64_t size = 0;
};

struct RemoteFileEntry {
    /// The name as shown: a folder ("D") has "/" appended, ".." stays.
    std::string name;
    /// The reply row as received (without its length).
    std::string line;
    char type = 'F';
    std::string date;  // 8 characters YYYYMMDD
    std::string time;  // 4 characters HHMM
    std::string size;  // as sent, right-justified
};

class LocalPrintFileList {
public:
    static LocalPrintFileList *Instance();
    /// The files of files/<library>/print (the folders made when missing): no folders, no
    /// "*.~82" files, in the order the file system gives them.
    void Load(const std::string &library);
    void Sort(int kind);
    void Clear() { entries_.clear(); }
    /// Name from column 21, numbers from columns 0-7, 8-11 and 12-20; any output may be null.
    static void ParseLine(const std::string &line, std::string *name, long *date, long *time,
                          long *size);
    /// The listing line of an entry.
    static std::string MakeLine(const std::string &name, long date, long time, int64_t size);

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<JobFileEntry> &Entries() const { return entries_; }
    const std::string &Library() const { return library_; }
    /// The folder of the last load (empty for a library code that is no path part).
    const std::string &Folder() const { return folder_; }
    /// Adds one entry as a load does.
    void Add(const std::string &name, long date, long time, int64_t size);

private:
    std::string library_, folder_;
    std::vector<JobFileEntry> entries_;
};

class RemotePrintFileList {
public:
    static RemotePrintFileList *Instance();
    /// C1201 from start 0 while the reply says more follow, up to the widest start point of
    /// the request (9999, so at most 9999 rows and one page); the result of the last call.
    void Load(RequestResult &out, const std::string &library);
    void Sort(int kind);
    void Clear() { entries_.clear(); }
    /// Name from column 22 (no "/" added), type letter column 0, numbers from columns 1-8,
    /// 9-12 and 13-21; any output may be null.
    static void ParseLine(const std::string &line, std::string *name, char *type, long *date,
                          long *time, long *size);
    /// Adds one reply row as a load does.
    void AddRow(const std::string &row);

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::vector<RemoteFileEntry> &Entries() const { return entries_; }
    const std::string &Library() const { return library_; }
    const std::string &PrintDirectory() const { return printDir_; }
    /// The C1201 calls of the last load.
    int Calls() const { return calls_; }

private:
    std::string library_, printDir_;
    std::vector<RemoteFileEntry> entries_;
    int calls_ = 0;
};

/// The local print folder of a library (files/<library>/print, the code in lower case),
/// created when missing; empty when the code is not of letters, digits, "-" and "_" (at most
/// 10).
std::string JobMgrPrintFolder(const std::string &library);
/// Whether a name may become a file of the local print folder: not empty, at most 100
/// characters, no "/", "\", "..", NUL or control character.
bool JobMgrLocalNameAllowed(const std::string &name);
/// The path of a name in the library's print folder, checked to lie inside it; empty when the
/// name or the library is refused.
std::string JobMgrLocalPath(const std::string &library, const std::string &name);
/// Renames without ever replacing: renameat2 with RENAME_NOREPLACE, or link and unlink where
/// the file system lacks it. 0, or the errno (EEXIST when the new name exists).
int JobMgrRenameNoReplace(const std::string &from, const std::string &to);
