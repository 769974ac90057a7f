// Layered ini settings (paths and search order in settings.h).
#include "client/core/settings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "client/core/ini_file.h"
#include "server/foundation/bio.h"

const ProgramFolder ProgramFolderTable[] = {
    {1, "purveyor", "purveyor.ini"},   {2, "registrar", "registrar.ini"},
    {3, "lender", "lender.ini"},       {4, "farlend", "farlend.ini"},
    {6, "overseer", "overseer.ini"},   {5, "vembacom", "vembacom.ini"},
    {7, "vembacom", "vembacom.ini"},   {-1, nullptr, nullptr},
};

namespace {

constexpr int kCommonProgram = 7;
constexpr size_t kMaxRoot = 255;
constexpr const char *kZadIvi = "ZadIvi.ini";

struct Identity {
    int program = kCommonProgram;
    std::string dataRoot;
    std::string installRoot;
};

Identity &Process() {
    static Identity identity;
    return identity;
}

const ProgramFolder &FolderRow(int program) {
    for (const ProgramFolder *row = ProgramFolderTable; row->number != -1; ++row)
        if (row->number == program) return *row;
    for (const ProgramFolder *row = ProgramFolderTable; row->number != -1; ++row)
        if (row->number == kCommonProgram) return *row;
    return ProgramFolderTable[0]; // not reached: the table holds 7
}

std::string CleanRoot(std::string_view root) {
    std::string clean(root.substr(0, kMaxRoot));
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
}

std::string BuildPath(int program, int root, PathParts parts, bool create) {
    std::string path = GetRootFolder(program, root);
    if (path.empty()) return path;
    for (std::string_view part : parts) {
        if (create) BIO_Mkdir(path.c_str()); // an existing folder refuses; nothing to do
        path += '/';
        path += part;
    }
    return path;
}

// The file of a level 1 to 8 of the running program, its folders made; empty for an empty root.
std::string LevelFile(int level, bool create) {
    if (level < 1 || level > 8) return {};
    int root = level > 4 ? level - 4 : level;
    const char *name = level > 4                 ? kZadIvi
                       : (root == 2 || root == 4) ? GetProgramIniName(kCommonProgram)
                                                  : GetProgramIniName(ProgramNumber());
    return create ? BuildPathCreating(root, {"tab", name})
                  : BuildPathFor(ProgramNumber(), root, {"tab", name});
}

void CopyCut(char *out, int size, const std::string &text) {
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// One level: true when its file holds the key and the value (cut to size - 1) passes.
bool Answers(int level, const char *section, const char *key, char *out, int size,
             int minLength, bool exact) {
    if (size < 1) return false;
    out[0] = '\0';
    std::string path = LevelFile(level, true);
    std::string value;
    if (path.empty() || section == nullptr || key == nullptr ||
        !IniReadValue(path, section, key, value))
        return false;
    if (value.size() > static_cast<size_t>(size - 1)) value.resize(static_cast<size_t>(size - 1));
    int length = static_cast<int>(value.size());
    if (exact ? length != minLength : length < minLength) return false;
    CopyCut(out, size, value);
    return true;
}

SettingsLevel Search(std::initializer_list<int> levels, const char *section, const char *key,
                     const char *fallback, char *out, int size, int minLength, bool exact) {
    if (out == nullptr || size < 1) return SettingsLevel::Default;
    for (int level : levels)
        if (Answers(level, section, key, out, size, minLength, exact))
            return static_cast<SettingsLevel>(level);
    CopyCut(out, size, fallback == nullptr ? std::string() : std::string(fallback));
    return SettingsLevel::Default;
}

// A single-level reader of the levels first..last: 1 when the level answers, else 0, out empty.
int ReadOneLevel(int first, int last, int level, const char *section, const char *key, char *out,
                 int size, int minLength, bool exact) {
    if (out == nullptr || size < 1) return 0;
    out[0] = '\0';
    return level >= first && level <= last &&
                   Answers(level, section, key, out, size, minLength, exact)
               ? 1
               : 0;
}

int WriteLevel(int level, const char *section, const char *key, const char *value) {
    if (section == nullptr || key == nullptr) return 0;
    std::string path = LevelFile(level, true);
    if (path.empty()) return 0;
    return IniWriteValue(path, section, key, value) ? 1 : 0;
}

// Whether the probe of a writer answers from a common level.
bool FoundInCommon(SettingsLevel (*reader)(const char *, const char *, const char *, char *, int,
                                           int, bool),
                   const char *section, const char *key, SettingsLevel a, SettingsLevel b) {
    char probe[1000];
    SettingsLevel found = reader(section, key, "", probe, sizeof probe, 1, false);
    return found == a || found == b;
}

} // namespace

void SetProgramNumber(int program) { Process().program = program; }
int ProgramNumber() { return Process().program; }
void SetDataRoot(std::string_view root) { Process().dataRoot = CleanRoot(root); }
void SetInstallRoot(std::string_view root) { Process().installRoot = CleanRoot(root); }
const std::string &DataRoot() { return Process().dataRoot; }
const std::string &InstallRoot() { return Process().installRoot; }

const char *GetProgramFolderName(int program) { return FolderRow(program).folder; }
const char *GetProgramIniName(int program) { return FolderRow(program).ini; }

std::string GetRootFolder(int program, int root) {
    const std::string *base = nullptr;
    const char *folder = nullptr;
    switch (root) {
    case 1: base = &DataRoot(); folder = GetProgramFolderName(program); break;
    case 2: base = &DataRoot(); folder = GetProgramFolderName(kCommonProgram); break;
    case 3: base = &InstallRoot(); folder = GetProgramFolderName(program); break;
    case 4: base = &InstallRoot(); folder = GetProgramFolderName(kCommonProgram); break;
    default: return {};
    }
    if (base->empty()) return {};
    return *base + "/" + folder;
}

std::string GetSettingsFilePath(int program, int level) {
    if (level < 1 || level > 4) return {};
    const char *ini = (level == 2 || level == 4) ? GetProgramIniName(kCommonProgram)
                                                 : GetProgramIniName(program);
    return BuildPathFor(program, level, {"tab", ini});
}

std::string BuildPathCreating(int root, PathParts parts) {
    return BuildPath(ProgramNumber(), root, parts, true);
}
std::string BuildPathFor(int program, int root, PathParts parts) {
    return BuildPath(program, root, parts, false);
}
std::string BuildDataProgramPath(PathParts parts) { return BuildPathCreating(1, parts); }
std::string BuildDataCommonPath(PathParts parts) { return BuildPathCreating(2, parts); }
std::string BuildInstallProgramPath(PathParts parts) { return BuildPathCreating(3, parts); }
std::string BuildInstallCommonPath(PathParts parts) { return BuildPathCreating(4, parts); }
std::string BuildDataProgramPathFor(int program, PathParts parts) {
    return BuildPathFor(program, 1, parts);
}
std::string BuildInstallProgramPathFor(int program, PathParts parts) {
    return BuildPathFor(program, 3, parts);
}

SettingsLevel ReadProgramSetting(const char *section, const char *key, const char *fallback,
                                 char *out, int size, int minLength, bool exact) {
    return Search({1, 3}, section, key, fallback, out, size, minLength, exact);
}
SettingsLevel ReadCommonSetting(const char *section, const char *key, const char *fallback,
                                char *out, int size, int minLength, bool exact) {
    return Search({2, 4}, section, key, fallback, out, size, minLength, exact);
}
SettingsLevel ReadAnySetting(const char *section, const char *key, const char *fallback,
                             char *out, int size, int minLength, bool exact) {
    return Search({1, 3, 2, 4}, section, key, fallback, out, size, minLength, exact);
}
SettingsLevel ReadProgramZadIviSetting(const char *section, const char *key, const char *fallback,
                                       char *out, int size, int minLength, bool exact) {
    return Search({5, 7}, section, key, fallback, out, size, minLength, exact);
}
SettingsLevel ReadCommonZadIviSetting(const char *section, const char *key, const char *fallback,
                                      char *out, int size, int minLength, bool exact) {
    return Search({6, 8}, section, key, fallback, out, size, minLength, exact);
}
SettingsLevel ReadAnyZadIviSetting(const char *section, const char *key, const char *fallback,
                                   char *out, int size, int minLength, bool exact) {
    return Search({5, 7, 6, 8}, section, key, fallback, out, size, minLength, exact);
}

int ReadSettingAtLevel(int level, const char *section, const char *key, char *out, int size,
                       int minLength, bool exact) {
    return ReadOneLevel(1, 4, level, section, key, out, size, minLength, exact);
}

int ReadZadIviSettingAtLevel(int level, const char *section, const char *key, char *out,
                             int size, int minLength, bool exact) {
    return ReadOneLevel(5, 8, level, section, key, out, size, minLength, exact);
}

int WriteProgramSetting(const char *section, const char *key, const char *value) {
    return WriteLevel(1, section, key, value);
}
int WriteCommonSetting(const char *section, const char *key, const char *value) {
    return WriteLevel(2, section, key, value);
}
int WriteSetting(const char *section, const char *key, const char *value) {
    return WriteSettingAtLevel(section, key, value, 0);
}
int WriteProgramZadIviSetting(const char *section, const char *key, const char *value) {
    return WriteLevel(5, section, key, value);
}
int WriteCommonZadIviSetting(const char *section, const char *key, const char *value) {
    return WriteLevel(6, section, key, value);
}
int WriteZadIviSetting(const char *section, const char *key, const char *value) {
    return WriteZadIviSettingAtLevel(section, key, value, 0);
}

int WriteSettingAtLevel(const char *section, const char *key, const char *value, int target) {
    if (target == 0)
        target = FoundInCommon(ReadAnySetting, section, key, SettingsLevel::DataCommon,
                               SettingsLevel::InstallCommon)
                     ? 2
                     : 1;
    return WriteLevel(target == 2 ? 2 : 1, section, key, value);
}

int WriteZadIviSettingAtLevel(const char *section, const char *key, const char *value,
                              int target) {
    if (target == 0)
        target = FoundInCommon(ReadAnyZadIviSetting, section, key, SettingsLevel::DataCommonZadIvi,
                               SettingsLevel::InstallCommonZadIvi)
                     ? 6
                     : 5;
    return WriteLevel(target == 6 ? 6 : 5, section, key, value);
}
