#include "apps/registrar/tables/column_table.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>

#include "apps/registrar/tables/table_util.h"
#include "client/core/encoding.h"
#include "client/core/replace_file.h"

namespace {

constexpr const char *kLineEnd = "\r\n";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string TrimEnd(std::string text) {
    while (!text.empty() && IsSpace(text.back()))
        text.pop_back();
    return text;
}

std::string TrimStart(const std::string &text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return text.substr(i);
}

std::string Trim(const std::string &text) { return TrimStart(TrimEnd(text)); }

/// The byte offset after the first n characters of the UTF-8 text (a byte that starts no valid
/// sequence counts as one character).
size_t CharOffset(const std::string &text, size_t n) {
    size_t at = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t i = 0; i < n && at < text.size(); ++i) {
        uint32_t code = 0;
        int length = 1;
        Utf8DecodeChar(bytes + at, int(text.size() - at), code, length);
        at += size_t(length > 0 ? length : 1);
    }
    return at;
}

size_t CharCount(const std::string &text) {
    size_t count = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    for (size_t at = 0; at < text.size(); ++count) {
        uint32_t code = 0;
        int length = 1;
        Utf8DecodeChar(bytes + at, int(text.size() - at), code, length);
        at += size_t(length > 0 ? length : 1);
    }
    return count;
}

/// The text cut or filled with blanks to width characters.
std::string FitWidth(const std::string &text, int width) {
    if (width < 0) return text;
    std::string field = text.substr(0, CharOffset(text, size_t(width)));
    size_t have = CharCount(field);
    if (have < size_t(width)) field.append(size_t(width) - have, ' ');
    return field;
}

/// The value after the first blank that follows the keyword, trimmed on both sides.
std::string KeywordValue(const std::string &line, size_t keywordPosition, size_t keywordLength) {
    size_t blank = line.find(' ', keywordPosition + keywordLength);
    return blank == std::string::npos ? std::string() : Trim(line.substr(blank + 1));
}

bool HasBlankAfter(const std::string &line, size_t position, size_t keywordLength) {
    return line.find(' ', position + keywordLength) != std::string::npos;
}

/// The next ';'-closed field from at (leading blanks skipped); false when no ';' closes it.
bool NextField(const std::string &line, size_t &at, std::string *field) {
    while (at < line.size() && line[at] == ' ')
        ++at;
    size_t semi = line.find(';', at);
    if (semi == std::string::npos) return false;
    *field = line.substr(at, semi - at);
    at = semi + 1;
    return true;
}

} // namespace

int ColumnDescriptor::Number() const {
    const std::string t = Trim(number);
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 6)
        return -1;
    return std::atoi(t.c_str());
}

int ColumnDescriptor::Width() const {
    const std::string t = Trim(width);
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos || t.size() > 6)
        return -1;
    return std::atoi(t.c_str());
}

void ColumnTable::Clear() {
    columns.clear();
    headerLines.clear();
    keyColumns.clear();
    separator = " ";
    firstLine.clear();
    helpLines.clear();
    textLines.clear();
    textTable = false;
    filePath.clear();
    caption.clear();
    savedColumns.clear();
    savedTextLines.clear();
}

void ColumnTable::Report(const std::string &key, const std::string &text, int systemError) const {
    if (reporter_)
        reporter_(key, text, systemError);
    else
        CTableUtil::ShowSystemError(nullptr, key, systemError, text);
}

bool ColumnTable::ParseTableHeader(const std::string &path, const std::string &title) {
    Clear();
    caption = title.empty() ? path : title;
    filePath = path;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Report("IDE_FAILED_TO_OPEN_FILE", path, errno);
        return false;
    }
    bool first = true, headerEnded = false, sawColumn = false, helpOpen = false;
    bool keySeen = false, separatorSeen = false;
    std::string carried, line;
    while (std::getline(in, line)) {
        line = TrimEnd(line);
        if (line.empty()) continue;
        if (first) {
            first = false;
            if (line[0] != '!') {
                firstLine = line;
                continue;
            }
        }
        if (line[0] != '!' || headerEnded) {
            if (!sawColumn) {
                textLines.push_back(line);
                textTable = true;
            } else if (!ParseDataLine(line)) {
                Report("IDE_HEADER_ERROR", path, 0);
                return false;
            }
            continue;
        }
        headerLines.push_back(line);
        if (line.size() > 1 && (line[1] == '!' || line[1] == '-')) {
            ApplyRulerLine();
            headerEnded = true;
            continue;
        }
        const std::string rest = TrimEnd(line.substr(1));
        if (rest.empty()) continue;
        // The keyword tests see every header line, help, column and continuation lines too.
        size_t at = rest.find("TABLE_KEY");
        if (!keySeen && at != std::string::npos && HasBlankAfter(rest, at, 9)) {
            ReadTableKey(rest, at);
            keySeen = true;
        }
        at = rest.find("SEPARATOR");
        if (!separatorSeen && at != std::string::npos && HasBlankAfter(rest, at, 9)) {
            if (!ReadSeparator(rest, at)) {
                Report("IDE_HEADER_ERROR", path, 0);
                return false;
            }
            separatorSeen = true;
        }
        if (Trim(rest) == "HELP") {
            helpOpen = true;
            helpLines.emplace_back();
            continue;
        }
        if (helpOpen) {
            if (TrimStart(rest) == "END_HELP")
                helpOpen = false;
            else
                helpLines.push_back(rest.find("HELP") != std::string::npos ? TrimStart(rest) : rest);
            continue;
        }
        at = rest.find("COL ");
        if (at != std::string::npos) {
            // A text table shows no columns: a column after its first text line is refused.
            if (textTable) {
                Report("IDE_HEADER_ERROR", path, 0);
                return false;
            }
            if (!ParseColumnLine(rest.substr(at))) {
                Report("IDE_HEADER_LINE_ERROR", rest.substr(at), 0);
                return false;
            }
            sawColumn = true;
            carried.clear();
            continue;
        }
        if (sawColumn) ParseContinuationLine(rest, &carried);
        // Anything else is a comment, kept in headerLines only.
    }
    // A column named after the last data line must fit the numbering the lines were cut by.
    std::vector<size_t> target;
    if (!CheckKeyColumns() || (RowCount() > 0 && !ColumnTargets(&target))) {
        Report("IDE_HEADER_ERROR", path, 0);
        return false;
    }
    if (textTable) {
        savedTextLines = textLines;
        CTableUtil::Instance().allColumnsInList = 1;
    } else {
        savedColumns = columns;
    }
    return true;
}

void ColumnTable::ReadTableKey(const std::string &line, size_t keywordPosition) {
    std::string value = KeywordValue(line, keywordPosition, 9);
    if (!value.empty() && value.back() == ';') value.pop_back();
    keyColumns = value;
}

bool ColumnTable::ReadSeparator(const std::string &line, size_t keywordPosition) {
    std::string value = KeywordValue(line, keywordPosition, 9);
    if (value.empty()) return true; // the default stays
    if (value.back() == ';') value.pop_back();
    // A separator of only ";" would leave nothing between the columns the reader skips.
    if (value.empty()) return false;
    separator = value;
    return true;
}

void ColumnTable::ParseColumnType(const std::string &field, std::string *type,
                                  std::string *valueSet, int *isCodeTable, std::string *options) {
    type->clear();
    valueSet->clear();
    options->clear();
    *isCodeTable = 0;
    size_t brace = field.find('{');
    size_t afterType;
    if (brace != std::string::npos) {
        *type = TrimEnd(field.substr(0, brace > 0 ? brace - 1 : 0));
        size_t close = field.find('}', brace);
        *valueSet = field.substr(brace + 1, close == std::string::npos ? std::string::npos
                                                                        : close - brace - 1);
        afterType = close == std::string::npos ? field.size() : close + 1;
        if (valueSet->find('-') == std::string::npos && *type != "FLOAT_DOT" &&
            *type != "FLOAT_NO_DOT")
            *isCodeTable = 1;
    } else {
        size_t comma = field.find(',');
        *type = Trim(field.substr(0, comma));
        afterType = comma == std::string::npos ? field.size() : comma;
    }
    size_t comma = field.find(',', afterType);
    if (comma != std::string::npos) *options = Trim(field.substr(comma + 1));
}

bool ColumnTable::ParseColumnLine(const std::string &line) {
    if (line.compare(0, 4, "COL ") != 0) return false;
    const std::string s = line.substr(4);
    size_t dot = s.find('.');
    size_t semi = s.find(';');
    if (dot == std::string::npos || semi == std::string::npos || dot > semi) return false;
    ColumnDescriptor column;
    column.number = TrimStart(s.substr(0, dot));
    column.width = s.substr(dot + 1, semi - dot - 1);
    size_t at = semi + 1;
    std::string typeField;
    if (!NextField(s, at, &typeField)) return false;
    ParseColumnType(typeField, &column.type, &column.valueSet, &column.isCodeTable,
                    &column.options);
    if (!NextField(s, at, &column.wildcards)) return false;
    std::string heading;
    size_t left = at;
    while (left < s.size() && s[left] == ' ')
        ++left;
    if (left < s.size()) {
        if (!NextField(s, at, &heading)) return false;
        if (!heading.empty()) column.heading = column.number + ". " + heading;
        std::string hint;
        if (NextField(s, at, &hint)) column.hint = hint;
    }
    // A column named after data lines gets an empty field in each of them, so every column
    // keeps one cell per kept line.
    if (!columns.empty()) {
        for (const TableCell &cell : columns[0].cells) {
            bool cut = cell.kind == TableCell::Data || cell.kind == TableCell::Deactivated;
            column.cells.push_back(TableCell{cut ? FitWidth("", column.Width()) : "", cell.kind});
        }
    }
    columns.push_back(std::move(column));
    return true;
}

void ColumnTable::ParseContinuationLine(const std::string &line, std::string *carried) {
    if (columns.empty()) return;
    ColumnDescriptor &c = columns.back();
    size_t start = 0;
    for (;;) {
        size_t semi = line.find(';', start);
        if (semi == std::string::npos) {
            // A piece without its ';' runs on into the next stored hint or help.
            std::string piece = TrimStart(line.substr(start));
            if (!piece.empty()) *carried += piece + "\n";
            return;
        }
        std::string piece = TrimStart(line.substr(start, semi - start));
        start = semi + 1;
        if (c.number.empty())
            c.number = piece;
        else if (c.width.empty())
            c.width = piece;
        else if (c.type.empty())
            c.type = piece;
        else if (c.heading.empty())
            c.heading = piece.empty() ? piece : c.number + ". " + piece;
        else if (c.hint.empty()) {
            c.hint = *carried + piece;
            carried->clear();
        } else if (c.help.empty()) {
            c.help = *carried + piece;
            carried->clear();
            return; // the column is complete: later pieces are dropped
        } else {
            return;
        }
    }
}

void ColumnTable::ApplyRulerLine() {
    if (headerLines.empty()) return;
    const std::string &ruler = headerLines.back();
    size_t mark = 0;
    for (ColumnDescriptor &c : columns) {
        c.gap = 0;
        int width = c.Width();
        if (width < 0 || ruler.size() - mark < size_t(width)) break;
        size_t from = mark + size_t(width);
        size_t next = ruler.find('!', from);
        if (next == std::string::npos) break;
        c.gap = int(next - from);
        mark = next;
    }
}

bool ColumnTable::CheckKeyColumns() const {
    if (Trim(keyColumns).empty()) return true;
    size_t start = 0;
    for (;;) {
        size_t comma = keyColumns.find(',', start);
        std::string item = Trim(keyColumns.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (item.empty() || item.size() > 6 || item.find_first_not_of("0123456789") != std::string::npos)
            return false;
        int n = std::atoi(item.c_str());
        if (n < 1 || size_t(n) > columns.size()) return false;
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

int ColumnTable::ClassifyDataLine(const std::string &line) {
    if (CharCount(line) <= 1) return kCommentLine;
    if (line.find("CHARACTER_CONVERSION") != std::string::npos) return TableCell::Conversion;
    if (line[0] != '!') return TableCell::Data;
    if (line.size() == 1 || line[1] == ' ') return kCommentLine;
    if (line[1] == '*' || line.compare(1, 3, "rem") == 0) return TableCell::Remark;
    return TableCell::Deactivated;
}

bool ColumnTable::ColumnTargets(std::vector<size_t> *target) const {
    const size_t n = columns.size();
    if (n == 0) return false;
    // Each column receives the field of its own number: every number once, within 1 .. n.
    target->assign(n, 0);
    std::set<int> seen;
    for (size_t i = 0; i < n; ++i) {
        int number = columns[i].Number();
        if (number < 1 || size_t(number) > n || !seen.insert(number).second) return false;
        (*target)[i] = size_t(number - 1);
    }
    return true;
}

bool ColumnTable::ParseDataLine(const std::string &line) {
    const size_t n = columns.size();
    std::vector<size_t> target;
    if (!ColumnTargets(&target)) return false;
    int kind = ClassifyDataLine(line);
    if (kind == kCommentLine || kind == TableCell::Remark || kind == TableCell::Conversion) {
        TableCell whole{kind == TableCell::Remark ? line.substr(1) : line,
                        kind == kCommentLine ? int(TableCell::Kept) : kind};
        columns[0].cells.push_back(whole);
        for (size_t i = 1; i < n; ++i)
            columns[i].cells.push_back(TableCell{"", whole.kind});
        return true;
    }
    std::string rest = kind == TableCell::Deactivated ? line.substr(1) : line;
    for (size_t i = 0; i < n; ++i) {
        const int width = columns[i].Width();
        std::string field;
        if (width < 0) {
            field = rest;
            rest.clear();
        } else {
            field = FitWidth(rest, width);
            const size_t length = CharCount(rest);
            const size_t step = size_t(width) + size_t(columns[i].gap);
            if (step < length)
                rest = rest.substr(CharOffset(rest, step));
            else if (size_t(width) < length)
                rest = rest.substr(CharOffset(rest, size_t(width)));
            else
                rest.clear();
        }
        columns[target[i]].cells.push_back(TableCell{field, kind});
    }
    return true;
}

std::string ColumnTable::Serialize() const {
    std::string out = firstLine + kLineEnd;
    for (const std::string &h : headerLines)
        out += h + kLineEnd;
    if (textTable) {
        for (const std::string &t : textLines)
            out += t + kLineEnd;
        return out;
    }
    out += kLineEnd;
    for (size_t row = 0; row < RowCount(); ++row) {
        const TableCell &head = columns[0].cells[row];
        if (head.kind == TableCell::Remark) {
            out += "!" + head.text + kLineEnd;
            continue;
        }
        if (head.kind == TableCell::Conversion || head.kind == TableCell::Kept) {
            out += head.text + kLineEnd;
            continue;
        }
        if (head.kind == TableCell::Deactivated) out += "!";
        out += FitWidth(head.text, columns[0].Width());
        for (size_t c = 1; c < columns.size(); ++c) {
            for (int g = 0; g < columns[c - 1].gap; ++g)
                out += separator;
            const std::string text = row < columns[c].cells.size() ? columns[c].cells[row].text : "";
            out += FitWidth(text, columns[c].Width());
        }
        out += kLineEnd;
    }
    return out;
}

bool ColumnTable::WriteTableFile(const std::string &path) const {
    const std::string content = Serialize();
    return ReplaceFileLocked(path, [&](std::string &file) {
        file = content;
        return true;
    });
}
