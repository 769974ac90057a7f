// Imports of stop lists, sublibrary parameters and code tables (line forms in imp.h).
#include "server/services/imp.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "server/dictionary/tab.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/storage/dbm.h"
#include "server/foundation/trl.h"
#include "server/records/stop_words.h"

namespace {

// The lines of a text file, each a piece of at most IMP_LINE_MAX characters without its
// line end. Closes the file when it goes.
class LineReader {
public:
    // A null path or a failed open leaves open_ false; next then gives false and the destructor
    // closes nothing.
    explicit LineReader(const char *path) {
        BIO_Init(&file_);
        open_ = path != nullptr && BIO_Open(&file_, path, 'I', 'T') == 0;
    }
    ~LineReader() {
        if (open_) BIO_Close(&file_);
    }
    // A copy would close the same file a second time when it goes.
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    bool open() const { return open_; }
    // The next line into line_; false at the end of the file or on a read error.
    bool next() {
        if (!open_ || BIO_GetLine(&file_, line_, sizeof line_) != 0) return false;
        size_t n = std::strlen(line_);
        // The loop takes off a line feed and a carriage return in either order, so files with
        // either line end give the same text.
        while (n > 0 && (line_[n - 1] == '\n' || line_[n - 1] == '\r'))
            line_[--n] = '\0';
        return true;
    }
    const char *line() const { return line_; }

private:
    BioFile file_;
    bool open_ = false;
    char line_[IMP_LINE_MAX + 1];
};

// The cast keeps characters above 127 from counting as control characters where char is signed.
// The terminator does count, which ends the word loop in IMP_Stoplist at the end of the line.
bool isControl(char c) {
    return static_cast<unsigned char>(c) < 32;
}

// Lines of the parameter and table files that carry nothing.
bool skipped(const char *line, size_t shortest) {
    // An empty line is caught by the control test, since its first character is the terminator.
    char c = line[0];
    return c == '*' || c == '!' || c == ' ' || isControl(c) || std::strlen(line) < shortest;
}

// Only ASCII letters change, whatever the locale.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A text shorter than word fails at its terminator, so nothing behind it is read.
bool beginsNoCase(const char *text, const char *word) {
    for (; *word != '\0'; ++text, ++word)
        if (upper(*text) != upper(*word)) return false;
    return true;
}

// ---- Code tables ----

struct TableLine {
    std::string name, text, info;
};

// A part's value at p: quoted up to the closing quote ('' = one quote) or unquoted to the end;
// at most IMP_TABLE_VALUE_MAX characters kept. Returns the position after the value.
const char *tableValue(const char *p, std::string *out) {
    out->clear();
    if (*p == '\'') {
        for (++p; *p != '\0'; ++p) {
            if (*p == '\'') {
                if (p[1] != '\'') {
                    ++p;
                    break;
                }
                ++p;
            }
            // Characters beyond the limit are dropped but still scanned, so the returned position
            // lies behind the closing quote even for a value that was cut.
            if (out->size() < static_cast<size_t>(IMP_TABLE_VALUE_MAX)) out->push_back(*p);
        }
        return p;
    }
    // An unquoted value swallows later commas: ,NAME=abc,TEXT=x gives the name abc,TEXT=x and no
    // text. A value followed by another part has to be quoted.
    size_t n = std::strlen(p);
    out->assign(p, n < static_cast<size_t>(IMP_TABLE_VALUE_MAX) ? n : IMP_TABLE_VALUE_MAX);
    return p + n;
}

void tableParts(const char *p, TableLine *line) {
    // From here on p stands on a comma or is null at each turn of the loop; the free text before
    // the first comma is thereby skipped.
    p = std::strchr(p, ',');
    while (p != nullptr && *p != '\0') {
        std::string *target = nullptr;
        if (std::strncmp(p, ",NAME=", 6) == 0)
            target = &line->name;
        else if (std::strncmp(p, ",TEXT=", 6) == 0)
            target = &line->text;
        else if (std::strncmp(p, ",INFO=", 6) == 0)
            target = &line->info;
        if (target != nullptr) {
            p = tableValue(p + 6, target);
            // Anything between a closing quote and the next comma is ignored.
            if (*p != ',') p = std::strchr(p, ',');
        } else {
            p = std::strchr(p + 1, ','); // a part of another name is read past
        }
    }
}

std::string converted(const std::string &text, int room) {
    std::vector<char> out(static_cast<size_t>(room) + 1, '\0');
    // The length goes in as the room available and is read back as the length produced. It is
    // clamped to 0 and room before the string is built from it.
    int length = room;
    TRL_IsoText(text.c_str(), static_cast<int>(text.size()), out.data(), &length);
    if (length < 0) length = 0;
    if (length > room) length = room;
    return std::string(out.data(), static_cast<size_t>(length));
}

// ---- Sublibrary parameters ----

const char *const kBlockWords[] = {
    "Sublib",     "Address",    "Reminder", "ItemFines",      "BorrFines",
    "ItemPeriod", "BorrPeriod", "Period",   "ItemPermission", "BorrPermission",
    "Permission", "Limit",      "Weekdays", "Opening",
};

// For (ItemFines12) the text up to the bracket has 11 characters; ItemFines takes 9 of them and
// the key is 12. For (ABCDEFG) no word matches, so word is empty and the key is cut to ABCDE.
void blockLine(const char *line, std::string *word, std::string *key) {
    const char *p = line + 1;
    size_t end = std::strcspn(p, ")");
    word->clear();
    for (const char *candidate : kBlockWords) {
        size_t n = std::strlen(candidate);
        // Comparing n with end keeps a word from matching across the closing bracket.
        if (n <= end && beginsNoCase(p, candidate)) {
            word->assign(p, n);
            break;
        }
    }
    p += word->size();
    end -= word->size();
    key->assign(p, end < static_cast<size_t>(IMP_BLOCK_KEY_MAX) ? end : IMP_BLOCK_KEY_MAX);
}

} // namespace

int IMP_Stoplist(const char *pool, int file, const char *path, int *count) {
    int stored = 0;
    if (count != nullptr) *count = 0;
    LineReader in(path);
    if (!in.open()) return IMP_E_OPEN;
    int rc = 0;
    while (rc == 0 && in.next()) {
        const char *p = in.line();
        if (*p == '*' || *p == '!') continue;
        // The mask keeps the number within 16 bits at each digit, so 65537 becomes list 1.
        unsigned list = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            list = (list * 10 + static_cast<unsigned>(*p - '0')) & 0xFFFF;
        while (*p == ' ' || *p == '\t')
            ++p;
        const char *word = p;
        // Blanks before the asterisk stay in the word. The line "3 and*&" gives list 3, the word
        // "and" and the replacement "&".
        while (*p != '*' && !isControl(*p))
            ++p;
        std::string w(word, static_cast<size_t>(p - word));
        if (w.empty()) continue; // a blank line is no stop word
        std::string replacement = *p == '*' ? std::string(p + 1) : std::string(" ");
        rc = STP_Load(pool, file, static_cast<int>(list), w.c_str(),
                      static_cast<uint32_t>(replacement.size()), replacement.c_str());
        if (rc == 0) ++stored;
    }
    // Reached after a failed store as well, so count then tells how many entries went in before
    // it.
    if (count != nullptr) *count = stored;
    return rc;
}

int IMP_Params(const char *pool, int file, const char *path, int *count, int convert) {
    int stored = 0;
    if (count != nullptr) *count = 0;
    LineReader in(path);
    if (!in.open()) return IMP_E_OPEN;
    // Both live outside the loop because a block line applies to each parameter after it until the
    // next block line.
    std::string word, key;
    int rc = 0;
    while (rc == 0 && in.next()) {
        const char *line = in.line();
        if (skipped(line, 2)) continue;
        if (line[0] == '(') {
            blockLine(line, &word, &key);
            continue;
        }
        size_t nameLen = std::strcspn(line, "= ");
        std::string name(line, nameLen < static_cast<size_t>(IMP_PARAM_NAME_MAX)
                                   ? nameLen
                                   : static_cast<size_t>(IMP_PARAM_NAME_MAX));
        // The full name length is skipped here, not the shortened one, so a name cut to 10
        // characters does not leak into the value.
        const char *p = line + nameLen;
        // Blanks and equal signs are skipped in any mix: "Days = 14" gives the name Days and the
        // value 14.
        while (*p == ' ' || *p == '=')
            ++p;
        std::string value = convert != 0 ? converted(p, IMP_PARAM_CONVERT_ROOM) : std::string(p);
        rc = SUP_LoadLine(pool, file, key.c_str(), word.c_str(), name.c_str(), value.c_str());
        if (rc == 0) ++stored;
    }
    if (count != nullptr) *count = stored;
    return rc;
}

int IMP_Table(const char *pool, int file, const char *path, int *count, int convert) {
    int stored = 0;
    if (count != nullptr) *count = 0;
    LineReader in(path);
    if (!in.open()) return IMP_E_OPEN;
    int rc = 0;
    while (rc == 0 && in.next()) {
        const char *line = in.line();
        if (skipped(line, 3)) continue;
        // The array is one longer than the copy and starts zeroed, so the number is terminated. At
        // most three digits give at most 999, which fits the uint16_t cast below.
        char number[4] = {};
        std::strncpy(number, line, 3);
        unsigned table = 0;
        for (const char *d = number; *d >= '0' && *d <= '9'; ++d)
            table = table * 10 + static_cast<unsigned>(*d - '0');
        // The line has at least 3 characters after the check above, so line + 3 is at worst its
        // terminator and the code is then empty. For "012AB ,NAME='x'" the table is 12 and the
        // code AB.
        std::string code(line + 3, strnlen(line + 3, 3));
        while (!code.empty() && code.back() == ' ')
            code.pop_back();
        TableLine parts;
        // Lines that end within the code columns have no parts, and an empty text stands in so
        // that nothing behind the terminator is read.
        tableParts(std::strlen(line) > 6 ? line + 6 : "", &parts);
        if (convert != 0) parts.text = converted(parts.text, IMP_TEXT_CONVERT_ROOM);
        rc = TAB_LoadLine(pool, file, static_cast<uint16_t>(table), code.c_str(),
                          parts.name.c_str(), parts.text.c_str(), parts.info.c_str());
        if (rc == 0) ++stored;
    }
    if (count != nullptr) *count = stored;
    return rc;
}
