// Column table files: plain text files that describe themselves. Header lines beginning with
// '!' name the columns (number, width, type, value set, heading, hint, help), the key columns,
// the separator and a help text, up to a ruler line; each line after the header is one
// fixed-width row. A file whose header names no column is a text table, edited as plain text.
//
// ColumnTable holds what a file gives (the table editor embeds it); the reader fills it and the
// writers put it back in the form the reader expects. Files are UTF-8 (widths count
// characters), read with either line end and written with CR LF.
#pragma once

#include <functional>
#include <string>
#include <vector>

/// One field of a kept line.
struct TableCell {
    enum Kind { Data = 0, Deactivated = 1, Remark = 2, Conversion = 3, Kept = 4 };
    std::string text; // the field at its full width for data and deactivated lines
    int kind = Data;  // Kept: a line that is not shown and is written back as read
};

/// One COL line of the header.
struct ColumnDescriptor {
    std::string number, width, type, wildcards, heading, hint, valueSet, options, help;
    int gap = 0;         // characters between this column and the next, from the ruler line
    int isCodeTable = 0; // the value set is a list of code=text entries
    std::vector<TableCell> cells;

    int Number() const;
    /// The width as a number; -1 when empty or not a number (the column takes the rest).
    int Width() const;
};

/// The kind ClassifyDataLine gives a line that is neither shown nor cut: a comment line ('!'
/// alone or followed by a blank) or a line of one character. Both are kept as read.
constexpr int kCommentLine = -1;

/// Where a reader reports a failure: the message key, the text shown with it and the system's
/// error code (0 for none). The default shows it through CTableUtil::ShowSystemError.
using TableReporter =
    std::function<void(const std::string &key, const std::string &text, int systemError)>;

class ColumnTable {
public:
    // What a file gives.
    std::vector<ColumnDescriptor> columns;
    std::vector<std::string> headerLines; // every '!' line of the header, as read (right-trimmed)
    std::string keyColumns;               // comma list of 1-based column numbers
    std::string separator = " ";
    std::string firstLine; // the first line when it does not begin with '!'
    std::vector<std::string> helpLines;
    std::vector<std::string> textLines; // the lines of a text table
    bool textTable = false;
    std::string filePath;
    std::string caption; // the editor's window caption: the title, or the path without one
    // The copies taken at load, to tell whether anything changed.
    std::vector<ColumnDescriptor> savedColumns;
    std::vector<std::string> savedTextLines;

    /// Empties every field for the next load (separator back to one blank).
    void Clear();

    /// Reads the file (emptied first); false after a reported failure, what was read before it
    /// staying in the fields. A text table also sets the switch `allColumnsInList` of the
    /// table utility.
    bool ParseTableHeader(const std::string &path, const std::string &title);

    // The steps of the reader, each on one line.
    void ReadTableKey(const std::string &line, size_t keywordPosition);
    /// False when the value is only ";" (such a header is refused).
    bool ReadSeparator(const std::string &line, size_t keywordPosition);
    /// The text from "COL " onwards; false when the '.' or a required ';' is missing.
    bool ParseColumnLine(const std::string &line);
    static void ParseColumnType(const std::string &field, std::string *type,
                                std::string *valueSet, int *isCodeTable, std::string *options);
    void ParseContinuationLine(const std::string &line, std::string *carried);
    /// The gaps of the columns from the ruler line (the last header line).
    void ApplyRulerLine();
    bool CheckKeyColumns() const;
    /// 0 data, 1 deactivated, 2 remark, 3 conversion, or kCommentLine.
    static int ClassifyDataLine(const std::string &line);
    /// False when there are no columns or a column's number is outside 1 .. the column count.
    bool ParseDataLine(const std::string &line);

    /// The file as the writer makes it: the first line, the header lines, an empty line and one
    /// line per kept row (a text table: its text lines after the header lines); CR LF each.
    std::string Serialize() const;
    /// Serialize() into the path, replacing the file; false (errno set) when it cannot be made.
    bool WriteTableFile(const std::string &path) const;

    /// The number of kept rows (the cells of each column).
    size_t RowCount() const { return columns.empty() ? 0 : columns[0].cells.size(); }

    void SetReporter(TableReporter reporter) { reporter_ = std::move(reporter); }

private:
    /// The column each field of a data line goes to (by the COL lines' numbers); false when a
    /// number is outside 1 .. the column count or given twice.
    bool ColumnTargets(std::vector<size_t> *target) const;
    void Report(const std::string &key, const std::string &text, int systemError) const;

    TableReporter reporter_;
};
