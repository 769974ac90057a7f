// Ini files of the client settings, in the platform's profile form:
//
//   [Section]       opens a section; names are compared without regard to case
//   key=value       a key of the section above it: the key compared without regard to case,
//                   the value read without the blanks and tabs around it
//   ; comment       a line whose first non-blank character is ";"
//
// Every other line (blank lines, lines without "=", keys before the first section) answers
// nothing and is kept as it stands. Where a section or a key occurs twice, the first answers
// and a writer changes that one (a deletion takes every line of the key in that section). Lines end in "\n" or "\r\n"; a line the writer adds takes the
// ending of the file's first line.
//
// A writer changes only its key's line (or adds one line, and the section line when the
// section is new) and keeps every other line and their order. It writes the whole file anew
// through ReplaceFileLocked (replace_file.h): a temporary file beside it, flushed, renamed
// over the old one, under the lock of "<file>.lock".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The lines of one ini file, read and changed in memory.
class IniText {
public:
    explicit IniText(std::string_view text);

    /// The key's value, or nothing when the section or the key is absent.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    /// Sets the key to value (null deletes every line of the key in the section; an absent
    /// key stays absent). False, and
    /// nothing changed, when a name or the value holds a line break, the key is empty, begins
    /// with "[" or ";" or holds "=", or the section name holds "]": such a text would read back
    /// as other keys.
    bool Set(std::string_view section, std::string_view key, const char *value);
    /// The file's text with the changes.
    std::string Text() const;

private:
    struct Line {
        std::string text; // without its line end
        std::string end;  // "\n", "\r\n" or "" (last line without one)
    };
    // Index of the section's line, or npos.
    size_t FindSection(std::string_view section) const;
    // Index of the key's line inside the section that begins at line first, or npos.
    size_t FindKey(size_t first, std::string_view key) const;
    // Index behind the section's last line that is not blank.
    size_t SectionEnd(size_t first) const;
    std::string LineEnd() const;

    std::vector<Line> lines_;
};

/// Reads one key of the file: false when the file, the section or the key is absent.
bool IniReadValue(const std::string &path, std::string_view section, std::string_view key,
                  std::string &value);
/// Writes one key of the file (null value: deletes it), creating the file when missing; true
/// when the file holds the change.
bool IniWriteValue(const std::string &path, std::string_view section, std::string_view key,
                   const char *value);
