// The CGI program of the web library's tests. The web server runs it under several names;
// the name before the first "_" or "." picks what it does, and the whole name without ".cgi"
// picks its configuration ../etc/<name>.cfg. A key Now of section Test fixes the clock.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/txt.h"
#include "server/interchange/web/www.h"

namespace {

time_t fixedNow = 0;
time_t testClock() { return fixedNow; }

// Bytes outside printable ASCII as %XX, so the test compares plain text.
std::string shown(const char *text) {
    if (text == nullptr) return "(null)";
    std::string out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (*p < 32 || *p >= 127 || *p == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", *p);
            out += hex;
        } else {
            out += static_cast<char>(*p);
        }
    }
    return out;
}

int pairsRun() {
    int rc = WWW_ReadPairs();
    std::printf("Content-type: text/plain\n\n");
    std::printf("rc=%d\n", rc);
    char *name = nullptr, *value = nullptr;
    int index = 0;
    while (WWW_GetNextPair(&name, &value, &index) == 0)
        std::printf("pair %s=%s\n", shown(name).c_str(), shown(value).c_str());
    std::printf("raw=%s\n", shown(WWW_GetBuff()).c_str());
    std::printf("getval USER=%s\n", shown(WWW_GetValByName("USER")).c_str());
    std::printf("lookfor USER=%s\n", shown(WWW_LookFor("USER")).c_str());
    for (const char *c : {"USERID", "xUSERID", "ID"})
        std::printf("cookie %s=%s\n", c, shown(WWW_GetCookieByName(c)).c_str());
    std::printf("root=%s\n", WWW_Root());
    std::printf("whoami=%s\n", WWW_Whoami());
    WWW_ClearPairs(nullptr);
    return 0;
}

int mobileRun() {
    std::printf("Content-type: text/plain\n\n");
    std::printf("mobile=%d\n", WWW_IsMobile());
    std::printf("msg250=%s\n", TXT_Get(250));
    return 0;
}

} // namespace

int main() {
    const char *script = std::getenv("SCRIPT_FILENAME");
    if (script == nullptr) return 2;
    std::string path = script;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (chdir(dir.c_str()) != 0) return 2;
    std::string stem = name.substr(0, name.rfind('.'));
    std::string mode = stem.substr(0, stem.find_first_of("_."));
    if (PAR_Config((stem + ".cfg").c_str()) != 0) {
        std::printf("Content-type: text/plain\n\nno configuration\n");
        return 0;
    }
    fixedNow = PAR_GetLong(PAR_MAINSET, "Test", "Now");
    if (fixedNow != 0) DAT_SetClock(testClock);
    if (mode == "pairs") return pairsRun();
    if (mode == "mobile") return mobileRun();
    std::printf("Content-type: text/plain\n\nunknown mode %s\n", mode.c_str());
    return 0;
}
