// The demo pool as the demo command file builds it, read in process: the stored bibliographic
// records against yaz-marcdump's reading of the samples, and one page of a patron list.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/gen_dd.h"
#include "server/dictionary/usr.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/records/rec.h"
#include "server/records/record_checks.h"
#include "server/records/result_sets.h"
#include "server/interchange/formats/nuv.h"
#include "server/services/util/fix.h"
#include "server/services/util/page.h"
#include "server/records/field_references.h"
#include "server/requests/wire/demo_runtime.h"
#include "server/requests/wire/wire.h"
#include "server/script/record/scr.h"
#include "server/services/sys.h"
#include "server/services/utl.h"

namespace {

// Shared by the whole DemoPool suite and set up once, so what a test changes in the store or in
// the open pool is still there for the tests after it. Each test picks its own file with
// UTL_SetFile before it reads.
DemoRuntime runtime;
std::string runtimeDir;
std::string testDir; // the working directory before the pool was opened

std::string workingDir() {
    char here[PATH_MAX];
    return getcwd(here, sizeof here) != nullptr ? here : "";
}

// Groups the lines of a text file into blocks divided by empty lines: "a", "b", "", "", "c" gives
// {a, b} and {c}. Out starts with one empty block so that back() is valid; a run of empty lines
// opens just one new block, and a block left empty at the end is dropped. A file that can't be
// opened gives no blocks.
std::vector<std::vector<std::string>> blocks(const std::string &path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> out(1);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            if (!out.back().empty()) out.emplace_back();
        } else {
            out.back().push_back(line);
        }
    }
    if (out.back().empty()) out.pop_back();
    return out;
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// The stored record in the line form, field by field.
std::vector<std::string> storedLines(Record *rec) {
    // Builds lines to match yaz-marcdump's: tag, blank, two indicators, blank, then subfields such
    // as "$a Title", or the bare data after the tag for a field without subfields. The caller can
    // compare them as strings.
    std::vector<std::string> lines;
    FieldDesc fld;
    FLD_Init(&fld);
    for (int rc = REC_GetFirstField(rec, &fld); rc == 0; rc = REC_GetNextField(rec, &fld)) {
        std::string tag = fld.tag;
        // The expected lines leave out the leader too, by starting at the second line of each
        // sample.
        if (tag == "LDR") continue;
        std::string line = tag + " ";
        FieldDesc sub;
        FLD_Init(&sub);
        // The length is tested first because an empty field has no first byte to look at.
        if (fld.length > 0 && fld.data[0] == REC_SUBFIELD_MARK) {
            std::string ind = fld.indicators;
            // Missing indicators become blanks, so the first "$" stands at offset 7, where the
            // expected lines have it.
            ind.resize(2, ' ');
            line += ind + " ";
            std::string subs;
            for (int s = FLD_GetFirstSubfield(rec, &fld, &sub); s == 0;
                 s = FLD_GetNextSubfield(rec, &fld, &sub))
                subs += std::string(subs.empty() ? "" : " ") + "$" + sub.tag[0] + " " +
                        std::string(reinterpret_cast<char *>(sub.data), sub.length);
            line += subs;
        } else {
            line += std::string(reinterpret_cast<char *>(fld.data), fld.length);
        }
        // The trim reaches just the end of the whole line. Blanks left at the end of an earlier
        // subfield would show as a difference, since the expected pieces are trimmed one by one.
        lines.push_back(rtrim(line));
    }
    return lines;
}

class DemoPool : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(runtime.make(KV_SOURCE_DIR, "kv_pool_"));
        runtimeDir = runtime.dir();
        // 41 patrons more, for a list longer than a page.
        std::ofstream more(runtimeDir + "/records/patrons.txt", std::ios::app);
        // Gives the ids 20002000001000 to 20002000001040; starting from 1000 keeps the last part
        // four digits wide. The newline before ID sets each record off from the one before it.
        for (int i = 0; i < 41; ++i)
            more << "\nID  2000200000" << 1000 + i << "\nNAM 1  $a Zeta $b P" << i
                 << "\nTYP 01\nSUB ZB\n";
        more.close();
        // The load comes after the patrons are appended and the stream is closed, otherwise the
        // added records would not be in the file it reads.
        ASSERT_TRUE(runtime.load());
        // The samples as yaz-marcdump reads them, in the line form.
        for (const char *name : {"samples", "samples_xml", "samples_opera"})
            ASSERT_EQ(std::system(("yaz-marcdump -o line '" + runtimeDir + "/data/records/" + name +
                                   ".mrc' > '" + runtimeDir + "/" + name + ".txt'")
                                      .c_str()),
                      0);
        // Has to be taken before open, which moves the process into run/.
        testDir = workingDir();
        ASSERT_EQ(runtime.open("L-BIB"), 0);
    }
    static void TearDownTestSuite() { runtime.remove(); }
};

// The pool opened a second time and closed: the way back is the directory before the first
// opening, not run/ (which goes with the runtime), and the pool opens and reads again.
TEST_F(DemoPool, OpenedAgainAndClosedGoesBackWhereItStarted) {
    // getcwd gives a path with symbolic links resolved, so the expected path is resolved as well;
    // a temporary directory reached through a link would otherwise compare unequal.
    const std::string run = std::filesystem::canonical(runtimeDir + "/run").string();
    EXPECT_EQ(workingDir(), run);
    ASSERT_EQ(runtime.open("L-BIB"), 0);
    EXPECT_EQ(workingDir(), run);
    runtime.close();
    EXPECT_EQ(workingDir(), testDir);
    // A second close in a row must leave the directory as it is.
    runtime.close();
    EXPECT_EQ(workingDir(), testDir);
    // Besides proving that the pool can be opened again, this leaves it open for the other tests
    // of the suite, which do not open it themselves.
    ASSERT_EQ(runtime.open("L-BIB"), 0);
    EXPECT_EQ(workingDir(), run);
    ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
    Record rec{};
    EXPECT_EQ(UTL_ReadRecord(1, &rec), 0);
    REC_Free(&rec);
}

TEST_F(DemoPool, BibliographicRecordsEqualTheSamplesInTheDefinedFields) {
    auto samples = blocks(runtimeDir + "/samples.txt");
    // A floor on the number of samples, so that an empty dump can't pass by running the loop zero
    // times.
    ASSERT_GT(samples.size(), 20u);
    ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
    DataDictFile *file = COMM.current_file->dd_file;
    // Sample i is compared with record i + 1, so the test relies on the samples being the first
    // records of BIBLS, in file order.
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1));
        // One sample is not MARC 21: its control fields carry indicators and subfields, which a
        // MARC 21 record does not have; they are stored as the field's data as they come.
        if (samples[i].size() > 1 && samples[i][1].compare(0, 7, "001 00 ") == 0) continue;
        std::vector<std::string> expected;
        // Starts at 1 because the first line of a block is the leader.
        for (size_t j = 1; j < samples[i].size(); ++j) {
            const std::string &line = samples[i][j];
            std::string tag = rtrim(line.substr(0, 3));
            const DataDictTag *entry = GEN_DDTag(file->tags, tag.c_str());
            if (entry == nullptr) continue;
            // A date and time field holds seconds, without their fraction.
            if (tag == "005") {
                // Tag and blank take 4 characters and the date and time 14, so 18 are kept: "005
                // 19940223151047.0" becomes "005 19940223151047".
                expected.push_back(line.substr(0, 18));
                continue;
            }
            // With tag, blank, two indicators and blank in front, the first subfield starts at
            // offset 7. A line without "$" there is a control field and is taken whole; the size
            // test keeps the index within the line.
            if (line.size() < 8 || line[7] != '$') {
                expected.push_back(rtrim(line));
                continue;
            }
            // Only the subfields the dictionary defines, in their order.
            std::vector<std::string> pieces;
            for (size_t at = 7; at < line.size() && line[at] == '$';) {
                // In "245 10 $a Title $b Rest" the first piece starts at 7 and the search from 9
                // finds " $" at 15; the piece is "$a Title" and the next one starts at 16. When
                // nothing is found, the piece runs to the end of the line and the loop stops.
                size_t end = line.find(" $", at + 2);
                std::string piece = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
                at = end == std::string::npos ? line.size() : end + 1;
                char code[2] = {piece[1], 0};
                if (GEN_DDTag(entry->subfields, code) == nullptr) continue;
                pieces.push_back(rtrim(piece));
            }
            std::string kept = line.substr(0, 7);
            for (size_t p = 0; p < pieces.size(); ++p)
                kept += (p == 0 ? "" : " ") + pieces[p];
            // A field with none of its subfields defined in the dictionary leaves no line at all.
            if (!pieces.empty()) expected.push_back(kept);
        }
        // The store keeps fields in tag order while a sample may not. The sort must be stable: two
        // 650 fields have to keep their order, because the vectors are compared position by
        // position.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const std::string &a, const std::string &b) {
                             return a.substr(0, 3) < b.substr(0, 3);
                         });
        Record rec{};
        ASSERT_EQ(REC_Read(COMM.current_pool->dd_pool, file, static_cast<uint32_t>(i + 1), &rec,
                           REC_MaxRecLen(), REC_EXTERNAL),
                  0);
        std::vector<std::string> stored = storedLines(&rec);
        REC_Free(&rec);
        // The cataloguing stamp and the automatic number are the store's own, and so is the
        // cataloguing source that the pool's completion script gives a record without one.
        stored.erase(std::remove_if(stored.begin(), stored.end(),
                                    [](const std::string &l) {
                                        // The 040 line must match in full, so a cataloguing source
                                        // that came with the sample is still compared.
                                        return l.rfind("CAT", 0) == 0 || l == "040    $a KORV";
                                    }),
                     stored.end());
        EXPECT_EQ(stored, expected);
    }
}

// The authority records of names and subjects: the ones a title names are refused by the
// delete check, the others may go.
TEST_F(DemoPool, AuthorityRecordsKnowTheTitlesThatNameThem) {
    struct Row {
        const char *file;
        uint32_t id;
        const char *heading; // field and the start of its value
        int check;           // CHK_Delete without a message list
    } rows[] = {
        {"AUTHS", 1, "100$a=Quillon, Ada", CHK_E_LINKED},
        {"AUTHS", 2, "100$a=Marlow, Iris", 0},
        {"SUBJS", 1, "150$a=Shelving (Library science)", CHK_E_LINKED},
        {"SUBJS", 2, "150$a=Bookbinding", CHK_E_LINKED},
        {"SUBJS", 3, "150$a=Library furniture", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.file) + " " + std::to_string(r.id));
        ASSERT_EQ(UTL_SetFile(r.file), 0);
        Record rec{};
        ASSERT_EQ(UTL_ReadRecord(r.id, &rec), 0);
        // Splits the row at the equals sign: "100$a=Quillon, Ada" asks for field 100$a and expects
        // "Quillon, Ada". The comparison is for equality, so a row has to give the whole value.
        std::string heading = r.heading;
        size_t eq = heading.find('=');
        char value[120] = "";
        EXPECT_EQ(RCS_Get(&rec, heading.substr(0, eq).c_str(), value, sizeof value - 1), 0);
        EXPECT_EQ(std::string(value), heading.substr(eq + 1));
        EXPECT_EQ(CHK_Delete(nullptr, &rec), r.check);
        REC_Free(&rec);
    }
}

TEST_F(DemoPool, ListPagesOfZeroFortyAndFortyOneIds) {
    // The rows stand on both sides of the page limit. 40 ids fill a page with one line more than
    // there are ids; the 41st adds no line but turns the flag to Y. No ids give no lines and an
    // empty buffer.
    struct Row {
        int ids;
        int lines;
        char more;
    } rows[] = {{0, 0, 'N'}, {40, 41, 'N'}, {41, 41, 'Y'}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.ids);
        ASSERT_EQ(UTL_SetFile("USERS"), 0);
        ResultSet set{};
        ASSERT_EQ(SET_Prepare(&set), 0);
        for (int id = 1; id <= r.ids; ++id)
            LST_Put(&set.ids, id);
        DataBuffer out{};
        MEM_DataInit(&out, 50000);
        UtlPage page{};
        EXPECT_EQ(UTL_ListPage(&set, nullptr, 0, &out, 'L', &page), 0);
        // The total counts the whole set, even when the page does not show all of it.
        EXPECT_EQ(page.total, static_cast<uint32_t>(r.ids));
        EXPECT_EQ(page.no_lines, r.lines);
        EXPECT_EQ(page.have_more, r.more);
        EXPECT_EQ(out.length == 0, r.ids == 0);
        MEM_DataFree(&out);
        SET_Free(&set);
    }
}

} // namespace

namespace {

// The table points at the caller's own buffers, and the insert writes back into them, so the test
// looks at the buffers as well as the stored record. Each buffer is one byte longer than the width
// in its row, leaving room for the terminator, and a row with a null pointer ends the table.
TEST_F(DemoPool, NewRecordGivesTheCallerItsIdAndFields) {
    ASSERT_EQ(UTL_SetFile("HOLDG"), 0);
    char bib[10] = "3", note[51] = "Reading room copy   ", sub[51] = "ZB";
    FixedField table[] = {
        {bib, 'X', 9, 0, "BIB$L", 1},
        {note, 'X', 50, 0, "125", 2},
        {sub, 'X', 50, 0, "SUB", 3},
        {nullptr, 0, 0, 0, nullptr, 0},
    };
    Record rec{};
    ASSERT_EQ(FIX_InsertRecord(&rec, table), 0);
    EXPECT_GT(rec.id, 2u); // after the two demo holdings
    EXPECT_STREQ(note, "Reading room copy");
    // The three trailing blanks of the note are gone from both the text and the length: 20
    // characters went in and 17 are left.
    EXPECT_EQ(table[1].length, 17);
    uint32_t id = rec.id;
    REC_Free(&rec);
    Record stored{};
    // Read from the pool again by id, to check what was stored and not the record the insert left
    // in memory.
    ASSERT_EQ(REC_Read(COMM.current_pool->dd_pool, COMM.current_file->dd_file, id, &stored,
                       REC_MaxRecLen(), REC_EXTERNAL),
              0);
    char value[64];
    EXPECT_EQ(RCS_Get(&stored, "BIB$L", value, 60), 0);
    EXPECT_STREQ(value, "3");
    EXPECT_EQ(RCS_Get(&stored, "125", value, 60), 0);
    EXPECT_STREQ(value, "Reading room copy");
    EXPECT_EQ(RCS_Get(&stored, "SUB", value, 60), 0);
    EXPECT_STREQ(value, "ZB");
    REC_Free(&stored);
}

} // namespace

// Lines of the internal exchange format out of tag order (a leader line first, a repeated tag
// apart) still give a record in tag order, so that every field is found by its tag.
TEST_F(DemoPool, ExchangeLinesGiveFieldsInTagOrder) {
    ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
    Record rec{};
    ASSERT_EQ(REC_Init(&rec, REC_MaxRecLen(), REC_EXTERNAL), 0);
    std::string text;
    // Each line has the tag in three characters and the indicators in two, then the data, with
    // "$$" before a subfield code. 001 comes last and the 650 fields lie apart on purpose, so the
    // order has to come from the conversion.
    for (const char *line : {"LDR  00000nam  2200000 a 4500", "650 0$$aFirst subject",
                             "24510$$aA title", "1001 $$aAuthor, An", "650 0$$aSecond subject",
                             "001  12345"})
        text += std::string(line) + NUV_FIELD_END;
    ASSERT_EQ(NUV_CnvToRec(text.c_str(), &rec, nullptr), 0);
    std::vector<std::string> tags;
    FieldDesc f;
    FLD_Init(&f);
    for (int rc = REC_GetFirstField(&rec, &f); rc == 0; rc = REC_GetNextField(&rec, &f))
        tags.push_back(f.tag);
    // LDR comes last because letters sort after digits.
    EXPECT_EQ(tags, (std::vector<std::string>{"001", "100", "245", "650", "650", "LDR"}));
    // Occurrences count from 1 within a tag. The two 650 cases show that repeated fields keep the
    // order of the input lines.
    struct Case {
        const char *tag;
        uint16_t occurrence;
        const char *value;
    } cases[] = {{"245", 1, "A title"}, {"100", 1, "Author, An"}, {"650", 1, "First subject"},
                 {"650", 2, "Second subject"}};
    for (const Case &c : cases) {
        FieldDesc fld, sub;
        FLD_Init(&fld);
        FLD_Init(&sub);
        std::snprintf(fld.tag, sizeof fld.tag, "%s", c.tag);
        fld.occurrence = c.occurrence;
        sub.tag[0] = 'a';
        sub.occurrence = 1;
        ASSERT_EQ(REC_GetField(&rec, &fld, &sub), 0) << c.tag << "/" << c.occurrence;
        // The subfield is given as pointer and length, so the string is built from both and does
        // not count on a terminator.
        EXPECT_EQ(std::string(reinterpret_cast<char *>(sub.data), sub.length), c.value);
    }
    FLD_Init(&f);
    std::snprintf(f.tag, sizeof f.tag, "%s", "LDR");
    EXPECT_EQ(REC_GetField(&rec, &f, nullptr), 0);
    REC_Free(&rec);
}

// Every loaded bibliographic record with a title stands in the title heading index.
TEST_F(DemoPool, TitleIndexListsEveryLoadedRecord) {
    ASSERT_EQ(UTL_SetFile("BIBLS"), 0);
    ApplDictIndex *tit = GEN_ADIndex(COMM.current_file->indexes, "TIT", 'S');
    ASSERT_NE(tit, nullptr);
    ASSERT_NE(tit->dd_index, nullptr);
    ASSERT_NE(tit->dd_index->list_file, nullptr);
    const char *pool = COMM.current_pool->dd_pool->name;
    const int list = tit->dd_index->list_file->number;
    char kind = 0, type = 0;
    int keyLen = 0, dataLen = 0;
    // The key length comes from the list file itself and sizes the key buffer below.
    ASSERT_EQ(DBM_FileInfo(pool, list, &kind, &type, &keyLen, &dataLen), 0);
    ASSERT_GT(keyLen, 0);
    std::vector<uint8_t> key(size_t(keyLen) + 1, 0), data(DBM_BLOCK_SIZE);
    DbmDatum k{uint32_t(keyLen), key.data()};
    DbmDatum d{uint32_t(data.size()), data.data()};
    DbmCursor cursor{};
    DbmContinuation cont{};
    std::vector<int32_t> ids;
    int keys = 0;
    // DBM_Set finds the starting place and gives the first entry, DBM_Get the following ones. Both
    // DBM_OK and DBM_MORE come with data to read; any other code ends the walk.
    for (int rc = DBM_Set(pool, list, &k, &cursor, &d, &cont); rc == DBM_OK || rc == DBM_MORE;
         rc = DBM_Get(pool, list, &k, &cursor, &d, &cont)) {
        ++keys;
        // The data is a row of four-byte words with the record id in the low 24 bits: 0x01000005
        // gives id 5. The bound skips an incomplete word at the end.
        for (uint32_t i = 0; i + 4 <= d.length; i += 4)
            ids.push_back(MEM_GetFW(data.data() + i) & 0x00FFFFFF);
        // After a read the lengths tell what was returned, so both are set back to the full buffer
        // sizes before the next call.
        k = DbmDatum{uint32_t(keyLen), key.data()};
        d = DbmDatum{uint32_t(data.size()), data.data()};
    }
    // A record may stand under more than one heading and must count once; unique removes only
    // neighbours, hence the sort.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Counts source records with at least one 245 line, so a record with a repeated title field
    // still counts once.
    size_t titled = 0;
    for (const char *file : {"/samples.txt", "/samples_xml.txt", "/samples_opera.txt",
                             "/data/records/item_titles.txt", "/data/records/serial_titles.txt",
                             "/data/records/lending_serial.txt"})
        for (const auto &b : blocks(runtimeDir + file))
            titled += std::any_of(b.begin(), b.end(), [](const std::string &l) {
                return l.compare(0, 3, "245") == 0;
            });
    // The titles of the opera collection that its double check sent to the doubles file.
    std::ifstream dbl(runtimeDir + "/data/records/samples_opera.mrc.DBL", std::ios::binary);
    const std::string doubles((std::istreambuf_iterator<char>(dbl)), std::istreambuf_iterator<char>());
    // Byte 0x1D ends each record in a MARC exchange file, so counting it counts the records. They
    // were not loaded and can't be in the index.
    titled -= static_cast<size_t>(std::count(doubles.begin(), doubles.end(), '\x1d'));
    ASSERT_GT(titled, 25u);
    EXPECT_EQ(ids.size(), titled);
    EXPECT_GT(keys, 1);
}

// The line form the tests see of the demo's exchange files gives each file back unchanged, the
// patrons' hashes kept; a password given in clear is stored as its hash.
TEST(DemoRuntimeFiles, LineFormGivesTheExchangeFilesBack) {
    // Reads the source tree and not the runtime's copy, to which the suite appends patrons. The
    // test needs no open pool and therefore no fixture.
    const std::string folder = std::string(KV_SOURCE_DIR) + "/demo/data/records/";
    int files = 0;
    for (const char *name : {"addresses.txt", "budget_transactions.txt", "budgets.txt", "currencies.txt",
                             "holdings.txt", "item_schedules.txt", "item_titles.txt", "items.txt",
                             "memos.txt", "patrons.txt", "perms.txt", "profiles.txt", "ratios.txt",
                             "routing_lists.txt", "routing_members.txt", "schedules.txt",
                             "serial_items.txt", "serial_titles.txt", "subscriptions.txt",
                             "title_items.txt", "vendor_addresses.txt", "vendors.txt", "lending_serial.txt",
                             "lending_serial_subscription.txt", "lending_serial_items.txt",
                             "account_patrons.txt", "account_perms.txt", "account_addresses.txt",
                             "account_loans.txt", "account_holds.txt", "account_cash.txt",
                             "account_orders.txt"}) {
        // Binary mode keeps the bytes as they are, since the result has to equal the file exactly.
        std::ifstream in(folder + name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A missing file would read as empty text and could come through the round trip unnoticed.
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(WIRE_ExchangeRecords(WIRE_LineRecords(text), std::string(name) == "patrons.txt"), text)
            << name;
        ++files;
    }
    // Must be changed together with the list of names above.
    EXPECT_EQ(files, 32);
    std::string patron = WIRE_ExchangeRecords("ID  20009000000001\n108 NEW-SECRET\n", true);
    size_t at = patron.find("108  ");
    ASSERT_NE(at, std::string::npos) << patron;
    // The value starts after the tag and two blank indicators, 5 characters in, and ends before
    // the newline: with the tag at 20 and the newline at 85 it is 60 characters from 25.
    std::string hash = patron.substr(at + 5, patron.find('\n', at) - at - 5);
    // 10 is the length of NEW-SECRET. The hash is checked by verifying the password against it,
    // not by comparing it with a fixed text.
    EXPECT_EQ(USR_VerifySecret(hash.c_str(), "NEW-SECRET", 10), 1) << patron;
    EXPECT_EQ(patron.find("NEW-SECRET"), std::string::npos);
    // Names starting with @ are replaced by record numbers padded to nine digits, "$L " becomes
    // "$$L" without the blank, and an empty line closes the record.
    EXPECT_EQ(WIRE_ExchangeRecords("BIB @SERIAL\nBIB    $L @ITEMTITLE2\n", false),
              "BIB  000000025\nBIB  $$L000000027\n\n");
}
