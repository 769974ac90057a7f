// Key index: a randomized run against std::map with the walker after every batch (random
// keys, ascending runs, keys rising above all others), and the
// block-level cases (split points, reuse of an emptied last entry, the 255-entry limit, sub
// files, backward steps after other searches, root splits in write-back mode).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/storage/dbm_internal.h"

namespace {

namespace fs = std::filesystem;
using Key = std::string;

// Each test gets its own temporary directory and a freshly initialised pool "LIB" in it. SetUp
// leaves the pool unopened, so a test calls open() before it creates or selects a file. TearDown
// closes the pools first and then removes the directory beneath them.
class IndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template must be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/kvdbm-index-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/lib";
        ASSERT_EQ(DBM_InitPool("LIB", path.c_str()), 0);
    }
    void TearDown() override {
        DBM_CloseAll();
        fs::remove_all(dir);
    }
    void open(char writeBack = ' ') {
        ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'U', writeBack), 0);
    }
    std::string dir, path;
};

// One file of the pool driven through the index operations.
struct IndexFile {
    int file;
    // Key length and data length in bytes. They size the two buffers and fix how much get() and
    // put() copy, so the strings passed in must be at least this long.
    int k, l;
    DbmSelection sel{};
    // Holds raw pointers into keyBuf and dataBuf. The buffers must not be resized after
    // construction, and a copied IndexFile would still point at the buffers of the first.
    DbmKeyPath path{};
    std::vector<uint8_t> keyBuf, dataBuf;

    IndexFile(int file, int k, int l) : file(file), k(k), l(l), keyBuf(k), dataBuf(l) {
        path.key = keyBuf.data();
        path.data = dataBuf.data();
    }
    void select() { ASSERT_EQ(DBM_Select("LIB", file, &sel), 0); }
    // Returns 0 when the key is present, 1 when it is absent and a negative code on failure. In
    // both non-negative cases the cursor in path is left at the key's place, and put, del, the
    // steps and the update continue from there. The key buffer is overwritten.
    int get(const Key &key) {
        select();
        std::memcpy(keyBuf.data(), key.data(), k);
        return DBM_IndexGet(&sel, &path);
    }
    // Search and insert as the access operations do; the result of the insert.
    int put(const Key &key, const std::string &data, bool load = false) {
        int rc = get(key);
        // Both 0 and 1 go on to the insert. A key that already has data is therefore refused by
        // the insert itself, with DBM_E_INDEX, and not by the search.
        if (rc < 0) return rc;
        std::memcpy(dataBuf.data(), data.data(), l);
        return load ? DBM_IndexLoad(&sel, &path) : DBM_IndexPut(&sel, &path);
    }
    // A key the search does not find gives 1 without a call to the delete, which works on the
    // entry the search has just located.
    int del(const Key &key) {
        int rc = get(key);
        if (rc != 0) return rc == 1 ? 1 : rc;
        return DBM_IndexDel(&sel, &path);
    }
    // The steps put the key they read into the same buffer that get() fills, so this gives the
    // last key read or asked for.
    Key current() const { return Key(reinterpret_cast<const char *>(keyBuf.data()), k); }
    std::string own() const { return std::string(reinterpret_cast<const char *>(path.own), l); }
    int check(DbmCheckReport *rep) {
        select();
        return DBM_CheckIndex(&sel, rep);
    }
    // Hands out a copy so that a test can hold several blocks at once, or compare one across later
    // operations, whatever happens to the buffers. A leaf is asked for with level byte 1 and the
    // level above it with 2. It uses the selection as it stands, so select() or get() must have
    // run before.
    DbmBlockBuffer block(int32_t blk, int levelByte) {
        DbmBlockBuffer *b = nullptr;
        EXPECT_EQ(DBM_BufGet('I', sel.pool, sel.index, levelByte, blk, &b), 0);
        DbmBlockBuffer copy;
        dbm_CopyBuffer(&copy, b);
        return copy;
    }
};

// Keys of k bytes ordered like n (big-endian n in the first min(k, 8) bytes).
Key numKey(int k, uint64_t n) {
    // Since the most significant byte comes first, comparing bytes gives the order of the numbers:
    // numKey(4, 1000) is 00 00 03 E8. With k below 8 the upper bytes of n are dropped, so n must
    // fit in k bytes.
    Key key(k, '\0');
    int w = std::min(k, 8);
    for (int i = 0; i < w; ++i) key[i] = static_cast<char>(n >> (8 * (w - 1 - i)));
    // The tail depends on n alone, so the same n gives the same key again. For n = 10 the byte at
    // index 8 is 'a' + 18, an 's'. It never decides the order, because different numbers already
    // differ in the first 8 bytes.
    for (int i = w; i < k; ++i) key[i] = static_cast<char>('a' + (n + i) % 26);
    return key;
}

// The data follows from the key, so a wrong entry shows up as wrong data. For "x" (0x78) and
// length 4 the bytes are 23 23 24 25, the first raised from 22 by the final OR. The key must not
// be empty and l must be at least 1.
std::string dataFor(const Key &key, int l) {
    std::string d(l, '\0');
    for (int i = 0; i < l; ++i) d[i] = static_cast<char>(key[i % key.size()] ^ (0x5A + i));
    d[0] = static_cast<char>(d[0] | 1); // never all zero
    return d;
}

struct Config {
    int k, l;
    int keys;      // distinct keys inserted over the run
    char writeBack;
    int minLevel;  // LEVEL the run must reach
};

class IndexModelTest : public IndexTest, public ::testing::WithParamInterface<Config> {};

// The map compares std::string keys as unsigned bytes, the order the index must keep, so it can
// predict the result of each insert, delete and step.
TEST_P(IndexModelTest, AgreesWithAMapAndStaysSound) {
    const Config cfg = GetParam();
    // The seed follows from the shape alone, so a failing shape draws the same random numbers on
    // the next run.
    const uint32_t seed = 20261221u + static_cast<uint32_t>(cfg.k * 1000 + cfg.l);
    std::printf("index model: seed %u, key %d, data %d, keys %d, mode '%c'\n", seed, cfg.k, cfg.l,
                cfg.keys, cfg.writeBack);
    std::mt19937_64 rng(seed);
    open(cfg.writeBack);
    ASSERT_EQ(DBM_CreateFile("LIB", 1, 'D', cfg.k, cfg.l, 'F', 0, 'F'), 0);
    ASSERT_EQ(DBM_CreateFile("LIB", 2, 'D', 16, 4, 'F', 0, 'F'), 0);
    IndexFile f(1, cfg.k, cfg.l), other(2, 16, 4);
    // Keys 1, 8, 15 up to 20994. The step loop below searches this file for numbers under 30000,
    // which gives hits, gaps and places behind the last key.
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(other.put(numKey(16, i * 7 + 1), "\x01xyz"), 0);

    std::map<Key, std::string> model;
    std::vector<Key> seen;
    // Four times as many numbers as keys to insert, so fresh draws stay mostly new. The rising
    // keys start at this value and so lie above each random one.
    uint64_t space = static_cast<uint64_t>(cfg.keys) * 4;
    // About one draw in three repeats a key inserted earlier. Deleted keys stay in seen, so such a
    // draw may meet a present key or one that was removed.
    auto randomKey = [&]() {
        if (!seen.empty() && rng() % 3 == 0) return seen[rng() % seen.size()];
        return numKey(cfg.k, rng() % space);
    };
    // The greatest key below the given one, which itself need not be present. With 10, 20 and 30
    // in the map, before(20) is 10, before(25) is 20 and before(10) is empty.
    auto before = [&](const Key &key) -> std::optional<Key> {
        auto it = model.lower_bound(key);
        if (it == model.begin()) return std::nullopt;
        return std::prev(it)->first;
    };

    int inserted = 0, batch = 0;
    uint64_t rising = 0;
    // With 100000 keys a batch is 2500 operations. A configuration needs at least 40 keys, since
    // below that a batch would be empty and the loop would not end.
    const int batchOps = cfg.keys / 40;
    while (inserted < cfg.keys) {
        for (int op = 0; op < batchOps; ++op) {
            // The draw splits into 60% single inserts, 15% deletes, 1% rising runs, 6% ascending
            // load runs and 18% stepping.
            int what = static_cast<int>(rng() % 100);
            if (what < 60) {
                Key key = randomKey();
                std::string data = dataFor(key, cfg.l);
                bool present = model.count(key) != 0;
                int rc = f.put(key, data);
                if (present) {
                    // The model keeps the old data here, so the final pass also shows that the
                    // refused insert changed nothing.
                    ASSERT_EQ(rc, DBM_E_INDEX) << "a second insert of a key with data";
                } else {
                    ASSERT_EQ(rc, 0);
                    model[key] = data;
                    seen.push_back(key);
                    // A key deleted and then inserted again is counted again.
                    ++inserted;
                }
            } else if (what < 75) {
                Key key = randomKey();
                bool present = model.erase(key) != 0;
                ASSERT_EQ(f.del(key), present ? 0 : 1);
            } else if (what < 76) {
                // Rising keys above every key so far, on both paths: the searches take the
                // rightmost leaf without a descent until it splits.
                const bool load = rng() % 2 == 0;
                for (int i = 0; i < 20; ++i) {
                    Key key = numKey(cfg.k, space + rising++);
                    std::string data = dataFor(key, cfg.l);
                    ASSERT_EQ(f.put(key, data, load), 0);
                    model[key] = data;
                    seen.push_back(key);
                    ++inserted;
                    if (i % 10 == 9) ASSERT_GE(f.get(randomKey()), 0); // a search elsewhere
                }
            } else if (what < 82) {
                // An ascending run on the load path.
                uint64_t n = rng() % space;
                // Gaps of 1 to 3 leave room between the keys. The modulo takes a run that reaches
                // the end of the range back to the lowest keys, so the load path also has to
                // insert in front of existing entries.
                for (int i = 0; i < 40; ++i, n += 1 + rng() % 3) {
                    Key key = numKey(cfg.k, n % space);
                    if (model.count(key)) continue;
                    std::string data = dataFor(key, cfg.l);
                    ASSERT_EQ(f.put(key, data, true), 0);
                    model[key] = data;
                    seen.push_back(key);
                    ++inserted;
                }
            } else {
                // Steps forward and backward from a search; other searches in between.
                Key start = randomKey();
                int rc = f.get(start);
                ASSERT_GE(rc, 0);
                ASSERT_EQ(rc == 0, model.count(start) != 0);
                // The place between two entries, held as the key just below it; empty means before
                // the first. With 10, 20 and 30, a search for 20 gives 20: a forward step reads
                // 30, while a backward step reads 20 itself and moves pos to 10, after which a
                // forward step reads 20 again.
                std::optional<Key> pos = rc == 0 ? std::optional<Key>(start) : before(start);
                for (int s = 0; s < 24; ++s) {
                    if (rng() % 4 == 0) {
                        // Only the cursor is put back after the other search. The key buffer and
                        // the rest of the path may have changed, so the next step has to find its
                        // entry from the cursor alone.
                        DbmCursor saved = f.path.cursor;
                        if (rng() % 2) other.get(numKey(16, rng() % 30000));
                        else f.get(randomKey());
                        f.path.cursor = saved;
                    }
                    f.select();
                    if (rng() % 2) {
                        auto it = pos ? model.upper_bound(*pos) : model.begin();
                        int r = DBM_IndexNext(&f.sel, &f.path);
                        if (it == model.end()) {
                            ASSERT_EQ(r, DBM_EOF);
                            // The model does not follow the position beyond an end, so the walk
                            // stops at the first DBM_EOF in either direction.
                            break;
                        }
                        ASSERT_EQ(r, 0);
                        ASSERT_EQ(f.current(), it->first);
                        ASSERT_EQ(f.own(), it->second);
                        pos = it->first;
                    } else {
                        int r = DBM_IndexPrev(&f.sel, &f.path);
                        if (!pos) {
                            ASSERT_EQ(r, DBM_EOF);
                            break;
                        }
                        ASSERT_EQ(r, 0) << "batch " << batch;
                        ASSERT_EQ(f.current(), *pos);
                        ASSERT_EQ(f.own(), model[*pos]);
                        pos = before(*pos);
                    }
                }
            }
        }
        ++batch;
        DbmCheckReport rep;
        ASSERT_EQ(f.check(&rep), 0) << rep.text;
        // The count leaves out the high key and any emptied entry kept as a separator, so it must
        // equal the size of the map.
        ASSERT_EQ(rep.keys, static_cast<int32_t>(model.size()));
    }
    // Every key once more, and a full scan from the first entry.
    f.select();
    // Guards the test itself: a run that stayed too shallow would not have exercised the splits of
    // inner blocks.
    ASSERT_GE(f.sel.index->level, cfg.minLevel);
    for (const auto &[key, data] : model) {
        ASSERT_EQ(f.get(key), 0);
        ASSERT_EQ(f.own(), data);
    }
    f.select();
    // Each pass of the loop checks the result of the step before it, and the last step must give
    // DBM_EOF. This relies on a filled index, since DBM_IndexFirst returns 1 on an empty one.
    int rc = DBM_IndexFirst(&f.sel, &f.path);
    for (const auto &[key, data] : model) {
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(f.current(), key);
        rc = DBM_IndexNext(&f.sel, &f.path);
    }
    ASSERT_EQ(rc, DBM_EOF);
    std::printf("index model: LEVEL %d after %d keys in %d batches\n", f.sel.index->level,
                inserted, batch);
    // What was written is what a fresh open reads.
    ASSERT_EQ(DBM_ClosePool("LIB"), 0);
    ASSERT_EQ(DBM_OpenPool("LIB", path.c_str(), 'I', ' '), 0);
    DbmCheckReport rep;
    ASSERT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
    // f.sel dates from before the close; check() selects again before it uses it.
    ASSERT_EQ(f.check(&rep), 0);
    ASSERT_EQ(rep.keys, static_cast<int32_t>(model.size()));
}

INSTANTIATE_TEST_SUITE_P(Shapes, IndexModelTest,
                         ::testing::Values(Config{64, 8, 100000, ' ', 3},
                                           Config{4, 4, 40000, 'W', 1},
                                           Config{128, 100, 12000, ' ', 3}),
                         [](const ::testing::TestParamInfo<Config> &info) {
                             // The test library needs unique names made of letters, digits and
                             // underscores, such as key64_data8_keys100000_writethrough.
                             const Config &c = info.param;
                             return "key" + std::to_string(c.k) + "_data" + std::to_string(c.l) +
                                    "_keys" + std::to_string(c.keys) +
                                    (c.writeBack == 'W' ? "_writeback" : "_writethrough");
                         });

TEST_F(IndexTest, NewFileAndThreeKeys) {
    open();
    ASSERT_EQ(DBM_CreateFile("LIB", 3, 'D', 8, 4, 'F', 0, 'F'), 0);
    IndexFile f(3, 8, 4);
    f.select();
    EXPECT_EQ(DBM_IndexFirst(&f.sel, &f.path), 1);
    EXPECT_EQ(f.get(numKey(8, 5)), 1);
    EXPECT_EQ(f.path.cursor.block, f.sel.index->start);
    EXPECT_EQ(f.path.cursor.offset, 0) << "before the high key";
    EXPECT_EQ(DBM_IndexNext(&f.sel, &f.path), DBM_EOF);
    EXPECT_EQ(f.put(Key(8, '\xFF'), "abcd"), DBM_E_ARG) << "the high key cannot be stored";

    for (int n : {10, 20, 30}) ASSERT_EQ(f.put(numKey(8, n), "data"), 0);
    ASSERT_EQ(f.get(numKey(8, 20)), 0);
    // Entries take 8 + 4 = 12 bytes, with key 10 at 0 and key 20 at 12. A hit leaves the cursor
    // behind the entry found, at 24, which is why the backward step below reads 20 again first. A
    // miss leaves it at the entry the key would precede.
    EXPECT_EQ(f.path.cursor.offset, 2 * 12);
    ASSERT_EQ(DBM_IndexPrev(&f.sel, &f.path), 0);
    EXPECT_EQ(f.current(), numKey(8, 20));
    ASSERT_EQ(DBM_IndexPrev(&f.sel, &f.path), 0);
    EXPECT_EQ(f.current(), numKey(8, 10));
    EXPECT_EQ(DBM_IndexPrev(&f.sel, &f.path), DBM_EOF);
    ASSERT_EQ(f.get(numKey(8, 10)), 0);
    ASSERT_EQ(DBM_IndexPrev(&f.sel, &f.path), 0);
    ASSERT_EQ(DBM_IndexNext(&f.sel, &f.path), 0);
    EXPECT_EQ(f.current(), numKey(8, 10)) << "a forward step after a backward one reads it again";

    // Update and delete of the entry found; the emptied last entry counts as absent.
    ASSERT_EQ(f.get(numKey(8, 30)), 0);
    std::memcpy(f.dataBuf.data(), "wxyz", 4);
    // The update takes its data from the data buffer and applies it to the entry found by the
    // search just before.
    ASSERT_EQ(DBM_IndexUpd(&f.sel, &f.path), 0);
    ASSERT_EQ(f.get(numKey(8, 30)), 0);
    EXPECT_EQ(f.own(), "wxyz");
    EXPECT_EQ(f.del(numKey(8, 20)), 0);
    EXPECT_EQ(f.del(numKey(8, 20)), 1);
    EXPECT_EQ(f.get(numKey(8, 20)), 1);
    f.select();
    ASSERT_EQ(DBM_IndexFirst(&f.sel, &f.path), 0);
    ASSERT_EQ(DBM_IndexNext(&f.sel, &f.path), 0);
    EXPECT_EQ(f.current(), numKey(8, 30));
    EXPECT_EQ(DBM_IndexNext(&f.sel, &f.path), DBM_EOF);
}

// Keys that differ only behind their first 8 bytes, and short keys, in every length the
// search compares apart: inserted shuffled over several levels, each is found, a key between
// two is not, and the walk gives them in byte order.
TEST_F(IndexTest, KeysAlikeUpFrontAndShortKeysKeepByteOrder) {
    open();
    int file = 10;
    for (int k : {4, 6, 9, 12, 15, 20}) {
        SCOPED_TRACE("key length " + std::to_string(k));
        ASSERT_EQ(DBM_CreateFile("LIB", ++file, 'D', k, 4, 'F', 0, 'F'), 0);
        IndexFile f(file, k, 4);
        // Byte values on both sides of 0x80, so that a signed compare would misorder them.
        auto keyOf = [&](int n) {
            // The last two bytes hold n * 2, so keys are distinct and end in an even byte. From 12
            // bytes on, the bytes between the eighth and those two are 7F, 80 or 81 by n % 3, so
            // byte order is no longer the order of n. Keys shorter than 8 repeat the two bytes of
            // n * 2 throughout.
            Key key(k, 'P');
            const int w = std::min(k, 8);
            for (int i = 0; i < k; ++i) {
                const int shift = 8 * ((k - 1 - i) % 2);
                if (i >= k - 2 || k < 8) key[i] = static_cast<char>((n * 2) >> shift);
                else if (i >= w) key[i] = static_cast<char>(0x7F + (n % 3));
            }
            return key;
        };
        std::vector<int> order;
        for (int n = 0; n < 3000; ++n) order.push_back(n);
        std::shuffle(order.begin(), order.end(), std::mt19937(k));
        for (int n : order) ASSERT_EQ(f.put(keyOf(n), dataFor(keyOf(n), 4)), 0) << n;
        // A block holds at most 255 entries, so 3000 keys must have split the root.
        EXPECT_GE(f.sel.index->level, 1);
        std::vector<Key> sorted;
        for (int n = 0; n < 3000; ++n) {
            EXPECT_EQ(f.get(keyOf(n)), 0) << n;
            sorted.push_back(keyOf(n));
        }
        Key between = keyOf(1500);
        // Key 1500 ends in 0B B8 and key 1501 in 0B BA; setting the lowest bit gives 0B B9, which
        // no stored key ends in.
        between[k - 1] = static_cast<char>(between[k - 1] | 1);
        EXPECT_EQ(f.get(between), 1);
        std::sort(sorted.begin(), sorted.end(), [](const Key &a, const Key &b) {
            return std::memcmp(a.data(), b.data(), a.size()) < 0;
        });
        f.select();
        ASSERT_EQ(DBM_IndexFirst(&f.sel, &f.path), 0);
        for (size_t i = 0; i < sorted.size(); ++i) {
            ASSERT_EQ(f.current(), sorted[i]) << i;
            ASSERT_EQ(DBM_IndexNext(&f.sel, &f.path), i + 1 < sorted.size() ? 0 : DBM_EOF);
        }
        DbmCheckReport rep{};
        EXPECT_EQ(f.check(&rep), 0);
    }
}

// The search of a block of 4-byte keys against a plain lower bound: every count an index
// block may hold, inner and leaf entry sizes, keys on both sides of 0x80000000 (unsigned
// order), each present key, each gap between two, and keys below and above them all.
TEST(IndexSearch, OneWordKeysFindTheirEntryOrTheirPlace) {
    for (int e : {8, 36}) {
        for (int count : {0, 1, 2, 3, 7, 8, 9, 55, 56, 128, 254, 255}) {
            // Combinations too big for a block are left out: 56 entries of 36 bytes take 2016
            // bytes and run, 128 of them do not.
            if (count * e > DBM_CONTENT_SIZE) continue;
            SCOPED_TRACE("entries of " + std::to_string(e) + ", count " + std::to_string(count));
            // The filler makes an overrun visible: a search for 0xFFFFFFFF that read beyond count
            // would step over 0xEEEEEEEE and report a place that is too high.
            std::vector<uint8_t> block(DBM_CONTENT_SIZE, 0xEE);
            std::vector<uint32_t> keys;
            for (int i = 0; i < count; ++i) {
                // Steps of 3 leave both neighbours of a key absent. Entry 85 is 0x7FFFFFFF and
                // entry 86 is 0x80000002, so with 128 entries the search for 0x80000000 misses and
                // must give place 86.
                const uint32_t key = 0x7FFFFF00u + static_cast<uint32_t>(i) * 3;
                keys.push_back(key);
                MEM_PutFW(block.data() + i * e, static_cast<int32_t>(key));
            }
            std::vector<uint32_t> asked = {0, 1, 0x7FFFFEFFu, 0xFFFFFFFFu, 0x80000000u};
            for (uint32_t key : keys) {
                asked.push_back(key);
                asked.push_back(key + 1);
                asked.push_back(key - 1);
            }
            for (uint32_t want : asked) {
                uint8_t key[4];
                MEM_PutFW(key, static_cast<int32_t>(want));
                // No valid place is negative, so a search that failed to set it would be noticed.
                int place = -1;
                const int hit = dbm_SearchBlock(block.data(), count, e, 4, key, &place);
                const auto at = std::lower_bound(keys.begin(), keys.end(), want);
                ASSERT_EQ(place, at - keys.begin()) << std::hex << want;
                ASSERT_EQ(hit, at != keys.end() && *at == want ? 1 : 0) << std::hex << want;
            }
        }
    }
}

TEST_F(IndexTest, SplitPointsOnTheInsertAndLoadPaths) {
    // Entries of 184 bytes: 11 fill a block (2024 of 2028 bytes).
    open();
    // The two counts add up to 12, the full block and the new key. Inserting 55 leaves 10 to 50,
    // 55 and 60 on the left and 70 to 100 with the high key on the right. Loading 105, above the
    // other keys, leaves the ten old keys together and moves only 105 and the high key; loading 95
    // splits as an insert does.
    struct Row {
        bool load;
        int newKey;    // the keys 10..100 and the high key fill the block
        int oldCount;  // entries left in the old block after the insert
        int newCount;
    } rows[] = {{false, 5, 6, 6}, {false, 95, 6, 6}, {false, 45, 6, 6}, {false, 55, 7, 5},
                {true, 105, 10, 2}, {true, 95, 6, 6}};
    int file = 10;
    for (const Row &r : rows) {
        ASSERT_EQ(DBM_CreateFile("LIB", file, 'D', 100, 84, 'F', 0, 'F'), 0);
        IndexFile f(file, 100, 84);
        for (int n = 10; n <= 100; n += 10) ASSERT_EQ(f.put(numKey(100, n), dataFor("x", 84)), 0);
        f.select();
        // Taken before the split. The old root keeps its block number and becomes the left leaf,
        // while START moves to a new root above it.
        int32_t root = f.sel.index->start;
        ASSERT_EQ(f.sel.index->level, 0);
        ASSERT_EQ(f.block(root, 1).count, 11);
        ASSERT_EQ(f.put(numKey(100, r.newKey), dataFor("y", 84), r.load), 0);
        f.select();
        ASSERT_EQ(f.sel.index->level, 1) << "the root split";
        DbmBlockBuffer left = f.block(root, 1);
        DbmBlockBuffer right = f.block(left.next, 1);
        EXPECT_EQ(left.count, r.oldCount) << "key " << r.newKey << " load " << r.load;
        EXPECT_EQ(right.count, r.newCount) << "key " << r.newKey << " load " << r.load;
        DbmCheckReport rep;
        EXPECT_EQ(f.check(&rep), 0) << rep.text;
        // The ten old keys and the new one; the high key is the twelfth entry but is not counted.
        EXPECT_EQ(rep.keys, 11);
        ++file;
    }
}

TEST_F(IndexTest, FullBlockReusesItsEmptiedLastEntry) {
    open();
    ASSERT_EQ(DBM_CreateFile("LIB", 4, 'D', 100, 84, 'F', 0, 'F'), 0);
    IndexFile f(4, 100, 84);
    // Ascending loads leave blocks of 10 keys behind; one more insert fills the first.
    for (int n = 1; n <= 25; ++n) ASSERT_EQ(f.put(numKey(100, n * 10), dataFor("x", 84), true), 0);
    // The first leaf now holds 10, 15, 20 up to 100, which is 11 entries and full.
    ASSERT_EQ(f.put(numKey(100, 15), dataFor("x", 84)), 0);
    f.select();
    ASSERT_EQ(f.sel.index->level, 1);
    int32_t root = f.sel.index->start;
    DbmBlockBuffer top = f.block(root, 2);
    // An entry of the upper block is the 100-byte key followed by the number of the block below,
    // so the first child stands at byte 100.
    int32_t first = MEM_GetFW(top.content() + 100);
    DbmBlockBuffer leaf = f.block(first, 1);
    ASSERT_EQ(leaf.count, 11);
    // A leaf with a successor ends in an ordinary key and not in the high key, so its last entry
    // can be deleted.
    ASSERT_NE(leaf.next, 0);
    Key sep(reinterpret_cast<const char *>(leaf.content() + 10 * 184), 100);
    // Delete the block's last key, then insert a key routed into this block.
    ASSERT_EQ(f.del(sep), 0);
    leaf = f.block(first, 1);
    EXPECT_EQ(leaf.count, 11) << "the last entry stays as the separator";
    DbmCounters c0, c1;
    DBM_PoolCounters("LIB", &c0);
    // Key 25 sorts below the emptied 100 and so goes to this full leaf. It takes the room of that
    // entry, which leaves 10, 15, 20, 25, 30 up to 90: still 11 entries, with 90 now last.
    ASSERT_EQ(f.put(numKey(100, 25), dataFor("y", 84)), 0);
    DBM_PoolCounters("LIB", &c1);
    EXPECT_EQ(c1.writes - c0.writes, 2u) << "the leaf and its parent, no split";
    leaf = f.block(first, 1);
    EXPECT_EQ(leaf.count, 11);
    top = f.block(root, 2);
    EXPECT_EQ(std::memcmp(top.content(), leaf.content() + 10 * 184, 100), 0)
        << "the parent's separator is the block's new last key";
    DbmCheckReport rep;
    EXPECT_EQ(f.check(&rep), 0) << rep.text;
    EXPECT_EQ(f.get(sep), 1);
    EXPECT_EQ(f.get(numKey(100, 25)), 0);
    EXPECT_EQ(f.get(numKey(100, 15)), 0);
}

TEST_F(IndexTest, TwoHundredFiftyFiveEntriesFillABlock) {
    open();
    // Entries of 5 bytes: 405 would fit by bytes, 255 is the limit.
    ASSERT_EQ(DBM_CreateFile("LIB", 5, 'D', 4, 1, 'F', 0, 'F'), 0);
    IndexFile f(5, 4, 1);
    for (int n = 1; n <= 254; ++n) ASSERT_EQ(f.put(numKey(4, n), "\x01"), 0);
    f.select();
    EXPECT_EQ(f.block(f.sel.index->start, 1).count, 255);
    EXPECT_EQ(f.sel.index->level, 0);
    // The 254 keys and the high key make 255 entries, so this one is the 256th and must split the
    // block.
    ASSERT_EQ(f.put(numKey(4, 1000), "\x01"), 0);
    f.select();
    EXPECT_EQ(f.sel.index->level, 1);
}

TEST_F(IndexTest, SubFilesShareTheMainIndex) {
    open();
    ASSERT_EQ(DBM_CreateMainFile("LIB", 20, 'D', 8, 0, 'F'), 0);
    ASSERT_EQ(DBM_CreateSubFile("LIB", 21, 'D', 20, 4, 0, 'F'), 0);
    ASSERT_EQ(DBM_CreateSubFile("LIB", 22, 'D', 20, 6, 0, 'F'), 0);
    // One main entry holds the key and both parts, 8 + 4 + 6 = 18 bytes; seen through file 20 its
    // data is 10 bytes long.
    IndexFile a(21, 8, 4), b(22, 8, 6), m(20, 8, 10);
    a.select();
    EXPECT_EQ(a.block(a.sel.index->start, 1).freeBytes, DBM_CONTENT_SIZE - 18)
        << "the root's free bytes follow the grown entry";
    ASSERT_EQ(a.put(numKey(8, 1), "aaaa"), 0);
    // Key 1 exists already, but the part belonging to file 22 is still empty, so this insert fills
    // it instead of being refused.
    ASSERT_EQ(b.put(numKey(8, 1), "bbbbbb"), 0);
    ASSERT_EQ(a.put(numKey(8, 2), "AAAA"), 0);
    EXPECT_EQ(b.get(numKey(8, 2)), 1) << "file 22's part of key 2 is empty";
    EXPECT_EQ(m.get(numKey(8, 2)), 0);
    // Deleting through one sub file empties its own part; the entry lives on for the other.
    ASSERT_EQ(a.del(numKey(8, 1)), 0);
    EXPECT_EQ(a.get(numKey(8, 1)), 1);
    ASSERT_EQ(b.get(numKey(8, 1)), 0);
    EXPECT_EQ(b.own(), "bbbbbb");
    b.select();
    ASSERT_EQ(DBM_IndexFirst(&b.sel, &b.path), 0);
    EXPECT_EQ(b.current(), numKey(8, 1));
    // Key 2 is in the shared index, but the step passes over it because file 22 has no data there.
    EXPECT_EQ(DBM_IndexNext(&b.sel, &b.path), DBM_EOF);
    // Sub files join only while the main index holds nothing but the high key.
    EXPECT_EQ(DBM_CreateSubFile("LIB", 23, 'D', 20, 4, 0, 'F'), DBM_E_ARG);
    DbmCheckReport rep;
    EXPECT_EQ(DBM_CheckPool("LIB", &rep), 0) << rep.text;
}

TEST_F(IndexTest, RootSplitReachesTheDiskAtOnceInWriteBackMode) {
    open('W');
    ASSERT_EQ(DBM_CreateFile("LIB", 6, 'D', 100, 84, 'F', 0, 'F'), 0);
    IndexFile f(6, 100, 84);
    // At most 11 entries fit in a block, so 40 keys force the root to split. The pool stays open
    // while the file is read below, so nothing seen there was written by a close.
    for (int n = 1; n <= 40; ++n) ASSERT_EQ(f.put(numKey(100, n), dataFor("z", 84)), 0);
    f.select();
    ASSERT_GE(f.sel.index->level, 1);
    // Read the table entry straight from the file: START and LEVEL are there already, and the
    // root they name is on disk.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> table(DBM_BLOCK_SIZE), root(DBM_BLOCK_SIZE);
    in.seekg(1 * DBM_BLOCK_SIZE);
    in.read(reinterpret_cast<char *>(table.data()), DBM_BLOCK_SIZE);
    // Block 1 holds the table, with 40 bytes per file after the first 20, so file 6 starts at byte
    // 260. START is read at offset 8 of the entry and LEVEL at 16.
    const uint8_t *e = table.data() + 20 + 6 * 40;
    EXPECT_EQ(MEM_GetFW(e + 8), f.sel.index->start);
    EXPECT_EQ(MEM_GetHW(e + 16), f.sel.index->level);
    // Widened before the multiplication so that a high block number cannot overflow 32 bits.
    in.seekg(int64_t{f.sel.index->start} * DBM_BLOCK_SIZE);
    in.read(reinterpret_cast<char *>(root.data()), DBM_BLOCK_SIZE);
    EXPECT_EQ(root[17], 4);
    // The block's own level byte counts from 1 at the leaves, so it is one more than LEVEL when
    // the block is the root.
    EXPECT_EQ(root[18], f.sel.index->level + 1);
}

} // namespace
