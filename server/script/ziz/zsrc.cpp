// ZIZ source reader: joins a script file and the files its "#include <name>" lines name into
// one text, keeps one record per file read, and finds the file and line of a joined line.
//
// Files are read in pieces of at most 254 bytes; each piece counts as a line of the records'
// line counts. A piece that begins with "#include" is not copied: the name between the first
// '<' and the next '>' is read in its place (a failure is reported and skipped; without both
// brackets the directive is dropped). Included names are resolved inside the script directory,
// (Files) ScriptDir of the server configuration (the working directory when it is empty); an
// absolute name or one with a ".." part is refused.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/msg.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/script/ziz/ziz.h"

namespace {

constexpr int kPiece = 255;     // BIO_GetLine buffer: 254 bytes and the terminator
constexpr int kMaxIncludes = 16; // include nesting; deeper is a cycle or a mistake

ZizSource *sources = nullptr;
ZizSource **tail = &sources;
DataBuffer joined{};
ZizOutput readercb = nullptr;
int32_t linesRead = 0;

// Owner of each line of the joined text: its file and the line within that file.
struct Origin {
    ZizSource *record;
    int32_t line;
};
std::vector<Origin> origins;
Origin pending{nullptr, 0}; // owner of the joined line being filled
bool atLineStart = true;

void srcerror(int number, const char *argument) {
    std::string report;
    const char *text = MSG_Text("ZIZ", number);
    if (text[0] != '\0') {
        report = text;
        size_t at = report.find("%s");
        if (at != std::string::npos) report.replace(at, 2, argument != nullptr ? argument : "");
    } else {
        char fallback[64];
        std::snprintf(fallback, sizeof fallback, "ZIZ Error %d", number);
        report = fallback;
        if (argument != nullptr) report += std::string(" = \"") + argument + "\"";
    }
    if (report.size() > 254) report.resize(254);
    report += '\n';
    if (readercb != nullptr)
        readercb(report.c_str());
    else
        std::fputs(report.c_str(), stderr);
}

// An include name inside the script directory, or empty when it may not be used.
std::string includePath(const std::string &name) {
    if (name.empty() || name[0] == '/') return "";
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return "";
        start = end + 1;
    }
    const char *dir = COMM.config_set > 0 ? PAR_GetString(COMM.config_set, "Files", "ScriptDir")
                                          : "";
    if (dir[0] == '\0') return name;
    std::string path = dir;
    if (path.back() != '/') path += '/';
    return path + name;
}

int append(const char *bytes, size_t n, ZizSource *record, int32_t fileLine) {
    for (size_t i = 0; i < n; ++i) {
        if (atLineStart) {
            pending = {record, fileLine};
            atLineStart = false;
        }
        if (bytes[i] == '\n') {
            origins.push_back(pending);
            atLineStart = true;
        }
    }
    if (MEM_DataMoveX(&joined, static_cast<uint32_t>(n), 4096, bytes) != 0) {
        srcerror(111, nullptr);
        return 111;
    }
    return 0;
}

int readsourcefile(const std::string &name, const std::string &path, int depth) {
    int64_t size = BIO_GetLength(path.c_str());
    BioFile file;
    BIO_Init(&file);
    if (size <= 0 || depth > kMaxIncludes || BIO_Open(&file, path.c_str(), 'I', 'T') != 0) {
        srcerror(102, name.c_str());
        return 102;
    }
    auto *record = static_cast<ZizSource *>(MEM_Alloc(sizeof(ZizSource)));
    if (record == nullptr) {
        BIO_Close(&file);
        srcerror(111, nullptr);
        return 111;
    }
    std::snprintf(record->name, sizeof record->name, "%s", name.c_str());
    record->before = linesRead;
    record->next = nullptr;
    *tail = record;
    tail = &record->next;

    char piece[kPiece];
    int32_t fileLine = 1;
    int rc = 0;
    while (rc == 0 && BIO_GetLine(&file, piece, sizeof piece) == 0) {
        ++linesRead;
        size_t n = std::strlen(piece);
        if (std::strncmp(piece, "#include", 8) == 0) {
            const char *open = std::strchr(piece, '<');
            const char *close = open != nullptr ? std::strchr(open + 1, '>') : nullptr;
            if (close != nullptr) {
                std::string included(open + 1, close);
                std::string resolved = includePath(included);
                if (resolved.empty())
                    srcerror(102, included.c_str());
                else if (readsourcefile(included, resolved, depth + 1) == 111)
                    rc = 111;
            }
        } else {
            rc = append(piece, n, record, fileLine);
        }
        if (n > 0 && piece[n - 1] == '\n') ++fileLine;
    }
    BIO_Close(&file);
    return rc;
}

} // namespace

int ZIZ_ClearSource(int value) {
    while (sources != nullptr) {
        ZizSource *next = sources->next;
        MEM_Free(sources);
        sources = next;
    }
    tail = &sources;
    MEM_DataFree(&joined);
    MEM_DataInit(&joined, 0);
    origins.clear();
    origins.shrink_to_fit();
    pending = {nullptr, 0};
    atLineStart = true;
    linesRead = 0;
    return value;
}

int ZIZ_ReadSource(const char *name, DataBuffer **text, ZizOutput error) {
    ZIZ_ClearSource(0);
    readercb = error;
    std::string file = name != nullptr ? name : "";
    int rc = readsourcefile(file, file, 0);
    // The text ends with a terminator beyond its length, for readers of C strings.
    if (rc == 0 && MEM_DataMoveX(&joined, 1, 1, "") == 0)
        --joined.length;
    else if (rc == 0)
        rc = 111;
    readercb = nullptr;
    if (text != nullptr) *text = &joined;
    return rc;
}

int ZIZ_SourceInfo(int line, int *fileLine, ZizSource **record) {
    Origin o{nullptr, 0};
    if (sources != nullptr) {
        auto n = static_cast<int>(origins.size());
        if (line >= 1 && line <= n) {
            o = origins[static_cast<size_t>(line) - 1];
        } else if (line == n + 1 && !atLineStart) {
            o = pending; // the last line, without a newline
        } else if (line > n && n > 0) {
            o = origins.back(); // past the text: counted on from its last line
            o.line += line - n;
        } else {
            o = {sources, line > 0 ? line : 0};
        }
    }
    if (fileLine != nullptr) *fileLine = o.line;
    if (record != nullptr) *record = o.record;
    return line;
}
