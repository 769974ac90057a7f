// The cataloguing client's common, tree-view and digital-object request classes against the
// real Server on the demo runtime with the bibliographic samples, logged in as the demo
// cataloguer: a library parameter, item look-ups, the list lines of given records paged
// through a list, a record's tree lines, record locks between two users, the links and
// deletions of titles and the digital object of a title after an upload.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/controls/list_box.h"
#include "client/controls/screen_line.h"
#include "client/controls/testing/headless_list.h"
#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/requests/cataloguing/common_requests.h"
#include "client/requests/cataloguing/tree_object_requests.h"
#include "client/requests/file_transfer.h"
#include "client/transport/testing/client_fixture.h"

namespace {

ClientServerFixture fixture;
const char *kLibrary = "L-BIB";
const int kProgram = 2; // the cataloguing client

// A list line without its first column (the row's number).
std::string WithoutRowNumber(const std::string &line) {
    if (line.size() < 8) return line;
    size_t n = std::strtoul(line.substr(4, 4).c_str(), nullptr, 10);
    return 4 + n <= line.size() ? line.substr(4 + n) : line;
}

class CatalogueCommonServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_catcommon_", true));
        ASSERT_TRUE(fixture.Start(ClientServerSetup(), kProgram)) << fixture.Errors();
        fixture.LogIn(kProgram, "CATALOGUER", "DEMO-CAT");
    }
    static void TearDownTestSuite() { fixture.Close(); }

protected:
    // A new title of the name (under host when given), stored with UPDATE; its number.
    int32_t NewTitle(const std::string &name) {
        RequestResult out;
        RequestC0202 &open = *RequestC0202::Instance();
        open.Send(out, kLibrary, 2, false);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        // Title 2's leader and coded data, and a title of its own.
        std::string data;
        const FlatRecordBuffer &flat = open.Flat();
        std::string text(flat.doc_data, static_cast<size_t>(flat.doc_dlen));
        int32_t lines = 0;
        char attribute = ' ';
        for (size_t at = 0; at + 4 <= text.size();) {
            size_t n = std::stoul(text.substr(at, 4));
            if (n < 6 || at + 4 + n > text.size()) break;
            std::string e = text.substr(at + 4, n);
            if (e.compare(0, 3, "245") == 0) attribute = e[5];
            if (e.compare(0, 3, "LDR") == 0 || e.compare(0, 3, "008") == 0) {
                data += text.substr(at, 4 + n);
                ++lines;
            }
            at += 4 + n;
        }
        std::string title = std::string("24510") + attribute + "$$a" + name;
        char length[8];
        std::snprintf(length, sizeof length, "%04zu", title.size());
        data += length + title;
        ++lines;
        RequestC0203 &update = *RequestC0203::Instance();
        update.Flat() = FlatRecordBuffer();
        update.Flat().doc_nr_lines = lines;
        update.Flat().doc_dlen = static_cast<int32_t>(data.size());
        std::memcpy(update.Flat().doc_data, data.data(), data.size());
        update.rec_doc_pos = 0;
        update.Update(out, kLibrary, false);
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_GT(update.Flat().doc_number, 0);
        return update.Flat().doc_number;
    }
    // Whether the title opens, and its data.
    bool Stored(int32_t number, std::string *data = nullptr) {
        RequestResult out;
        RequestC0202 &open = *RequestC0202::Instance();
        open.Send(out, kLibrary, number, false);
        if (data != nullptr)
            *data = std::string(open.Flat().doc_data, static_cast<size_t>(open.Flat().doc_dlen));
        return out.error_code == 0;
    }
    static std::string Key(int32_t number) {
        char key[32];
        std::snprintf(key, sizeof key, "%s%09d", kLibrary, number);
        return key;
    }
};

TEST_F(CatalogueCommonServer, ParameterAndItemLookups) {
    RequestResult out;
    RequestC0151 &parameter = *RequestC0151::Instance();
    parameter.GetParameter(out, kLibrary, "TAB100-ITEM-BARCODE-OR-CALL-NO");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(parameter.Value(), "Y"); // Server answers "Y" for every name

    RequestC0174 &lookup = *RequestC0174::Instance();
    lookup.LookupByBarcode(out, kLibrary, "30001000000002");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lookup.RecordNumber(), 1);
    int32_t second = lookup.ItemSequence();
    EXPECT_GT(second, 0);
    EXPECT_STRNE(lookup.BarText(), "");
    lookup.LookupByDocNumber(out, kLibrary, 1);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GT(lookup.ItemSequence(), 0);
    EXPECT_NE(lookup.ItemSequence(), second); // the title's first item
    lookup.LookupByRecordKey(out, kLibrary, 1, second);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(lookup.ItemSequence(), second);
    std::string bar = lookup.BarText();
    lookup.LookupByBarcode(out, kLibrary, "NO-SUCH-BARCODE");
    EXPECT_NE(out.error_code, 0);
    EXPECT_EQ(lookup.BarText(), bar); // kept from the last success
}

// The list lines of 1000 given records (1500 asked), paged in runs through a list: the header
// line first, placeholders for the lines not fetched yet.
TEST_F(CatalogueCommonServer, GivenRecordsPagedThroughAList) {
    RequestC0154 &source = *RequestC0154::Instance();
    std::vector<int32_t> numbers(1500);
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = static_cast<int32_t>(i % 20 + 1);
    source.SetParams(kLibrary, numbers.data(), static_cast<int32_t>(numbers.size()));
    ASSERT_EQ(source.NumberCount(), 1000);
    RequestResult out;
    source.ClearParams(out, 1, 40);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(source.second_count, 1000);
    // The demo's list form has no heading: every entry is a record's line, the first one
    // record 1's.
    EXPECT_EQ(source.first_line, nullptr);
    ASSERT_GT(source.line_count, 0);
    EXPECT_EQ(std::string(ScreenLineKey(source.lines[0])).substr(0, 9), "000000001");
    std::string first = source.lines[0];
    HeadlessPagedList paged(&source);
    AListBox &list = paged.list;
    ASSERT_EQ(list.Count(), 1000);
    EXPECT_TRUE(list.IsEmptyLine(999)); // a placeholder until it is shown
    // Line 41 and on: the 21st record's line again (the numbers repeat every 20).
    list.SetTopIndex(40);
    paged.Show();
    EXPECT_FALSE(list.IsEmptyLine(40));
    std::string line;
    list.GetLine(&line, 40);
    EXPECT_EQ(WithoutRowNumber(line), WithoutRowNumber(first));
    EXPECT_NE(line, first); // its own row number
    EXPECT_TRUE(list.IsEmptyLine(999));
    EXPECT_TRUE(paged.driver.Boxes().empty());
}

TEST_F(CatalogueCommonServer, TreeLinesOfARecord) {
    RequestResult out;
    RequestC0141 &display = *RequestC0141::Instance();
    display.Send(out, kLibrary, 1, "001");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GT(display.LineCount(), 0);
    EXPECT_EQ(display.LineCount(), display.Record().Msg().no_lines);
    for (int32_t i = 0; i < display.LineCount(); ++i)
        EXPECT_NE(display.Line(i), nullptr);
}

// A lock held by one user refuses another's lock and unlock; its holder frees it.
TEST_F(CatalogueCommonServer, RecordLockBetweenTwoUsers) {
    RequestResult out;
    RequestC0110 &lock = *RequestC0110::Instance();
    const std::string text = RequestC0110::DocumentLockText(3);
    lock.Lock(out, kLibrary, text);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    fixture.LogIn(kProgram, "SYS");
    lock.Lock(out, kLibrary, text);
    EXPECT_EQ(out.error_control_id, 111);
    EXPECT_STRNE(out.error_text, "");
    lock.Unlock(out, kLibrary, text);
    EXPECT_EQ(out.error_control_id, 113);
    fixture.LogIn(kProgram, "CATALOGUER", "DEMO-CAT");
    lock.Unlock(out, kLibrary, text);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    fixture.LogIn(kProgram, "SYS");
    lock.Lock(out, kLibrary, text); // free again
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    lock.Unlock(out, kLibrary, text);
    EXPECT_EQ(out.error_code, 0) << out.error_text;
    fixture.LogIn(kProgram, "CATALOGUER", "DEMO-CAT");
}

// Links of new titles checked and made (C1503), the refusal's messages as lines (C1504), the
// tree of the host (C1506), and the deletions (C1505).
TEST_F(CatalogueCommonServer, TitlesLinkedTreedAndDeleted) {
    RequestResult out;
    int32_t hostTitle = NewTitle("Linked through the request classes");
    int32_t part = NewTitle("Part through the request classes");
    ASSERT_GT(hostTitle, 0);
    ASSERT_GT(part, 0);

    RequestC1503 &link = *RequestC1503::Instance();
    link.Send(out, kLibrary, "HOL", "L-HOL" + Key(hostTitle).substr(5), "BIB", Key(part));
    EXPECT_EQ(out.error_code, 20);
    ASSERT_EQ(link.NumberCount(), 1);
    RequestC1504 &messages = *RequestC1504::Instance();
    messages.Send(out, kLibrary, link.Numbers(), link.NumberCount(), link.Texts());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(messages.LineCount(), 2); // a blank line, then the message
    EXPECT_NE(std::string(messages.Line(1)).find(std::string(link.Texts()).substr(3)),
              std::string::npos);

    link.Send(out, kLibrary, "BIB", Key(hostTitle), "BIB", Key(part));
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(link.NumberCount(), 0);

    RequestC1506 &tree = *RequestC1506::Instance();
    tree.Send(out, kLibrary, hostTitle);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_GT(tree.LineCount(), 1);
    const auto &rows = tree.Record().Msg().lines;
    EXPECT_EQ(std::string(rows[0].node_key).substr(0, 14), Key(hostTitle));
    int partLevel = -1;
    for (int32_t i = 0; i < tree.LineCount(); ++i)
        if (std::string(rows[i].node_key).substr(0, 14) == Key(part)) partLevel = rows[i].rep_level;
    EXPECT_GT(partLevel, rows[0].rep_level); // the part below its host

    // A title with items is refused with check messages and stays; an unlinked title goes;
    // "Y" blanks a title to its numbers and the mark.
    RequestC1505 &deletion = *RequestC1505::Instance();
    deletion.Delete(out, kLibrary, 1, false);
    EXPECT_EQ(deletion.AffectedCount(), 0);
    EXPECT_GT(deletion.NumberCount(), 0);
    EXPECT_TRUE(Stored(1));
    int32_t lone = NewTitle("Deleted through the request classes");
    deletion.Delete(out, kLibrary, lone, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(deletion.AffectedCount(), 1);
    EXPECT_EQ(deletion.AffectedRecord(0).record_number, lone);
    EXPECT_FALSE(Stored(lone));
    int32_t marked = NewTitle("Marked through the request classes");
    deletion.Send(out, kLibrary, marked, true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::string data;
    ASSERT_TRUE(Stored(marked, &data));
    EXPECT_NE(data.find("DELETED"), std::string::npos);
    EXPECT_EQ(data.find("Marked through"), std::string::npos);
}

// The object of a title: none at first (the request's fields come back), then an upload to
// the temporary name C0173 gives, stored by its base name, changed, read with its address and
// deleted.
TEST_F(CatalogueCommonServer, DigitalObjectAfterAnUpload) {
    RequestResult out;
    RequestC9017 &object = *RequestC9017::Instance();
    object.Get(out, 2, kLibrary);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(object.Record().Msg().doc_number, 2);
    EXPECT_STREQ(object.Record().Msg().url, "");

    RequestC0173 &name = *RequestC0173::Instance();
    name.Send(out, kLibrary, "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_FALSE(name.BaseName().empty());
    EXPECT_EQ(name.BaseName().find('/'), std::string::npos);
    std::string local = fixture.Runtime().dir() + "/object.txt";
    {
        std::ofstream file(local, std::ios::binary);
        file << "the object's seventeen";
    }
    RequestResult sent;
    TransferFile(sent, fixture.Address(), local, name.FileName(), true, false,
                 SilentFileTransfer::kPut);
    ASSERT_EQ(sent.error_code, 0);

    object.Update(out, 2, kLibrary, "C:\\docs\\object.txt", name.BaseName(), "U", "The notes");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(object.Record().Msg().file_size, 22);
    object.Props(out, 2, kLibrary, "U", "Changed notes");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    object.Get(out, 2, kLibrary);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(object.Record().Msg().urltext, "Changed notes");
    EXPECT_STRNE(object.Record().Msg().url, "");
    object.Delete(out, 2, kLibrary);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    object.Get(out, 2, kLibrary);
    EXPECT_STREQ(object.Record().Msg().url, "");
}

} // namespace
