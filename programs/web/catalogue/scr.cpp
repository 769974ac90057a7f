// Lectern's screen builders: code lists of [SearchTerms] and the libraries of [Libraries].
#include "programs/web/catalogue/scr.h"

#include <cctype>
#include <strings.h>

#include "server/foundation/par.h"
#include "server/interchange/web/www.h"

std::vector<std::string> SCR_CodeList(const char *value) {
    std::vector<std::string> codes;
    if (value == nullptr) return codes;
    std::string code;
    for (const char *p = value; *p != 0; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool taken = std::isupper(c) || c == ':' || (std::isdigit(c) && !code.empty());
        if (!taken) continue;
        code += static_cast<char>(c);
        if ((code.size() == 3 && p[1] != ':') || code.size() == 7) {
            codes.push_back(code);
            code.clear();
        }
    }
    return codes;
}

std::vector<std::string> SCR_Codes(const char *key) { return SCR_CodeList(WWW_LibConfig("SearchTerms", key)); }

int SCR_IsBibLibrary(const char *code) {
    if (code == nullptr || code[0] == 0) return 0;
    ParamList keys;
    keys.section = "Libraries";
    int found = 0;
    if (PAR_GetList(PAR_MAINSET, &keys) == 0)
        for (const ParamEntry *e = keys.first; e != nullptr && found == 0; e = e->next)
            if (e->name != nullptr && strcasecmp(e->name, code) == 0) found = 1;
    PAR_FreeList(&keys);
    return found;
}
