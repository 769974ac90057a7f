// Raw memory, big-endian words, block arena, data buffers, linked lists and the allocation seam.
#include "server/foundation/mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies exactly length bytes instead of stopping at a zero byte, so a comparison notices a wrong
// length as well as wrong bytes. The allocated size plays no part.
std::string content(const DataBuffer &b) {
    return std::string(b.data, b.length);
}

// Switches the allocation seam off again whatever a test leaves behind.
class MemTest : public ::testing::Test {
protected:
    // GoogleTest runs this even after a failed ASSERT has left the test early, so an armed failure
    // cannot hit an allocation of the next test.
    void TearDown() override { MEM_TestFailAlloc(0); }
};

TEST_F(MemTest, RawAllocationEdges) {
    // A zero-size request gives null without any failure, so a null result means "no memory" only
    // when the size was above zero.
    EXPECT_EQ(MEM_Alloc(0), nullptr);
    EXPECT_EQ(MEM_Free(nullptr), nullptr);

    void *fresh = MEM_Realloc(nullptr, 16);
    ASSERT_NE(fresh, nullptr);
    std::memcpy(fresh, "0123456789abcdef", 16);
    // A resize may move the block, so from here on only the returned pointer counts; fresh must
    // not be used or freed again.
    char *grown = static_cast<char *>(MEM_Realloc(fresh, 4096));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(std::string(grown, 16), "0123456789abcdef");
    char *shrunk = static_cast<char *>(MEM_Realloc(grown, 4));
    ASSERT_NE(shrunk, nullptr);
    // Four bytes are left and no terminating zero among them, hence the explicit length.
    EXPECT_EQ(std::string(shrunk, 4), "0123");
    MEM_Free(shrunk);
    EXPECT_EQ(MEM_Realloc(nullptr, 0), nullptr);
}

TEST_F(MemTest, MoveShiftClearCompareAndTest) {
    char buf[16] = "abcdefgh";
    // Overlapping copies in both directions.
    EXPECT_EQ(MEM_Move(buf + 2, 6, buf), buf + 2);
    // The arguments are destination, length, source. "abcdef" lands at offset 2 behind the
    // untouched "ab"; a plain ascending byte copy would overwrite its own source and give
    // "abababab".
    EXPECT_EQ(std::string(buf, 8), "ababcdef");
    MEM_Move(buf, 6, buf + 2);
    EXPECT_EQ(std::string(buf, 8), "abcdefef");

    char sh[12] = "abcdef";
    // Moves 4 bytes by 2 places within the same memory: "abcd" goes to offset 2 and the first two
    // bytes stay, which gives "ababcd". A negative distance moves towards the front.
    EXPECT_EQ(MEM_Shift(sh, 4, 2), sh);
    EXPECT_EQ(std::string(sh, 6), "ababcd");
    MEM_Shift(sh + 2, 4, -2);
    EXPECT_EQ(std::string(sh, 6), "abcdcd");

    unsigned char clr[4] = {1, 2, 3, 4};
    EXPECT_EQ(MEM_Clear(clr, 3, 0x1FF), clr); // only the low 8 bits count
    EXPECT_EQ(clr[0], 0xFF);
    EXPECT_EQ(clr[2], 0xFF);
    // The length was 3, so the fourth byte has to keep its value.
    EXPECT_EQ(clr[3], 4);

    // Comparison is unsigned: 0x80 sorts above 0x7F.
    const unsigned char hi[] = {0x41, 0x80}, lo[] = {0x41, 0x7F};
    // With signed characters 0x80 would be -128 and sort below 0x7F, which is 127; the result
    // would turn round.
    EXPECT_GT(MEM_Compare(hi, 2, lo), 0);
    EXPECT_LT(MEM_Compare(lo, 2, hi), 0);
    EXPECT_EQ(MEM_Compare(hi, 1, lo), 0);
    // Nothing to compare counts as equal, even though the areas differ in their second byte.
    EXPECT_EQ(MEM_Compare(hi, 0, lo), 0);

    // The only nonzero byte is the last one, so the result shows exactly how far a test looks: 4
    // bytes miss it, 5 find it. MEM_TestFW looks at 4 bytes, so it finds the 7 only when it starts
    // one byte later.
    const unsigned char zeros[5] = {0, 0, 0, 0, 7};
    EXPECT_EQ(MEM_Test(zeros, 0), 0);
    EXPECT_EQ(MEM_Test(zeros, 4), 0);
    EXPECT_EQ(MEM_Test(zeros, 5), 1);
    EXPECT_EQ(MEM_TestFW(zeros), 0);
    EXPECT_EQ(MEM_TestFW(zeros + 1), 1);
}

TEST_F(MemTest, BigEndianWords) {
    // One value with the bytes expected for its 2-byte and its 4-byte form, most significant byte
    // first.
    struct Row {
        int32_t value;
        std::vector<unsigned char> half, full;
        int32_t halfBack; // what MEM_GetHW gives for the stored half word
    };
    // Reading a half word extends its sign. INT32_MAX is 0x7FFFFFFF, its low half 0xFFFF, and that
    // comes back as -1; INT32_MIN has a low half of zero and comes back as 0.
    const Row rows[] = {
        {-1, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {32767, {0x7F, 0xFF}, {0x00, 0x00, 0x7F, 0xFF}, 32767},
        {-32768, {0x80, 0x00}, {0xFF, 0xFF, 0x80, 0x00}, -32768},
        {300, {0x01, 0x2C}, {0x00, 0x00, 0x01, 0x2C}, 300},
        {258, {0x01, 0x02}, {0x00, 0x00, 0x01, 0x02}, 258},
        {-2, {0xFF, 0xFE}, {0xFF, 0xFF, 0xFF, 0xFE}, -2},
        {65537, {0x00, 0x01}, {0x00, 0x01, 0x00, 0x01}, 1}, // half word keeps the low 16 bits
        {INT32_MIN, {0x00, 0x00}, {0x80, 0x00, 0x00, 0x00}, 0},
        {INT32_MAX, {0xFF, 0xFF}, {0x7F, 0xFF, 0xFF, 0xFF}, -1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.value);
        // Odd offsets: no alignment is needed.
        unsigned char buf[7] = {};
        // The half word takes bytes 1 and 2, the full word bytes 3 to 6, which ends exactly at the
        // end of the array. Both calls return the address they wrote to.
        EXPECT_EQ(MEM_PutHW(buf + 1, r.value), buf + 1);
        EXPECT_EQ(std::vector<unsigned char>(buf + 1, buf + 3), r.half);
        EXPECT_EQ(MEM_GetHW(buf + 1), r.halfBack);
        EXPECT_EQ(MEM_PutFW(buf + 3, r.value), buf + 3);
        EXPECT_EQ(std::vector<unsigned char>(buf + 3, buf + 7), r.full);
        EXPECT_EQ(MEM_GetFW(buf + 3), r.value);
    }
}

TEST_F(MemTest, HalfWordRoundTripsEveryValue) {
    unsigned char buf[2];
    // The counter is wider than the half word so that it can reach 32768 and end the loop; a
    // 16-bit counter could not hold that value. ASSERT stops at the first mismatch instead of
    // reporting thousands.
    for (int32_t v = -32768; v <= 32767; ++v) {
        MEM_PutHW(buf, v);
        ASSERT_EQ(MEM_GetHW(buf), v);
    }
}

TEST_F(MemTest, ArenaPiecesFillChunksOfEightThousandBytes) {
    BlockArena *arena = MEM_BlkInit();
    ASSERT_NE(arena, nullptr);
    // A new arena holds no chunk yet; the first one is allocated when a piece is asked for.
    EXPECT_EQ(MEM_BlkSize(arena), 0u);

    // One-byte pieces take 4 bytes each: 2000 of them fill the first chunk exactly.
    char *first = static_cast<char *>(MEM_BlkAddr(arena, 1));
    ASSERT_NE(first, nullptr);
    char *last = first;
    for (int i = 1; i < 2000; ++i) {
        char *piece = static_cast<char *>(MEM_BlkAddr(arena, 1));
        ASSERT_EQ(piece, last + 4);
        last = piece;
    }
    // The size counts whole chunks, not the pieces handed out: 8000 usable bytes plus 8 more for
    // each chunk. Two chunks therefore give 16016 below.
    EXPECT_EQ(MEM_BlkSize(arena), 8008u);
    std::memset(first, 'x', 8000); // the whole chunk is usable

    char *next = static_cast<char *>(MEM_BlkAddr(arena, 1));
    ASSERT_NE(next, nullptr);
    // Piece 2001 finds the first chunk full and must lie outside it. Earlier pieces do not move
    // when a chunk is added.
    EXPECT_FALSE(next >= first && next < first + 8000);
    EXPECT_EQ(MEM_BlkSize(arena), 16016u);

    // The arena is passed by the address of its pointer so that the call can set it to null.
    // Pieces are not freed one by one; they go with the arena and must not be used afterwards.
    MEM_BlkFree(&arena);
    EXPECT_EQ(arena, nullptr);
    MEM_BlkFree(&arena); // null arena ignored
    MEM_BlkFree(nullptr);
}

TEST_F(MemTest, ArenaRoundsSizesAndLeavesTheRestOfAFullChunk) {
    // The step is the distance from a piece of the given size to the 4-byte piece asked for next,
    // which is the room the first one really took.
    struct Row {
        size_t size, step;
    };
    // Sizes are rounded up to a multiple of 4, so 13 bytes take 16. A request for 0 bytes takes no
    // room but still gives an address, the same one the next piece gets.
    const Row rows[] = {{1, 4}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {0, 0}, {13, 16}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.size);
        BlockArena *arena = MEM_BlkInit();
        char *a = static_cast<char *>(MEM_BlkAddr(arena, r.size));
        char *b = static_cast<char *>(MEM_BlkAddr(arena, 4));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(static_cast<size_t>(b - a), r.step);
        MEM_BlkFree(&arena);
    }

    // A piece that does not fit the rest opens a new chunk; the rest is not used again.
    BlockArena *arena = MEM_BlkInit();
    char *big = static_cast<char *>(MEM_BlkAddr(arena, 7000));
    // 7000 + 1004 = 8004, which is 4 bytes more than the chunk holds.
    char *over = static_cast<char *>(MEM_BlkAddr(arena, 1004));
    char *small = static_cast<char *>(MEM_BlkAddr(arena, 4));
    EXPECT_FALSE(over >= big && over < big + 8000);
    // The 1000 bytes left in the first chunk would be enough for this piece, yet it follows the
    // newest chunk's last piece.
    EXPECT_EQ(small, over + 1004);
    EXPECT_EQ(MEM_BlkSize(arena), 16016u);
    MEM_BlkFree(&arena);
}

TEST_F(MemTest, ArenaPiecesForPointersAreEightByteAligned) {
    struct Node {
        Node *next;
        int64_t value;
    };
    BlockArena *arena = MEM_BlkInit();
    char *small = static_cast<char *>(MEM_BlkAddr(arena, 4));
    // The 4-byte piece ends at offset 4, so 4 bytes are skipped to start the node at offset 8.
    // With a 16-byte node, tiny sits at 24 and ends at 28, and the second node has to skip again
    // to reach 32.
    auto *node = static_cast<Node *>(MEM_BlkAddr(arena, sizeof(Node)));
    char *tiny = static_cast<char *>(MEM_BlkAddr(arena, 2));
    auto *again = static_cast<Node *>(MEM_BlkAddr(arena, sizeof(Node)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % 8, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(again) % 8, 0u);
    EXPECT_EQ(reinterpret_cast<char *>(node), small + 8);
    EXPECT_EQ(tiny, reinterpret_cast<char *>(node) + sizeof(Node));
    node->next = again; // written through the sanitizer's alignment check
    again->value = -1;
    EXPECT_EQ(node->next->value, -1);
    // Small pieces are still packed 4 bytes apart.
    char *x = static_cast<char *>(MEM_BlkAddr(arena, 3));
    char *y = static_cast<char *>(MEM_BlkAddr(arena, 1));
    // The 3-byte piece is rounded to 4 and the next one follows at once; small pieces are not
    // pushed to an 8-byte boundary.
    EXPECT_EQ(y, x + 4);
    MEM_BlkFree(&arena);
}

TEST_F(MemTest, ArenaPieceAboveChunkSizeGetsAChunkOfItsOwn) {
    BlockArena *arena = MEM_BlkInit();
    char *small = static_cast<char *>(MEM_BlkAddr(arena, 100));
    char *huge = static_cast<char *>(MEM_BlkAddr(arena, 20000));
    ASSERT_NE(huge, nullptr);
    std::memset(huge, 'h', 20000);
    // The newest regular chunk stays in use behind the large piece.
    char *after = static_cast<char *>(MEM_BlkAddr(arena, 4));
    EXPECT_EQ(after, small + 100);
    // The large piece's chunk is exactly as big as the piece, again with 8 bytes added.
    EXPECT_EQ(MEM_BlkSize(arena), 8008u + 20008u);
    MEM_BlkFree(&arena);

    arena = MEM_BlkInit();
    // Here the large piece comes first, with no regular chunk to go on using, so the 4-byte piece
    // after it has to open one.
    ASSERT_NE(MEM_BlkAddr(arena, 9000), nullptr);
    ASSERT_NE(MEM_BlkAddr(arena, 4), nullptr);
    EXPECT_EQ(MEM_BlkSize(arena), 9008u + 8008u);
    MEM_BlkFree(&arena);
}

TEST_F(MemTest, ArenaReportsNoMemory) {
    // The failure is used up by the one allocation it hits, so the next MEM_BlkInit works without
    // switching the seam off.
    MEM_TestFailAlloc(1);
    EXPECT_EQ(MEM_BlkInit(), nullptr);

    BlockArena *arena = MEM_BlkInit();
    ASSERT_NE(arena, nullptr);
    for (int nth : {1, 2}) { // the chunk node, then its storage
        MEM_TestFailAlloc(nth);
        EXPECT_EQ(MEM_BlkAddr(arena, 8), nullptr);
        // The size stays 0 for both failures: a chunk whose node exists but whose storage could
        // not be had is not counted.
        EXPECT_EQ(MEM_BlkSize(arena), 0u);
    }
    // After two failed attempts the arena is still usable and needs no new MEM_BlkInit.
    EXPECT_NE(MEM_BlkAddr(arena, 8), nullptr);
    MEM_BlkFree(&arena);
}

TEST_F(MemTest, DataBufferInitClearFree) {
    DataBuffer b;
    MEM_DataInit(&b, 64);
    EXPECT_EQ(b.size, 64u);
    EXPECT_EQ(b.length, 0u);
    ASSERT_NE(b.data, nullptr);
    ASSERT_EQ(MEM_DataMove(&b, 3, "abc"), 0);
    // Clearing only sets the used length back; the storage and its size stay for the next content.
    // MEM_DataFree below gives up the storage as well.
    EXPECT_EQ(MEM_DataClear(&b), &b);
    EXPECT_EQ(b.length, 0u);
    EXPECT_EQ(b.size, 64u);
    EXPECT_EQ(MEM_DataFree(&b), &b);
    EXPECT_EQ(b.size, 0u);
    EXPECT_EQ(b.length, 0u);
    EXPECT_EQ(b.data, nullptr);
    // A freed buffer can be used again.
    ASSERT_EQ(MEM_DataMove(&b, 2, "xy"), 0);
    EXPECT_EQ(content(b), "xy");
    MEM_DataFree(&b);

    // An initial size of 0 allocates nothing, so there is nothing to free before b is set up
    // again.
    MEM_DataInit(&b, 0);
    EXPECT_EQ(b.size, 0u);
    EXPECT_EQ(b.data, nullptr);

    MEM_TestFailAlloc(1);
    MEM_DataInit(&b, 10);
    // A failed allocation shows in the buffer itself: size 0 and no data, the same state as after
    // an initial size of 0.
    EXPECT_EQ(b.size, 0u);
    EXPECT_EQ(b.data, nullptr);
}

TEST_F(MemTest, DataMoveGrowsToExactlyTheSizeNeeded) {
    DataBuffer b;
    MEM_DataInit(&b, 0);
    ASSERT_EQ(MEM_DataMove(&b, 5, "hello"), 0);
    EXPECT_EQ(b.size, 5u);
    ASSERT_EQ(MEM_DataMove(&b, 6, " world"), 0);
    // 5 bytes used plus 6 new ones make 11, with no reserve added; each further move that does not
    // fit allocates again.
    EXPECT_EQ(b.size, 11u);
    EXPECT_EQ(content(b), "hello world");
    // With length 0 the source may be null, and the buffer stays as it is.
    ASSERT_EQ(MEM_DataMove(&b, 0, nullptr), 0);
    EXPECT_EQ(b.size, 11u);
    MEM_DataFree(&b);

    // Room already there: no growth.
    MEM_DataInit(&b, 100);
    ASSERT_EQ(MEM_DataMove(&b, 3, "abc"), 0);
    EXPECT_EQ(b.size, 100u);
    MEM_DataFree(&b);
}

TEST_F(MemTest, DataExtGrowsInMultiplesOfStep) {
    struct Row {
        uint32_t initial, used, n, step, size; // size after the call
    };
    // Growth adds whole steps to the present size. With 64 bytes of which 60 are used, 200 more
    // need 260; 196 are missing, so 4 steps of 64 are added and the size becomes 320.
    const Row rows[] = {
        {0, 0, 10, 64, 64},     // no storage: step bytes
        {0, 0, 100, 64, 128},   // no storage, more than one step
        {64, 60, 4, 64, 64},    // fits
        {64, 60, 5, 64, 128},   // one step more
        {64, 60, 200, 64, 320}, // several steps at once
        {10, 10, 1, 1, 11},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.initial << "/" << r.used << "+" << r.n);
        DataBuffer b;
        MEM_DataInit(&b, r.initial);
        std::string before(r.used, 'q');
        if (r.used > 0) {
            ASSERT_EQ(MEM_DataMove(&b, r.used, before.data()), 0);
        }
        // Only makes room for n bytes behind the used ones; the used length and the content do not
        // change.
        ASSERT_EQ(MEM_DataExt(&b, r.n, r.step), 0);
        EXPECT_EQ(b.size, r.size);
        EXPECT_EQ(content(b), before);
        MEM_DataFree(&b);
    }

    DataBuffer b;
    MEM_DataInit(&b, 0);
    ASSERT_EQ(MEM_DataMoveX(&b, 3, 16, "abc"), 0);
    // 3 + 15 = 18 bytes do not fit into the 16 from the first call, so one more step makes 32.
    ASSERT_EQ(MEM_DataMoveX(&b, 15, 16, "defghijklmnopqr"), 0);
    EXPECT_EQ(b.size, 32u);
    EXPECT_EQ(content(b), "abcdefghijklmnopqr");
    MEM_DataFree(&b);
}

TEST_F(MemTest, DataFillPadsAtTheEndOrTheFront) {
    struct Row {
        const char *initial;
        uint32_t target;
        char side;
        const char *result;
    };
    // The side says where the text stays: 'R' keeps it at the right and pads in front, 'L' keeps
    // it at the left and pads behind. A target below the present length cuts nothing.
    const Row rows[] = {
        {"12", 5, 'R', "00012"}, {"12", 5, 'L', "12000"}, {"12", 2, 'R', "12"},
        {"12", 1, 'L', "12"},    {"", 3, 'R', "000"},     {nullptr, 4, 'L', "0000"},
        {nullptr, 2, 'R', "00"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << (r.initial ? r.initial : "(none)") << " " << r.side);
        DataBuffer b;
        MEM_DataInit(&b, 0);
        // A null text stands for a buffer without storage, while "" has 2 bytes of storage but no
        // content; filling must cope with both.
        if (r.initial != nullptr) {
            MEM_DataInit(&b, 2);
            MEM_DataMove(&b, static_cast<uint32_t>(std::strlen(r.initial)), r.initial);
        }
        ASSERT_EQ(MEM_DataFill(&b, r.target, '0', r.side), 0);
        EXPECT_EQ(content(b), r.result);
        EXPECT_GE(b.size, b.length);
        MEM_DataFree(&b);
    }
}

// A growth that fails leaves storage and content as they were.
TEST_F(MemTest, FailedDataGrowthKeepsBufferAndContent) {
    struct Row {
        const char *name;
        int (*grow)(DataBuffer *);
        // Ext only reserves, so the length stays 6; the moves append 100 bytes to 6; the fills
        // take 100 as the total length.
        uint32_t lengthAfter; // used length once the call succeeds
    };
    const Row rows[] = {
        {"Ext", [](DataBuffer *b) { return MEM_DataExt(b, 100, 16); }, 6},
        {"Move", [](DataBuffer *b) { return MEM_DataMove(b, 100, std::string(100, 'z').data()); },
         106},
        {"MoveX",
         [](DataBuffer *b) { return MEM_DataMoveX(b, 100, 16, std::string(100, 'z').data()); },
         106},
        {"FillEnd", [](DataBuffer *b) { return MEM_DataFill(b, 100, '.', 'L'); }, 100},
        {"FillFront", [](DataBuffer *b) { return MEM_DataFill(b, 100, '.', 'R'); }, 100},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        DataBuffer b;
        // Only 2 of the 8 bytes are free after "record", so every call in the table has to
        // allocate and meets the failure.
        MEM_DataInit(&b, 8);
        ASSERT_EQ(MEM_DataMove(&b, 6, "record"), 0);
        char *storage = b.data;

        MEM_TestFailAlloc(1);
        EXPECT_EQ(r.grow(&b), -1);
        EXPECT_EQ(b.data, storage);
        EXPECT_EQ(b.size, 8u);
        EXPECT_EQ(content(b), "record");

        // Nothing broken: the same call works once memory is there.
        EXPECT_EQ(r.grow(&b), 0);
        EXPECT_EQ(b.length, r.lengthAfter);
        MEM_DataFree(&b);

        // Without storage a failure leaves the buffer empty and usable.
        MEM_DataInit(&b, 0);
        MEM_TestFailAlloc(1);
        EXPECT_EQ(r.grow(&b), -1);
        EXPECT_EQ(b.size, 0u);
        EXPECT_EQ(b.length, 0u);
        EXPECT_EQ(b.data, nullptr);
    }
}

TEST_F(MemTest, DataGrowthBeyondFourGigabytesFails) {
    DataBuffer b;
    MEM_DataInit(&b, 16);
    MEM_DataMove(&b, 10, "0123456789");
    // 10 + 4294967290 passes the 32-bit limit and would wrap to 4, which seems to fit into 16
    // bytes. The sum has to be checked before it is used.
    EXPECT_EQ(MEM_DataExt(&b, UINT32_MAX - 5, 64), -1);
    // The source is far shorter than the length given, so the call must refuse before it reads any
    // of it.
    EXPECT_EQ(MEM_DataMove(&b, UINT32_MAX - 5, "x"), -1);
    EXPECT_EQ(content(b), "0123456789");
    EXPECT_EQ(b.size, 16u);
    MEM_DataFree(&b);
}

// Collects the values from first to the end and checks each back link on the way. The argument
// must be the head of its list, because the first node is expected to have no predecessor.
std::vector<intptr_t> forward(const ListNode *first) {
    std::vector<intptr_t> v;
    const ListNode *last = nullptr;
    for (const ListNode *n = first; n != nullptr; n = n->next) {
        EXPECT_EQ(n->prev, last);
        v.push_back(n->value);
        last = n;
    }
    return v;
}

TEST_F(MemTest, LinkedListAddPushAndFree) {
    ListNode *list = nullptr;
    int a = 1, b = 2;
    ASSERT_EQ(MEM_LListAdd(&list, &a), 0);
    ASSERT_EQ(MEM_LListAdd(&list, &b), 0);
    // MEM_LListAdd appends at the end and MEM_LListPush puts a node in front and moves the head,
    // so the order becomes 7, a, b.
    ASSERT_EQ(MEM_LListPush(&list, 7), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->value, 7);
    EXPECT_EQ(list->next->data, &a);
    EXPECT_EQ(list->next->next->data, &b);
    EXPECT_EQ(forward(list).size(), 3u);

    // Freeing from the middle frees the whole list (the leak checker sees any left).
    ListNode *middle = list->next;
    EXPECT_EQ(MEM_LListFree(middle), middle);
    EXPECT_EQ(MEM_LListFree(nullptr), nullptr);

    ListNode *pushed = nullptr;
    // Each push goes in front of the one before, so 3, 2, 1 reads back as 1, 2, 3.
    for (intptr_t v : {3, 2, 1})
        ASSERT_EQ(MEM_LListPush(&pushed, v), 0);
    EXPECT_EQ(forward(pushed), (std::vector<intptr_t>{1, 2, 3}));
    MEM_LListFree(pushed);
}

TEST_F(MemTest, LinkedListFailureLeavesListAsItWas) {
    ListNode *list = nullptr;
    MEM_TestFailAlloc(1);
    // On an empty list a failure must leave the head null; further down the same is checked for a
    // list that already has a node, at the front and at the end.
    EXPECT_EQ(MEM_LListAdd(&list, nullptr), -1);
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(MEM_LListPush(&list, 5), 0);
    MEM_TestFailAlloc(1);
    EXPECT_EQ(MEM_LListPush(&list, 6), -1);
    MEM_TestFailAlloc(1);
    EXPECT_EQ(MEM_LListAdd(&list, nullptr), -1);
    EXPECT_EQ(forward(list), (std::vector<intptr_t>{5}));
    MEM_LListFree(list);
}

TEST_F(MemTest, FaultSeamFailsOnlyTheNthAllocation) {
    // MEM_Alloc and MEM_Realloc share one count: the resize of null is the second allocation, the
    // next MEM_Alloc the third, and the fourth works again.
    MEM_TestFailAlloc(3);
    void *one = MEM_Alloc(8);
    void *two = MEM_Realloc(nullptr, 8);
    void *three = MEM_Alloc(8);
    void *four = MEM_Alloc(8);
    EXPECT_NE(one, nullptr);
    EXPECT_NE(two, nullptr);
    EXPECT_EQ(three, nullptr);
    EXPECT_NE(four, nullptr);
    MEM_TestFailAlloc(1);
    EXPECT_EQ(MEM_Realloc(one, 64), nullptr); // a failed resize keeps the old block
    // Frees the block that the failed resize left with the caller; without this it would leak.
    MEM_Free(one);
    MEM_Free(two);
    MEM_Free(four);
    MEM_TestFailAlloc(1);
    // Zero cancels the failure armed just before, which is what TearDown relies on.
    MEM_TestFailAlloc(0);
    void *five = MEM_Alloc(8);
    EXPECT_NE(five, nullptr);
    MEM_Free(five);
}

} // namespace
