// The session store's index across the changes a page makes: whatever a close writes (only the
// records that changed, or the whole index when the number of sessions changed), the index on
// disk carries the CRC of its records and a store opened afterwards finds every session's
// values and section as they were left, without making the index anew from the file.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>

#include "server/interchange/web/session_store.h"
#include "web_support.h"

using namespace webtest;

namespace {

// A session id of 20 capital letters made from n.
std::string idOf(int n) {
    std::string id(20, 'A');
    for (int i = 19; i >= 12 && n > 0; --i, n /= 26) id[i] = static_cast<char>('A' + n % 26);
    return id;
}

std::string sectionText(const std::string &id, const std::string &note) {
    return "\n(" + id + ")\nNOTE = " + note + "\n";
}

uint64_t word(const std::string &bytes, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

struct Expected {
    std::string note;
    int64_t lastAccess = 0;
    uint32_t visits = 0;
};

// The index on disk holds the CRC of its records, and a store opened anew has exactly the
// expected sessions with their values (a rebuilt index would read last access 0: the sections
// carry no LASTACCESS key) and sections.
void expectStore(const std::string &path, const std::map<std::string, Expected> &expected, const char *step) {
    SCOPED_TRACE(step);
    std::string index = readFile(path + ".idx");
    ASSERT_GE(index.size(), 64u);
    uint32_t count = static_cast<uint32_t>(word(index, 32, 4));
    ASSERT_EQ(index.size(), 64u + count * 64u);
    EXPECT_EQ(word(index, 52, 4),
              crc32(0, reinterpret_cast<const Bytef *>(index.data() + 64), static_cast<uInt>(count * 64)));
    SessionStore store;
    ASSERT_EQ(store.open(path), 0);
    ASSERT_EQ(store.entries().size(), expected.size());
    for (const auto &[id, want] : expected) {
        SessionEntry *e = store.find(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(e->lastAccess, want.lastAccess) << id;
        EXPECT_EQ(e->visits, want.visits) << id;
        EXPECT_EQ(store.section(*e), sectionText(id, want.note)) << id;
    }
    EXPECT_EQ(store.close(), 0);
    EXPECT_EQ(readFile(path + ".idx"), index) << "a close without changes writes nothing";
}

TEST(SessionIndex, EachCloseLeavesAWholeIndexOfTheSessionsAsLeft) {
    ScratchDir dir;
    std::string path = dir.path + "/sessions";
    std::map<std::string, Expected> expected;
    {
        SessionStore store;
        ASSERT_EQ(store.open(path), 0);
        for (int n = 0; n < 50; ++n) {
            std::string id = idOf(n);
            expected[id] = {"first " + std::to_string(n), 1000 + n, 1};
            ASSERT_EQ(store.put(id, sectionText(id, expected[id].note), 1000 + n, 1, 7), 0);
        }
        ASSERT_EQ(store.close(), 0);
    }
    expectStore(path, expected, "fifty sessions written whole");

    struct Step {
        const char *name;
        void (*change)(SessionStore &, std::map<std::string, Expected> &);
    };
    const Step steps[] = {
        {"a page's last access set in place",
         [](SessionStore &s, std::map<std::string, Expected> &x) {
             SessionEntry *e = s.find(idOf(7));
             e->lastAccess = 5000;
             s.touched(*e);
             x[idOf(7)].lastAccess = 5000;
         }},
        {"the first and the last session written in their places",
         [](SessionStore &s, std::map<std::string, Expected> &x) {
             for (int n : {0, 49}) {
                 x[idOf(n)] = {"again", 6000, 2};
                 s.put(idOf(n), sectionText(idOf(n), "again"), 6000, 2, 7);
             }
         }},
        {"a section grown past its room, moved to the end of the file",
         [](SessionStore &s, std::map<std::string, Expected> &x) {
             x[idOf(3)] = {std::string(600, 'x'), 7000, 3};
             s.put(idOf(3), sectionText(idOf(3), x[idOf(3)].note), 7000, 3, 7);
         }},
        {"one session gone and a new one in its number (a new id for a session)",
         [](SessionStore &s, std::map<std::string, Expected> &x) {
             s.remove(idOf(10));
             x.erase(idOf(10));
             x[idOf(100)] = {"new", 8000, 1};
             s.put(idOf(100), sectionText(idOf(100), "new"), 8000, 1, 7);
         }},
        {"a new session",
         [](SessionStore &s, std::map<std::string, Expected> &x) {
             x[idOf(101)] = {"newer", 9000, 1};
             s.put(idOf(101), sectionText(idOf(101), "newer"), 9000, 1, 7);
         }},
        {"two sessions gone",
         [](SessionStore &s, std::map<std::string, Expected> &x) {
             for (int n : {20, 101}) {
                 s.remove(idOf(n));
                 x.erase(idOf(n));
             }
         }},
    };
    for (const Step &step : steps) {
        SessionStore store;
        ASSERT_EQ(store.open(path), 0) << step.name;
        step.change(store, expected);
        ASSERT_EQ(store.close(), 0) << step.name;
        expectStore(path, expected, step.name);
    }
}

// An index whose records no longer match its CRC is made anew from the session file.
TEST(SessionIndex, ARecordChangedBehindTheStoresBackIsTakenFromTheFile) {
    ScratchDir dir;
    std::string path = dir.path + "/sessions";
    {
        SessionStore store;
        ASSERT_EQ(store.open(path), 0);
        for (int n = 0; n < 5; ++n) ASSERT_EQ(store.put(idOf(n), sectionText(idOf(n), "x"), 1000, 1, 7), 0);
        ASSERT_EQ(store.close(), 0);
        ASSERT_EQ(store.open(path), 0);
        SessionEntry *e = store.find(idOf(2));
        e->lastAccess = 4000;
        store.touched(*e);
        ASSERT_EQ(store.close(), 0);
    }
    std::string index = readFile(path + ".idx");
    index[64 + 2 * 64 + 45] ^= 1; // the last access of a record
    writeFile(path + ".idx", index);
    SessionStore store;
    ASSERT_EQ(store.open(path), 0);
    ASSERT_EQ(store.entries().size(), 5u);
    for (const SessionEntry &e : store.entries()) EXPECT_EQ(e.lastAccess, 0) << e.id.c_str();
}

} // namespace
