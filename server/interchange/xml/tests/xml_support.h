// Helpers of the XML tests: a scratch directory, files, outside programs, and a configuration
// whose [Files] XStyle points at a style-sheet directory.
#pragma once

#include <string>

#include "server/foundation/mem.h"

namespace xmltest {

/// Output and exit status of a shell command (standard error joined to standard output).
struct Outcome {
    int status;
    std::string out;
};
Outcome run(const std::string &command);
/// 1 when the program is on the path.
bool have(const char *program);

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &text);
/// A new empty directory below /tmp, removed by the destructor.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    const std::string &path() const { return path_; }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// The bytes of a DataBuffer as a string.
std::string str(const DataBuffer &b);
/// A DataBuffer holding text (owned; freed by the destructor).
struct Buf {
    DataBuffer b{};
    Buf() { MEM_DataInit(&b, 0); }
    explicit Buf(const std::string &text) : Buf() { set(text); }
    ~Buf() { MEM_DataFree(&b); }
    Buf(const Buf &) = delete;
    Buf &operator=(const Buf &) = delete;
    void set(const std::string &text) {
        MEM_DataClear(&b);
        if (!text.empty()) MEM_DataMove(&b, static_cast<uint32_t>(text.size()), text.data());
    }
    std::string s() const { return str(b); }
    DataBuffer *p() { return &b; }
};

/// A loopback listener that notes whether anybody connected. A connection attempt completes
/// in the kernel before the client goes on, so a pending one is there to see at once.
class Listener {
public:
    Listener();
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    int port() const { return port_; }
    bool asked() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

/// The text without a leading XML declaration line.
std::string withoutDeclaration(const std::string &text);
/// The project's source directory (KV_SOURCE_DIR).
std::string sourceDir();

} // namespace xmltest

struct Record;
struct DataDictTag;

namespace xmltest {

/// Adds a field of text (indicators "" for none) to an external record.
void addField(Record *rec, const char *tag, const char *indicators, const std::string &data);
/// Adds a subfield to the field occurrence (created when missing).
void addSub(Record *rec, const char *tag, const char *indicators, char code,
            const std::string &value, int occurrence = 1);
/// The fields of a record, one line each: tag, "/" and the indicators, "=" and the data with
/// each subfield as "$" code value.
std::string dump(Record *rec);

/// A data dictionary of one file in memory: LDR, 001, 008, 000 and 010 as text; 245 with the
/// subfields a and c; 500 with a; CAT with a. Made the current pool "L" and file.
class SmallDictionary {
public:
    SmallDictionary();
    ~SmallDictionary();
    SmallDictionary(const SmallDictionary &) = delete;
    SmallDictionary &operator=(const SmallDictionary &) = delete;

private:
    struct Parts;
    Parts *parts_;
};

} // namespace xmltest
