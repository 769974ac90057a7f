// One library's definition tables (library_tables.h).
#include "apps/registrar/record/library_tables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/core/sealed_values.h"
#include "client/core/settings.h"
#include "client/transport/message_coding.h"

namespace {

constexpr size_t kLineWidth = 253;

void TrimEnd(std::string &s) {
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.pop_back();
}

/// Characters from..from+count of the line, trailing blanks and tabs cut.
std::string Column(const std::string &line, size_t from, size_t count) {
    // substr throws when the start lies beyond the end, so a line too short for the column gives
    // an empty value here.
    if (from >= line.size()) return "";
    std::string out = line.substr(from, count);
    TrimEnd(out);
    return out;
}

// Makes a short string compare as if it were padded with blanks.
char At(const std::string &line, size_t i) {
    return i < line.size() ? line[i] : ' ';
}

/// Each line of the file, cut to width and without its end, to the sink; false: no file.
template <typename Sink> bool ForEachLine(const std::string &path, size_t width, Sink sink) {
    // Binary mode leaves a carriage return in the line; TrimEnd removes it. Trimming follows the
    // cut, so blanks left at the new end go too. The number counts comments and empty lines as
    // well, so logged numbers fit the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.size() > width) line.resize(width);
        TrimEnd(line);
        // A sink stops the reading by returning false; the result is still true, as it only tells
        // that the file opened.
        if (!sink(line, number)) break;
    }
    return true;
}

bool IsComment(const std::string &line) {
    return !line.empty() && line[0] == '!';
}

/// Counts and logs a line that a full table leaves out.
void Skip(LibraryTables &t, const std::string &path, int line, size_t capacity) {
    // One counter serves all tables. Loading goes on after a skip, so a full table costs only its
    // own surplus lines.
    ++t.skippedLines;
    std::fprintf(stderr, "registrar: %s line %d skipped: the table holds %zu entries\n",
                 path.c_str(), line, capacity);
}

std::string Upper(std::string s) {
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

/// The language's file of the folder, or the ENG one when it is missing.
std::string LanguageFile(const std::string &folder, const std::string &stem,
                         const std::string &language) {
    std::string path = folder + stem + "." + language;
    // A language containing a slash would lead out of the folder, so it gets the ENG file. That
    // file is not checked here: if it is missing too, the reader finds no lines.
    if (language.find('/') == std::string::npos && std::ifstream(path).good()) return path;
    return folder + stem + ".ENG";
}

void ReadCodes(LibraryTables &t, const std::string &path) {
    ForEachLine(path, kLineWidth, [&](std::string line, int number) {
        if (line.size() < 7 || IsComment(line)) return true;
        if (t.codes.size() == LibraryTables::kCodes) {
            Skip(t, path, number, LibraryTables::kCodes);
            return true;
        }
        // Brings each line to one length, so the fixed positions below exist even when trailing
        // columns were left out or trimmed. The tag keeps its trailing blanks as five characters,
        // while alias and description are trimmed.
        line.resize(133, ' ');
        CodesEntry e;
        e.tag = line.substr(0, 5);
        e.open = line[6];
        e.flagFirst = line[8];
        e.flagSecond = line[10];
        e.aliasMarker = line[12];
        e.alias = Column(line, 14, 15);
        e.attribute = line[30];
        e.description = Column(line, 32, 100);
        t.codes.push_back(std::move(e));
        return true;
    });
}

void ReadScanCodes(LibraryTables &t, const std::string &path) {
    // The library code selects the layout. With "-" as its second character, ten columns stand 7
    // apart from 0 and the subfields start at 70. Otherwise column 0 is followed by the subfields
    // at 7, and columns 1 to 9 stand 21 apart, at 28, 49 and so on up to 196.
    const bool narrow = t.Code().size() > 1 && t.Code()[1] == '-';
    ForEachLine(path, narrow ? 91 : 500, [&](std::string line, int number) {
        if (line.size() < 7 || IsComment(line)) return true;
        if (t.scanRows.size() == LibraryTables::kScanRows) {
            Skip(t, path, number, LibraryTables::kScanRows);
            return true;
        }
        ScanRow row;
        if (narrow) {
            line.resize(91, ' ');
            for (size_t i = 0; i < 10; ++i)
                row.columns[i] = Column(line, 7 * i, 6);
            row.subfields = Column(line, 70, 20);
        } else {
            line.resize(500, ' ');
            row.columns[0] = Column(line, 0, 6);
            for (size_t i = 1; i < 10; ++i)
                row.columns[i] = Column(line, 28 + 21 * (i - 1), 6);
            row.subfields = Column(line, 7, 6);
        }
        t.scanRows.push_back(std::move(row));
        return true;
    });
    if (t.scanRows.empty() || t.Code().empty()) return;
    // Only the first row may carry the placeholder: with library code ABC01, "%01" becomes "A01".
    // Column 0 is left alone.
    for (size_t i = 1; i < 10; ++i) {
        std::string &c = t.scanRows[0].columns[i];
        if (!c.empty() && c[0] == '%') c[0] = t.Code()[0];
    }
}

void ReadFixRoutines(LibraryTables &t, const std::string &path) {
    ForEachLine(path, kLineWidth, [&](std::string line, int number) {
        // Nine characters reach column 8, the second flag; the text from column 10 may be absent
        // and is then empty.
        if (line.size() < 9 || IsComment(line)) return true;
        if (t.fixRoutines.size() == LibraryTables::kFixRoutines) {
            Skip(t, path, number, LibraryTables::kFixRoutines);
            return true;
        }
        line.resize(111, ' ');
        t.fixRoutines.push_back({Column(line, 0, 5), line[6], line[8], Column(line, 10, 100)});
        return true;
    });
}

void ReadSuggestedTexts(LibraryTables &t, const std::string &path) {
    ForEachLine(path, kLineWidth, [&](const std::string &line, int number) {
        if (line.size() < 12 || IsComment(line)) return true;
        if (t.suggestedTexts.size() == LibraryTables::kSuggestedTexts) {
            Skip(t, path, number, LibraryTables::kSuggestedTexts);
            return true;
        }
        // The key puts column 7 first and drops the separators: "245 10 L a Title" gives key
        // "L24510a" and text "Title". The 12-character minimum above guarantees at least one
        // character of text.
        std::string key{line[7], line[0], line[1], line[2], line[4], line[5], line[9]};
        t.suggestedTexts.push_back({std::move(key), line.substr(11)});
        return true;
    });
}

/// The first line of the file, or nothing.
bool FirstLine(const std::string &path, std::string &out) {
    bool got = false;
    ForEachLine(path, kLineWidth, [&](const std::string &line, int) {
        out = line;
        got = true;
        return false;
    });
    return got;
}

void ReadNewRecordLines(LibraryTables &t, const std::string &path) {
    ForEachLine(path, kLineWidth, [&](std::string line, int number) {
        if (line.empty() || IsComment(line)) return true;
        if (t.newRecordLines.size() == LibraryTables::kNewRecordLines) {
            Skip(t, path, number, LibraryTables::kNewRecordLines);
            return true;
        }
        if (line.size() > 21) {
            line.resize(21);
            std::fprintf(stderr, "registrar: %s line %d cut to 21 characters\n", path.c_str(),
                         number);
        }
        // Eight blanks are appended whatever the length, so the result is 8 longer than the line
        // and at most 29 characters; it is not padded to a fixed width.
        t.newRecordLines.push_back(line + std::string(8, ' '));
        return true;
    });
}

void ReadRemoteCatalogs(LibraryTables &t, const std::string &path) {
    ForEachLine(path, kLineWidth, [&](const std::string &line, int number) {
        if (line.empty() || IsComment(line)) return true;
        if (t.remoteCatalogs.size() == LibraryTables::kRemoteCatalogs) {
            Skip(t, path, number, LibraryTables::kRemoteCatalogs);
            return true;
        }
        t.remoteCatalogs.push_back({Column(line, 0, 20), Column(line, 21, 20)});
        return true;
    });
}

void ReadFormNames(LibraryTables &t, const std::string &folder, const std::string &language) {
    // Listed by path: the working folder is never changed.
    std::error_code ec;
    std::vector<std::string> names;
    // With the error code, a folder that cannot be opened gives an empty listing instead of an
    // exception.
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        // Five characters are the least that hold a name, the dot and a three-character extension.
        if (name.size() < 5 || name[name.size() - 4] != '.') continue;
        std::string ext = Upper(name.substr(name.size() - 3));
        if (ext != Upper(language) && ext != "ENG") continue;
        names.push_back(name.substr(0, name.size() - 4));
    }
    // A form present in both the language and ENG appears twice, as FORM.GER and FORM.ENG both
    // give FORM. Sorting brings the pair together for unique, and doing this before the capacity
    // check lets it use one place.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const std::string &name : names) {
        if (name.size() > 8 || t.formNames.size() == LibraryTables::kFormNames) {
            ++t.skippedLines;
            std::fprintf(stderr, "registrar: field form %s of %s left out\n", name.c_str(),
                         folder.c_str());
            continue;
        }
        t.formNames.push_back(name);
    }
}

std::string Padded(std::string s, size_t n) {
    // resize also cuts, so a user name over 10 characters is compared by its first 10.
    s.resize(n, ' ');
    return s;
}

void SplitCodes(const std::string &text, std::vector<std::string> &out, LibraryTables &t,
                const char *section) {
    std::istringstream words(text);
    std::string code;
    while (words >> code) {
        // Reading stops at the first surplus code, so skippedLines grows by one however many codes
        // follow.
        if (out.size() == LibraryTables::kLinkedLibraries) {
            ++t.skippedLines;
            std::fprintf(stderr, "registrar: ZadIvi.ini [%s] %s: more than %zu codes\n", section,
                         t.Code().c_str(), LibraryTables::kLinkedLibraries);
            break;
        }
        out.push_back(code.substr(0, 5));
    }
}

} // namespace

// A blank in the pattern is no wildcard: "245##" matches "24510", but "245" matches only a tag
// whose last two places are blank or absent.
bool TagMatches(const std::string &tag, const std::string &pattern) {
    for (size_t i = 0; i < 5; ++i) {
        char p = At(pattern, i);
        if (p != '#' && p != At(tag, i)) return false;
    }
    return true;
}

// Sets the values that hold when a file is missing. The library code is left alone because Load
// still needs it for the scan codes and linked libraries.
void LibraryTables::Clear() {
    documentType.clear();
    blankChar = '-';
    formNames.clear();
    suggestedTexts.clear();
    scanRows.clear();
    codes.clear();
    fixRoutines.clear();
    marcType = 1;
    newRecordLines.clear();
    permissions.clear();
    permissionSource = PermissionSource::NoFile;
    permissionUser.clear();
    admLibraries.clear();
    holLibraries.clear();
    remoteCatalogs.clear();
    skippedLines = 0;
}

void LibraryTables::Load(const std::string &folder, const std::string &language,
                         const std::string &user) {
    // The readers append and compare against the capacity, so a second Load without this would add
    // to the old entries.
    Clear();
    ReadCodes(*this, LanguageFile(folder, "codes", language));
    ReadScanCodes(*this, folder + "scancode.dat");
    ReadFixRoutines(*this, LanguageFile(folder, "fix_doc", language));
    ReadSuggestedTexts(*this, folder + "tag_text.dat");
    std::string first;
    // A missing file keeps type 1, while a first line that does not start with a number gives 0.
    if (FirstLine(folder + "marctype.dat", first)) marcType = std::atoi(first.c_str());
    ReadNewRecordLines(*this, folder + "tagonnew.dat");
    if (FirstLine(folder + "doc_type.dat", first) && first.size() <= 3) documentType = first;
    // The line arrives trimmed, so one holding just a blank is empty here and the "-" stays.
    if (FirstLine(folder + "blankchar.dat", first) && first.size() == 1) blankChar = first[0];
    ReadRemoteCatalogs(*this, folder + "remote_catalog.dat");
    LoadPermissions(folder + "permission.dat", user);
    ReadFormNames(*this, folder, language);
    LoadLinkedLibraries();
}

void LibraryTables::LoadPermissions(const std::string &path, const std::string &user) {
    permissions.clear();
    permissionUser = user;
    struct stat st;
    // Only a file that does not exist counts as no file; any other stat error goes on to the read
    // below with the source already set to Unreadable.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        permissionSource = PermissionSource::NoFile;
        return;
    }
    // From here on a fault denies: a damaged file must never open up tags it would deny.
    permissionSource = PermissionSource::Unreadable;
    std::vector<std::string> stored;
    if (!ReadCountedValues(path, stored)) {
        std::fprintf(stderr, "registrar: %s cannot be read: every tag denied\n", path.c_str());
        return;
    }
    // All values are decoded before one is used, so a single bad value discards the lines already
    // gathered instead of leaving half a rule set.
    std::vector<std::string> lines;
    for (const std::string &s : stored) {
        if (s.empty()) continue;
        std::string line;
        if (!UnscrambleStoredValue(s, line)) {
            std::fprintf(stderr, "registrar: %s cannot be decoded: every tag denied\n",
                         path.c_str());
            return;
        }
        TrimEnd(line);
        // Column 17 holds the line's kind and must be present. Padding to 29 then makes the name
        // in columns 19 to 28 readable.
        if (line.size() < 18 || IsComment(line)) continue;
        lines.push_back(Padded(line, 29));
    }
    permissionSource = PermissionSource::Lines;
    std::string name = Padded(user, 10);
    // A "P" line makes the user borrow another name's lines: if CLERK1 has one naming STAFF, the Y
    // and N lines of STAFF apply and those of CLERK1 are ignored. Only the first such line counts
    // and the step is not repeated, so a "P" line of STAFF has no effect. permissionUser keeps the
    // real user.
    for (const std::string &line : lines) {
        if (line[17] == 'P' && line.compare(0, 10, name) == 0) {
            name = Padded(Column(line, 19, 10), 10);
            break;
        }
    }
    for (const std::string &line : lines) {
        if (line.compare(0, 10, name) != 0 || (line[17] != 'Y' && line[17] != 'N')) continue;
        if (permissions.size() == kPermissions) {
            ++skippedLines;
            std::fprintf(stderr, "registrar: %s: more than %zu lines for %s\n", path.c_str(),
                         kPermissions, user.c_str());
            break;
        }
        // Entries keep the file's order and the five-character tag with its blanks, the width that
        // TagMatches compares.
        permissions.push_back({line.substr(11, 5), line[17]});
    }
}

void LibraryTables::LoadLinkedLibraries() {
    // Cleared here as well as in Clear, so calling this alone replaces the lists, and without a
    // library code both end up empty.
    admLibraries.clear();
    holLibraries.clear();
    if (code_.empty()) return;
    char value[1000];
    ReadProgramZadIviSetting("ADMLibraries", code_.c_str(), "", value, sizeof value, 0, false);
    SplitCodes(value, admLibraries, *this, "ADMLibraries");
    ReadProgramZadIviSetting("HOLLibraries", code_.c_str(), "", value, sizeof value, 0, false);
    SplitCodes(value, holLibraries, *this, "HOLLibraries");
}
