// Registrar's settings object (registrar_settings.h).
#include "apps/registrar/record/registrar_settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/requests/request_base.h"
#include "client/text/text_resources.h"
#include "client/transport/library_directory.h"
#include "client/transport/server_connection.h"
#include "client/ui/ui.h"
#include "server/foundation/str.h"

namespace {

// Not owned: setting another object does not delete the one before. It is null until the first
// set, so users of CurrentRegistrarSettings have to test it.
RegistrarSettings *g_settings = nullptr;

// Tags are compared at fixed columns, so a short one is filled with blanks: "245" becomes "245  ".
std::string Tag5(const std::string &tag) {
    std::string t = tag.substr(0, 5);
    t.resize(5, ' ');
    return t;
}

// Compares seven columns; "#" in the pattern stands for any character, and a column missing on
// either side counts as blank. The pattern "245##a" matches "24510a " but not "24510ab".
bool KeyMatches(const std::string &key, const std::string &pattern) {
    for (size_t i = 0; i < 7; ++i) {
        char p = i < pattern.size() ? pattern[i] : ' ';
        if (p != '#' && p != (i < key.size() ? key[i] : ' ')) return false;
    }
    return true;
}

// Only the first three characters count, so "24510" and "245  " find the same entry. With several
// entries for one tag, the first in the table decides.
const CodesEntry *FirstOfTag(const LibraryTables &t, const std::string &tag) {
    std::string three = Tag5(tag).substr(0, 3);
    for (const CodesEntry &e : t.codes)
        if (e.tag.compare(0, 3, three) == 0) return &e;
    return nullptr;
}

CodesEntry Fallback(TextResources &texts, const char *aliasKey, const char *statusId) {
    CodesEntry e;
    e.tag = "     ";
    e.open = 'N';
    e.attribute = 'L';
    std::string alias = texts.GetWindowText("RecordEditor", aliasKey, "");
    // The text holds the marker at 0, a separator that is passed over, and the alias from 2 on: "*
    // Title" gives "*" and "Title". A text of one or two characters sets the marker only.
    if (!alias.empty()) e.aliasMarker = alias[0];
    if (alias.size() > 2) e.alias = alias.substr(2);
    e.description = texts.GetStatusText(statusId, "");
    return e;
}

} // namespace

RegistrarSettings *CurrentRegistrarSettings() {
    return g_settings;
}
void SetCurrentRegistrarSettings(RegistrarSettings *settings) {
    g_settings = settings;
}

RegistrarSettings::RegistrarSettings() {
    dummy_.MarkLoaded();
    // Minimal values, so that TagInfo can return these entries before BuildFallbacks has filled in
    // their texts.
    noLibrary_.tag = noText_.tag = "     ";
    noLibrary_.open = noText_.open = 'N';
    noLibrary_.attribute = noText_.attribute = 'L';
    documentFolder = BuildDataProgramPath({"doc", ""});
    templateFolder = BuildDataProgramPath({"template", ""});
    ReadSwitches();
    ReadAlphabets();
    RegisterClipboardFormats();
}

void RegistrarSettings::RegisterClipboardFormats() {
    if (UiApp *app = CurrentUi())
        for (const char *format : kClipboardFormats) app->RegisterClipboardFormat(format);
}

void RegistrarSettings::ReadSwitches() {
    char value[4];
    ReadProgramSetting("OffLine", "OffLine", "Y", value, sizeof value, 1, true);
    offline = value[0] == 'Y' || value[0] == 'y';
    ::setenv("OffLine", offline ? "Y" : "N", 1);
    ReadProgramSetting("General", "HOLItemSupport", "N", value, sizeof value, 1, true);
    holItemSupport = value[0] == 'Y';
    ReadProgramSetting("General", "LOWSupport", "N", value, sizeof value, 1, true);
    lowSupport = value[0] == 'Y';
}

void RegistrarSettings::ReadAlphabets() {
    alphabets.clear();
    currentAlphabet = 0;
    std::string path = BuildInstallCommonPath({"tab", ""}) + "req_lng.dat";
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // The number counts every line of the file, also comments and short ones, so the message below
    // points to the right place. A file that cannot be opened leaves the list empty.
    for (int number = 1; in && std::getline(in, line); ++number) {
        if (line.size() > 998) line.resize(998);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        if (line.size() < 5 || line[0] == '!') continue;
        if (alphabets.size() == kAlphabets) {
            std::fprintf(stderr, "registrar: %s line %d skipped: the table holds %zu entries\n",
                         path.c_str(), number, kAlphabets);
            continue;
        }
        // Column 0 and column 2 hold one character each and the name starts at 4, up to 99 bytes.
        // Lines under 5 bytes were passed over above, so these accesses are in range.
        alphabets.push_back({line[0], line[2], line.substr(4, 99)});
    }
}

void RegistrarSettings::BuildFallbacks() {
    TextResources own;
    // Without shared texts a local object serves for this call. The entries hold copies of its
    // strings, so nothing points to it afterwards.
    TextResources &texts = CurrentTextResources() ? *CurrentTextResources() : own;
    noLibrary_ = Fallback(texts, "TagAliasNoLibrary", "TAG_INFO_NO_LIBRARY");
    noText_ = Fallback(texts, "TagAliasNoText", "TAG_INFO_NO_TEXT");
}

// Makes the library current and loads its tables, in place if it is already held. Returns 0 with
// the empty tables current when the code is refused or there is no room, so lookups then give the
// entry for no library.
int RegistrarSettings::LoadLibraryTables(const std::string &library, const std::string &language) {
    // The code names a folder: one that could leave "libs" gets no tables.
    const std::string code = library.substr(0, 5);
    // The length 3 is needed for the zero byte to be among the characters searched for; without it
    // the string would end before that byte.
    if (code.empty() || code == "." || code == ".." ||
        code.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        std::fprintf(stderr, "registrar: no tables for the library code \"%s\"\n", code.c_str());
        current_ = &dummy_;
        return 0;
    }
    int index = FindLibrary(code);
    if (index < 0) {
        if (tables_.size() == kLibraries) {
            std::fprintf(stderr, "registrar: tables of %s not loaded: %zu libraries held\n",
                         code.c_str(), kLibraries);
            current_ = &dummy_;
            return 0;
        }
        // The tables are held by pointer, so current_ stays valid when the list grows and its
        // elements move.
        tables_.push_back(std::make_unique<LibraryTables>(code));
        index = int(tables_.size()) - 1;
    }
    current_ = tables_[size_t(index)].get();
    std::string folder = BuildDataProgramPath({"libs", code, "tab", ""});
    current_->Load(folder, language, CurrentLogin().userName);
    return 1;
}

void RegistrarSettings::ReloadAllLibraryTables(const std::string &language) {
    busy = true;
    BuildFallbacks();
    // Each load changes the current library, so the earlier one is remembered by code and selected
    // again at the end. An empty code finds no tables, as none are loaded under it, and that leads
    // back to the empty ones.
    std::string before = IsDummyCurrent() ? "" : current_->Code();
    if (const LibraryDirectory *directory = RequestDirectory())
        for (const LibraryEntry &entry : directory->Libraries())
            LoadLibraryTables(entry.code, language);
    SelectLibrary(before);
    busy = false;
}

int RegistrarSettings::FindLibrary(const std::string &library) const {
    // The same cut to five bytes as in loading, so a longer code finds the tables loaded for it.
    const std::string code = library.substr(0, 5);
    for (size_t i = 0; i < tables_.size(); ++i)
        if (tables_[i]->Code() == code) return int(i);
    return -1;
}

void RegistrarSettings::SelectLibrary(const std::string &library) {
    int index = FindLibrary(library);
    current_ = index < 0 ? &dummy_ : tables_[size_t(index)].get();
}

void RegistrarSettings::MarkLibraryLoaded(const std::string &library) {
    int index = FindLibrary(library);
    if (index >= 0) tables_[size_t(index)]->MarkLoaded();
}

// Also makes the library current, and the other tag lookups then work on it. The returned
// reference may point into that library's table, so it must not be kept across a reload.
const CodesEntry &RegistrarSettings::TagInfo(const std::string &tag, const std::string &library) {
    SelectLibrary(library);
    if (IsDummyCurrent()) return noLibrary_;
    const std::string t = Tag5(tag);
    // Goes from the exact tag to ever more general entries, whose remaining columns must be blank.
    // For "24510" it looks for "24510", "2451 ", "245  ", "24   " and "2    ", each through the
    // whole table, so a closer match wins wherever it stands.
    for (size_t k = 0; k < 5; ++k) {
        const size_t kept = 5 - k;
        for (const CodesEntry &e : current_->codes) {
            if (e.tag.compare(0, kept, t, 0, kept) == 0 &&
                e.tag.find_first_not_of(' ', kept) == std::string::npos)
                return e;
        }
    }
    return noText_;
}

int RegistrarSettings::IsTagDenied(const std::string &tag) {
    // Every user, "NONE" included, is held to the permission file.
    const std::string &user = CurrentLogin().userName;
    // Permissions are held for one user at a time and are read again when a different user has
    // logged in since.
    if (!IsDummyCurrent() && current_->permissionUser != user)
        current_->LoadPermissions(
            BuildDataProgramPath({"libs", current_->Code(), "tab", ""}) + "permission.dat", user);
    const std::string t = Tag5(tag);
    if (IsDummyCurrent() || current_->permissionSource == PermissionSource::NoFile || t == "---  ")
        return 0;
    // With a permission file, a tag is denied until a "Y" line matches it. The "N" lines are
    // applied afterwards, so a tag matched by both is denied whatever their order in the file.
    int denied = 1;
    for (const TagPermission &p : current_->permissions)
        if (p.flag == 'Y' && TagMatches(t, p.pattern)) denied = 0;
    for (const TagPermission &p : current_->permissions)
        if (p.flag == 'N' && TagMatches(t, p.pattern)) denied = 1;
    return denied;
}

int RegistrarSettings::TagFlagFirst(const std::string &tag) const {
    const CodesEntry *e = FirstOfTag(*current_, tag);
    return e && e->flagFirst == 'Y' ? 1 : 0;
}

int RegistrarSettings::TagFlagSecond(const std::string &tag) const {
    const CodesEntry *e = FirstOfTag(*current_, tag);
    return e && e->flagSecond == 'Y' ? 1 : 0;
}

// Completes the typed text from the library's suggestions. Returns -1 when no entry has a matching
// key, 0 when some do but none begins with the text, and otherwise the number that do. With one
// match out is its text, with several their common beginning, in both cases up to "//".
int RegistrarSettings::SuggestTagText(const std::u16string &line, std::u16string &out) const {
    out.clear();
    std::string key;
    for (size_t i = 0; i < 7; ++i) {
        char16_t u = i < line.size() ? line[i] : u' ';
        // A unit outside ASCII becomes a single "?", so each column of the key stays in its place.
        key.push_back(u < 0x80 ? char(u) : '?');
    }
    std::u16string rest = line.size() > 7 ? line.substr(7) : std::u16string();
    std::string text(size_t(Utf8Length(rest.c_str())) + 1, '\0');
    Utf16ToUtf8(text.data(), rest.c_str(), int(text.size()) - 1);
    text = Utf8Cut(text.c_str(), 500);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();

    bool any = false;
    int count = 0;
    std::string candidate;
    for (const SuggestedText &s : current_->suggestedTexts) {
        if (!KeyMatches(key, s.key)) continue;
        any = true;
        if (s.text.compare(0, text.size(), text) != 0) continue;
        // The first match is taken whole and each further one shortens it to what both share:
        // "With index" and "With illustrations" leave "With i".
        if (count++ == 0) {
            candidate = s.text;
            continue;
        }
        size_t same = 0;
        while (same < candidate.size() && same < s.text.size() && candidate[same] == s.text[same])
            ++same;
        candidate.resize(same);
    }
    if (!any) return -1;
    size_t cut = candidate.find("//");
    if (cut != std::string::npos) candidate.resize(cut);
    // A common beginning may end inside a UTF-8 sequence: cut back to a whole character.
    candidate.resize(UTF_CutBuf(candidate.data(), candidate.size()));
    // UTF-16 never needs more units than UTF-8 has bytes, so this is room enough, with one unit
    // for the end mark. The resize below then drops the unused rest.
    std::u16string wide(candidate.size() + 1, u'\0');
    Utf8ToUtf16(wide.data(), candidate.c_str(), int(candidate.size()));
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    if (wide.size() > 500) wide.resize(500);
    out = wide;
    return count;
}
