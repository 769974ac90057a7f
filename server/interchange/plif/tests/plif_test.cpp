// The borrower interchange on the demo library: both forms written from stored borrowers with
// addresses and permissions and read back, the layouts' fixed widths, the logins, and the
// reader's results for short and unterminated lines and foreign documents.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/dictionary/usr.h"
#include "server/interchange/plif/plif.h"
#include "server/interchange/xml/xmlp.h"
#include "server/records/tests/demo_lib.h"
#include "server/services/utl.h"

namespace {

using demolib::DemoLib;
using demolib::Fields;

// Takes at most 255 bytes of the value. The buffer starts empty, so a field that yields nothing
// compares equal to "".
std::string get(Record *rec, const char *ref) {
    char buf[256] = "";
    RCS_Get(rec, ref, buf, 255);
    return buf;
}

// Holds one output buffer and one set for the whole test. A test makes a borrower with record(),
// turns it into text with write() and reads it back into set_ through readText(), or through
// parseXml() and the XMLP calls; the next read empties the set first, so values must be checked
// before it.
class Plif : public DemoLib {
protected:
    void SetUp() override {
        DemoLib::SetUp();
        // PLIF_WriteRecord expects a record of the current file, so USERS has to be selected
        // before a test writes.
        ASSERT_EQ(UTL_SetFile("USERS"), 0);
        MEM_DataInit(&out_, 0);
    }
    void TearDown() override {
        MEM_DataFree(&out_);
        PLIF_Free(&set_);
        DemoLib::TearDown();
    }
    // Writes rec and returns what was appended.
    std::string write(Record *rec, int xml, const char *action = "A") {
        // The writer appends; without clearing, a second write in the same test would return both
        // borrowers.
        MEM_DataClear(&out_);
        EXPECT_EQ(PLIF_WriteRecord(rec, &out_, action, xml), 0);
        return str(out_);
    }
    // Reads text through a temporary file.
    int readText(const std::string &text) {
        FILE *f = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), f);
        std::rewind(f);
        // One call reads one borrower, so whatever follows the first line of the text is left
        // unread when the file is closed.
        int rc = PLIF_ReadRecord(f, &set_, 0);
        std::fclose(f);
        return rc;
    }
    // The parser is deleted before the document is used: the parsed document stays current without
    // it, and the tests read from it afterwards.
    int parseXml(const std::string &text) {
        XmlParser *p = XMLP_Create();
        int rc = XMLP_ParseBuffer(text.c_str(), p);
        XMLP_Delete(p);
        return rc;
    }
    // A stored borrower (id 7) with two addresses and one permission record.
    Record *linkedBorrower() {
        Record *bor = record(4, 7, {{"102", "Berg, Änna"}, {"100", "20001000000007"},
                                    {"104", "Dr."}, {"105", "19800101"}, {"111", "GER"},
                                    {"112", "3"}, {"113", "Mahnung"}, {"121", "frei"},
                                    {"SUB", "MAIN"}});
        // The linked records point back to the borrower through BOR$L, which holds his id 7 with
        // leading zeros in nine digits.
        record(20, 31, {{"BOR$L", "000000007"}, {"100", "Hauptstr. 1"}, {"105", "12345"},
                        {"106", "anna@example.org"}}, true, true);
        record(20, 32, {{"BOR$L", "000000007"}, {"100", "Postfach 9"}}, true, true);
        record(11, 41, {{"BOR$L", "000000007"}, {"SUB", "MAIN"}, {"201", "AC"}}, true, true);
        return bor;
    }
    DataBuffer out_{};
    PlifSet set_{};
};

TEST_F(Plif, BorrowerAloneIsOneUserRecordWithZeroCountsAndBlankFillers) {
    Record *bor = record(4, 5, {{"102", "Solo"}}, false);
    std::string t = write(bor, 0);
    // A borrower without fields 100 and 101 still gets one LOGIN-REC: 1,000 + 100 = 1,100 bytes.
    ASSERT_EQ(t.size(), size_t(PLIF_USER_LEN + PLIF_LOGIN_LEN));
    EXPECT_EQ(t.substr(0, 1), "A");
    EXPECT_EQ(t.substr(1, 2), "00");
    EXPECT_EQ(t.substr(3, 20), "5                   ");
    EXPECT_EQ(t.substr(23, 100), std::string(100, ' ')); // filler
    // The name starts at 1 + 2 + 20 + 100 + 10 = 133, counted from 0.
    EXPECT_EQ(t.substr(133, 4), "Solo");
    // ILL total and active limits: number rows without field.
    size_t ill = 1 + 2 + 20 + 100 + 10 + 200 + 8 + 20 + 1 + 1 + 2 + 200 + 1 + 200 + 10 + 5 + 5;
    // The widths above add up to 786, so this looks at the bytes 786 to 793: two numbers of four
    // digits that have no field and are written as zeros.
    EXPECT_EQ(t.substr(ill, 8), "00000000");
    // The three counts of two digits close the USER-REC: 994 + 6 = 1,000.
    EXPECT_EQ(t.substr(994, 6), "010000"); // NO-ID-REC 01, NO-ADDR-REC 00, NO-BOR-REC 00
    // The first LOGIN-REC follows without a separator and repeats the action code ahead of its
    // type 00.
    EXPECT_EQ(t.substr(1000, 3), "A00");
}

TEST_F(Plif, LoginCountFollowsFields100And101) {
    // The third case is the telling one: field 101 gives three logins although 100 is missing, so
    // the count follows the highest place in use and not the number of filled fields.
    struct Case {
        Fields fields;
        int logins;
    } cases[] = {
        {{{"001", "X1"}}, 1},
        {{{"001", "X1"}, {"100", "B1"}}, 2},
        {{{"001", "X1"}, {"101", "K9"}}, 3},
    };
    for (const Case &c : cases) {
        Record *bor = record(4, 6, c.fields, false);
        std::string t = write(bor, 0);
        ASSERT_EQ(t.size(), size_t(PLIF_USER_LEN + PLIF_LOGIN_LEN * c.logins));
        ASSERT_EQ(readText(t + "\n"), 0);
        ASSERT_EQ(set_.logins.size(), size_t(c.logins));
        EXPECT_EQ(get(&set_.logins[0], "UID"), "X1");
        if (c.logins == 3) {
            EXPECT_EQ(get(&set_.logins[1], "TYP"), "01");
            // The place of field 100 is kept with its type 01 and an empty id, so that the type of
            // the login behind it does not shift.
            EXPECT_EQ(get(&set_.logins[1], "UID"), ""); // no field 100
            EXPECT_EQ(get(&set_.logins[2], "UID"), "K9");
        }
    }
}

TEST_F(Plif, TextRoundTripWithAddressesAndPermissions) {
    Record *bor = linkedBorrower();
    std::string t = write(bor, 0, "U");
    // Two logins, two addresses and one permission: 1,000 + 200 + 1,000 + 200 = 2,400 bytes, which
    // the counts 02, 02 and 01 below must match.
    ASSERT_EQ(t.size(), size_t(1000 + 100 * 2 + 500 * 2 + 200));
    EXPECT_EQ(t.substr(994, 6), "020201");
    // Latin-1 on the line.
    EXPECT_NE(t.find("Berg, \xC4nna"), std::string::npos);
    // The text holds the borrower twice, yet the lists below have the sizes of one: the reader
    // stops after the number of sub-records the counts announce.
    ASSERT_EQ(readText(t + "\n" + t + "\n"), 0);
    EXPECT_EQ(get(&set_.borrower, "102"), "Berg, Änna");
    EXPECT_EQ(get(&set_.borrower, "ACT"), "U");
    EXPECT_EQ(get(&set_.borrower, "MID"), "7");
    // Stored as 3, written with the item's width of two digits and read back with its leading
    // zero.
    EXPECT_EQ(get(&set_.borrower, "DLQ"), "03");
    EXPECT_EQ(get(&set_.borrower, "DLN"), "Mahnung");
    EXPECT_EQ(get(&set_.borrower, "FLD"), "frei");
    EXPECT_EQ(get(&set_.borrower, "SUB"), "MAIN");
    EXPECT_EQ(get(&set_.borrower, "111"), "GER");
    ASSERT_EQ(set_.logins.size(), 2u);
    EXPECT_EQ(get(&set_.logins[1], "UID"), "20001000000007");
    ASSERT_EQ(set_.addresses.size(), 2u);
    // In the order of the link list.
    int main = get(&set_.addresses[0], "100") == "Hauptstr. 1" ? 0 : 1;
    // The order of the two addresses is not fixed, so main is found by content and 1 - main is the
    // other one.
    EXPECT_EQ(get(&set_.addresses[main], "100"), "Hauptstr. 1");
    EXPECT_EQ(get(&set_.addresses[main], "105"), "12345");
    EXPECT_EQ(get(&set_.addresses[main], "106"), "anna@example.org");
    EXPECT_EQ(get(&set_.addresses[1 - main], "100"), "Postfach 9");
    EXPECT_EQ(get(&set_.addresses[main], "SEQ"), "00"); // the demo's addresses carry none
    ASSERT_EQ(set_.permissions.size(), 1u);
    EXPECT_EQ(get(&set_.permissions[0], "201"), "AC");
    EXPECT_EQ(get(&set_.permissions[0], "SUB"), "MAIN");
}

TEST_F(Plif, TextReaderResults) {
    Record *bor = record(4, 5, {{"102", "Solo"}, {"100", "B"}}, false);
    std::string t = write(bor, 0);
    // Two borrowers, the last without its line feed: both delivered, then the end.
    FILE *f = std::tmpfile();
    std::string two = t + "\n" + t;
    std::fwrite(two.data(), 1, two.size(), f);
    std::rewind(f);
    // The line feed between the borrowers is passed over; the second one ends with the file
    // instead, and that is no error.
    EXPECT_EQ(PLIF_ReadRecord(f, &set_, 0), 0);
    EXPECT_EQ(PLIF_ReadRecord(f, &set_, 0), 0);
    EXPECT_EQ(get(&set_.borrower, "102"), "Solo");
    EXPECT_EQ(PLIF_ReadRecord(f, &set_, 0), 1);
    std::fclose(f);
    // The USER-REC is whole, but its count announces a LOGIN-REC of which 50 of 100 bytes are left
    // before the line feed.
    EXPECT_EQ(readText(t.substr(0, 1050) + "\n"), PLIF_SHORT); // a short LOGIN-REC
    // One byte less than 1,000 reads as the end of the input and not as PLIF_SHORT, which is kept
    // for sub-records.
    EXPECT_EQ(readText(t.substr(0, 999) + "\n"), 1);           // a short USER-REC: the end
    EXPECT_EQ(readText(""), 1);
}

TEST_F(Plif, XmlFormLeavesEmptyTextsOutAndWritesMissingNumbersAsZero) {
    Record *bor = record(4, 5, {{"102", "A & B"}}, false);
    std::string x = write(bor, 1);
    // rfind with position 0 tests the beginning of the text only.
    EXPECT_EQ(x.rfind("<UPDATE-BOR>\n<USER-REC>\n", 0), 0u) << x;
    EXPECT_NE(x.find("<USER-REC-NAME>A &amp; B</USER-REC-NAME>"), std::string::npos);
    EXPECT_EQ(x.find("USER-REC-NAME-TITLE"), std::string::npos); // text row without field
    EXPECT_EQ(x.find("FILLER"), std::string::npos);             // rows without field
    EXPECT_EQ(x.find("USER-REC-ILL-TOTAL-LIMIT"), std::string::npos);
    // A number row that has a field is written as 0 when the record lacks it, whereas the limit
    // row checked above has no field and is left out.
    EXPECT_NE(x.find("<USER-REC-DELINQ>0</USER-REC-DELINQ>"), std::string::npos);
    // In the XML form the counts stand behind the closed USER-REC and without leading zeros; in
    // the text form they are its last six bytes.
    EXPECT_NE(x.find("</USER-REC>\n<NO-ID-REC>1</NO-ID-REC>"), std::string::npos);
    EXPECT_NE(x.find("<NO-ADDR-REC>0</NO-ADDR-REC>"), std::string::npos);
}

TEST_F(Plif, XmlRoundTripIsWellFormedAndReadBack) {
    Record *bor = linkedBorrower();
    // The writer yields bare UPDATE-BOR elements. Declaration and root come from the caller, and
    // without the root PLIF-SET the reader would refuse the document.
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PLIF-SET>\n" +
                      write(bor, 1, "U") + write(bor, 1, "D") + "</PLIF-SET>\n";
    std::string path = dir_ + "/plif.xml";
    FILE *f = std::fopen(path.c_str(), "w");
    std::fwrite(doc.data(), 1, doc.size(), f);
    std::fclose(f);
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << doc;
    ASSERT_EQ(parseXml(doc), 0);
    ASSERT_EQ(XMLP_GetFirstPLIFRecord(&set_), 0);
    EXPECT_EQ(get(&set_.borrower, "102"), "Berg, Änna");
    EXPECT_EQ(get(&set_.borrower, "NAD"), "2");
    EXPECT_EQ(get(&set_.borrower, "ACT"), "U");
    EXPECT_EQ(set_.logins.size(), 2u);
    ASSERT_EQ(set_.addresses.size(), 2u);
    // Either order of the addresses passes, but both must be there, so one address delivered twice
    // fails.
    EXPECT_EQ(get(&set_.addresses[0], "100") + get(&set_.addresses[1], "100"),
              get(&set_.addresses[0], "100") == "Postfach 9" ? "Postfach 9Hauptstr. 1"
                                                              : "Hauptstr. 1Postfach 9");
    ASSERT_EQ(set_.permissions.size(), 1u);
    EXPECT_EQ(get(&set_.permissions[0], "201"), "AC");
    // The XML form is read from the current document, so no file is needed. This call goes on
    // behind the first borrower and gets the one written with action D; the next finds the end.
    ASSERT_EQ(PLIF_ReadRecord(nullptr, &set_, 1), 0);
    EXPECT_EQ(get(&set_.borrower, "ACT"), "D");
    EXPECT_EQ(PLIF_ReadRecord(nullptr, &set_, 1), 1);
}

TEST_F(Plif, LongValuesAreCutWhole) {
    std::string name = "a"; // then 300 bytes of UTF-8: the 200th byte begins a character
    // The name has 1 + 150 * 2 = 301 bytes. A plain cut at 200 would keep the first half of a
    // two-byte character; the value has to end at 199 bytes, which is "a" and 99 characters.
    for (int i = 0; i < 150; ++i)
        name += "\xC3\xA4";
    Record *bor = record(4, 5, {{"102", name.c_str()}}, false);
    std::string t = write(bor, 0);
    EXPECT_EQ(t.size(), size_t(PLIF_USER_LEN + PLIF_LOGIN_LEN));
    // On the line the 199 bytes of UTF-8 become 100 bytes of Latin-1, and blanks fill the name's
    // width of 200 up to byte 332.
    EXPECT_EQ(t.substr(133, 100), "a" + std::string(99, '\xE4')); // whole characters only
    EXPECT_EQ(t.substr(233, 100), std::string(100, ' '));
    std::string x = write(bor, 1);
    ASSERT_EQ(parseXml("<PLIF-SET>" + x + "</PLIF-SET>"), 0);
    ASSERT_EQ(XMLP_GetFirstPLIFRecord(&set_), 0);
    // The XML form stays in UTF-8, so the same cut shows as 199 bytes.
    EXPECT_EQ(get(&set_.borrower, "102"), name.substr(0, 199));
}

TEST_F(Plif, XmlReaderTakesEveryLoginElementAndRefusesOtherRoots) {
    // The count says 1 while two LOGIN-RECs follow: both must be read. The name has blanks around
    // and between its words, and the reader hands them on as single blanks without the outer ones.
    ASSERT_EQ(parseXml("<PLIF-SET><UPDATE-BOR><USER-REC><USER-REC-NAME>  Two   Logins "
                       "</USER-REC-NAME></USER-REC><NO-ID-REC>1</NO-ID-REC>"
                       "<LOGIN-REC><LOGIN-REC-NO>A</LOGIN-REC-NO></LOGIN-REC>"
                       "<LOGIN-REC><LOGIN-REC-NO>B</LOGIN-REC-NO></LOGIN-REC>"
                       "</UPDATE-BOR></PLIF-SET>"),
              0);
    ASSERT_EQ(XMLP_GetFirstPLIFRecord(&set_), 0);
    EXPECT_EQ(get(&set_.borrower, "102"), "Two Logins");
    ASSERT_EQ(set_.logins.size(), 2u);
    EXPECT_EQ(get(&set_.logins[1], "UID"), "B");
    ASSERT_EQ(parseXml("<collection/>"), 0);
    // The root is checked before anything else is read, so a foreign document gives an error and
    // not the end of the input.
    EXPECT_EQ(XMLP_GetFirstPLIFRecord(&set_), PLIF_E_NOT_SET);
}

TEST_F(Plif, VerificationNeverLeaves) {
    char hash[USR_HASH_FIELD_LEN + 1] = "";
    ASSERT_EQ(USR_SetHashCost(1), 0);
    ASSERT_EQ(USR_HashSecret("1234", 4, hash), 0);
    // The borrower carries a salted hash in 108 and a clear value in 109, so both kinds are looked
    // for in what is written.
    Record *bor = record(4, 5, {{"001", "L0"}, {"100", "L1"}, {"108", hash}, {"109", "4711"}},
                         false);
    for (int xml : {0, 1}) {
        std::string out = write(bor, xml);
        EXPECT_EQ(out.find("4711"), std::string::npos) << xml;
        EXPECT_EQ(out.find(hash), std::string::npos) << xml;
        // The first twelve characters are searched as well, because a hash cut to the width of an
        // item would escape the search for the whole one.
        EXPECT_EQ(out.find(std::string(hash).substr(0, 12)), std::string::npos) << xml;
    }
    ASSERT_EQ(parseXml("<PLIF-SET>" + write(bor, 1) + "</PLIF-SET>"), 0);
    ASSERT_EQ(XMLP_GetFirstPLIFRecord(&set_), 0);
    ASSERT_EQ(set_.logins.size(), 2u);
    for (Record &login : set_.logins) {
        // The written verification is empty, and empty elements add no field: a record read back
        // has neither a value nor a sign of its encryption.
        EXPECT_EQ(get(&login, "VER"), "");
        EXPECT_EQ(get(&login, "ENC"), "");
    }
}

} // namespace
