/*
 * Adds the subfields that a library's table lists for a kind of field but the field at the cursor
 * lacks. The first ExpandField call loads the table from the folder of that document's library,
 * unless Load has already run. The field is then matched against the entries in file order, and
 * the missing codes are written into the document, either in the field's blank first line or as
 * continuation lines after its last one.
 */
#include "apps/registrar/record/field_expansion.h"

#include <cstdio>
#include <fstream>

#include "apps/registrar/record/record_document.h"
#include "client/core/settings.h"

namespace {

constexpr size_t kReadChars = 253;

// The cast to unsigned char keeps a byte above 127 from being sign-extended into a different
// char16_t.
bool Matches(char want, char16_t have) { return want == '#' || char16_t(static_cast<unsigned char>(want)) == have; }

} // namespace

void FieldExpansionTable::Load(const std::string &path) {
    reload_ = false;
    entries_.clear();
    skipped_ = 0;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = line.substr(0, kReadChars);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        // Eleven characters are the ten leading columns and at least one subfield code, so
        // ExpandField can index columns 0 to 10 of an entry without checking.
        if (line.empty() || line[0] == '!' || line.size() < 11) continue;
        if (entries_.size() >= kEntries) {
            ++skipped_;
            continue;
        }
        entries_.push_back(line.substr(0, kEntryChars));
    }
    if (skipped_ != 0)
        std::fprintf(stderr, "FieldExpansionTable: %s holds more than %zu entries; %zu left out\n",
                     path.c_str(), kEntries, skipped_);
}

int FieldExpansionTable::ExpandField(RecordDocument &document, int testOnly) {
    if (reload_) {
        // Cleared before the code is checked, so a library without a usable folder name is not
        // tried again on each call.
        reload_ = false;
        // A library code names one folder of libs/; any other code has no table.
        const std::string &library = document.libraryCode;
        const bool folderName = !library.empty() && library != "." && library != ".." &&
                                library.find_first_of("/\\") == std::string::npos;
        const std::string tab =
            folderName ? BuildDataProgramPath({"libs", library.c_str(), "tab", ""}) : "";
        if (!tab.empty()) Load(tab + "marc_exp.dat");
    }
    if (document.LineCount() == 0) return 0;
    const int start = document.CurrentFieldStart();
    const std::u16string &first = document.Line(start);
    // Tag, indicators and subfield code sit at 1-3, 4-5 and 6 of a document line; a shorter line
    // could not be indexed below.
    if (first.size() < 7) return 0;
    const std::string *entry = nullptr;
    for (const std::string &e : entries_) {
        bool tag = char16_t(static_cast<unsigned char>(e[0])) == first[1] &&
                   char16_t(static_cast<unsigned char>(e[1])) == first[2] &&
                   char16_t(static_cast<unsigned char>(e[2])) == first[3];
        std::string format = e.substr(7, 2);
        // The first matching entry wins, so a line with "#" or "XX" hides a more specific one
        // further down the file.
        if (tag && Matches(e[4], first[4]) && Matches(e[5], first[5]) &&
            (format == "XX" || format == document.formatCode)) {
            entry = &e;
            break;
        }
    }
    if (!entry) return 0;
    if (testOnly) return 1;
    int end = start + 1;
    while (end < document.LineCount() && RecordDocument::IsContinuation(document.Line(end))) ++end;
    std::u16string present;
    for (int i = start; i < end; ++i)
        if (document.Line(i).size() > 6) present += document.Line(i)[6];
    // With the entry "245 ## XX abc" and a field holding only subfield a, a is passed over and b
    // and c each get a line at the end. A wholly blank field takes a in its first line instead,
    // then b and c below.
    for (size_t k = 10; k < entry->size(); ++k) {
        const char16_t code = char16_t(static_cast<unsigned char>((*entry)[k]));
        if (present.find(code) != std::u16string::npos) continue;
        std::u16string &head = document.LineAt(start);
        bool blankHead = head[6] == u' ';
        for (size_t i = RecordDocument::kTextStart; blankHead && i < head.size(); ++i)
            blankHead = head[i] == u' ' || head[i] == u'\t';
        if (blankHead) {
            head[6] = code;
            // Drops the blanks that stood as text, leaving just the line's leading columns.
            head.resize(RecordDocument::kTextStart);
        } else {
            std::u16string line;
            line += head[0];
            line += RecordDocument::kContinuation;
            line += code;
            line += u' ';
            // end moves only when a line went in, so the next code lands behind it and the table's
            // order is kept.
            if (document.InsertLine(line, end)) ++end;
        }
        // Remembered so that a code listed twice in the entry is added once.
        present += code;
    }
    return 1;
}
