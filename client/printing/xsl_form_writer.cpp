// The XSL form written from the designer's model: a root template calling one template per
// section, the header and signature templates; the layout itself comes from the named
// templates of "funcs.xsl", which every form includes.
#include <cstdio>
#include <string>
#include <vector>

#include "client/printing/xsl_form_model.h"
#include "client/printing/print_text.h"

namespace {

// Turns the designer's sections and settings into the text of an XSL stylesheet and writes it to
// disk in one piece. WriteXsl lays down the calls and the named templates in order; FormText
// gathers the lines and, through Body, picks by the section's layout which calls a row becomes.
// Rows reach DisplayGen only after the layout keywords have been sorted out, because it takes the
// row's data as an element name. A row it refuses is noted in the list that belongs to the result,
// so a form can be written successfully and still lack rows.
const char *const kKinds[] = {"left", "right", "barcode", "index", "check", "bib-info", "restart", ""};

// The comparison is exact and case-sensitive. The list's last entry is the empty string, so a row
// without a field type passes as well.
bool KnownKind(const std::string &kind) {
    for (const char *k : kKinds)
        if (kind == k) return true;
    return false;
}

// Joins the styles with commas: a bold and underlined row gives "bold,underline". A plain row
// gives an empty string, on which the callers leave the style parameter out altogether.
std::string Style(const XslFormLine &row) {
    std::string style;
    if (row.Bold()) style = "bold";
    if (row.Italic()) style += ",italic";
    if (row.Underline()) style += ",underline";
    return style;
}

// The lines of the form, written with carriage return and line feed.
class FormText {
public:
    // Only a reference to the list is kept, so the caller's list has to outlive this object;
    // WriteXsl passes the one inside its result.
    explicit FormText(std::vector<std::string> &refused) : refused_(refused) {}
    void WriteLine(const std::string &text) { text_ += text + "\r\n"; }
    const std::string &Text() const { return text_; }

    // A row whose element name or kind could leave its attribute or expression is left out.
    bool Writable(const XslFormLine &row) {
        // The data goes unescaped into a select expression as "./" plus the name, so only a plain
        // element name may pass. Keywords with a space, such as "Grid Title", fail here and must
        // be handled before DisplayGen is reached. The name is tested first, and a row failing
        // both tests is listed once, by its name.
        if (!XslFormModel::IsXmlName(row.Data())) {
            refused_.push_back(row.Data());
            return false;
        }
        if (!KnownKind(row.FieldType())) {
            refused_.push_back(row.FieldType());
            return false;
        }
        return true;
    }

    void Call(const std::string &indent, const char *name) {
        WriteLine(indent + "<xsl:call-template name=\"" + name + "\"/>");
    }

    // Writes one field as a call with label, value and the options that apply. A row labelled
    // Title with data "title" passes 'Title:' and "./title". The grid variant receives the header
    // parameter and never the display one; the free and split variants differ only in whether
    // display stands before or after style.
    void DisplayGen(const XslFormLine &row, const char *name, bool grid) {
        if (!Writable(row)) return;
        std::string style = Style(row);
        bool split = std::string(name) == "display-gen-split";
        WriteLine(std::string("    <xsl:call-template name=\"") + name + "\">");
        WriteLine("\t\t<xsl:with-param name=\"label\" select=\"'" +
                  XslFormModel::EscapeXml(row.Label()) + ":'\"/>");
        WriteLine("\t\t<xsl:with-param name=\"value\" select=\"./" + row.Data() + "\"/>");
        if (grid) WriteLine("\t\t<xsl:with-param name=\"header\" select=\"$header\"/>");
        if (!grid && !split && row.Display())
            WriteLine("\t\t<xsl:with-param name=\"display\" select=\"'always'\"/>");
        // "left" is expressed by leaving the parameter out. An empty kind is not "left", so it is
        // written as a type of ''.
        if (row.FieldType() != "left")
            WriteLine("\t\t<xsl:with-param name=\"type\" select=\"'" + row.FieldType() + "'\"/>");
        if (!style.empty())
            WriteLine("    <xsl:with-param name=\"style\" select=\"'" + style + "'\"/>");
        if (split && row.Display())
            WriteLine("\t\t<xsl:with-param name=\"display\" select=\"'always'\"/>");
        WriteLine("\t</xsl:call-template>");
    }

    // Prints the label alone, without the colon that DisplayGen adds. Neither the element name nor
    // the kind is written, which is why Writable is not asked.
    void GenericLine(const XslFormLine &row) {
        std::string style = Style(row);
        WriteLine("    <xsl:call-template name=\"generic-line\">");
        WriteLine("\t\t<xsl:with-param name=\"line\" select=\"'" +
                  XslFormModel::EscapeXml(row.Label()) + "'\"/>");
        if (!style.empty())
            WriteLine("\t\t<xsl:with-param name=\"style\" select=\"'" + style + "'\"/>");
        WriteLine("\t</xsl:call-template>");
    }

    // A free-body row (also a split-body row outside the split block).
    void FreeRow(const XslFormLine &row) {
        // The caller must have a table open, and every branch leaves one open again. The blank
        // line, the horizontal line and the bib-info header stand between tables, so each closes
        // the current table first and opens a new one afterwards.
        if (row.Label() == "Blank Line") {
            Call("", "table-close");
            Call("", "blank-line");
            Call("", "table-open-full");
        } else if (row.Label() == "Horizontal Line") {
            Call("", "table-close");
            Call("", "horizontal-line");
            Call("", "table-open-full");
        } else if (row.Data() == "bib-info") {
            // This test has to come before the last branch: "bib-info" is also a valid element
            // name and would otherwise be written as an ordinary field.
            Call("", "table-close");
            Call("", "bib-info-hdr");
            Call("", "table-open");
        } else if (row.Data() == "Generic Line") {
            GenericLine(row);
        } else {
            DisplayGen(row, "display-gen", false);
        }
    }

    void Body(const XslSection &section) {
        const std::vector<XslFormLine> &rows = section.rows;
        // The grid branch reads rows[0], so an empty section has to stop here. Its template is
        // still written by WriteXsl, only without this content, and the call from the root
        // template still finds it.
        if (rows.empty()) return;
        if (section.layout == "grid") {
            // The title block is wanted only in the pass that supplies a header value; in the
            // other calls the parameter is empty and the test fails.
            WriteLine("  <xsl:if test=\"$header!=''\">");
            WriteLine("   <xsl:call-template name=\"start-grid\">");
            WriteLine("        <xsl:with-param name=\"grid-title\" select=\"'" +
                      XslFormModel::EscapeXml(rows[0].Label()) + "'\"/>");
            WriteLine("   </xsl:call-template>");
            WriteLine("  </xsl:if>");
            Call("   ", "table-start-row");
            for (const XslFormLine &row : rows) {
                // The included rows lead the section, so the first row that is not included ends
                // the printout part. Were that order broken, included rows further down would be
                // lost here.
                if (!row.Selected()) break;
                // The title row has already been used for the grid title above, and its data is no
                // element name, so DisplayGen would refuse it.
                if (row.Data() != "Grid Title") DisplayGen(row, "display-grid-gen", true);
            }
            Call("   ", "table-end-row");
        } else if (section.layout == "split") {
            Call("    ", "table-open");
            // Tells whether the loop is between the two split markers. Fields in between use the
            // split variant, while rows before or after them are treated like those of a free
            // section.
            bool inside = false;
            for (const XslFormLine &row : rows) {
                if (!row.Selected()) break;
                if (row.Label() == "Start Split") {
                    Call("    ", "table-close");
                    Call("   ", "table-split-open");
                    inside = true;
                } else if (row.Label() == "End Split") {
                    // A normal table is opened again after the split block, so that following rows
                    // have one and the closing call after the loop has something to close.
                    Call("   ", "table-split-close");
                    Call("    ", "table-open");
                    inside = false;
                } else if (row.Label() == "Right Side Fields:") {
                    Call("   ", "table-split-right");
                } else if (inside) {
                    DisplayGen(row, "display-gen-split", false);
                } else {
                    FreeRow(row);
                }
            }
            Call("    ", "table-close");
        } else {
            WriteLine("\t<!--Free Section Code -->");
            Call("    ", "table-open");
            for (const XslFormLine &row : rows) {
                if (!row.Selected()) break;
                FreeRow(row);
            }
            Call("        ", "table-close");
        }
    }

private:
    std::string text_;
    std::vector<std::string> &refused_;
};

} // namespace

// Accepts ASCII letters only and no colon, which is narrower than XML itself: "due-date" and "_x1"
// pass, while "1st", "-x" and "a:b" do not. The ranges are spelled out, so the locale has no
// influence.
bool XslFormModel::IsXmlName(const std::string &name) {
    if (name.empty()) return false;
    auto first = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!first(name[0])) return false;
    for (char c : name)
        if (!first(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-') return false;
    return true;
}

std::string XslFormModel::EscapeXml(const std::string &text) { return printtext::EscapeHtml(text); }

// Pads to two digits: 5 gives "section-05" and 10 gives "section-10". These names serve both as
// the sample's element names and as template names, so calls and definitions agree only while both
// come from here.
std::string XslFormModel::SectionName(int number) {
    char name[24];
    std::snprintf(name, sizeof name, number < 10 ? "section-0%d" : "section-%d", number);
    return name;
}

// The refused rows are collected while the text is built, so they are reported even when the file
// cannot be opened.
XslWriteResult XslFormModel::WriteXsl(const std::string &path) const {
    XslWriteResult result;
    FormText f(result.refused);
    const XslFormSettings &set = settings_;

    f.WriteLine("<xsl:stylesheet");
    f.WriteLine("   xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" version=\"1.0\">");
    f.WriteLine("<xsl:include href=\"funcs.xsl\"/>");
    f.WriteLine("<xsl:template match=\"/\">");
    f.WriteLine("       <xsl:call-template name=\"header\"/>");
    f.WriteLine("");
    for (int n = 1; n <= sectionCount_; ++n) {
        std::string name = SectionName(n);
        if (Section(n).layout == "grid") {
            f.WriteLine("    <xsl:for-each select=\"//" + name + "\">");
            // A grid section's template runs once more for the first matching element, this time
            // with a header value. Three "section-02" elements therefore lead to four calls, the
            // first of them producing the title block.
            f.WriteLine("      <xsl:if test=\"position() = 1\">");
            f.WriteLine("          <xsl:call-template name=\"" + name + "\">");
            f.WriteLine("             <xsl:with-param name=\"header\" select=\"'header'\"/>");
            f.WriteLine("          </xsl:call-template>");
            f.WriteLine("       </xsl:if>");
            f.WriteLine("       <xsl:call-template name=\"" + name + "\"/>");
            f.WriteLine("    </xsl:for-each>");
        } else {
            f.WriteLine("<xsl:for-each select=\"//" + name + "\">");
            f.WriteLine("\t<xsl:call-template name=\"" + name + "\"/>");
            f.WriteLine("</xsl:for-each>");
        }
        f.WriteLine("");
    }
    // The signature template is written further down under the same condition. The two must stay
    // in step, since a call to a template that does not exist makes the stylesheet invalid.
    if (set.signature) f.Call("    ", "signature");
    f.WriteLine("</xsl:template>");
    f.WriteLine("");
    f.WriteLine("<xsl:template name=\"header\">");
    f.WriteLine("    <xsl:call-template name=\"header-gen\">");
    f.WriteLine("       <xsl:with-param name=\"title\" select=\"'" + EscapeXml(set.title) + "'\"/>");
    f.WriteLine("    </xsl:call-template>");
    f.WriteLine("</xsl:template>");
    f.WriteLine("");

    f.WriteLine("");
    f.WriteLine("<xsl:template name=\"section-01\">");
    // A parameter comes before every other child of its template.
    if (Section(1).layout == "grid") f.WriteLine("<xsl:param name=\"header\"/>");
    if (set.sublibAddress) f.Call("    ", "sublib-address");
    if (set.vendorAddress) f.Call("    ", "vendor-address");
    if (set.patronAddress) f.Call("    ", "patron-address");
    if (set.transferAddress) f.Call("    ", "transfer-address");
    f.Body(Section(1));
    f.WriteLine("</xsl:template>");
    f.WriteLine("");

    for (int n = 2; n <= sectionCount_; ++n) {
        f.WriteLine("");
        f.WriteLine("<xsl:template name=\"" + SectionName(n) + "\">");
        // Declared whatever the layout, because a grid body refers to $header. Called without a
        // value, the parameter is an empty string.
        f.WriteLine("<xsl:param name=\"header\"/>");
        f.Body(Section(n));
        f.WriteLine("</xsl:template>");
        f.WriteLine("");
    }

    if (set.signature) {
        // A raw line break inside an attribute would be turned into a space by an XML parser, so
        // each break character becomes "#" instead. A carriage return and line feed pair gives
        // two: "Name\r\nDate" turns into "Name##Date".
        std::string sig = EscapeXml(set.signatureText);
        for (char &c : sig)
            if (c == '\n' || c == '\r') c = '#';
        f.WriteLine("<xsl:template name=\"signature\">");
        f.WriteLine("     <xsl:call-template name=\"generic-line\">");
        f.WriteLine("          <xsl:with-param name=\"line\" select=\"'" + sig + "'\"/>");
        f.WriteLine("       </xsl:call-template>");
        f.WriteLine("   </xsl:template>");
    }
    f.WriteLine("</xsl:stylesheet>");

    // Binary mode keeps the carriage return and line feed pairs exactly as they were gathered.
    std::FILE *out = std::fopen(path.c_str(), "wb");
    if (!out) return result;
    bool ok = std::fwrite(f.Text().data(), 1, f.Text().size(), out) == f.Text().size();
    // The close stands on the left of && so that it runs even after a short write. Buffered data
    // may fail only at this point, so its result counts too.
    ok = std::fclose(out) == 0 && ok;
    result.written = ok;
    return result;
}
