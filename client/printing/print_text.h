// Small text helpers the printing files share: lines read with their ends and trailing blanks
// removed, one-line XML elements, letter case and the library codes that may be path parts.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace printtext {

std::string TrimRight(std::string s);
bool Starts(const std::string &s, const char *prefix);
/// A header line of a printout ("## -").
bool IsHeader(const std::string &line);
std::string Lower(std::string s);
/// Up to count lines of at most width characters, line ends and trailing blanks removed;
/// *opened tells whether the file could be opened.
std::vector<std::string> ReadLines(const std::string &path, size_t count, size_t width,
                                   bool *opened);
/// The text between <tag> and </tag> on the line (entities decoded), when both are there.
bool Element(const std::string &line, const std::string &tag, std::string &value);
/// Letters, digits, "-" and "_", at most 10: no separator or dot can make the path part leave
/// its folder.
bool SafeLibraryCode(const std::string &code);
/// The text with &, <, >, " and ' written as entities: shown as text, never read as markup.
std::string EscapeHtml(const std::string &text);
/// Reads the file line by line (line end and a carriage return before it removed); false
/// when it cannot be opened.
bool ForEachLine(const std::string &path, const std::function<void(const std::string &)> &line);
/// Reaps the children of the list that have ended (without waiting); the others stay.
void ReapChildren(std::vector<int> &pids);

} // namespace printtext
