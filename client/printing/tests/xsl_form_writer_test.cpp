// The XSL form written from the designer's model: golden files for one free section with
// every kind of row and the signature, for free, grid and split sections side by side, and
// for an empty section; each form is well-formed for xmllint, and xsltproc with the funcs.xsl
// fixture turns its sample into HTML. Rows whose element name is no XML name are left out.
#include "client/printing/xsl_form_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "client/printing/tests/printing_support.h"

namespace fs = std::filesystem;

namespace {

std::string Source(const std::string &rest) {
    return std::string(KV_SOURCE_DIR) + "/client/printing/tests/" + rest;
}

class XslWriter : public ::testing::Test {
protected:
    // Writes the form beside funcs.xsl, compares it with the golden file (KV_UPDATE_GOLDEN=1
    // writes the golden file instead), checks it with xmllint and runs xsltproc over the
    // sample's XML; the HTML.
    std::string WriteAndRun(const XslFormModel &m, const std::string &golden,
                            const std::string &sample) {
        std::string dir = roots.path() + "/forms";
        fs::create_directories(dir);
        fs::copy_file(Source("forms/designer/funcs.xsl"), dir + "/funcs.xsl",
                      fs::copy_options::overwrite_existing);
        std::string form = dir + "/" + golden;
        XslWriteResult r = m.WriteXsl(form);
        EXPECT_TRUE(r.written);
        EXPECT_TRUE(r.refused.empty());
        std::string text = ReadText(form);
        if (std::getenv("KV_UPDATE_GOLDEN"))
            WriteText(Source("golden/" + golden), text);
        EXPECT_EQ(text, ReadText(Source("golden/" + golden))) << golden;
        std::string log = roots.path() + "/tools.log";
        EXPECT_EQ(RunTool({"xmllint", "--noout", form}, log), 0) << ReadText(log);
        // The printout's XML: the sample without its header line.
        std::string xml = roots.path() + "/sample.xml";
        std::string prn = ReadText(Source("forms/designer/" + sample));
        WriteText(xml, prn.substr(prn.find('\n') + 1));
        std::string html = roots.path() + "/out.html";
        EXPECT_EQ(RunTool({"xsltproc", "--nonet", "-o", html, form, xml}, log), 0) << ReadText(log);
        return ReadText(html);
    }
    PrintRoots roots;
};

void Include(XslFormModel &m, int section, int row) { m.OnItemChanged(section, row, true); }

// Includes the first excluded row whose label (or, for a Generic Line, data) is the text.
void Include(XslFormModel &m, int section, const std::string &label) {
    const XslSection &s = m.Section(section);
    for (size_t i = 0; i < s.rows.size(); ++i)
        if (!s.rows[i].Selected() && (s.rows[i].Label() == label || s.rows[i].Data() == label)) {
            m.OnItemChanged(section, static_cast<int>(i), true);
            return;
        }
    ADD_FAILURE() << "no row " << label;
}

TEST_F(XslWriter, OneFreeSectionWithEveryKindOfRowAndTheSignature) {
    XslFormModel m(1);
    ASSERT_TRUE(m.ReadSample(Source("forms/designer/letter.prn")));
    for (const char *label : {"Title", "Item Barcode", "Blank Line", "Horizontal Line",
                              "Generic Line", "Sub Library Address"})
        Include(m, 1, label);
    // An address row never re-laid keeps its empty kind.
    m.Section(1).rows[5].SetFieldType("");
    std::string label = "Title & Subtitle", kind = "barcode", yes = "Yes", line = "Thank you";
    m.OnEndCellEdit(1, 0, 0, &label);
    m.OnEndCellEdit(1, 0, 3, &yes);
    m.OnEndCellEdit(1, 1, 2, &kind);
    m.OnEndCellEdit(1, 4, 0, &line);
    m.Select(1, 0);
    m.OnItalic(1, true);
    m.OnUnderline(1, true);
    m.Select(1, 1);
    m.OnBold(1, true);
    m.Select(1, 4);
    m.OnBold(1, true);
    XslFormSettings &set = m.Settings();
    set.title = "Overdue \"notice\" <1>";
    set.signature = true;
    set.signatureText = "The Library\r\nQuay Street";
    set.sublibAddress = true;
    std::string html = WriteAndRun(m, "designer-free.xsl", "letter.prn");
    for (const char *want : {"<h1>Overdue \"notice\" &lt;1&gt;</h1>", "Title &amp; Subtitle:",
                             "Der Zauberberg", "39000123", "Thank you", "The Library  Quay Street",
                             "Main Library, Quay Street 4", "<hr>"})
        EXPECT_NE(html.find(want), std::string::npos) << want << "\n" << html;
    EXPECT_EQ(html.find("Due Date"), std::string::npos);  // not included
}

TEST_F(XslWriter, FreeGridAndSplitSections) {
    XslFormModel m(3);
    ASSERT_TRUE(m.ReadSample(Source("forms/designer/layouts.prn")));
    m.OnLayoutChanged(3, "split");
    // Section 1: its first row left out, so the free body stays empty.
    // Section 2: a grid with a title and both fields.
    std::string gridTitle = "Loans & renewals";
    m.OnEndCellEdit(2, 0, 0, &gridTitle);
    Include(m, 2, 1);
    Include(m, 2, 2);
    // Section 3: Start Split, Right Side Fields:, End Split, then the three fields: one on each
    // side, one below the split block.
    Include(m, 3, 3);
    Include(m, 3, 4);
    Include(m, 3, 5);
    ASSERT_TRUE(m.OnCanDragRow(3, 3));
    ASSERT_TRUE(m.OnCanDropRow(3, 3, 1));
    m.OnDropRow(3, 3, 1);  // Fine Total to the left side
    ASSERT_TRUE(m.OnCanDragRow(3, 4));
    ASSERT_TRUE(m.OnCanDropRow(3, 4, 3));
    m.OnDropRow(3, 4, 3);  // Fine Paid to the right side
    std::string right = "right";
    m.OnEndCellEdit(3, 3, 2, &right);
    ASSERT_EQ(m.Section(3).rows[4].Label(), "End Split");
    m.Settings().title = "Layouts";
    std::string html = WriteAndRun(m, "designer-layouts.xsl", "layouts.prn");
    for (const char *want : {"<h3>Loans &amp; renewals</h3>", "<th>Item Barcode:</th>",
                             "39000123", "39000456", "Æsop &amp; Co", "class=\"split\"",
                             "12.50", "2.00", "Pay at the desk"})
        EXPECT_NE(html.find(want), std::string::npos) << want << "\n" << html;
    EXPECT_EQ(html.find("R-1001"), std::string::npos);
}

TEST_F(XslWriter, AnEmptySectionGivesOnlyItsTemplateLines) {
    XslFormModel m(1);
    ASSERT_TRUE(m.ReadSample(Source("forms/designer/empty.prn")));
    ASSERT_TRUE(m.Section(1).rows.empty());
    std::string html = WriteAndRun(m, "designer-empty.xsl", "empty.prn");
    EXPECT_NE(html.find("<h1></h1>"), std::string::npos) << html;
}

TEST_F(XslWriter, RowsThatAreNoXmlNamesAreLeftOutAndTheFileMustBeWritable) {
    XslFormModel m(1);
    for (const char *line : {"<title>x</title>", "<a\"/><b>y</b>", "<1st>z</1st>", "<ok.name>w</ok.name>"})
        m.AddSampleLine(1, line);
    for (int i = 0; i < 4; ++i) Include(m, 1, i);
    std::string form = roots.path() + "/form.xsl";
    XslWriteResult r = m.WriteXsl(form);
    EXPECT_TRUE(r.written);
    EXPECT_EQ(r.refused, (std::vector<std::string>{"a\"/", "1st"}));
    std::string text = ReadText(form);
    EXPECT_NE(text.find("select=\"./title\""), std::string::npos);
    EXPECT_NE(text.find("select=\"./ok.name\""), std::string::npos);
    EXPECT_EQ(text.find("1st"), std::string::npos);
    std::string log = roots.path() + "/xmllint.log";
    EXPECT_EQ(RunTool({"xmllint", "--noout", form}, log), 0) << ReadText(log);

    EXPECT_FALSE(m.WriteXsl(roots.path() + "/no/such/folder/form.xsl").written);
    EXPECT_EQ(XslFormModel::SectionName(9), "section-09");
    EXPECT_EQ(XslFormModel::SectionName(10), "section-10");
    EXPECT_EQ(XslFormModel::EscapeXml("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&#39;");
}

} // namespace
