// Issue groups, the binding test and binding volumes, and the item transfer record, on titles
// and subscriptions made for each test on the demo pool.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/records/field_references.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/acquisitions/req_ser.h"
#include "server/requests/acquisitions/req_z30.h"
#include "server/requests/acquisitions/tests/acq_support.h"
#include "server/services/utl.h"

namespace {

class SerialGroups : public AcqPool {};

// Makes ITEMS the current file and leaves it so, because ACC_GetSeq is given COMM.current_file.
// Its answer is not looked at: a lookup that writes nothing gives 0, which is why tests assert a
// non-zero sequence before they build on it.
long sequenceOf(int32_t item) {
    UTL_SetFile("ITEMS");
    long title = 0, sequence = 0;
    ACC_GetSeq(COMM.current_file, "BIBLS", nullptr, static_cast<uint32_t>(item), &title, &sequence);
    return sequence;
}

// Each construction stores a new title with two subscriptions, both at ZB and different only in
// vendor. The vendor number is thus what tells their groups apart in the expected texts.
struct Title {
    int32_t id = 0, sub1 = 0, sub2 = 0;
    Title() {
        id = AcqStore("BIBLS", {{"245/00$a", AcqUnique("Serial ")}});
        sub1 = AcqStore("ABONN", {{"BIB", AcqId(id)}, {"VEN", "000000001"}, {"SUB", "ZB"}});
        sub2 = AcqStore("ABONN", {{"BIB", AcqId(id)}, {"VEN", "000000002"}, {"SUB", "ZB"}});
    }
    // Stores an item and gives its id. Subscription 0 leaves out ABO$L and a null arrived leaves
    // out A02$b; both absences are cases of their own in the tests, so they must not become empty
    // fields.
    int32_t item(int32_t subscription, const char *volume, const char *no, const char *year,
                 const char *expected, const char *arrived = nullptr) {
        AcqFields f{{"BIB", AcqId(id)},
                    {"SUB", "ZB"},
                    {"A82", volume},
                    {"A70", no},
                    {"A85", year},
                    {"A73", expected},
                    {"125", std::string("v.") + volume + " no." + no}};
        if (subscription != 0) f.push_back({"ABO$L", AcqId(subscription)});
        if (arrived != nullptr) f.push_back({"A02$b", arrived});
        return AcqStore("ITEMS", f);
    }
};

// Turns a group into one line of text, so that a failed comparison shows the whole group. The
// sequences are sorted in a copy: 2, 1 in the group reads "seq 1 2", and the group's own list
// keeps its order.
std::string describe(VirtualIssue *g) {
    std::vector<long> seq(g->sequences.ids, g->sequences.ids + g->sequences.count);
    std::sort(seq.begin(), seq.end());
    std::string s = std::string(g->description) + " items " + std::to_string(g->items) +
                    " arrived " + std::to_string(g->arrived) + " expected " + g->expected +
                    " arrival " + g->arrival + " vendor " + std::to_string(g->vendor) + " seq";
    for (long v : seq)
        s += " " + std::to_string(v);
    return s;
}

// The groups are turned into strings before SER_CloseVirtualIssues, as the chain must not be
// walked after that call. The result is sorted, so the tests do not depend on the order of the
// chain. A failure is reported with EXPECT, since ASSERT cannot be used in a function that returns
// a value.
std::vector<std::string> groupsOf(long title, const char *mode) {
    VirtualIssue *first = nullptr;
    EXPECT_EQ(SER_OpenVirtualIssues(title, &first, mode, nullptr), 0);
    std::vector<std::string> out;
    for (VirtualIssue *g = first; g != nullptr; g = g->next)
        out.push_back(describe(g));
    SER_CloseVirtualIssues(0);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(SerialGroups, ItemsOfOneIssueFormOneGroup) {
    Title t;
    int32_t a = t.item(t.sub1, "12", "3", "2004", "20040301");
    int32_t b = t.item(t.sub2, "12", "3", "2004", "20040302", "20040310");
    t.item(0, "12", "3", "2004", "20040301"); // no subscription: in no group
    int32_t c = t.item(t.sub1, "12", "4", "2004", "20040401");
    std::string sa = std::to_string(sequenceOf(a)), sb = std::to_string(sequenceOf(b)),
                sc = std::to_string(sequenceOf(c));
    // With a sequence of 0 the expected texts below would be built on a failed lookup.
    ASSERT_NE(sa, "0");
    // The expected date is that of the item read last: the link lists the newest first.
    EXPECT_EQ(
        groupsOf(t.id, ""),
        (std::vector<std::string>{
            "v.12 no.3 items 2 arrived 1 expected 20040301 arrival 20040310 vendor 0 seq " + sa +
                " " + sb,
            "v.12 no.4 items 1 arrived 0 expected 20040401 arrival 00000000 vendor 0 seq " + sc}));
    // With "SUBLIB" volume 12 number 3 falls into two groups, one for each subscription, although
    // both are at ZB. The vendor is then filled in (1 and 2), while the groups of the empty mode
    // show 0, even number 4 with its single item.
    EXPECT_EQ(
        groupsOf(t.id, "SUBLIB"),
        (std::vector<std::string>{
            "v.12 no.3 items 1 arrived 0 expected 20040301 arrival 00000000 vendor 1 seq " + sa,
            "v.12 no.3 items 1 arrived 1 expected 20040302 arrival 20040310 vendor 2 seq " + sb,
            "v.12 no.4 items 1 arrived 0 expected 20040401 arrival 00000000 vendor 1 seq " + sc}));

    // Filter 0 takes the whole group, 1 the arrived items (b), 2 those still expected (a). An
    // unknown filter such as 7 finds nothing but still answers 0. Expected sequences are written
    // in ascending order, since the result is sorted before the comparison; a was stored before b.
    struct Row {
        const char *mode;
        int filter;
        std::vector<long> expected;
    } rows[] = {
        {"", 0, {sequenceOf(a), sequenceOf(b)}},
        {"", 1, {sequenceOf(b)}},
        {"", 2, {sequenceOf(a)}},
        {"", 7, {}},
        {"SUBLIB", 0, {sequenceOf(a)}},
    };
    for (const Row &r : rows) {
        IdList list{};
        LST_Alloc(&list, 0);
        EXPECT_EQ(SER_GetIssueSequences(t.id, sequenceOf(a), r.mode, r.filter, &list), 0);
        std::vector<long> got(list.ids, list.ids + list.count);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, r.expected) << r.mode << " " << r.filter;
        LST_Free(&list);
    }
    // All items of the group of b arrived: filter 2 finds none.
    IdList list{};
    LST_Alloc(&list, 0);
    // Under "SUBLIB" b stands alone in its group, so a, which has not arrived, is not picked up
    // here as it is with the empty mode.
    EXPECT_EQ(SER_GetIssueSequences(t.id, sequenceOf(b), "SUBLIB", 2, &list), 0);
    EXPECT_EQ(list.count, 0u);
    LST_Free(&list);
    int32_t empty = AcqStore("BIBLS", {{"245/00$a", "No items"}});
    // Starts as a non-null value that is not dereferenced, so the check for nullptr proves that
    // the call itself clears the pointer when a title has no items.
    VirtualIssue *none = reinterpret_cast<VirtualIssue *>(1);
    EXPECT_EQ(SER_OpenVirtualIssues(empty, &none, "", nullptr), 0);
    EXPECT_EQ(none, nullptr);
    SER_CloseVirtualIssues(0);
}

TEST_F(SerialGroups, BindingWaitsForLoansHoldsAndArrival) {
    Title t;
    int32_t item = t.item(t.sub1, "7", "1", "2004", "20040101", "20040105");
    int32_t open = t.item(t.sub1, "7", "2", "2004", "20040201");
    // Has an arrival date but no subscription, so the missing subscription is the sole reason for
    // the answer expected below.
    int32_t loose = AcqStore("ITEMS", {{"BIB", AcqId(t.id)}, {"A02$b", "20040105"}});
    // Reads the item afresh for each check and frees it again. As a side effect ITEMS is the
    // current file afterwards, so code that goes on with another file has to set it again.
    auto test = [](int32_t id) {
        UTL_SetFile("ITEMS");
        Record rec{};
        EXPECT_EQ(UTL_ReadRecord(static_cast<uint32_t>(id), &rec), 0);
        int rc = SER_ItemForBinding(&rec);
        REC_Free(&rec);
        return rc;
    };
    EXPECT_EQ(test(item), 0);
    EXPECT_EQ(test(open), SER_BIND_NOT_ARRIVED);
    EXPECT_EQ(test(loose), SER_BIND_NO_SUBSCRIPTION);
    // Holds: only a waiting one (status B or S, ending today or later; today is 10 March 2026).
    struct Row {
        const char *status, *end;
        int expected;
    } rows[] = {{"A", "20261231", 0},
                {"B", "20260309", 0},
                {"B", "20260310", SER_BIND_HOLDS},
                {"S", "20270101", SER_BIND_HOLDS}};
    // Every row gets an item of its own; on a shared item the hold of the third row would still
    // block in the fourth. With today at 20260310, a hold ending 20260309 is over and one ending
    // 20260310 still counts, so the end date is inclusive.
    for (const Row &r : rows) {
        int32_t single = t.item(t.sub1, "8", r.end, "2004", "20040101", "20040105");
        AcqStore("HOLDS", {{"BIB$L", AcqId(t.id)},
                           {"BOR$L", "000000001"},
                           {"ITM$L", AcqId(single)},
                           {"100", r.status},
                           {"106", r.end}});
        EXPECT_EQ(test(single), r.expected) << r.status << " " << r.end;
    }
    // A loan to a borrower blocks; a routing record without one does not.
    int32_t lent = t.item(t.sub1, "9", "1", "2004", "20040101", "20040105");
    UTL_SetFile("LOANS");
    Record loan{};
    ASSERT_EQ(REC_Init(&loan, REC_MaxRecLen(), REC_EXTERNAL), 0);
    // The loan record carries the id of the item it belongs to, and so it is built here field by
    // field and read back below with the item's id.
    loan.id = static_cast<uint32_t>(lent);
    RCS_Put(&loan, "ITM$L", AcqId(lent).c_str());
    RCS_Put(&loan, "RTL$L", "000000001");
    // REC_Prepare comes before the insert, and just a negative answer counts as failure; zero and
    // positive ones pass.
    ASSERT_EQ(REC_Prepare(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &loan, 'N') < 0,
              false);
    ASSERT_EQ(REC_Insert(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &loan), 0);
    EXPECT_EQ(test(lent), 0);
    REC_Free(&loan);
    // The check just made left ITEMS as the current file. Without this line the read below would
    // fetch the item and not its loan.
    UTL_SetFile("LOANS");
    ASSERT_EQ(UTL_ReadRecord(static_cast<uint32_t>(lent), &loan), 0);
    // The borrower is the one thing added to the record, so the change from 0 to SER_BIND_ON_LOAN
    // comes from BOR$L alone.
    RCS_Put(&loan, "BOR$L", "000000001");
    ASSERT_EQ(UTL_UpdateRecord(&loan), 0);
    REC_Free(&loan);
    EXPECT_EQ(test(lent), SER_BIND_ON_LOAN);
}

// Gives each volume as "value:number of items", sorted. A null or empty sub, year or copy sets no
// filter. The strings are made before SER_FreeVolumesForBinding, after which the chain must not be
// used.
std::vector<std::string> volumesOf(long title, const char *sub, const char *year,
                                   const char *copy) {
    BindingVolume *first = nullptr;
    EXPECT_EQ(SER_BuildVolumesForBinding(&first, title, sub, year, copy), 0);
    std::vector<std::string> out;
    for (BindingVolume *v = first; v != nullptr; v = v->next)
        out.push_back(v->value + ":" + std::to_string(v->items.count));
    SER_FreeVolumesForBinding(nullptr);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(SerialGroups, BindingVolumesByYearOrByVolume) {
    Title t;
    // Of the five items stored here four have arrived, and three of those have a year. By year
    // that gives 2004 with two items and 2005 with one; the item that has not arrived and the one
    // without a year are in no volume.
    t.item(t.sub1, "1", "1", "2004", "20040101", "20040105");
    t.item(t.sub1, "1", "2", "2004", "20040201", "20040205");
    t.item(t.sub2, "2", "1", "2005", "20050101", "20050105");
    t.item(t.sub1, "2", "2", "2005", "20050201"); // not arrived
    AcqStore("ITEMS", {{"BIB", AcqId(t.id)},
                       {"ABO$L", AcqId(t.sub1)},
                       {"A82", "3"},
                       {"A02$b", "20060105"},
                       {"A83", "1"}}); // no year
    // Without a schedule: by year.
    EXPECT_EQ(volumesOf(t.id, nullptr, nullptr, nullptr),
              (std::vector<std::string>{"2004:2", "2005:1"}));
    EXPECT_EQ(volumesOf(t.id, "", "2004", ""), (std::vector<std::string>{"2004:2"}));
    // A sublibrary without matching items is no error: the answer is 0 and the list is empty.
    EXPECT_EQ(volumesOf(t.id, "ZW", nullptr, nullptr), (std::vector<std::string>{}));
    // With "V" in 200 of its schedule: by volume.
    AcqStore("PUBLI", {{"BIB$L", AcqId(t.id)}, {"200", "V"}});
    // The item without a year now shows up as volume 3, because its year is no longer needed to
    // place it. Volume 2 still counts one item, since its second one has not arrived.
    EXPECT_EQ(volumesOf(t.id, nullptr, nullptr, nullptr),
              (std::vector<std::string>{"1:2", "2:1", "3:1"}));
    // The year filter lets an item without year through; the copy filter keeps copy 1 and
    // items without a copy.
    EXPECT_EQ(volumesOf(t.id, nullptr, "2004", nullptr), (std::vector<std::string>{"1:2", "3:1"}));
    // A title without subscriptions also answers 0, with an empty chain.
    int32_t none = AcqStore("BIBLS", {{"245/00$a", "No subscriptions"}});
    EXPECT_EQ(volumesOf(none, nullptr, nullptr, nullptr), (std::vector<std::string>{}));
}

// Builds a field of fixed width: longer values are cut, shorter ones filled with blanks on the
// right. "SER-0042" at width 30 gets 22 blanks. The min keeps the unsigned subtraction from
// wrapping when the value is longer than the field.
std::string pad(const std::string &v, size_t width) {
    return v.substr(0, width) + std::string(width - std::min(width, v.size()), ' ');
}

TEST_F(SerialGroups, TransferRecordImage) {
    Title t;
    // The note in 100$a has 90 characters, more than the 80 it gets in the record, so the expected
    // image shows it cut.
    int32_t item = AcqStore("ITEMS", {{"BIB", AcqId(t.id)},
                                      {"ABO$L", AcqId(t.sub1)},
                                      {"SUB", "ZB"},
                                      {"120", "SER-0042"},
                                      {"A95", "02"},
                                      {"125", "v.12 no.3"},
                                      {"A83", "2"},
                                      {"A72", "20040301"},
                                      {"A73", "20040301"},
                                      {"A02$b", "20040310"},
                                      {"STA", "02"},
                                      {"A97", "02"},
                                      {"A82", "12"},
                                      {"A70", "3"},
                                      {"A85", "2004"},
                                      {"A76$j", "03"},
                                      {"100$a", std::string(90, 'n')}});
    long sequence = sequenceOf(item);
    ASSERT_GT(sequence, 0);
    char buffer[4000];
    // The filler makes stray writes visible: a position left out inside the record would still
    // hold '#', and a byte written just behind it would have replaced one.
    std::memset(buffer, '#', sizeof buffer);
    char *cursor = buffer;
    int32_t length = 0;
    ASSERT_EQ(Z30_Write(t.id, sequence, &length, &cursor), 0);
    ASSERT_EQ(length, Z30_LENGTH);
    ASSERT_EQ(cursor, buffer + Z30_LENGTH);
    EXPECT_EQ(buffer[Z30_LENGTH], '#');
    // Nine digits for the title, six for the sequence and the closing zero byte fill these 16
    // bytes exactly.
    char head[16];
    std::snprintf(head, sizeof head, "%09d%06ld", t.id, sequence);
    // The image is put together in record order, with no separators. Text is filled up with blanks
    // and numbers with leading zeros, so an empty number reads "000000000" and an empty text is
    // all blank. A changed width moves everything behind it.
    std::string want =
        std::string(head) + pad("SER-0042", 30) + pad("KVDEM", 5) + pad("", 5) + pad("02", 2) +
        pad("", 8 + 8 + 10 + 8 + 4 + 20) + "000" + "L" + pad("", 5 + 1) + std::string(80, 'n') +
        std::string(80, 'n') + pad("", 1 + 80 + 80) + pad("v.12 no.3", 200) + pad("", 200 * 3) +
        pad("", 30 + 20 + 8 + 8 + 10) + "000000000" + "00000" + "00002" + pad("", 20 + 15) +
        "00000" + pad("", 30) + "20040301" + "20040301" + "20040310" + pad("02", 10) + "02" +
        pad("", 5) + "000000000" + " " + pad("12", 20) + pad("3", 20) + pad("", 20 * 6) +
        pad("2004", 20) + pad("03", 20) + pad("", 20 * 3) + pad("", 30 + 1 + 5) + "000000000" + " ";
    // Checked before the contents, so that a wrong sum of widths is reported as such and not as a
    // long difference between two images.
    ASSERT_EQ(want.size(), static_cast<size_t>(Z30_LENGTH));
    EXPECT_EQ(std::string(buffer, Z30_LENGTH), want);

    // A missing item: only title, sequence, kind and owner, and the read's answer.
    cursor = buffer;
    length = 0;
    // The buffer still holds the full image of the first call. The error answer does not stop the
    // writing: a whole record of the usual length comes out.
    EXPECT_EQ(Z30_Write(t.id, 999, &length, &cursor), -457);
    ASSERT_EQ(length, Z30_LENGTH);
    std::snprintf(head, sizeof head, "%09d%06d", t.id, 999);
    std::string bare(buffer, Z30_LENGTH);
    EXPECT_EQ(bare.substr(0, 15), head);
    EXPECT_EQ(bare.substr(15, 35), pad("", 30) + "KVDEM");
    EXPECT_EQ(bare.substr(15 + 30 + 5 + 5 + 2 + 58 + 3, 1), "L");
    // Starts at 50, behind the 15 digits of the key, the 30 blanks and the 5 characters of the
    // owner. With blanks and zeros taken out just the kind letter may remain, so nothing of the
    // item written before has survived in the fields.
    std::string rest = bare.substr(15 + 30 + 5);
    rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
    rest.erase(std::remove(rest.begin(), rest.end(), '0'), rest.end());
    EXPECT_EQ(rest, "L");
}

} // namespace
