// The job manager's listing lines of arbitrary bytes: each line read back as a local and as a
// server line, added to the server list as a C1201 row and sorted in every order; a name read
// back is the line's tail, a folder row shows its name with one "/" added, and a name that
// passes the local-name rule never holds a "/" or "..".
#include <cstddef>
#include <cstdint>
#include <string>

#include "client/printing/job_file_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    RemotePrintFileList list;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        std::string name;
        long date = 0, time = 0, size_field = 0;
        char type = 0;
        LocalPrintFileList::ParseLine(line, &name, &date, &time, &size_field);
        if (line.size() > 21 && name != line.substr(21)) __builtin_trap();
        RemotePrintFileList::ParseLine(line, &name, &type, &date, &time, &size_field);
        if (line.size() > 22 && name != line.substr(22)) __builtin_trap();
        list.AddRow(line);
        const RemoteFileEntry &e = list.Entries().back();
        if (e.type == 'D' && e.name != ".." && (e.name.empty() || e.name.back() != '/'))
            __builtin_trap();
        if (JobMgrLocalNameAllowed(name) &&
            (name.find('/') != std::string::npos || name.find("..") != std::string::npos))
            __builtin_trap();
        start = end + 1;
    }
    for (int kind = -1; kind <= 6; ++kind) list.Sort(kind);
    return 0;
}
