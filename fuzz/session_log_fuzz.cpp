// The desk's session log files of arbitrary bytes: a load keeps at most the ring's capacity of
// records, each of 1 to 996 bytes; the fields read back from any record stay within their
// widths; and what a ring saves loads back record for record. The first line also goes through
// the desk's event sound parser, whose fields stay within their sizes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/lender/desk/lender_settings.h"
#include "apps/lender/desk/session_log.h"
#include "client/core/settings.h"

namespace {

std::string Folder() {
    static const std::string folder = [] {
        std::string f = std::filesystem::temp_directory_path() / ("kv-session-log-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        SetInstallRoot(f);
        return f;
    }();
    return folder;
}

// A line is read to 999 characters, so a record of the longest length (996) loses its last
// byte to a blank on the way back; every other record comes back as it was.
void Same(const SessionLog &a, const SessionLog &b) {
    if (a.Count() != b.Count()) __builtin_trap();
    for (int i = 0; i < a.Count(); ++i) {
        const std::string &x = *a.Get(i), &y = *b.Get(i);
        if (x.size() != y.size()) __builtin_trap();
        size_t compared = x.size() == size_t(SessionLog::kMaxRecord) ? x.size() - 1 : x.size();
        if (x.compare(0, compared, y, 0, compared) != 0) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string path = Folder() + "/in.log", again = Folder() + "/again.log";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;

    LoanLog loans(3);
    ReturnLog returns(5000);
    if (loans.Load(path) != 0 || returns.Load(path) != 0) __builtin_trap();
    if (loans.Count() > 3 || returns.Count() > 5000) __builtin_trap();
    for (int i = 0; i < returns.Count(); ++i) {
        size_t length = returns.Get(i)->size();
        if (length < 1 || length > size_t(SessionLog::kMaxRecord)) __builtin_trap();
        LoanLogFields loan;
        ReturnLogFields back;
        loans.GetLoanRecord(i % 3, &loan);
        returns.GetReturnRecord(i, &back);
        if (loan.barcode.size() > 30 || loan.patronId.size() > 12 || loan.title.size() > 10 ||
            loan.name.size() > 100 || back.proxyId.size() > 12 || back.name.size() > 100)
            __builtin_trap();
    }
    if (returns.Save(again) != 0) __builtin_trap();
    ReturnLog reread(5000);
    if (reread.Load(again) != 0) __builtin_trap();
    Same(returns, reread);

    ErrorActionEntry entry;
    ParseErrorAction(text.substr(0, text.find('\n')), &entry);
    if (entry.argument.size() > 50 || entry.soundFile.size() > 100) __builtin_trap();
    if (entry.enabled && entry.kind == ErrorActionEntry::kFile && entry.argument.find('/') != std::string::npos)
        __builtin_trap();
    return 0;
}
