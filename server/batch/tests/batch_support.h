// Shared fixture of the batch tests: a runtime built from the demo library as the demo set-up
// builds it (the demo command file, records and all, through the executor), the system set-up
// run in it in this process, and batch lines run as a named user, with what they leave behind:
// the result, the reply's window lines, the job protocol, the job-log entry and what reached
// standard output. The test program has Console's services (its main is the start-up's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/batch/bat.h"

namespace battest {

struct BatchRun {
    int result = 0;
    int32_t job = 0;
    std::vector<std::string> lines; // the reply's window lines, key=value texts as written
    std::string protocol;           // the job protocol file, empty without a job
    std::string jobEntry;           // the job-log entry as JOB_Get formats it
    std::string console;            // standard output while the command ran
    std::string data;               // the reply's data as it is (the text of FILE_GET)
    std::string filename;           // the reply's fields as the command left them
    std::string errorText;          // the failure's own text for the reply header
    int32_t setno = 0;
    int32_t start = 0;
    int32_t numberLines = 0;
    int32_t totalLines = 0;
};

/// The reply fields a caller sends with a line (a set to page through, lines wanted).
struct ReplyIn {
    int32_t setno = 0;
    int32_t numberLines = 0;
    int32_t totalLines = 0;
    std::string library; // pool and file the request serves ("L-BIB"), as a request's library code
    int32_t endUser = -1; // the web session's end user the request serves, -1 for none
};

/// Window lines of the texts, as a request sends key=value lines in its data.
std::string windowLines(const std::vector<std::string> &texts);

/// The demo runtime of this test program, built on first use: a temporary folder with the
/// demo library's files, the loaded pool, and the set-up done with the working directory in
/// its "run" folder.
class DemoRuntime {
public:
    static DemoRuntime &get();
    /// The runtime's folder (holds etc/, run/, data/ ...).
    const std::string &dir() const { return dir_; }
    /// Logs the user in (user table check) and runs the line through the executor with the
    /// batch log open, as the batch request does; -11 for a line with too many parameters.
    /// data is what the request sends in the reply buffer (FILE_PUT text, SETUP_PUT lines).
    BatchRun run(const char *user, const char *password, const std::string &line,
                 const std::string &data = "", const ReplyIn &in = ReplyIn{});
    /// Writes a file below the runtime folder (path relative to it); returns its full path.
    std::string write(const std::string &path, const std::string &text) const;
    /// The text of a file, empty when it cannot be read.
    static std::string read(const std::string &path);

private:
    DemoRuntime();
    std::string dir_;
};

/// The clock seam at 10:00:00 UTC of the day given (DAT_SetClock(nullptr) restores the real
/// clock).
void SetDay(int year, int month, int day);

} // namespace battest
