/*
 * Keeps the table editor's shared lists of library rows and application names in a single
 * instance, next to helpers for messages, searching, paths and dates. Both loaders append to their
 * list, so ClearLists has to run before a reload or the entries double. DropMissingApps works on
 * the names LoadAppRoots has read and therefore comes after it. A search first passes its text and
 * word through FoldCase and then compares, with HasWord when whole words are asked for.
 */
#include "apps/registrar/tables/table_util.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/text/messages.h"

namespace {

constexpr size_t kMessageText = 255;

void TrimEnd(std::string &line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                             line.back() == '\n'))
        line.pop_back();
}

// Folds ASCII letters only. The bytes of other UTF-8 characters and the length stay unchanged, so
// a position found in folded text also fits the original, as FindInText needs.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string &a, const char *b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

} // namespace

CTableUtil &CTableUtil::Instance() {
    static CTableUtil util;
    return util;
}

std::string CTableUtil::SystemErrorText(int systemError) {
    if (systemError == 0) return "";
    // The description without a number filled in: a code the system does not know has none.
    const char *text = strerrordesc_np(systemError);
    return text ? Utf8Cut(text, kMessageText) : std::string();
}

void CTableUtil::ShowSystemError(UiWindow *owner, const std::string &key, int systemError,
                                 const std::string &text) {
    // Both texts go in as arguments of the entry's "%s", never as its format.
    ShowMessage(owner, key, "s s", {Utf8Cut(text, kMessageText), SystemErrorText(systemError)});
}

// Reads rows by fixed columns and by blanks: the name is the first 30 bytes, the code sits at
// offset 31, and the address is the last word. Lines without a blank are skipped. The result is 1
// if the list holds any row, those of an earlier load included.
int CTableUtil::LoadLibraryList(std::istream &file) {
    std::string line;
    bool seenRow = false;
    while (std::getline(file, line)) {
        TrimEnd(line);
        // A "!" line after the first row is kept as a comment even without a blank, so a save
        // loses none of them; the ones before it are the file's header, which the template
        // replaces when the list is saved (kept, they would be written once more each save).
        if (!line.empty() && line[0] == '!') {
            if (seenRow) libraryComments.push_back(line);
            continue;
        }
        size_t firstBlank = line.find(' ');
        if (firstBlank == std::string::npos) continue;
        seenRow = true;
        LibraryRow row;
        row.name = line.substr(0, 30);
        row.firstWord = line.substr(0, firstBlank);
        // The code needs offsets 31 to 35, hence 36 bytes; a shorter line leaves it at its
        // default.
        if (line.size() >= 36) row.code = line.substr(31, 5);
        // TrimEnd has removed trailing blanks, so something always follows the last blank and the
        // address is not empty.
        row.address = line.substr(line.rfind(' ') + 1);
        LibraryTable.push_back(std::move(row));
    }
    return LibraryTable.empty() ? 0 : 1;
}

std::string CTableUtil::AppRootsPath() { return BuildInstallCommonPath({"tab"}) + "/app_root.dat"; }

int CTableUtil::LoadAppRoots() {
    const std::string path = AppRootsPath();
    std::ifstream file(path);
    if (!file) {
        // The error number is saved at once, because later calls may overwrite errno.
        int error = errno;
        ShowSystemError(nullptr, "IDE_FAILED_TO_OPEN_FILE", error, path);
        ShowMessage(nullptr, "IDE_FAILED_TO_OPEN_APPLICATION", "");
        return 0;
    }
    std::string line;
    while (std::getline(file, line)) {
        TrimEnd(line);
        size_t blank = line.find(' ');
        if (blank != std::string::npos) applicationNames.push_back(line.substr(0, blank));
    }
    return applicationNames.empty() ? 0 : 1;
}

void CTableUtil::DropMissingApps() {
    for (size_t i = 0; i < applicationNames.size();) {
        const std::string folder =
            BuildInstallProgramPathFor(ProgramNumberOf(applicationNames[i]), {});
        // After an erase the index stays, since the next name has moved into this place; stepping
        // on would skip it.
        if (!IsDirectory(folder) || !IsDirectory(folder + "/tab"))
            applicationNames.erase(applicationNames.begin() + long(i));
        else
            ++i;
    }
}

int CTableUtil::IsDirectory(const std::string &path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as one.
    return (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ? 1 : 0;
}

int CTableUtil::ProgramNumberOf(const std::string &folder) {
    if (EqualNoCase(folder, "purveyor")) return 1;
    if (EqualNoCase(folder, "registrar")) return 2;
    if (EqualNoCase(folder, "lender")) return 3;
    // Any other name, an empty one included, gives 7.
    return 7;
}

int CTableUtil::IsRootShared() {
    return BuildInstallCommonPath({"", ""}) == BuildDataCommonPath({"", ""}) ? 1 : 0;
}

int CTableUtil::TwipsPerPixel() { return 1; }

// Compares blank-separated words one by one, dropping each from the front: for "York" in "New York
// City", "New" fails and "York" then matches. "Yorkshire" would not, as the lengths must agree.
int CTableUtil::HasWord(const std::string &text, const std::string &word) {
    std::string rest = text;
    while (!rest.empty() && rest.back() == ' ')
        rest.pop_back();
    if (rest.empty()) return 0;
    for (;;) {
        size_t blank = rest.find(' ');
        if (blank == std::string::npos) return rest == word ? 1 : 0;
        if (rest.compare(0, blank, word) == 0 && blank == word.size()) return 1;
        rest.erase(0, blank + 1);
    }
}

// Changes both strings in place, so callers hand in copies, as FindInList does for each cell.
void CTableUtil::FoldCase(std::string &text, std::string &word, int caseSensitive) {
    if (caseSensitive) return;
    for (char &c : text)
        c = Lower(c);
    for (char &c : word)
        c = Lower(c);
}

int CTableUtil::AskFind(UiWindow *owner, std::string *text, int *caseSensitive,
                        int *wholeString) {
    if (!findDialog_) {
        static bool logged = false;
        if (!logged) std::fprintf(stderr, "tables: no find dialog; the find is not there\n");
        logged = true;
        return 0;
    }
    FindAnswer answer;
    // The caller's text and flags are written only after a true result, so a find that is given up
    // leaves the earlier search ready for find next.
    if (!findDialog_(owner, answer)) return 0;
    *text = answer.text;
    *caseSensitive = answer.caseSensitive;
    *wholeString = answer.wholeString;
    return 1;
}

// 2024 and 2000 give 1; 1900 gives 0, being divisible by 100 but not by 400.
int CTableUtil::IsLeapYear(int year) {
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

void CTableUtil::ClearLists() {
    LibraryTable.clear();
    libraryComments.clear();
    applicationNames.clear();
}
