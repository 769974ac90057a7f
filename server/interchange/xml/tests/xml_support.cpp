#include "server/interchange/xml/tests/xml_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace xmltest {

Outcome run(const std::string &command) {
    Outcome r{-1, ""};
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return r;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0)
        r.out.append(chunk, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

bool have(const char *program) {
    return run(std::string("command -v ") + program + " >/dev/null").status == 0;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

ScratchDir::ScratchDir() {
    char t[] = "/tmp/kv_xml_XXXXXX";
    const char *p = mkdtemp(t);
    path_ = p ? p : "/tmp";
}

ScratchDir::~ScratchDir() {
    if (path_ != "/tmp") std::filesystem::remove_all(path_);
}

std::string str(const DataBuffer &b) {
    return std::string(b.data ? b.data : "", b.length);
}

Listener::Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), n) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n) != 0)
        return;
    port_ = ntohs(a.sin_port);
}

Listener::~Listener() {
    if (fd_ >= 0) close(fd_);
}

bool Listener::asked() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

std::string withoutDeclaration(const std::string &text) {
    if (text.rfind("<?xml", 0) != 0) return text;
    size_t nl = text.find('\n');
    return nl == std::string::npos ? "" : text.substr(nl + 1);
}

std::string sourceDir() {
    return KV_SOURCE_DIR;
}

} // namespace xmltest

#include <cstring>
#include <deque>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/records/rec.h"

namespace xmltest {

namespace {

void describe(FieldDesc *f, const char *tag, const char *indicators) {
    FLD_Init(f);
    std::strncpy(f->tag, tag, 3);
    std::strncpy(f->indicators, indicators, 2);
    f->attr1 = 1;
    f->occurrence = 1;
}

} // namespace

void addField(Record *rec, const char *tag, const char *indicators, const std::string &data) {
    FieldDesc f;
    describe(&f, tag, indicators);
    f.occurrence = REC_LAST;
    f.data = reinterpret_cast<uint8_t *>(const_cast<char *>(data.data()));
    f.length = static_cast<uint16_t>(data.size());
    if (REC_AddField(rec, &f, nullptr) != 0) std::abort();
}

void addSub(Record *rec, const char *tag, const char *indicators, char code,
            const std::string &value, int occurrence) {
    FieldDesc f, s;
    describe(&f, tag, indicators);
    f.occurrence = static_cast<uint16_t>(occurrence);
    FLD_Init(&s);
    s.tag[0] = code;
    s.attr1 = 1;
    s.data = reinterpret_cast<uint8_t *>(const_cast<char *>(value.data()));
    s.length = static_cast<uint16_t>(value.size());
    if (REC_AddField(rec, &f, &s) != 0) std::abort();
}

std::string dump(Record *rec) {
    std::string out;
    FieldDesc f;
    for (int rc = REC_GetFirstField(rec, &f); rc == 0; rc = REC_GetNextField(rec, &f)) {
        out += std::string(f.tag, strnlen(f.tag, 3)) + "/" +
               std::string(f.indicators, strnlen(f.indicators, 2)) + "=";
        if (f.length > 0 && f.data[0] == REC_SUBFIELD_MARK) {
            FieldDesc s;
            FLD_Init(&s);
            for (int r = FLD_GetFirstSubfield(rec, &f, &s); r == 0;
                 r = FLD_GetNextSubfield(rec, &f, &s))
                out += std::string("$") + s.tag[0] +
                       std::string(reinterpret_cast<char *>(s.data), s.length);
        } else {
            out += std::string(reinterpret_cast<char *>(f.data), f.length);
        }
        out += "\n";
    }
    return out;
}

struct SmallDictionary::Parts {
    std::deque<DataDictTag> tags;
    DataDictFile dd{};
    ApplDictFile file{};
    ApplDictPool pool{};
    std::string poolName = "L", fileName = "BIB";
    ApplDictPool *savedPool;
    ApplDictFile *savedFile;

    DataDictTag *tag(const char *name, DataDictTag **list) {
        DataDictTag &t = tags.emplace_back();
        std::memset(&t, 0, sizeof t);
        std::strncpy(t.tag, name, 3);
        t.next = *list;
        *list = &t;
        return &t;
    }
};

SmallDictionary::SmallDictionary() : parts_(new Parts) {
    Parts &p = *parts_;
    for (const char *t : {"LDR", "001", "008", "000", "010"})
        p.tag(t, &p.dd.tags);
    struct Sub {
        const char *tag;
        const char *codes;
    };
    for (Sub s : {Sub{"245", "ac"}, Sub{"500", "a"}, Sub{"CAT", "a"}}) {
        DataDictTag *t = p.tag(s.tag, &p.dd.tags);
        t->has_subfields = true;
        for (const char *c = s.codes; *c; ++c) {
            char code[2] = {*c, 0};
            p.tag(code, &t->subfields)->is_subfield = true;
        }
    }
    p.dd.number = 1;
    p.file.dd_file = &p.dd;
    p.file.name = p.fileName.data();
    p.pool.name = p.poolName.data();
    p.pool.files = &p.file;
    p.savedPool = COMM.current_pool;
    p.savedFile = COMM.current_file;
    COMM.current_pool = &p.pool;
    COMM.current_file = &p.file;
}

SmallDictionary::~SmallDictionary() {
    COMM.current_pool = parts_->savedPool;
    COMM.current_file = parts_->savedFile;
    delete parts_;
}

} // namespace xmltest
