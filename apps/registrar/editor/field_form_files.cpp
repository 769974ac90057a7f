/*
 * Finds the screen form of a field by trying file names from the most to the least specific and
 * returning the first that exists. Each piece of a name is checked before it is put into a path,
 * and the file found is checked again once links are resolved. Nothing is cached, so a new file is
 * seen at the next call.
 */
#include "apps/registrar/editor/field_form_files.h"

#include <filesystem>
#include <vector>

#include "client/core/settings.h"

bool IsFormNamePart(const std::string &text) {
    // Refusing the empty text keeps names such as "_XX.ENG" from being tried.
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '#')) return false;
    return true;
}

namespace {

// A library code names one folder: never a path of its own.
bool IsLibraryFolder(const std::string &library) {
    return !library.empty() && library.find_first_of("/\\") == std::string::npos && library.find("..") == std::string::npos;
}

// The file, once links are resolved, lies inside the folder.
bool Inside(const std::string &path, const std::string &folder) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::canonical(folder, ec);
    // A path that cannot be resolved, for instance a missing folder, counts as outside.
    if (ec) return false;
    const std::filesystem::path full = std::filesystem::canonical(path, ec);
    if (ec) return false;
    // Comparing the direct parent also rules out files in subfolders.
    return full.parent_path() == base;
}

}  // namespace

std::string FindFormFile(const std::string &head, const std::string &form_type, const std::string &library,
                         const std::string &language) {
    if (!IsLibraryFolder(library)) return "";
    const std::string folder = BuildPathFor(ProgramNumber(), 1, {"libs", library, "tab"});
    std::vector<std::string> languages;
    if (IsFormNamePart(language)) languages.push_back(language);
    // The test avoids a second pass over the same names when the language is already ENG.
    if (language != "ENG") languages.push_back("ENG");
    for (const std::string &lang : languages)
        for (size_t n : {5, 4, 3}) {
            std::string prefix = head.substr(0, n);
            // "24510" gives 24510, 2451 and 245, while "245  " gives 245 three times. An all-blank
            // head is erased completely, since npos + 1 is 0, and is then skipped.
            prefix.erase(prefix.find_last_not_of(' ') + 1);
            if (!IsFormNamePart(prefix)) continue;
            std::vector<std::string> names;
            if (IsFormNamePart(form_type)) names.push_back(prefix + "_" + form_type + "." + lang);
            names.push_back(prefix + "_XX." + lang);
            for (const std::string &name : names) {
                const std::string path = BuildPathFor(ProgramNumber(), 1, {"libs", library, "tab", name});
                std::error_code error;
                if (!path.empty() && std::filesystem::is_regular_file(path, error) && Inside(path, folder)) return path;
            }
        }
    return "";
}
