// The cataloguing request classes against the real Server on the demo runtime with the
// bibliographic samples, through the client test fixture, logged in as the demo cataloguer: a
// title opened, checked and its findings turned into window lines, an edited title checked
// and stored, a record printed, an index paged forward and back, the holdings libraries, the
// web address, the catalogue table file and the echoes; the codes Server has no handler for
// refused without reply state.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/requests/cataloguing/catalogue_requests.h"
#include "client/transport/server_connection.h"
#include "client/transport/testing/client_fixture.h"

namespace {

ClientServerFixture fixture;

// The entries of a flat record, each without its four-digit length (tag, indicators,
// attribute, data).
std::vector<std::string> Entries(const FlatRecordBuffer &flat) {
    std::vector<std::string> out;
    std::string data(flat.doc_data, static_cast<size_t>(flat.doc_dlen));
    size_t at = 0;
    while (at + 4 <= data.size()) {
        size_t n = std::strtoul(data.substr(at, 4).c_str(), nullptr, 10);
        if (n < 6 || at + 4 + n > data.size()) break;
        out.push_back(data.substr(at + 4, n));
        at += 4 + n;
    }
    return out;
}

void SetEntries(FlatRecordBuffer &flat, const std::vector<std::string> &entries) {
    std::string data;
    for (const std::string &e : entries) {
        char length[8];
        std::snprintf(length, sizeof length, "%04zu", e.size());
        data += length + e;
    }
    ASSERT_LE(data.size(), static_cast<size_t>(FlatRecordBuffer::kData));
    std::memcpy(flat.doc_data, data.data(), data.size());
    flat.doc_dlen = static_cast<int32_t>(data.size());
    flat.doc_nr_lines = static_cast<int32_t>(entries.size());
}

// The hidden key of a window line: what follows its columns (each a four-digit length that
// counts itself, nine characters, then the text).
std::string LineKey(const char *line) {
    std::string text = line;
    if (text.size() < 4) return "";
    size_t columns = std::strtoul(text.substr(0, 3).c_str(), nullptr, 10);
    size_t at = 4;
    for (size_t c = 0; c < columns && at + 4 <= text.size(); ++c)
        at += std::strtoul(text.substr(at, 4).c_str(), nullptr, 10);
    return at <= text.size() ? text.substr(at) : "";
}

class CatalogueServer : public testing::Test {
public:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fixture.Make("kv_client_cat_", true));
        ClientServerSetup setup;
        setup.serverConfig = "(Webapp)\nRecordInOPAC = http://opac.example/record?lib=%s&doc=%d\n";
        ASSERT_TRUE(fixture.Start(setup, 1)) << fixture.Errors();
        fixture.LogIn(1, "CATALOGUER", "DEMO-CAT");
    }
    static void TearDownTestSuite() { fixture.Close(); }
};

TEST_F(CatalogueServer, TitleOpenedCheckedAndItsFindingsAsWindowLines) {
    RequestC0202 &open = *RequestC0202::Instance();
    RequestResult out;
    open.Send(out, "L-BIB", 1, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(open.Flat().doc_number, 1);
    std::vector<std::string> entries = Entries(open.Flat());
    EXPECT_EQ(static_cast<int32_t>(entries.size()), open.Flat().doc_nr_lines);
    EXPECT_FALSE(open.Locked());
    EXPECT_STRNE(open.BarText(), "");

    // The record as opened checks clean; with a second indicator 9 on field 100 it does not.
    RequestC0203 &update = *RequestC0203::Instance();
    update.Flat() = open.Flat();
    update.rec_doc_pos = 0;
    update.Check(out, "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    int32_t clean = update.NumberCount();
    int field = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].compare(0, 3, "100") == 0) {
            entries[i][4] = '9';
            field = static_cast<int>(i) + 1;
        }
    ASSERT_GT(field, 0);
    SetEntries(update.Flat(), entries);
    update.Check(out, "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(update.NumberCount(), clean + 1);

    RequestC0209 &check = *RequestC0209::Instance();
    check.Send(out, "L-BIB", update.CheckType(), update.Numbers(), update.NumberCount(),
               update.Replacements(), update.Positions());
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(check.LineCount(), clean + 2); // the header, then one line per finding
    EXPECT_TRUE(check.Mandatory());
    char position[8];
    std::snprintf(position, sizeof position, "%04d", field);
    int found = 0;
    for (int32_t i = 1; i < check.LineCount(); ++i) {
        std::string line = check.Line(i);
        if (line.find("Second indicator not allowed") != std::string::npos) {
            ++found;
            EXPECT_NE(line.find(position), std::string::npos) << line;
        }
    }
    EXPECT_EQ(found, 1);
    EXPECT_EQ(std::string(check.Line(0)).find("Second indicator"), std::string::npos);

    // A record document's own instance takes the lines over.
    RequestC0209 own;
    own.CopyFrom(check);
    ASSERT_EQ(own.LineCount(), check.LineCount());
    EXPECT_STREQ(own.Line(1), check.Line(1));
}

// UPDATE-CHK of a title with a finding keeps the stored record and answers the finding; UPDATE
// stores it all the same (the user's "store anyway").
TEST_F(CatalogueServer, EditedTitleCheckedThenStored) {
    RequestC0202 &open = *RequestC0202::Instance();
    RequestResult out;
    open.Send(out, "L-BIB", 2, false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::vector<std::string> entries = Entries(open.Flat());
    bool edited = false, marked = false;
    for (std::string &e : entries) {
        if (e.compare(0, 3, "245") == 0) {
            e = e.substr(0, 6) + "$$aEdited through the request classes";
            edited = true;
        }
        if (e.compare(0, 3, "100") == 0) {
            e[4] = '9';
            marked = true;
        }
    }
    ASSERT_TRUE(edited && marked);
    RequestC0203 &update = *RequestC0203::Instance();
    update.Flat() = open.Flat();
    SetEntries(update.Flat(), entries);
    auto stored = [&] {
        RequestC0202::Instance()->Send(out, "L-BIB", 2, false);
        EXPECT_EQ(out.error_code, 0);
        std::string data(open.Flat().doc_data, static_cast<size_t>(open.Flat().doc_dlen));
        return data.find("Edited through the request classes") != std::string::npos;
    };
    update.Update(out, "L-BIB", true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_GE(update.NumberCount(), 1);
    EXPECT_FALSE(stored());
    update.Update(out, "L-BIB", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_EQ(update.Flat().doc_number, 2);
    EXPECT_STRNE(update.BarText(), "");
    EXPECT_TRUE(stored());
}

TEST_F(CatalogueServer, RecordPrintedIntoAPrintFile) {
    RequestC0204 &print = *RequestC0204::Instance();
    print.Flat() = FlatRecordBuffer();
    print.Flat().doc_number = 1;
    RequestC0204::ParameterBlock block;
    block.print_id = 7;
    RequestResult out;
    print.Print(out, "L-BIB", "P,001,SAVE", block);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    std::string file = print.PrintFile();
    // Named by its real path in Server's temporary folder, the form the file transfer takes.
    char tmp[PATH_MAX];
    ASSERT_NE(realpath((fixture.Runtime().dir() + "/run/tmp").c_str(), tmp), nullptr);
    ASSERT_EQ(file.rfind(std::string(tmp) + "/", 0), 0u) << file;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);
    EXPECT_EQ(print.Record().Msg().print_id, 7);
}

// The first column's text of a window line.
std::string LineTerm(const char *line) {
    std::string text = line;
    if (text.size() < 8) return "";
    size_t n = std::strtoul(text.substr(4, 4).c_str(), nullptr, 10);
    return n >= 13 && 4 + n <= text.size() ? text.substr(4 + 13, n - 13) : "";
}

// The record a window line names: the last nine characters of its key.
std::string LineRecord(const char *line) {
    std::string key = LineKey(line);
    return key.size() >= 9 ? key.substr(key.size() - 9) : "";
}

// The three pages of an index: a text page, the page forward from its forward key and the page
// back from its back key, as the browse list pages them.
struct IndexPages {
    std::vector<std::string> text, forward, backward; // the lines' terms, header left out
    std::vector<std::string> forwardRecords, backwardRecords;
    std::string back, next;                           // the values (C0205) the keys name
};

void PageTheTitleIndex(IndexPages &pages) {
    RequestC0208 &browse = *RequestC0208::Instance();
    RequestC0205 &value = *RequestC0205::Instance();
    RequestResult out;
    auto valueOf = [&](const std::string &key) {
        value.Send(out, "L-BIB", static_cast<int32_t>(std::strtol(key.c_str(), nullptr, 10)),
                   "L-BIB", ' ');
        EXPECT_EQ(out.error_code, 0) << out.error_text;
        EXPECT_STREQ(value.ReplyCode(), "TIT");
        return std::string(value.ReplyText());
    };
    auto terms = [&](std::vector<std::string> &into) {
        for (int32_t i = 1; i < browse.LineCount(); ++i)
            into.push_back(LineTerm(browse.Line(i)));
    };

    browse.Text(out, "L-BIB", "TIT", ' ', "M", "");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(browse.LineCount(), 17); // the header and 16 lines, one of them before "M"
    EXPECT_EQ(browse.LinesBefore(), 1);
    EXPECT_EQ(browse.LinesAfter(), 15);
    ASSERT_TRUE(browse.HasBackKey());
    ASSERT_TRUE(browse.HasForwardKey());
    EXPECT_STREQ(browse.IndexCode(), "TIT");
    terms(pages.text);
    std::string back = browse.BackKey(), forward = browse.ForwardKey();
    pages.next = valueOf(forward);
    pages.back = valueOf(back);

    browse.Seq(out, "L-BIB", true);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(browse.LineCount(), 17); // the header and 16 lines from the key on
    terms(pages.forward);
    for (int32_t i = 1; i < browse.LineCount(); ++i)
        pages.forwardRecords.push_back(LineRecord(browse.Line(i)));
    EXPECT_STREQ(browse.BackKey(), back.c_str()); // only the forward key moves
    EXPECT_STRNE(browse.ForwardKey(), forward.c_str());

    browse.Seq(out, "L-BIB", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(browse.LineCount(), 17); // the header, 15 lines before the key's and its own
    terms(pages.backward);
    for (int32_t i = 1; i < browse.LineCount(); ++i)
        pages.backwardRecords.push_back(LineRecord(browse.Line(i)));
    EXPECT_STRNE(browse.BackKey(), back.c_str());
}

// The pages follow the index in its order and never overlap: forward after the text page's
// last line, backward before its first.
TEST_F(CatalogueServer, IndexPagedForwardAndBack) {
    IndexPages pages;
    ASSERT_NO_FATAL_FAILURE(PageTheTitleIndex(pages));
    EXPECT_LT(pages.text[0], "M");
    EXPECT_GT(pages.text[1], "M");
    EXPECT_TRUE(std::is_sorted(pages.text.begin(), pages.text.end()));
    EXPECT_TRUE(std::is_sorted(pages.forward.begin(), pages.forward.end()));
    EXPECT_TRUE(std::is_sorted(pages.backward.begin(), pages.backward.end()));
    EXPECT_GT(pages.forward.front(), pages.text.back());
    EXPECT_LT(pages.backward.back(), pages.text.front());
    ASSERT_EQ(pages.next.compare(0, 3, "$$L"), 0) << pages.next; // a record under a term
    EXPECT_FALSE(pages.back.empty());
}

// The forward page begins with the record its key names, also when that record is its term's
// only one.
TEST_F(CatalogueServer, ForwardPageBeginsWithTheRecordItsKeyNames) {
    IndexPages pages;
    ASSERT_NO_FATAL_FAILURE(PageTheTitleIndex(pages));
    EXPECT_EQ(pages.forwardRecords.front(), pages.next.substr(3, 9));
}

// The backward page ends with the record its key names (the line just before the text page):
// the header comes on top of the 15 lines before and the 1 after, so the pages meet without a
// gap.
TEST_F(CatalogueServer, BackwardPageEndsWithTheEntryItsKeyNames) {
    IndexPages pages;
    ASSERT_NO_FATAL_FAILURE(PageTheTitleIndex(pages));
    ASSERT_EQ(pages.back.compare(0, 3, "$$L"), 0) << pages.back; // a record under a term
    EXPECT_EQ(pages.backwardRecords.back(), pages.back.substr(3, 9));
}

TEST_F(CatalogueServer, HoldingsLibrariesWebAddressTableFileAndEchoes) {
    RequestResult out;
    RequestC0207 &libraries = *RequestC0207::Instance();
    libraries.Send(out, "L-BIB", 42);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(libraries.CodeCount(), 1);
    EXPECT_STREQ(libraries.Code(0), "L-HOL");
    EXPECT_STREQ(libraries.BibLibrary(), "L-BIB");
    EXPECT_EQ(libraries.RecordNumber(), 42);
    EXPECT_FALSE(libraries.SelectCurrent());

    RequestC1002 &address = *RequestC1002::Instance();
    address.Send(out, "L-BIB", 1, 999);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(address.Url(), "http://opac.example/record?lib=L-BIB&doc=1");
    address.Send(out, "L-BIB", 3, 999); // the previous reply's fields go back
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(address.Url(), "http://opac.example/record?lib=L-BIB&doc=3");

    RequestC0201 &table = *RequestC0201::Instance();
    table.Send(out, "L-BIB", false);
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(table.FilenameDate(), "2026-12-01 Katalogtabellen der Demobibliothek");
    // Server answers its fetchable copy of the table in its temporary folder.
    const std::string tableFile = table.Filename();
    EXPECT_TRUE(tableFile.ends_with("/cat_BIB.tabUTF")) << tableFile;
    EXPECT_EQ(tableFile.find(".."), std::string::npos) << tableFile;

    RequestC0210 &numbers = *RequestC0210::Instance();
    numbers.Send(out, "L-BIB", 77, "L-BIB");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    ASSERT_EQ(numbers.NumberCount(), 1);
    EXPECT_EQ(numbers.Number(0), 77);
    EXPECT_STREQ(numbers.ReplyField(), "L-BIB");

    RequestC0211 &echo = *RequestC0211::Instance();
    echo.Send(out, "L-BIB", "245", "Some text");
    ASSERT_EQ(out.error_code, 0) << out.error_text;
    EXPECT_STREQ(echo.ReplyText(), "Some text");

    // A file outside the temporary directory is refused.
    RequestC0213::Instance()->Send(out, "L-BIB", "MARC-IN", "../etc/korvella.cfg");
    EXPECT_EQ(out.error_control_id, 130);
}

// Server answers the seven codes without a handler with its refusal; no reply state is taken.
TEST_F(CatalogueServer, CodesWithoutAHandlerRefused) {
    RequestResult out;
    auto refused = [&](const char *what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(out.error_code, 99);
        EXPECT_STREQ(out.error_text, "Unknown request code");
    };
    RequestC0206 &link = *RequestC0206::Instance();
    link.Send(out, "L-BIB", 1);
    refused("C0206");
    EXPECT_STREQ(link.LinkLibrary(), "");
    RequestC0212::Instance()->Get(out, "L-BIB", 1, "ADD");
    refused("C0212");
    RequestC0214 &remote = *RequestC0214::Instance();
    remote.InsertList(out, "L-BIB", "REMOTE", 1);
    refused("C0214");
    EXPECT_STREQ(remote.ListText(), "");
    RequestC0215 &items = *RequestC0215::Instance();
    items.SetParams("L-BIB", "CALL", 1, 0);
    items.ClearParams(out, 0, 0);
    refused("C0215");
    EXPECT_EQ(items.first_line, nullptr);
    RequestC0216::Instance()->Init(out, "L-BIB", 1);
    refused("C0216");
    RequestC0217 &text = *RequestC0217::Instance();
    text.Send(out, "L-BIB", 1, 1);
    refused("C0217");
    EXPECT_STREQ(text.ItemText(), "");
    RequestC0218 &owners = *RequestC0218::Instance();
    owners.SetParams("L-BIB", 1);
    owners.ClearParams(out, 1, 10);
    refused("C0218");
    EXPECT_EQ(owners.line_count, 0);
}

} // namespace
