// The definition tables of one library, read from its "tab" folder under the program's data
// folder (libs/<library>/tab). Every table is a text file read line by line, the line end and
// trailing blanks and tabs dropped; "!" in column 0 marks a comment. Columns count from 0.
//
//   codes.<lang>   tag descriptions (fallback codes.ENG); lines under 7 characters skipped;
//                  0-4 tag and indicators, 6 open flag, 8 first flag, 10 second flag,
//                  12 alias marker, 14-28 alias, 30 attribute letter, 32-131 description
//   scancode.dat   scan codes; lines under 7 skipped; row 0 the header naming libraries.
//                  Library code with "-" second: column i at 7i..7i+5, subfields 70-89;
//                  else column 0 at 0, column 1 at 28, each further one 21 later, subfields 7-12.
//                  A header column beginning "%" takes the library code's first character.
//   fix_doc.<lang> fix routines (fallback fix_doc.ENG); lines under 9 skipped;
//                  0-4 code, 6 kind, 8 attribute letter, 10-109 description
//   tag_text.dat   suggested subfield texts; lines under 12 skipped; 0-2 tag, 4-5 indicators,
//                  7 alphabet letter, 9 subfield code, 11- text ("//" starts an unsuggested part)
//   marctype.dat   first line: the marc type (default 1)
//   tagonnew.dat   up to 10 record line images for a new record
//   doc_type.dat   first line of at most 3 characters: the document type
//   blankchar.dat  first line of exactly 1 character: the blank character (default "-")
//   remote_catalog.dat  0-19 first field, 21-40 second field
//   permission.dat records of a 3-digit length and that many scrambled bytes; each decodes to
//                  0-9 user, 11-15 tag pattern ("#" any), 17 Y/N/P, 19-28 profile user
//
// Every table stops at its capacity; what does not fit is counted and logged, never read past.
#pragma once

#include <array>
#include <string>
#include <vector>

struct CodesEntry {
    std::string tag; // tag and indicators, blanks kept inside (5 characters)
    char open = ' '; // "N": not offered for a new field
    char flagFirst = ' ';
    char flagSecond = ' ';
    char aliasMarker = ' ';
    std::string alias;
    char attribute = ' ';
    std::string description;
};

struct ScanRow {
    std::array<std::string, 10> columns;
    std::string subfields;
};

struct FixRoutine {
    std::string code;
    char kind = ' ';
    char attribute = ' ';
    std::string description;
};

struct SuggestedText {
    std::string key;  // alphabet letter, tag, indicators, subfield code; "#" any
    std::string text; // UTF-8
};

struct TagPermission {
    std::string pattern; // 5 characters, "#" any
    char flag = 'N';     // 'Y' allowed, 'N' denied
};

struct RemoteCatalog {
    std::string first, second;
};

/// What the permission file said for the loaded user.
enum class PermissionSource {
    Lines,      // the file was read: the entries decide (none: every tag denied)
    NoFile,     // there is no permission.dat: every tag allowed
    Unreadable, // it exists but cannot be read or decoded: every tag denied
};

class LibraryTables {
public:
    static constexpr size_t kCodes = 1000;
    static constexpr size_t kScanRows = 200;
    static constexpr size_t kFixRoutines = 50;
    static constexpr size_t kSuggestedTexts = 10000;
    static constexpr size_t kNewRecordLines = 10;
    static constexpr size_t kPermissions = 100;
    static constexpr size_t kFormNames = 200;
    static constexpr size_t kLinkedLibraries = 100;
    static constexpr size_t kRemoteCatalogs = 20;

    explicit LibraryTables(std::string code = "") : code_(std::move(code)) {}

    /// Every table emptied or at its default; the code and the loaded flag stay.
    void Clear();
    /// Reads every table of the tab folder (a path ending in "/") for the interface language
    /// (a code such as "ENG"), the permissions for the user, and the ADM and HOL codes.
    void Load(const std::string &tabFolder, const std::string &language, const std::string &user);
    /// The permissions of the user (a profile line first replaces the user by its profile).
    void LoadPermissions(const std::string &path, const std::string &user);
    /// The ADM and HOL library codes of this library from the program's ZadIvi.ini.
    void LoadLinkedLibraries();

    const std::string &Code() const { return code_; }
    bool Loaded() const { return loaded_; }
    void MarkLoaded() { loaded_ = true; }

    std::string documentType;
    char blankChar = '-';
    std::vector<std::string> formNames;
    std::vector<SuggestedText> suggestedTexts;
    std::vector<ScanRow> scanRows;
    std::vector<CodesEntry> codes;
    std::vector<FixRoutine> fixRoutines;
    int marcType = 1;
    std::vector<std::string> newRecordLines;
    std::vector<TagPermission> permissions;
    PermissionSource permissionSource = PermissionSource::NoFile;
    std::string permissionUser; // the user the permissions were loaded for
    std::vector<std::string> admLibraries;
    std::vector<std::string> holLibraries;
    std::vector<RemoteCatalog> remoteCatalogs;
    /// Lines left out because a table was full (each also logged).
    int skippedLines = 0;

private:
    std::string code_;
    bool loaded_ = false;
};

/// The 5-character tag matches the pattern: each character equal or "#" in the pattern.
bool TagMatches(const std::string &tag, const std::string &pattern);
