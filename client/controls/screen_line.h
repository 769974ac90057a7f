// Screen lines: the row format of every list the server sends and the clients build, and the
// builder of lines from the column table tab_col.dat of the current language.
//
// A screen line (NUL-terminated):
//   0-2    segment count n, three decimal digits
//   3      line type: "L" left to right, "R" right to left
//   4...   n segments, one after the other
//   rest   the line key (may be empty)
// A segment:
//   0-3    whole length L of the segment, head included, four digits (L >= 13)
//   4-6    width in hundredths of the list's width ("000": hidden)
//   7-12   attribute: letter, font code (2), colour code (3); "bitmap": the text is a file name
//   13...  L - 13 bytes of UTF-8 text; "##" is a line break
// Numbers are exactly that many decimal characters; anything else reads as 0. The parsers
// never read past the terminator: a segment whose length is below 13 or which runs past the
// end ends the segments, and the key is then empty.
//
// tab_col.dat (tab/<language>/ of the common folder), lines of at least 57 characters that
// do not begin with "!":
//   0-19 list name   21 caption letter   23-42 caption   44-45 field number (1-19)
//   47-49 width      51-52 font code     54-56 colour code
#pragma once

#include <array>
#include <optional>
#include <string>

/// The declared segment count (positions 0-2).
int ScreenLineSegmentCount(const char *line);
/// The attribute of segment index (0-based), its length (attribute and text, at least 6) and
/// its horizontal span as fractions of the width; null (length 0) when the segments end before
/// it.
const char *ScreenLineSegment(const char *line, int index, int *length, float *start,
                              float *end);
/// The same with the width in hundredths.
const char *ScreenLineSegmentWidth(const char *line, int index, int *length, int *width);
/// The key after the last segment; the empty string at the end when the segments end early.
const char *ScreenLineKey(const char *line);
/// The text of segment index (after its attribute), empty when there is none.
std::string ScreenLineSegmentText(const char *line, int index);
/// The six attribute characters of segment index, empty when there is none.
std::string ScreenLineSegmentAttribute(const char *line, int index);
/// The line with the text of segment index replaced (its length set anew); the line as it is
/// when the segment is missing or the new segment would not fit its four-digit length.
std::string ScreenLineWithSegmentText(const char *line, int index, const std::string &text);
/// The line with the internal date (YYYYMMDD) that opens the text of segment index, alone or
/// before its first line break "##", written in the user's date style; any other text, and
/// a day that does not exist, is left as it is.
std::string ScreenLineWithShownDate(const char *line, int index);
/// A line of a claim list: its claim date (column 1) and reply date (column 2), which Server
/// writes by its date template for batch outputs and date recognition, in the user's style.
inline std::string ShownClaimDates(const char *line) {
    return ScreenLineWithShownDate(ScreenLineWithShownDate(line, 0).c_str(), 1);
}

/// Builds caption and data lines of a list from the column table of the current language.
class TabColLine {
public:
    static constexpr int kFields = 19;
    TabColLine() = default;

    void Clear();
    /// Stores letter + text as the next field; ignored once 19 are held.
    void AddField(char letter, const std::string &text);
    void SetKey(const std::string &text);
    /// The caption line of the list: one segment per column, the list name as key.
    std::string BuildHeaderLine(const std::string &list_name, char type);
    /// A data line of the list from the fields and the key.
    std::string BuildLine(const std::string &list_name, char type);
    /// Loads the table when none is loaded or the language changed; a load empties this
    /// builder (fields added before a language change are dropped).
    void EnsureColumnTable();
    /// Frees the process's table; the next use loads it again.
    static void FreeColumnTable();
    /// Rows of the loaded table (for tests and the column dialog).
    static int ColumnRowCount();

    int FieldCount() const { return count_; }

private:
    std::array<std::optional<std::string>, kFields> fields_;
    std::optional<std::string> key_;
    int count_ = 0;
};
