/*
 * Checks the on-disk form of result sets by writing them with SET_Write and either comparing the
 * raw bytes or reading them back with SET_Read. The fixture gives each test its own temporary
 * directory with one file in it, which the helpers write, reread or overwrite. A record is a
 * 287-byte header followed by four bytes for each id held. Lists built into the fixture's two sets
 * are freed in TearDown, while sets that a test reads back successfully with ids are freed by that
 * test.
 */
#include "server/records/set_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "server/foundation/lst.h"

namespace {

class SetFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array, not a string
        // literal.
        char tmpl[] = "/tmp/setfile_test.XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir_ = tmpl;
        path_ = dir_ + "/sets";
    }
    void TearDown() override {
        for (ResultSet *s : {&a_, &b_})
            LST_Free(&s->ids);
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
    }

    // Builds the set by value; the copy the caller keeps owns the id list. With capacity 0 the
    // list stays as memset left it, with a null pointer.
    static ResultSet makeSet(const char *pool, int16_t file, int32_t number, const char *query,
                             std::vector<uint16_t> keys, char direction, int32_t capacity,
                             std::vector<int32_t> ids) {
        ResultSet s;
        memset(&s, 0, sizeof s);
        snprintf(s.pool, sizeof s.pool, "%s", pool);
        s.file = file;
        s.number = number;
        snprintf(s.query, sizeof s.query, "%s", query);
        for (size_t k = 0; k < keys.size() && k < SET_SORTKEYS; ++k)
            s.sortKeys[k] = keys[k];
        s.sortDirection = direction;
        if (capacity > 0) {
            // ASSERT macros return without a value, so helpers with a result must use EXPECT.
            EXPECT_EQ(0, LST_Alloc(&s.ids, capacity));
            for (int32_t id : ids)
                EXPECT_EQ(0, LST_Put(&s.ids, id));
        }
        return s;
    }

    // Writes the sets one after the other into a new file.
    void writeFile(std::initializer_list<const ResultSet *> sets) {
        BioFile f;
        BIO_Init(&f);
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_EQ(0, BIO_Open(&f, path_.c_str(), 'O', 'B'));
        for (const ResultSet *s : sets)
            ASSERT_EQ(0, SET_Write(s, &f));
        ASSERT_EQ(0, BIO_Close(&f));
    }

    std::vector<unsigned char> bytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    void writeBytes(const std::vector<unsigned char> &b) const {
        // Opening truncates the file, so a shorter case keeps no tail of the one before. The
        // destructor flushes the bytes before the next open.
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    // Reads one record from the start of the file into set.
    int readFirst(ResultSet *set) {
        BioFile f;
        BIO_Init(&f);
        EXPECT_EQ(0, BIO_Open(&f, path_.c_str(), 'I', 'B'));
        int rc = SET_Read(set, &f);
        BIO_Close(&f);
        return rc;
    }

    static void expectEqual(const ResultSet &want, const ResultSet &got) {
        EXPECT_STREQ(want.pool, got.pool);
        EXPECT_EQ(want.file, got.file);
        EXPECT_EQ(want.number, got.number);
        EXPECT_STREQ(want.query, got.query);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(want.sortKeys[k], got.sortKeys[k]) << k;
        EXPECT_EQ(0, got.sortKeys[3]); // not stored
        EXPECT_EQ(want.sortDirection, got.sortDirection);
        EXPECT_EQ(want.ids.capacity, got.ids.capacity);
        // Must stop on a mismatch, or the loop could index past the ids read.
        ASSERT_EQ(want.ids.count, got.ids.count);
        for (uint32_t i = 0; i < want.ids.count; ++i)
            EXPECT_EQ(want.ids.ids[i], got.ids.ids[i]) << i;
    }

    std::string dir_;
    std::string path_;
    // Zeroed at the start because TearDown hands both lists to LST_Free even when a test fills
    // only one.
    ResultSet a_{};
    ResultSet b_{};
};

TEST_F(SetFileTest, RecordLayoutByteForByte) {
    a_ = makeSet("BIBPOOL", 7, 42, "WRD=(tree)", {3, 2, 1, 9}, 'D', 10, {9, 5, -2});
    writeFile({&a_});
    std::vector<unsigned char> got = bytes();

    // Three ids of four bytes follow the header. The zero fill also requires the unused ends of
    // the pool and query fields to be zero.
    std::vector<unsigned char> want(287 + 12, 0);
    memcpy(want.data(), "BIBPOOL", 7);
    const unsigned char numbers[] = {
        0x00, 0x07,                         // file number
        0x00, 0x00, 0x00, 0x2A,             // set number
        0x00, 0x00, 0x00, 0x0A,             // capacity
        0x00, 0x00, 0x00, 0x03,             // count
        0x00, 0x03, 0x00, 0x02, 0x00, 0x01, // three sort keys
        'D',
    };
    // The pool takes bytes 0 to 11, these 21 bytes take 12 to 32, and the query starts at 33. The
    // fourth sort key, 9, must not appear.
    memcpy(want.data() + 12, numbers, sizeof numbers);
    memcpy(want.data() + 33, "WRD=(tree)", 10);
    // Ids keep their list order, high byte first; -2 becomes FF FF FF FE.
    const unsigned char ids[] = {0, 0, 0, 9, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFE};
    memcpy(want.data() + 287, ids, sizeof ids);
    EXPECT_EQ(want, got);
}

TEST_F(SetFileTest, RecordsReadBackEqual) {
    std::vector<int32_t> many;
    for (int32_t i = 3000; i > 0; --i)
        many.push_back(i * 7);
    std::string fullQuery(SET_QUERY_LEN, 'q');
    // Edge values: an 11-character pool that leaves one byte of its field, a negative file number
    // and the largest 16-bit key.
    a_ = makeSet("POOL_ELEVEN", -3, 5000, fullQuery.c_str(), {65535, 0, 0}, 'A', 3100, many);
    b_ = makeSet("P", 1, 1, "", {}, ' ', 1, {});
    writeFile({&a_, &b_});
    // Ids are stored by count, not capacity: 3000 of 3100 places give 12000 bytes, and the second
    // set's single free place adds none.
    EXPECT_EQ(287u + 4 * 3000 + 287, bytes().size());

    BioFile f;
    BIO_Init(&f);
    ASSERT_EQ(0, BIO_Open(&f, path_.c_str(), 'I', 'B'));
    // Left uninitialized, so SET_Read itself has to set every field compared below.
    ResultSet first;
    ResultSet second;
    ASSERT_EQ(0, SET_Read(&first, &f));
    ASSERT_EQ(0, SET_Read(&second, &f)); // the next record follows at once
    BIO_Close(&f);
    expectEqual(a_, first);
    expectEqual(b_, second);
    LST_Free(&first.ids);
    LST_Free(&second.ids);
}

TEST_F(SetFileTest, CapacityZeroIsTheHeaderAlone) {
    a_ = makeSet("BIB", 2, 17, "AUT=x", {1}, 'D', 0, {});
    writeFile({&a_});
    EXPECT_EQ(287u, bytes().size());
    ResultSet got;
    ASSERT_EQ(0, readFirst(&got));
    expectEqual(a_, got);
    EXPECT_EQ(nullptr, got.ids.ids);
}

TEST_F(SetFileTest, DamagedRecordsAreRefused) {
    a_ = makeSet("BIB", 2, 17, "AUT=x", {1}, 'D', 4, {8, 6, 4});
    writeFile({&a_});
    const std::vector<unsigned char> good = bytes();
    ResultSet got;

    struct Case {
        const char *what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"short header", {good.begin(), good.begin() + 200}});
    cases.push_back({"ids cut short", {good.begin(), good.end() - 1}});
    std::vector<unsigned char> overCount = good;
    // The count is at bytes 22 to 25, high byte first, so this changes its lowest byte.
    overCount[25] = 5; // count 5 above capacity 4
    cases.push_back({"count above capacity", overCount});
    std::vector<unsigned char> countNoList = good;
    memset(countNoList.data() + 18, 0, 4); // capacity 0 with count 3
    cases.push_back({"count without a list", countNoList});
    std::vector<unsigned char> negative = good;
    // Sets the sign bit: capacity 4 becomes 0x80000004.
    negative[18] = 0x80;
    cases.push_back({"negative capacity", negative});
    cases.push_back({"empty file", {}});

    for (const Case &c : cases) {
        writeBytes(c.bytes);
        // Clears what an earlier case left, so the checks below see only this read. A refused
        // record must leave no list, hence nothing is freed here.
        memset(&got, 0, sizeof got);
        EXPECT_EQ(-1, readFirst(&got)) << c.what;
        EXPECT_EQ(nullptr, got.ids.ids) << c.what;
        EXPECT_EQ(0u, got.ids.count) << c.what;
    }
}

TEST_F(SetFileTest, WriteFailureIsReported) {
    std::vector<int32_t> many(3000, 1);
    a_ = makeSet("BIB", 2, 17, "AUT=x", {1}, 'D', 3000, many);
    BioFile f;
    BIO_Init(&f);
    // Opening this device succeeds; only writes to it fail, with no space left.
    ASSERT_EQ(0, BIO_Open(&f, "/dev/full", 'O', 'B'));
    EXPECT_EQ(-1, SET_Write(&a_, &f)); // more than the stream buffers: the device refuses it
    BIO_Close(&f);
}

} // namespace
