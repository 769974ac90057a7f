// The XML document wrapper: reading, path expressions, and files written through it that
// xmllint accepts and that read back equal.
#include "client/printing/xml_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "client/printing/tests/printing_support.h"

namespace {

TEST(XmlDocument, ReadsChildrenElementsAndPaths) {
    PrintRoots roots;
    std::string file = roots.path() + "/in.xml";
    // The e with acute is the single byte E9 here, as the declaration says. It has to come back as
    // the two UTF-8 bytes C3 A9.
    WriteText(file, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                    "<printout><section-loan><title>Caf\xe9</title><due>2026</due>"
                    "</section-loan><section-loan><title>B &amp; C</title></section-loan>"
                    "</printout>\n");
    XmlDocument doc;
    ASSERT_TRUE(doc.Load(file));
    EXPECT_EQ(doc.Root().Name(), "printout");
    auto sections = doc.ElementsByName("section-loan");
    ASSERT_EQ(sections.size(), 2u);
    auto kids = sections[0].Children();
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0].Name(), "title");
    EXPECT_EQ(kids[0].Text(), "Caf\xc3\xa9"); // the declared Latin-1 read as UTF-8
    // Paths are relative to the node given: sections[1] is itself a section-loan and has none
    // inside it, so only the plain title finds its text.
    EXPECT_EQ(doc.SelectText("section-loan/title", sections[1]), "");
    EXPECT_EQ(doc.SelectText("title", sections[1]), "B & C");
    EXPECT_EQ(doc.Select("//title").size(), 2u);
    // A malformed expression gives an empty result, just like one without matches.
    EXPECT_TRUE(doc.Select("((bad").empty());
}

TEST(XmlDocument, RefusesBrokenAndMissingFiles) {
    PrintRoots roots;
    std::string file = roots.path() + "/bad.xml";
    WriteText(file, "<a><b></a>");
    XmlDocument doc;
    EXPECT_FALSE(doc.Load(file));
    EXPECT_FALSE(doc.Load(roots.path() + "/missing.xml"));
    // After two failed loads there is no document: the root tests false and there is nothing to
    // save.
    EXPECT_FALSE(doc.Root());
    EXPECT_FALSE(doc.Save(roots.path() + "/out.xml"));
}

TEST(XmlDocument, WritesMarkupAndNonAsciiThatXmllintAcceptsAndReadsBack) {
    PrintRoots roots;
    std::string file = roots.path() + "/history.xml";
    // Covers both risks of writing: & and < have to be escaped, and the bytes are UTF-8 characters
    // of two and three bytes.
    const std::string tricky = "Tom & Jerry <b> \xc5\xbd\xc3\xa9\xe2\x82\xac";
    {
        XmlDocument doc;
        ASSERT_TRUE(doc.CreateNew("ServicesHistory"));
        XmlNode service = doc.CreateElement("Service");
        XmlNode name = doc.CreateElement("Name");
        name.SetText(tricky);
        ASSERT_TRUE(service.AppendChild(name));
        ASSERT_TRUE(doc.Root().AppendChild(service));
        XmlNode gone = doc.CreateElement("Gone");
        ASSERT_TRUE(doc.Root().AppendChild(gone));
        ASSERT_TRUE(doc.Root().RemoveChild(gone));
        // The name element sits below Service, so it is a grandchild of the root, and removal
        // takes direct children only.
        EXPECT_FALSE(doc.Root().RemoveChild(name)); // not a child of the root
        // Created but never appended: saving and destroying the document have to cope with such an
        // element.
        XmlNode loose = doc.CreateElement("NeverAppended");
        (void)loose;
        ASSERT_TRUE(doc.Save(file));
    }
    // xmllint checks the file independently of the wrapper, so an error made alike in writing and
    // reading would still show. The quotes keep the path one shell word.
    std::string cmd = "xmllint --noout '" + file + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_NE(ReadText(file).find("encoding=\"UTF-8\""), std::string::npos);
    XmlDocument back;
    ASSERT_TRUE(back.Load(file));
    EXPECT_EQ(back.SelectText("/ServicesHistory/Service/Name"), tricky);
    // The removed element must be gone from the file too, not just from the tree in memory.
    EXPECT_TRUE(back.ElementsByName("Gone").empty());
}

} // namespace
