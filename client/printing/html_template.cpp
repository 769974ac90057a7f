// HtmlTemplate: an HTML template filled from the XML of a printout, and the printing of kind
// PRINT_TYPE_XML_TO_HTML.
#include "client/printing/html_template.h"

#include <cstdio>

#include "client/printing/print_text.h"
#include "client/printing/print_utility.h"
#include "client/text/messages.h"

using namespace printtext;

namespace {

// Element names as a path step takes them: anything else selects nothing.
bool NameLike(const std::string &name) {
    if (name.empty())
        return false;
    // The unsigned type keeps isalnum defined for bytes from 0x80 up, which are accepted so that
    // UTF-8 names pass. Slashes, quotes and brackets are refused, because FieldNodes joins names
    // into a path.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80))
            return false;
    // "section-01" passes, "1a" does not. Reading the first character relies on the empty case
    // having returned above.
    return !std::isdigit(static_cast<unsigned char>(name[0])) && name[0] != '-' &&
           name[0] != '.';
}

// Escaping comes first; done afterwards it would turn the inserted breaks into visible text. Pairs
// are taken from the left: "a##b" gives "a<br>b" and "###" gives "<br>#".
std::string Value(const std::string &text) {
    std::string escaped = EscapeHtml(text), out;
    for (size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '#' && i + 1 < escaped.size() && escaped[i + 1] == '#') {
            out += "<br>";
            ++i;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

} // namespace

HtmlTemplate::HtmlTemplate(std::string xml, std::string templ, std::string output)
    : xml_(std::move(xml)), template_(std::move(templ)), output_(std::move(output)) {}

// ExpandTemplate closes the file and clears the pointer itself, so this acts only when an
// exception cut it short.
HtmlTemplate::~HtmlTemplate() {
    if (out_)
        std::fclose(out_);
}

int HtmlTemplate::Run() {
    if (!doc_.Load(xml_)) {
        if (report_)
            report_("Document FAILED to load!");
        else
            ShowErrorText(nullptr, "Document FAILED to load!");
        return 0;
    }
    ExpandTemplate(template_, xml_);
    return 1;
}

void HtmlTemplate::Write(const std::string &line) {
    if (out_)
        std::fprintf(out_, "%s\n", line.c_str());
}

// Copies lines outside sections as they are and drops the marker lines. A section's body is
// gathered up to the next closing marker, so sections do not nest, and one without a closing
// marker runs to the end of the template.
int HtmlTemplate::ExpandTemplate(const std::string &templ, const std::string &) {
    std::vector<std::string> lines;
    if (!ForEachLine(templ, [&](const std::string &l) { lines.push_back(l); }))
        return 0;
    out_ = std::fopen(output_.c_str(), "w");
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        bool start = line.find("<!--section-") != std::string::npos;
        if (!start) {
            if (line.find("<!--/section-") == std::string::npos)
                Write(line);
            continue;
        }
        std::vector<std::string> body;
        // The loop stops on the closing marker, and the outer loop's increment then steps over it.
        for (++i; i < lines.size() && lines[i].find("<!--/section-") == std::string::npos; ++i)
            body.push_back(lines[i]);
        // A conditional body is only kept here; ExpandSection writes it once a later section
        // yields a value. If none does, it never appears, and a second conditional body replaces
        // one still waiting.
        if (line.find("-cond", 1) != std::string::npos) {
            waiting_ = true;
            block_ = body;
        } else {
            // Skips the four characters "<!--" and takes ten: "<!--section-01-->" gives
            // "section-01".
            ExpandSection(body, line.size() > 4 ? line.substr(4, 10) : std::string());
        }
    }
    if (out_)
        std::fclose(out_);
    out_ = nullptr;
    return 1;
}

// The 2 stands for the two dollar signs. The answer is the position behind the value, so a dollar
// sign inside a value is not read as a placeholder: in "a $x$ b", replacing at 2 with "12" gives
// "a 12 b" and 4.
size_t HtmlTemplate::ReplaceField(std::string &line, size_t at, const std::string &field,
                                  const std::string &value) {
    line.replace(at, field.size() + 2, value);
    return at + value.size();
}

const std::vector<XmlNode> &HtmlTemplate::FieldNodes(const std::string &field,
                                                     const std::string &section) {
    // The cache holds the fields of one section only. Changing the section clears it, which ends
    // the references handed out before.
    if (section != cachedSection_) {
        fieldNodes_.clear();
        cachedSection_ = section;
    }
    auto found = fieldNodes_.find(field);
    if (found != fieldNodes_.end())
        return found->second;
    std::vector<XmlNode> nodes;
    if (NameLike(field)) {
        // Section 00 takes the first element of that name anywhere in the document, not only below
        // an element of its own.
        if (section == "section-00") {
            std::vector<XmlNode> all = doc_.ElementsByName(field);
            if (!all.empty())
                nodes.push_back(all.front());
        } else if (NameLike(section) && !doc_.ElementsByName(field).empty()) {
            nodes = doc_.Select("//printout/" + section + "/" + field);
        }
    }
    // Empty results are stored too, so an unknown field is searched only once per section.
    return fieldNodes_.emplace(field, std::move(nodes)).first->second;
}

void HtmlTemplate::GetFieldValue(const std::string &field, std::string &value,
                                 const std::string &section, size_t pass) {
    value.clear();
    const std::vector<XmlNode> &nodes = FieldNodes(field, section);
    // A pass beyond the nodes found leaves the value empty.
    size_t index = section == "section-00" ? 0 : pass;
    if (index < nodes.size())
        value = Value(nodes[index].Text());
}

// Runs once per element of the section's name, so a section the XML lacks writes nothing. Lines
// collect in buffered_ until a pass yields a value; a pass without one leaves its lines there, and
// they come out ahead of those of the next pass that has one.
void HtmlTemplate::ExpandSection(const std::vector<std::string> &lines, const std::string &name) {
    size_t passes = name == "section-00" ? 1 : (NameLike(name) ? doc_.ElementsByName(name).size() : 0);
    for (size_t pass = 0; pass < passes; ++pass) {
        // Taken by copy, because the next pass needs the placeholders intact.
        for (std::string line : lines) {
            bool placeholders = false, filled = false;
            size_t from = 0;
            for (;;) {
                size_t a = line.find('$', from);
                // A dollar sign without a partner ends the search and stays as text, as in "costs
                // $5".
                size_t b = a == std::string::npos ? a : line.find('$', a + 1);
                if (b == std::string::npos)
                    break;
                placeholders = true;
                std::string field = line.substr(a + 1, b - a - 1), value;
                GetFieldValue(field, value, name, pass);
                filled = filled || !value.empty();
                from = ReplaceField(line, a, field, value);
            }
            // A line whose placeholders all came out empty is dropped, unless it begins with the
            // empty comment mark. Lines without placeholders are kept.
            if (!placeholders || filled || Starts(line, "<!---->"))
                buffered_.push_back(line);
            value_ = value_ || filled;
        }
        // Comes before the buffered lines, so the conditional block stands above the section that
        // released it.
        if (waiting_ && value_) {
            for (const std::string &l : block_)
                Write(l);
            waiting_ = false;
            block_.clear();
        }
        if (value_) {
            for (const std::string &l : buffered_)
                Write(l);
            buffered_.clear();
            value_ = false;
        }
    }
}

// Answers 0 when the preparation fails, and 1 or -1 by the result of PrintHtmlFile. The stripped
// XML is a temporary file and is removed on each path after it was made.
int PrintUtility::PrintXmlToHtml(const std::string &library, const std::string &path,
                                 const PrintoutInfo &info) {
    std::string xml;
    if (!StripHeaderLines(path, xml))
        return 0;
    PrintForm form;
    std::string templ;
    if (!ReadFormHeader(xml, form) || !FindHtmlTemplate(library, form, templ)) {
        std::remove(xml.c_str());
        return 0;
    }
    std::string output = MakeTempFileName();
    HtmlTemplate filler(xml, templ, output);
    // In Spooler the failure goes to the log: a box would hold the print cycle.
    if (log_)
        filler.SetErrorReporter([this](const std::string &text) { Note(text); });
    int loaded = filler.Run();
    // Only now, since Run loads the document from this file.
    std::remove(xml.c_str());
    if (!loaded) {
        std::remove(output.c_str());
        return 0;
    }
    return PrintHtmlFile(output, "", "", info) ? 1 : -1;
}
