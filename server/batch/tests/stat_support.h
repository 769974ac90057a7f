// Shared steps of the statistics and report job tests: fixture records stored straight into
// the demo pool, printouts read back as their table records, the XML checked by xmllint.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "server/batch/tests/batch_support.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/usr.h"
#include "server/foundation/par.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/services/utl.h"

namespace stattest {

using battest::BatchRun;
using battest::DemoRuntime;

inline BatchRun admin(const std::string &line) {
    return DemoRuntime::get().run("SYS", "DEMO-ADMIN", line);
}

// The demo pool open for update while fixture records are stored.
struct InPool {
    InPool() {
        DemoRuntime::get();
        if (DBM_FindPool("LIB") != nullptr) DBM_ClosePool("LIB");
        ok = DBM_OpenPool("LIB", PAR_GetString(COMM.config_set, "LIB", "Path"), 'U', ' ') == 0;
        COMM.current_pool = GEN_ADPool(COMM.appl_dict.pools, "L");
        USR_SetSystemUser();
    }
    ~InPool() { DBM_ClosePool("LIB"); }
    bool ok = false;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

// The current file by application name (ITEMS) or by file name (CNT).
inline void setFile(const char *file) {
    if (UTL_SetFile(file) == 0) return;
    COMM.current_file = GEN_ADFile(COMM.current_pool->files, file);
    EXPECT_NE(COMM.current_file, nullptr) << file;
}

// The counter records of the pool: key -> count.
inline std::map<std::string, long> counterRecords() {
    InPool pool;
    setFile("CNT");
    std::map<std::string, long> out;
    int32_t last = 0;
    DBM_LastId("LIB", COMM.current_file->dd_file->number, &last);
    Record r{};
    REC_Init(&r, REC_MaxRecLen(), REC_EXTERNAL);
    for (int32_t id = 1; id <= last; ++id) {
        if (REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file,
                     static_cast<uint32_t>(id), &r, 0, REC_EXTERNAL) != 0)
            continue;
        char key[256] = "", count[32] = "";
        RCS_Get(&r, "100", key, 255);
        RCS_Get(&r, "101", count, 20);
        out[key] += std::atol(count);
    }
    REC_Free(&r);
    return out;
}

inline uint32_t store(const char *file, const Fields &fields);

// A counter record of the file CNT.
inline uint32_t counter(const std::string &key, long count) {
    return store("CNT", {{"100", key}, {"101", std::to_string(count)}});
}

// Stores a record of the file (an application name such as "ITEMS") from reference and value
// pairs (empty values left out); its number.
inline uint32_t store(const char *file, const Fields &fields) {
    InPool pool;
    EXPECT_TRUE(pool.ok);
    setFile(file);
    Record r{};
    REC_Init(&r, 32000, REC_EXTERNAL);
    r.id = 0;
    for (const auto &f : fields)
        if (!f.second.empty()) {
            EXPECT_EQ(RCS_Add(&r, f.first.c_str(), f.second.c_str()), 0) << f.first;
        }
    REC_PutHead(&r);
    EXPECT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0) << file;
    uint32_t id = r.id;
    REC_Free(&r);
    return id;
}

// Deletes a fixture record again, so that a record without sublibrary fields counts only in
// the test that stored it.
inline void remove(const char *file, uint32_t id) {
    InPool pool;
    setFile(file);
    Record r{};
    REC_Init(&r, REC_MaxRecLen(), REC_INTERNAL);
    EXPECT_EQ(REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file, id, &r, 0,
                       REC_INTERNAL), 0);
    EXPECT_EQ(REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &r), 0);
    REC_Free(&r);
}

// One table record of a printout: field tag -> content.
using Line = std::map<std::string, std::string>;

inline std::string between(const std::string &text, const std::string &open,
                           const std::string &close, size_t from, size_t *end) {
    size_t a = text.find(open, from);
    if (a == std::string::npos) return *end = std::string::npos, std::string();
    a += open.size();
    size_t b = text.find(close, a);
    if (b == std::string::npos) return *end = std::string::npos, std::string();
    *end = b + close.size();
    return text.substr(a, b - a);
}

// The XML content of a print file: its header lines removed.
inline std::string xmlOf(const std::string &file) {
    std::string text = DemoRuntime::read(file);
    size_t at = 0;
    while (text.compare(at, 5, "## - ") == 0 || text.compare(at, 1, "\n") == 0) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) return std::string();
        at = end + 1;
    }
    return text.compare(at, 1, "<") == 0 ? text.substr(at) : std::string();
}

// The records of the XML content in order, optionally only those inside the element.
inline std::vector<Line> records(const std::string &xml, const std::string &inside = "") {
    std::string part = xml;
    if (!inside.empty()) {
        size_t at = xml.find("<" + inside + ">");
        part = at == std::string::npos ? std::string() : xml.substr(at);
        // the sum element opens inside the list element: the list ends where it begins
        size_t sum = inside == "REPSUM" ? std::string::npos : part.find("<REPSUM>");
        if (sum != std::string::npos) part.resize(sum);
    }
    std::vector<Line> out;
    size_t pos = 0;
    while (true) {
        size_t end = 0;
        std::string rec = between(part, "<REPREC>", "</REPREC>", pos, &end);
        if (end == std::string::npos) break;
        pos = end;
        Line line;
        size_t p = 0;
        while (true) {
            size_t e = 0;
            std::string tag = between(rec, "<XTAG>", "</XTAG>", p, &e);
            if (e == std::string::npos) break;
            p = e;
            size_t x = 0;
            std::string name = between(tag, "<NAME>", "</NAME>", 0, &x);
            std::string content = between(tag, "<CONTENT>", "</CONTENT>", 0, &x);
            line[name] = content;
        }
        out.push_back(line);
    }
    return out;
}

// xmllint's verdict on the XML content of a print file.
inline bool wellFormed(const std::string &file) {
    std::string xml = xmlOf(file);
    if (xml.empty()) return false;
    std::string path = DemoRuntime::get().write("xmlcheck.xml", xml);
    return std::system(("xmllint --noout '" + path + "'").c_str()) == 0;
}

} // namespace stattest
