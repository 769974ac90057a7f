// The links of a full display line: the kinds of a line's key, the data read from it and the
// buttons they enable; the Push captions by program; the remembered locate bases.
#include <gtest/gtest.h>

#include <string>

#include "client/search/full_view.h"
#include "client/search/locate_dialog.h"

namespace {

// The expected flags are a sum of bits, one for each kind of link found in the key. Buttons left
// out of the braces are false.
struct LinkCase {
    const char *name;
    std::string key;
    const char *library;
    int flags;
    SearchLinkButtons buttons;  // ok, scan, external, link, items
};

TEST(FullViewLinks, FlagsAndButtonsOfEachKindOfKey) {
    // The tag is followed by a nine-digit heading number and a mark. Only "Y" enables ok; scan is
    // enabled with either mark.
    const std::string acc_yes = "ACC_LINK000000123Y";
    const std::string acc_no = "ACC_LINK000000123N";
    // Here the tag is followed by a five-character library and a nine-digit record number.
    const std::string lkr = "LKR_LINKL-BIB000000042";
    // Kinds in one key add up: 2 for the heading and 4 for the linked record give 6. For the
    // library EXT01, in upper or lower case, the flags stay the same but only the global items
    // keep their button.
    const LinkCase cases[] = {
        {"none", "", "L-BIB", 0, {}},
        {"dummy", "DUMMY_LINK", "L-BIB", 1, {}},
        {"heading with its set", acc_yes, "L-BIB", 2, {true, true, false, false, false}},
        {"heading without Y", acc_no, "L-BIB", 2, {false, true, false, false, false}},
        {"linked record", lkr, "L-BIB", 4, {false, false, false, true, false}},
        {"heading and linked record", acc_yes + lkr, "L-BIB", 6, {true, true, false, true, false}},
        {"external", "EXTERNAL_LINK" + std::string(30, ' ') + "PDFdoc.pdf", "L-BIB", 8,
         {false, false, true, false, false}},
        {"set", "SET_LINK000000077L-BIB03", "L-BIB", 16, {false, false, false, true, false}},
        {"sub-library items", "SUB_LIB_ITEMMAIN ", "L-BIB", 32, {false, false, false, false, true}},
        {"global items", "GLOBAL_ITEM", "L-BIB", 64, {false, false, false, false, true}},
        {"ext: heading", acc_yes, "ext01", 2, {}},
        {"ext: linked record", lkr, "EXT01", 4, {}},
        {"ext: sub-library items", "SUB_LIB_ITEMMAIN ", "Ext01", 32, {}},
        {"ext: global items", "GLOBAL_ITEM", "ext01", 64, {false, false, false, false, true}},
    };
    for (const LinkCase &c : cases) {
        SearchLink link = ParseSearchLink(c.key);
        EXPECT_EQ(link.flags, c.flags) << c.name;
        // LinkTypeFlags finds the kinds without the data and must agree with the full parse.
        EXPECT_EQ(link.flags, LinkTypeFlags(c.key)) << c.name;
        SearchLinkButtons b = LinkButtonsFor(link, c.library);
        EXPECT_EQ(b.ok, c.buttons.ok) << c.name;
        EXPECT_EQ(b.scan, c.buttons.scan) << c.name;
        EXPECT_EQ(b.external, c.buttons.external) << c.name;
        EXPECT_EQ(b.link, c.buttons.link) << c.name;
        EXPECT_EQ(b.items, c.buttons.items) << c.name;
    }
}

TEST(FullViewLinks, TheDataOfEachKindIsReadFromItsPositions) {
    // Tags are searched for anywhere in the key, so neither the "xx" in front nor the blank
    // between the two links matters.
    SearchLink both = ParseSearchLink("xxACC_LINK000000123Y LKR_LINKL-BIB000000042");
    EXPECT_EQ(both.heading, 123);
    EXPECT_TRUE(both.heading_marked);
    EXPECT_EQ(both.library, "L-BIB");
    EXPECT_EQ(both.record, 42);

    // Nine digits of set number, five characters of library and two digits of display mode: 77,
    // L-BIB and 3.
    SearchLink set = ParseSearchLink("SET_LINK000000077L-BIB03");
    EXPECT_EQ(set.set_number, 77);
    EXPECT_EQ(set.set_library, "L-BIB");
    EXPECT_EQ(set.display_mode, 3);

    // The sub-library is a field of five characters without its trailing blanks; "rest" lies
    // behind it.
    EXPECT_EQ(ParseSearchLink("SUB_LIB_ITEMMUS  rest").sub_library, "MUS");
    // Everything after the tag is handed on unchanged, leading blanks and quotation marks
    // included.
    std::string external = std::string(30, ' ') + "PDF\"two words\"";
    EXPECT_EQ(ParseSearchLink("EXTERNAL_LINK" + external).external, external);
}

TEST(FullViewLinks, PushCaptionsFollowTheProgramNumber) {
    struct {
        int program;
        std::string push, second;
    } cases[] = {{1, "PushPurveyor", "PushSerial"}, {2, "PushRegistrar", "PushItems"}, {3, "PushLender", ""},
                 {4, "PushFarlend", ""},           {7, "Push", ""}};
    for (const auto &c : cases) {
        PushCaptions captions = PushCaptionsFor(c.program);
        EXPECT_EQ(captions.push, c.push) << c.program;
        EXPECT_EQ(captions.second, c.second) << c.program;
    }
}

// The list is split at commas and each entry is compared whole, without its outer blanks. An empty
// code is not found even between two commas.
TEST(FullViewLinks, ARememberedLocateBaseIsAWholeCode) {
    EXPECT_TRUE(LocateCodeRemembered("AB", "AB"));
    EXPECT_FALSE(LocateCodeRemembered("AB", "ABC"));
    EXPECT_FALSE(LocateCodeRemembered("ABC", "AB"));
    EXPECT_TRUE(LocateCodeRemembered("X1,ABC,AB", "AB"));
    EXPECT_TRUE(LocateCodeRemembered("X1, ABC ,AB", "ABC"));
    EXPECT_FALSE(LocateCodeRemembered("", "AB"));
    EXPECT_FALSE(LocateCodeRemembered(",,", ""));
}

}  // namespace
