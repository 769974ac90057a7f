// Layered ini settings: where the client's ini files lie, and the readers and writers that look
// a (section, key) up over a fixed order of up to eight files.
//
// Two trees, each with one folder per program and the common folder "vembacom", every ini file
// in the folder's sub-folder "tab" ("/" separates the parts of a path):
//   root 1  <data root>/<program folder>           level 1  root 1/tab/<program ini>
//   root 2  <data root>/vembacom                   level 2  root 2/tab/vembacom.ini
//   root 3  <installation root>/<program folder>   level 3  root 3/tab/<program ini>
//   root 4  <installation root>/vembacom           level 4  root 4/tab/vembacom.ini
//                                                  levels 5-8  roots 1-4, tab/ZadIvi.ini
// ZadIvi.ini holds window state; the program and common ini files all other settings. Spooler
// (5) has no folder of its own: its program levels name the common files.
//
// The start-up sets the program number and the two roots. While a root is empty (the data root
// before the profile is known) its levels answer nothing and nothing is written there.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

/// Where a reader found its value: a level 1 to 8, or Default (the caller's default copied).
enum class SettingsLevel : int {
    Default = 0,
    DataProgram = 1,
    DataCommon = 2,
    InstallProgram = 3,
    InstallCommon = 4,
    DataProgramZadIvi = 5,
    DataCommonZadIvi = 6,
    InstallProgramZadIvi = 7,
    InstallCommonZadIvi = 8,
};

/// One row of ProgramFolderTable.
struct ProgramFolder {
    int number;         // program number; -1 ends the table
    const char *folder; // folder name in both trees
    const char *ini;    // program ini file name
};
/// Program number -> folder and ini name; a number not in the table counts as 7 (common).
extern const ProgramFolder ProgramFolderTable[];

// ---- The process's identity (set by the start-up and by tests) ----

/// The running client's program number (1 to 7).
void SetProgramNumber(int program);
int ProgramNumber();
/// The roots, at most 255 characters; a trailing "/" is dropped.
void SetDataRoot(std::string_view root);
void SetInstallRoot(std::string_view root);
const std::string &DataRoot();
const std::string &InstallRoot();

// ---- Paths ----

/// Further parts of a path, each appended with one "/" before it; an empty part appends a bare
/// "/" (so {"tab", ""} gives a folder path to which a file name is added).
using PathParts = std::initializer_list<std::string_view>;

const char *GetProgramFolderName(int program);
const char *GetProgramIniName(int program);
/// Root 1 to 4 of the program (empty for an empty root or another root number).
std::string GetRootFolder(int program, int root);
/// The file of level 1 to 4 of the program (levels 2 and 4: the common ini); no folders made.
std::string GetSettingsFilePath(int program, int level);

/// Root 1 to 4 of the running program, then the parts; before each part is appended, the path
/// so far is created as a folder when missing (failures ignored). Empty for an empty root.
std::string BuildPathCreating(int root, PathParts parts);
/// Root 1 to 4 of the given program, then the parts; creates nothing.
std::string BuildPathFor(int program, int root, PathParts parts);

std::string BuildDataProgramPath(PathParts parts);    // root 1, creating
std::string BuildDataCommonPath(PathParts parts);     // root 2, creating
std::string BuildInstallProgramPath(PathParts parts); // root 3, creating
std::string BuildInstallCommonPath(PathParts parts);  // root 4, creating
std::string BuildDataProgramPathFor(int program, PathParts parts);    // root 1, no creation
std::string BuildInstallProgramPathFor(int program, PathParts parts); // root 3, no creation

// ---- Readers ----
//
// Each looks the key up level by level. out (size bytes) receives at most size - 1 characters
// and a terminator: a longer value is cut, and the cut value is what the length test sees. A
// level answers when its file holds the key and the value has at least minLength characters
// (exact false) or exactly minLength characters (exact true). When none answers, out receives
// the default (cut the same way) and the result is Default.

SettingsLevel ReadProgramSetting(const char *section, const char *key, const char *fallback,
                                 char *out, int size, int minLength, bool exact); // 1, 3
SettingsLevel ReadCommonSetting(const char *section, const char *key, const char *fallback,
                                char *out, int size, int minLength, bool exact); // 2, 4
SettingsLevel ReadAnySetting(const char *section, const char *key, const char *fallback,
                             char *out, int size, int minLength, bool exact); // 1, 3, 2, 4
SettingsLevel ReadProgramZadIviSetting(const char *section, const char *key, const char *fallback,
                                       char *out, int size, int minLength, bool exact); // 5, 7
SettingsLevel ReadCommonZadIviSetting(const char *section, const char *key, const char *fallback,
                                      char *out, int size, int minLength, bool exact); // 6, 8
SettingsLevel ReadAnyZadIviSetting(const char *section, const char *key, const char *fallback,
                                   char *out, int size, int minLength, bool exact); // 5, 7, 6, 8

/// One level (1 to 4, resp. 5 to 8): 1 when it answers, else 0 and out empty.
int ReadSettingAtLevel(int level, const char *section, const char *key, char *out, int size,
                       int minLength, bool exact);
int ReadZadIviSettingAtLevel(int level, const char *section, const char *key, char *out,
                             int size, int minLength, bool exact);

// ---- Writers ----
//
// Always into the data root, creating the file and its folders; a null value deletes the key.
// 1 when the file holds the change, 0 when it could not be written (an empty data root, a
// line break in a name or the value, a file that cannot be replaced).

int WriteProgramSetting(const char *section, const char *key, const char *value); // level 1
int WriteCommonSetting(const char *section, const char *key, const char *value);  // level 2
/// Level 2 when ReadAnySetting (size 1000, minimum length 1) answers from level 2 or 4, else 1.
int WriteSetting(const char *section, const char *key, const char *value);
int WriteProgramZadIviSetting(const char *section, const char *key, const char *value); // 5
int WriteCommonZadIviSetting(const char *section, const char *key, const char *value);  // 6
/// Level 6 when ReadAnyZadIviSetting answers from level 6 or 8, else 5.
int WriteZadIviSetting(const char *section, const char *key, const char *value);

/// target 0: as WriteSetting; 2: level 2; any other: level 1.
int WriteSettingAtLevel(const char *section, const char *key, const char *value, int target);
/// target 0: as WriteZadIviSetting; 6: level 6; any other: level 5.
int WriteZadIviSettingAtLevel(const char *section, const char *key, const char *value,
                              int target);
