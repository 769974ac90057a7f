// FieldExpansionTable: completes the field at a record document's cursor with the subfields a
// field of its kind should have, as the library's marc_exp.dat lists them. The file lies in the
// library's tab folder (libs/<library>/tab/ under Registrar's data folder); lines of up to 253
// characters, line end and trailing blanks and tabs dropped, "!" in column 0 a comment, lines
// under 11 characters skipped. Columns:
//   0-2 tag, 4 first indicator, 5 second indicator ("#" matches any), 7-8 format code ("XX"
//   matches any), 10- the subfield codes in order, one character each.
// At most 1000 entries of up to 109 characters are kept; the rest is counted and logged.
#pragma once

#include <string>
#include <vector>

class RecordDocument;

class FieldExpansionTable {
public:
    static constexpr size_t kEntries = 1000;
    static constexpr size_t kEntryChars = 109;

    /// 1 when an entry applies to the field at the cursor (and, unless testOnly, its missing
    /// subfields were added), 0 when none applies. The file is read on the first call.
    int ExpandField(RecordDocument &document, int testOnly);
    int Expand(RecordDocument &document, int queryFlag) { return ExpandField(document, queryFlag); }
    /// Reads the file's entries (the table emptied first; a missing file leaves it empty).
    void Load(const std::string &path);
    size_t Count() const { return entries_.size(); }
    size_t Skipped() const { return skipped_; }

private:
    std::vector<std::string> entries_;
    size_t skipped_ = 0;
    bool reload_ = true;
};
