// Small service requests: the user's own password (C0150), the two requests that only answer
// (C0151, C0167), the batch-service definitions and menus of the clients (C0171), a print-file
// name (C0173) and the print-template packages (C0180); and the registration of the handlers
// of code lists, searches, prints, templates and these services.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/c01.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/usr.h"
#include "server/foundation/par.h"
#include "server/foundation/uti.h"
#include "server/requests/common/frame.h"
#include "server/requests/common/reqc.h"
#include "server/services/util/file.h"
#include "server/services/utl.h"

namespace {

constexpr int MAX_PACKAGES = 10;
constexpr int DATE_TEXT_MAX = 100;
constexpr int E_FILE_OPEN = -103;
constexpr int E_FILE_READ = -101;

// ---- C0150 own password ----

int ownPassword(C0150Message &m, char *) {
    // The set-up has checked name and password; the new password is never written anywhere
    // but the user table (the request log masks it).
    if (m.new_password[0] == 0) return USR_E_PASSWORD;
    int rc = USR_ChgPwd(m.header.user_name, m.header.user_password, m.new_password);
    // The old password no longer matching (changed in between) counts as a failed check.
    if (rc == USR_E_PASSWORD || rc == USR_E_USER) REQ_FailedCheck(m.header.user_name, rc);
    return rc;
}

// ---- Client-service files ----

// A name of a client-service file part: not empty, no directory separator and no "..".
bool plainName(const char *name) {
    return name[0] != 0 && std::strchr(name, '/') == nullptr &&
           std::strchr(name, '\\') == nullptr && std::strstr(name, "..") == nullptr;
}

// The client-service directory of set for a language ("%s" replaced by it); empty when none.
std::string serviceDirectory(int32_t set, const char *language) {
    std::string dir = PAR_GetString(set, "Directories", "GUIService");
    size_t at = dir.find("%s");
    if (at != std::string::npos) dir.replace(at, 2, language);
    return dir;
}

// True when path names an existing regular file whose real place lies inside directory.
bool insideDirectory(const std::string &directory, const std::string &path) {
    char realDir[PATH_MAX], realFile[PATH_MAX];
    if (realpath(directory.c_str(), realDir) == nullptr) return false;
    if (realpath(path.c_str(), realFile) == nullptr) return false;
    size_t n = std::strlen(realDir);
    return std::strncmp(realFile, realDir, n) == 0 && realFile[n] == '/';
}

// ---- C0171 batch-service definition or menu file ----

int serviceDefinition(C0171Message &m, char *) {
    m.no_lines = 0;
    const char *language = m.header.con_lng;
    bool menu = std::strcmp(m.xml_name, "menu") == 0;
    // Module, name and language are names of files, never paths.
    if (!plainName(language) || (menu ? !plainName(m.module) : !plainName(m.xml_name))) return 0;
    std::string dir = serviceDirectory(menu ? COMM.config_set : PAR_MAINSET, language);
    if (dir.empty()) return 0;
    std::string base = menu ? "" : dir + m.xml_name + ".";
    std::string xml = menu ? dir + m.module + "_menu.xml" : base + "xml";
    if (insideDirectory(dir, xml)) {
        int rc = UTL_PrtFilenam(m.xml_file_name, sizeof m.xml_file_name);
        if (rc != 0) return rc;
        rc = UTL_File2UTF(xml.c_str(), m.xml_file_name);
        if (rc != 0) return rc;
        std::string copy = UTI_FetchablePath(m.xml_file_name, sizeof m.xml_file_name - 1);
        if (!copy.empty()) std::snprintf(m.xml_file_name, sizeof m.xml_file_name, "%s", copy.c_str());
    }
    if (!menu) {
        std::string html = base + "html";
        if (insideDirectory(dir, html)) html = UTI_FetchablePath(html, sizeof m.html_file_name - 1);
        else html.clear();
        std::snprintf(m.html_file_name, sizeof m.html_file_name, "%s", html.c_str());
    }
    return 0;
}

// ---- C0180 print-template packages ----

// The first line of a package (without its line end, at most 100 characters); -103 when it
// cannot be opened, -101 when it cannot be read.
int packageDate(const std::string &path, char *date, size_t size) {
    FILE *f = std::fopen(path.c_str(), "r");
    if (f == nullptr) return E_FILE_OPEN;
    char line[DATE_TEXT_MAX + 2] = "";
    bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return E_FILE_READ;
    line[std::strcspn(line, "\r\n")] = 0;
    std::snprintf(date, size, "%.*s", DATE_TEXT_MAX, line);
    return 0;
}

int templatePackages(C0180Message &m, char *) {
    m.number_files = 0;
    ParamList list;
    list.section = "Messages";
    int rc = PAR_GetList(COMM.config_set, &list);
    for (ParamEntry *e = list.first; rc == 0 && e != nullptr && m.number_files < MAX_PACKAGES;
         e = e->next) {
        if (e->value == nullptr || e->value[0] == 0 || !plainName(e->name)) continue;
        std::string dir = serviceDirectory(PAR_MAINSET, e->name);
        if (dir.empty()) continue;
        std::string path = dir + "print_template.pck";
        int i = m.number_files;
        if (!insideDirectory(dir, path)) continue;
        path = UTI_FetchablePath(path, sizeof m.file_name[i] - 1);
        if (path.empty()) continue;
        if (packageDate(path, m.file_date[i], sizeof m.file_date[i]) != 0) continue;
        std::snprintf(m.file_lng[i], sizeof m.file_lng[i], "%.3s", e->name);
        std::snprintf(m.file_name[i], sizeof m.file_name[i], "%s", path.c_str());
        ++m.number_files;
    }
    PAR_FreeList(&list);
    return rc;
}

} // namespace

int IFC_C0150(int32_t &length, char *record) {
    CodecOwned<C0150Message> passwordMsg(CDC_DescC0150);
    return REQC_Frame(length, record, passwordMsg, IFC_IniC0150, IFC_GetC0150, IFC_PutC0150,
                      ownPassword);
}

int IFC_C0151(int32_t &length, char *record) {
    CodecOwned<C0151Message> variableMsg(CDC_DescC0151);
    return REQC_Frame(length, record, variableMsg, IFC_IniC0151, IFC_GetC0151, IFC_PutC0151,
                      [](C0151Message &m, char *) {
                          std::strcpy(m.var_value, "Y");
                          return 0;
                      });
}

int IFC_C0167(int32_t &length, char *record) {
    CodecOwned<C0167Message> switchesMsg(CDC_DescC0167);
    return REQC_Frame(length, record, switchesMsg, IFC_IniC0167, IFC_GetC0167, IFC_PutC0167,
                      [](C0167Message &, char *) { return 0; });
}

int IFC_C0171(int32_t &length, char *record) {
    CodecOwned<C0171Message> definitionMsg(CDC_DescC0171);
    return REQC_Frame(length, record, definitionMsg, IFC_IniC0171, IFC_GetC0171, IFC_PutC0171,
                      serviceDefinition);
}

namespace {

// A new file in [Directories] Temp for the client to upload to. The file transfer refuses a
// path with "..", which the configured Temp may hold ("../run/tmp"): the name goes out as its
// canonical path when that fits.
int uploadName(C0173Message &m) {
    int rc = UTL_PrtFilenam(m.filename, sizeof m.filename);
    if (rc != 0) return rc;
    char *canonical = realpath(m.filename, nullptr);
    if (canonical != nullptr && std::strlen(canonical) < sizeof m.filename)
        std::strcpy(m.filename, canonical);
    std::free(canonical);
    return 0;
}

} // namespace

int IFC_C0173(int32_t &length, char *record) {
    CodecOwned<C0173Message> printNameMsg(CDC_DescC0173);
    return REQC_Frame(length, record, printNameMsg, IFC_IniC0173, IFC_GetC0173, IFC_PutC0173,
                      [](C0173Message &m, char *) { return uploadName(m); });
}

int IFC_C0180(int32_t &length, char *record) {
    CodecOwned<C0180Message> templatesMsg(CDC_DescC0180);
    return REQC_Frame(length, record, templatesMsg, IFC_IniC0180, IFC_GetC0180, IFC_PutC0180,
                      templatePackages);
}

void REQC_InstallServices() {
    struct Row {
        const char *code;
        ServiceHandler handler;
    };
    static const Row rows[] = {
        {"C0104", IFC_C0104}, {"C0136", IFC_C0136}, {"C0140", IFC_C0140}, {"C0147", IFC_C0147},
        {"C0150", IFC_C0150}, {"C0151", IFC_C0151}, {"C0154", IFC_C0154}, {"C0161", IFC_C0161},
        {"C0167", IFC_C0167}, {"C0171", IFC_C0171}, {"C0173", IFC_C0173}, {"C0180", IFC_C0180},
    };
    for (const Row &r : rows)
        REQ_Register(r.code, r.handler);
}
