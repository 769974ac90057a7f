/*
 * Keeps a table of name, code and short code rows that is read from and written to a text file
 * with fixed columns. Load settles which file is used and remembers its path, Read parses it into
 * a growing array, and Save writes the array back to that path, so Save fails until Load has set
 * one. Names are UTF-8 in memory and in the list's code page in the file. Rows added through
 * AddRow have distinct codes, and their order is the order in the file.
 */
#include "client/search/base_list.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

#include "client/core/encoding.h"
#include "client/core/files.h"
#include "client/core/settings.h"

namespace {

constexpr int kNameWidth = 26, kCodeWidth = 20, kShortWidth = 5;
// The columns follow from the widths with one byte between them: the name at 0 to 25, the code at
// 27 to 46, the short code at 48 to 52. A full line is thus 53 bytes, one less than kFieldWidth.
constexpr int kCodeAt = 27, kShortAt = 48, kFieldWidth = 54, kMinimumLine = 32;

bool Exists(const std::string &path) {
    struct stat st{};
    // Only a regular file counts; a folder of that name does not.
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void CutTrailing(std::string &s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

/// Copies at most room - 1 bytes of the text into out, terminated.
void Put(char *out, int room, const char *text) {
    size_t n = text ? std::strlen(text) : 0;
    // Cuts by bytes, so text that may hold longer UTF-8 characters goes through WholeCharacters
    // first.
    if (n > size_t(room - 1)) n = size_t(room - 1);
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
}

/// The leading bytes of the UTF-8 text that hold whole characters within limit bytes.
std::string WholeCharacters(const std::string &text, int limit) {
    int at = 0;
    while (at < int(text.size())) {
        uint32_t cp;
        int length;
        Utf8DecodeChar(reinterpret_cast<const unsigned char *>(text.data()) + at,
                       int(text.size()) - at, cp, length);
        // A character that would pass the limit is left out whole: with a limit of 26, a two-byte
        // character starting at byte 25 ends the text at 25 bytes.
        if (at + length > limit) break;
        at += length;
    }
    return text.substr(0, size_t(at));
}

// Only ever lengthens; text already wider than the column is returned uncut, so the caller has to
// limit it.
std::string Padded(const char *text, size_t width) {
    std::string s(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

}  // namespace

BaseListFile::BaseListFile(const char *fileName, int absolute)
    : fileName_(fileName ? std::string(fileName).substr(0, 255) : std::string()),
      absolute_(absolute) {}

BaseListFile::~BaseListFile() { Clear(); }

void BaseListFile::Clear() {
    delete[] rows;
    rows = nullptr;
    count = capacity = 0;
}

// Room goes 20, 40, 80 and so on. The old array is freed, so a pointer or reference to a row does
// not survive an AddRow that grows the list.
void BaseListFile::Grow() {
    int room = capacity == 0 ? 20 : capacity * 2;
    auto *grown = new BaseListRow[size_t(room)]();
    for (int i = 0; i < count; ++i) grown[i] = rows[i];
    delete[] rows;
    rows = grown;
    capacity = room;
}

// The data root comes before the installation, and in each the program folder before the common
// one. An absolute name skips the search and is opened as given.
int BaseListFile::Load() {
    if (absolute_) {
        path_ = fileName_;
        return Read();
    }
    std::string dataProgram = BuildDataProgramPath({"tab", fileName_});
    if (Exists(dataProgram)) {
        path_ = dataProgram;
        return Read();
    }
    std::string dataCommon = BuildDataCommonPath({"tab", fileName_});
    if (Exists(dataCommon)) {
        path_ = dataCommon;
        return Read();
    }
    // Found only in the installation: copied to the data root (its folder made first), which
    // is read from then on; a copy that cannot be made leaves the installation's to be read.
    for (const auto &[install, data] : {std::pair{BuildInstallProgramPath({"tab", fileName_}), dataProgram},
                                        std::pair{BuildInstallCommonPath({"tab", fileName_}), dataCommon}}) {
        if (!Exists(install)) continue;
        std::error_code ignored;
        if (!data.empty()) std::filesystem::create_directories(std::filesystem::path(data).parent_path(), ignored);
        // Whichever path is chosen is also the one Save will write to.
        path_ = !data.empty() && CopyFileData(install.c_str(), data.c_str()) ? data : install;
        return Read();
    }
    // Nothing was found, but the path is still set, so that a later Save can create the file in
    // the program's data folder.
    path_ = dataProgram;
    return -1;
}

int BaseListFile::Read() {
    // The old rows go before the file is opened, so a result of -2 leaves an empty list.
    Clear();
    FILE *f = path_.empty() ? nullptr : std::fopen(path_.c_str(), "rb");
    if (!f) return -2;
    std::string line;
    auto take = [this](std::string text) {
        CutTrailing(text);
        // Lines starting with '!' are the heading that Save writes. The code starts at byte 27, so
        // a line without a short code must have a code of at least five characters to reach 32.
        if (int(text.size()) < kMinimumLine || text[0] == '!') return;
        // Cut after the last column, so that a long line is read by its columns only.
        text.resize(kFieldWidth - 1, ' ');
        // The columns are cut before the name is converted, since their positions count bytes of
        // the code page and UTF-8 would shift them.
        std::string name = text.substr(0, kNameWidth);
        std::string code = text.substr(kCodeAt, kCodeWidth);
        std::string shortCode = text.substr(kShortAt, kShortWidth);
        CutTrailing(name);
        CutTrailing(code);
        CutTrailing(shortCode);
        std::string utf8(name.size() * 3 + 4, '\0');
        // If the conversion fails, the name is kept with its bytes as they are in the file.
        if (CodePageToUtf8(codePage_, name.c_str(), int(name.size()), utf8.data(), 0) >= 0)
            utf8.resize(std::strlen(utf8.c_str()));
        else
            utf8 = name;
        utf8 = WholeCharacters(utf8, kNameWidth);
        // A missing short code is made from the first five characters of the code: "LONDON" gives
        // "LONDO".
        if (!code.empty() && shortCode.empty()) shortCode = code.substr(0, kShortWidth);
        AddRow(utf8.c_str(), code.c_str(), shortCode.c_str());
    };
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            take(line);
            line.clear();
        } else {
            line.push_back(char(c));
        }
    }
    // A last line without a newline is still in the buffer when the file ends.
    if (!line.empty()) {
        if (line.back() == '\r') line.pop_back();
        take(line);
    }
    std::fclose(f);
    return 0;
}

int BaseListFile::Save() {
    if (path_.empty()) return -1;
    FILE *f = std::fopen(path_.c_str(), "wb");
    if (!f) return -1;
    // Five lines starting with '!' come first, which Read skips. The first and the last are 53
    // bytes wide like the rows, and the '+' signs stand at the gaps between the columns.
    std::string out = "!" + std::string(51, '-') + ">\r\n!\r\n!\r\n!\r\n";
    out += std::string(26, '!') + "+" + std::string(20, '!') + "+" + std::string(5, '!') + "\r\n";
    for (int i = 0; i < count; ++i) {
        const BaseListRow &row = rows[i];
        std::string name(std::strlen(row.name) * 4 + 8, '\0');
        if (Utf8ToCodePage(codePage_, row.name, -1, name.data(), int(name.size()), nullptr,
                           nullptr) > 0)
            name.resize(std::strlen(name.c_str()));
        else
            name = row.name;
        // The limit applies to the converted bytes, as those fill the column in the file.
        if (name.size() > size_t(kNameWidth)) name.resize(kNameWidth);
        // The widths 27 and 21 include the gap after the column, which puts the code at 27 and the
        // short code at 48, where Read looks for them.
        out += Padded(name.c_str(), 27) + Padded(row.code, 21) + Padded(row.shortCode, 5) + "\r\n";
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed even after a short write, and a failing close counts too, since buffered
    // bytes may reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : -1;
}

int BaseListFile::FindByCode(const char *code) const {
    if (!code) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(rows[i].code, code) == 0) return i;
    return -1;
}

void BaseListFile::AddRow(const char *name, const char *code, const char *shortCode) {
    char key[sizeof(BaseListRow::code)];
    // The code is cut to the field's size before the search, so that an overlong code is compared
    // in the form in which it is stored.
    Put(key, int(sizeof key), code);
    int at = FindByCode(key);
    // A code already in the list keeps its row and place and only gets the new name and short
    // code; when reading, the last line with a code therefore wins.
    if (at < 0) {
        if (count == capacity) Grow();
        at = count++;
        std::memcpy(rows[at].code, key, sizeof key);
    }
    Put(rows[at].name, int(sizeof rows[at].name), WholeCharacters(name ? name : "", kNameWidth).c_str());
    Put(rows[at].shortCode, int(sizeof rows[at].shortCode), shortCode);
}

int BaseListFile::RemoveAt(int index) {
    if (index < 0 || index >= count) return -1;
    for (int i = index; i + 1 < count; ++i) rows[i] = rows[i + 1];
    // After the shift the last row stands twice, so its old slot is blanked. The capacity stays as
    // it was.
    rows[count - 1] = BaseListRow{};
    --count;
    return 0;
}

int BaseListFile::RemoveByCode(const char *code) {
    int at = FindByCode(code);
    return at < 0 ? -1 : RemoveAt(at);
}

void BaseListFile::MoveUp(int n) {
    // Row 0 has nothing above it, so n runs from 1 to count - 1; other values change nothing.
    if (count < 2 || n < 1 || n > count - 1) return;
    std::swap(rows[n - 1], rows[n]);
}

void BaseListFile::MoveDown(int n) {
    // The last row cannot go down, so n ends at count - 2. MoveDown(n) makes the same swap as
    // MoveUp(n + 1).
    if (count < 2 || n < 0 || n > count - 2) return;
    std::swap(rows[n], rows[n + 1]);
}
