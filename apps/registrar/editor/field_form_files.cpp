#include "apps/registrar/editor/field_form_files.h"

#include <filesystem>
#include <vector>

#include "client/core/settings.h"

bool IsFormNamePart(const std::string &text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '#')) return false;
    return true;
}

std::string FindFormFile(const std::string &head, const std::string &form_type, const std::string &library,
                         const std::string &language) {
    if (!IsFormNamePart(library)) return "";
    std::vector<std::string> languages;
    if (IsFormNamePart(language)) languages.push_back(language);
    if (language != "ENG") languages.push_back("ENG");
    for (const std::string &lang : languages)
        for (size_t n : {5, 4, 3}) {
            std::string prefix = head.substr(0, n);
            prefix.erase(prefix.find_last_not_of(' ') + 1);
            if (!IsFormNamePart(prefix)) continue;
            std::vector<std::string> names;
            if (IsFormNamePart(form_type)) names.push_back(prefix + "_" + form_type + "." + lang);
            names.push_back(prefix + "_XX." + lang);
            for (const std::string &name : names) {
                const std::string path = BuildPathFor(ProgramNumber(), 1, {"libs", library, "tab", name});
                std::error_code error;
                if (!path.empty() && std::filesystem::is_regular_file(path, error)) return path;
            }
        }
    return "";
}
