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
#include "server/interchange/web/cnt.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/page.h"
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
    WWW_ReadPairs();
    const char *force = WWW_LookFor("force");
    int in = force ? LOG_In() : 0;
    if (force) LOG_PutString("FORCE_MOBILE", force);
    std::printf("Content-type: text/plain\n\n");
    std::printf("login=%d\n", in);
    std::printf("mobile=%d\n", WWW_IsMobile());
    std::printf("msg250=%s\n", TXT_Get(250));
    LOG_Off();
    return 0;
}

// Runs the session actions named by the form: inc=NAME raises a variable, count=1 counts an
// access, set_NAME=value sets one, fill=1 fills the slots from FILL_ entries, out=1 ends the
// session, delfile=KEY deletes a file entry, urls=1 shows two page addresses.
int sessionRun() {
    WWW_ReadPairs();
    int rc = LOG_In();
    std::printf("Content-type: text/plain\n\n");
    std::printf("rc=%d\n", rc);
    std::printf("recorded=%s\n", shown(ERR_Form("%e|%v")).c_str());
    std::printf("session=%s\n", LOG_GetSessionId());
    std::printf("rest=%s\n", LOG_GetPathInfo());
    if (rc != 0) return 0;
    char *name = nullptr, *value = nullptr;
    int index = 0;
    while (WWW_GetNextPair(&name, &value, &index) == 0) {
        std::string n = name;
        std::string v = value ? value : "";
        if (n == "inc") LOG_PutInt(v.c_str(), LOG_GetInt(v.c_str()) + 1);
        if (n == "count") CNT_Access();
        if (n.compare(0, 4, "set_") == 0) LOG_PutString(n.c_str() + 4, v.c_str());
        if (n == "fill") {
            LOG_FillForm(nullptr);
            for (int slot : {0, 5})
                std::printf("slot%d=%s\n", slot, shown(WWW_GetContent(slot)).c_str());
        }
        if (n == "out") std::printf("out=%d\n", LOG_Out());
        if (n == "delfile") std::printf("delfile=%d\n", LOG_DelFileEnt(v.c_str()));
        if (n == "get") std::printf("get %s=%s\n", v.c_str(), shown(LOG_GetString(v.c_str())).c_str());
        if (n == "urls") {
            std::printf("url=%s\n", LOG_SessionURL());
            std::printf("url=%s\n", LOG_SessionURL());
        }
    }
    std::printf("off=%d\n", LOG_Off());
    return 0;
}

// Writes a page: page=NAME with slot_N=text (translated) and raw_N=text; msg=N shows a
// message page, err=N records error -N and shows the error page. A session is opened first
// when the form says session=1; its set_NAME=value pairs are stored before the page.
int pageRun() {
    WWW_ReadPairs();
    bool session = WWW_LookFor("session") != nullptr;
    if (session && LOG_In() != 0) WWW_ErrOut(nullptr);
    char *name = nullptr, *value = nullptr;
    int index = 0;
    std::string page, msg, err;
    while (WWW_GetNextPair(&name, &value, &index) == 0) {
        std::string n = name;
        std::string v = value ? value : "";
        if (n == "page") page = v;
        if (n == "msg") msg = v;
        if (n == "err") err = v;
        if (n.compare(0, 5, "slot_") == 0) WWW_AddContent(std::atoi(n.c_str() + 5), v.c_str());
        if (n.compare(0, 4, "raw_") == 0) WWW_AddRawContent(std::atoi(n.c_str() + 4), v.c_str());
        if (n.compare(0, 4, "set_") == 0) LOG_PutString(n.c_str() + 4, v.c_str());
    }
    if (!msg.empty()) {
        WWW_MsgOut(std::atoi(msg.c_str()));
    } else if (!err.empty()) {
        ERR_Appl(__FILE__, "pageRun", __LINE__, -std::atoi(err.c_str()), WWW_LookFor("value"));
        WWW_ErrOut(nullptr);
    } else {
        int rc = WWW_FlushPage(page.c_str());
        if (rc != 0) {
            std::printf("Content-type: text/plain\n\nrc=%d\nrecorded=%s\n", rc, ERR_Form("%e|%v"));
        }
    }
    if (session) LOG_Off();
    return 0;
}

// Echoes a request: its method, content type, SOAP action, length and body.
int echoRun() {
    std::printf("Content-type: text/plain\n\n");
    for (const char *v : {"REQUEST_METHOD", "CONTENT_TYPE", "HTTP_SOAPACTION", "CONTENT_LENGTH"}) {
        const char *value = std::getenv(v);
        std::printf("%s=%s\n", v, value ? value : "");
    }
    std::string body;
    char buf[4096];
    ssize_t n;
    while ((n = read(0, buf, sizeof buf)) > 0) body.append(buf, static_cast<size_t>(n));
    std::printf("body=%s\n", body.c_str());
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
    if (mode == "session") return sessionRun();
    if (mode == "page") return pageRun();
    if (mode == "echo") return echoRun();
    std::printf("Content-type: text/plain\n\nunknown mode %s\n", mode.c_str());
    return 0;
}
