// The checkers of the record model and of result sets find a corrupted copy of a sound
// structure (a wrong field or subfield length, tags or codes out of order, an id list longer
// than its slots), and the store and read points stop the process at one.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/records/rec.h"
#include "server/records/result_sets.h"

namespace {

// A stored record: field 100 with indicators "1 " and subfields a and b, field 245 with
// plain data.
std::vector<uint8_t> soundRecord() {
    std::vector<uint8_t> b(REC_HEAD_SIZE, 0);
    b[9] = REC_INTERNAL;
    auto field = [&](const char *tag, const std::string &indicators, const std::vector<uint8_t> &data) {
        b.insert(b.end(), tag, tag + 3);
        uint8_t len[2];
        MEM_PutHW(len, static_cast<int>(indicators.size() + data.size()));
        b.insert(b.end(), len, len + 2);
        b.push_back(0);
        b.push_back(0);
        b.push_back(static_cast<uint8_t>(indicators.size()));
        b.insert(b.end(), indicators.begin(), indicators.end());
        b.insert(b.end(), data.begin(), data.end());
    };
    auto sub = [](char code, const std::string &text) {
        std::vector<uint8_t> s = {REC_SUBFIELD_MARK, static_cast<uint8_t>(code), 0, 0, 0, 0};
        MEM_PutHW(s.data() + 2, static_cast<int>(text.size()));
        s.insert(s.end(), text.begin(), text.end());
        return s;
    };
    std::vector<uint8_t> subs = sub('a', "Ada");
    std::vector<uint8_t> b2 = sub('b', "Lovelace");
    subs.insert(subs.end(), b2.begin(), b2.end());
    field("100", "1 ", subs);
    const std::string title = "Notes";
    field("245", "", std::vector<uint8_t>(title.begin(), title.end()));
    MEM_PutFW(b.data() + 4, static_cast<int32_t>(b.size()));
    return b;
}

Record view(std::vector<uint8_t> &bytes) {
    Record r{};
    r.id = 7;
    r.length = static_cast<uint32_t>(bytes.size());
    r.capacity = 0; // borrowed: REC_Free leaves it
    r.buffer = bytes.data();
    r.marker = bytes[10];
    return r;
}

// Offsets in soundRecord(): field 100 at 12 (its subfield a at 22, b at 31), field 245 at 45.
TEST(RecCheck, FindsEachCorruption) {
    std::vector<uint8_t> sound = soundRecord();
    Record r = view(sound);
    char why[160];
    ASSERT_EQ(REC_Check(&r, why, sizeof why), 0) << why;
    struct Case {
        const char *name;
        std::function<void(std::vector<uint8_t> &, Record &)> spoil;
    } cases[] = {
        {"field length one too long", [](auto &b, Record &) { MEM_PutHW(b.data() + 15, MEM_GetHW(b.data() + 15) + 1); }},
        {"field length one too short", [](auto &b, Record &) { MEM_PutHW(b.data() + 48, MEM_GetHW(b.data() + 48) - 1); }},
        {"subfield length past its field", [](auto &b, Record &) { MEM_PutHW(b.data() + 24, 40); }},
        {"subfield codes out of order", [](auto &b, Record &) { b[32] = 'A'; }},
        {"three indicators", [](auto &b, Record &) { b[19] = 3; }},
        {"tags out of order", [](auto &b, Record &) { std::memcpy(b.data() + 45, "099", 3); }},
        {"unmarked subfield", [](auto &b, Record &) { b[31] = 'x'; }},
        {"length beyond the capacity", [](auto &, Record &rec) { rec.capacity = rec.length - 1; }},
        {"length inside the head", [](auto &, Record &rec) { rec.length = 11; }},
        {"cut in a field head", [](auto &, Record &rec) { rec.length -= 10; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = sound;
        Record spoilt = view(bytes);
        c.spoil(bytes, spoilt);
        EXPECT_EQ(REC_Check(&spoilt, why, sizeof why), REC_E_ARGUMENT);
        EXPECT_NE(why[0], '\0');
    }
    // Subfields in any order are sound when the head carries "N".
    std::vector<uint8_t> unordered = sound;
    unordered[10] = REC_UNORDERED;
    unordered[32] = 'A';
    Record u = view(unordered);
    EXPECT_EQ(REC_Check(&u, why, sizeof why), 0) << why;
}

TEST(RecCheck, ResultSetChecker) {
    OwnedSet s;
    ASSERT_EQ(LST_Alloc(&s.set.ids, 4), 0);
    s.set.listOwned = 1;
    for (int32_t id : {30, 20, 10}) ASSERT_EQ(LST_Put(&s.set.ids, id), 0);
    char why[160];
    ASSERT_EQ(SET_Check(&s.set, why, sizeof why), 0) << why;
    const std::function<void(ResultSet &)> faults[] = {
        [](ResultSet &r) { r.ids.count = 5; },                   // more ids than slots
        [](ResultSet &r) { r.ids.ids[1] = -20; },                // a mark left behind
        [](ResultSet &r) { std::memset(r.pool, 'P', sizeof r.pool); },
        [](ResultSet &r) { r.query[SET_QUERY_LEN] = 'q'; },
        [](ResultSet &r) { r.listOwned = 2; },
    };
    for (const auto &spoil : faults) {
        ResultSet copy = s.set;
        std::vector<int32_t> ids(s.set.ids.ids, s.set.ids.ids + 4);
        copy.ids.ids = ids.data();
        spoil(copy);
        EXPECT_EQ(SET_Check(&copy, why, sizeof why), SET_E_NUMBER);
    }
}

#ifdef KV_CHECKS
TEST(RecCheckDeathTest, AFaultAtAStorePointStops) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    std::vector<uint8_t> bytes = soundRecord();
    MEM_PutHW(bytes.data() + 15, 200);
    Record r = view(bytes);
    EXPECT_DEATH(REC_Checked(&r, "store"), "REC: CHECK FAILED, record 7, store: field 100");
    ResultSet set{};
    int32_t ids[2] = {5, 0};
    set.ids = IdList{2, 2, ids};
    EXPECT_DEATH(SET_Checked(&set, "store"), "SET: CHECK FAILED, result set 0, store: id 0");
}
#endif

} // namespace
