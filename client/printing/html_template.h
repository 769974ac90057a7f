// XML printouts through HTML templates: the template's lines copied to the output, its
// sections repeated once per matching element of the printout's XML with "$field$"
// placeholders filled from the elements' texts.
//
// Template lines:
//   holding "<!--section-" (no "-cond")    a section starts; its name is line[4..14)
//   holding "<!--section-" and "-cond"     a conditional block starts
//   holding "<!--/section-"                ends the section or block (not copied)
//   any other                              copied
// A section line whose placeholders are all empty is left out unless it begins with "<!---->".
// Values are HTML-escaped text; "##" in a value becomes "<br>". After a replacement the search
// goes on behind the inserted text, and a line is written once, after all its replacements.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/printing/xml_document.h"

class HtmlTemplate {
public:
    HtmlTemplate(std::string xml, std::string templ, std::string output);
    ~HtmlTemplate();
    HtmlTemplate(const HtmlTemplate &) = delete;
    HtmlTemplate &operator=(const HtmlTemplate &) = delete;

    /// Where "Document FAILED to load!" goes (default: an error box).
    void SetErrorReporter(std::function<void(const std::string &)> reporter) {
        report_ = std::move(reporter);
    }
    /// 1 when the document loaded (also when the template cannot be opened), else 0.
    int Run();
    /// 1, or 0 when the template cannot be opened (no output is made then).
    int ExpandTemplate(const std::string &templ, const std::string &xml);
    void ExpandSection(const std::vector<std::string> &lines, const std::string &name);
    void GetFieldValue(const std::string &field, std::string &value, const std::string &section,
                       size_t pass);
    /// Replaces the placeholder "$field$" that starts at at by the value; the position behind
    /// the inserted text.
    static size_t ReplaceField(std::string &line, size_t at, const std::string &field,
                               const std::string &value);

private:
    void Write(const std::string &line);
    // The nodes a field's path selects in a section, asked of the document once per section.
    const std::vector<XmlNode> &FieldNodes(const std::string &field, const std::string &section);

    XmlDocument doc_;
    std::FILE *out_ = nullptr;
    std::string xml_, template_, output_;
    std::vector<std::string> block_;
    std::vector<std::string> buffered_;
    bool value_ = false;
    bool waiting_ = false;
    std::function<void(const std::string &)> report_;
    std::string cachedSection_;
    std::map<std::string, std::vector<XmlNode>> fieldNodes_;
};
