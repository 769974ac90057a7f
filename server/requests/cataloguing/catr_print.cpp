// Printing one record with a print form (C0204) and converting a server file (C0213).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "server/codecs/gen/catrec.h"
#include "server/dictionary/ctx.h"
#include "server/foundation/bio.h"
#include "server/foundation/dat.h"
#include "server/foundation/par.h"
#include "server/interchange/catalogue/catconv.h"
#include "server/interchange/report/xprt.h"
#include "server/requests/cataloguing/catr.h"
#include "server/foundation/uti.h"

namespace {

constexpr int NO_TEMP_NAME = -454;
constexpr int RENAME_FAILED = -456;

// The catalogue conversion by the entry of the request; the input is replaced only when it
// was read to its end.
int convertCatalogue(const char *input, const char *output, const char *entry) {
    int rc = CNV_Cat(input, output, entry);
    if (rc != 0)
        std::fprintf(stderr, "%s C0213: catalogue conversion failed with %d (entry %s, file %s)\n",
                     DAT_Sysdate(nullptr), rc, entry, input);
    return rc;
}

std::string tempDirectory() {
    const char *temp = PAR_GetString(COMM.config_set, "Directories", "Temp");
    return temp != nullptr ? temp : "";
}

// The resolved path of a bare file name (no "/", no "..") of a regular file in the temporary
// directory, checked again after resolving; empty otherwise.
std::string fileInTemp(const std::string &name) {
    std::string dir = tempDirectory();
    if (dir.empty() || name.empty() || name.find('/') != std::string::npos ||
        name.find("..") != std::string::npos)
        return "";
    char realDir[PATH_MAX], realFile[PATH_MAX];
    if (realpath(dir.c_str(), realDir) == nullptr) return "";
    std::string path = std::string(realDir) + "/" + name;
    if (realpath(path.c_str(), realFile) == nullptr) return "";
    std::string resolved = realFile;
    struct stat st;
    if (resolved.compare(0, std::strlen(realDir) + 1, std::string(realDir) + "/") != 0 ||
        resolved.find('/', std::strlen(realDir) + 1) != std::string::npos ||
        stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return "";
    return resolved;
}

// A new empty file of 12 random capital letters and ".TMP" in the temporary directory,
// created exclusively; its path, or empty.
std::string newTempFile() {
    std::string dir = tempDirectory();
    if (dir.empty()) return "";
    std::random_device seed;
    std::mt19937 gen(seed());
    std::uniform_int_distribution<int> letter('A', 'Z');
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string name;
        for (int i = 0; i < 12; ++i)
            name += static_cast<char>(letter(gen));
        std::string path = dir + "/" + name + ".TMP";
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            close(fd);
            return path;
        }
    }
    return "";
}

} // namespace

int REQ_C0204(C0204Message &m, char *) {
    char name[XPRT_NAME_MAX + 1] = "";
    int rc = XPRT_Param(XPRT_OPT_FILE, name);
    if (rc != 0) return rc;
    UTI_AnswerFetchable(m.prtfile, sizeof m.prtfile, name);
    if (m.print_type[0] == 'P') XPRT_Param(XPRT_OPT_PLAIN, nullptr);
    if (m.print_type[0] == 'X') XPRT_Param(XPRT_OPT_RAW_XML, nullptr);
    // The command only marks the printout for the client's print utility; Server runs none.
    if (std::strcmp(m.exec_command, "SAVE") == 0)
        XPRT_Param(XPRT_OPT_SAVE_AS, nullptr);
    else if (m.exec_command[0] != 0)
        XPRT_Param(XPRT_OPT_EXECUTE, m.exec_command);
    return XPRT_Record(m.doc_number, nullptr, m.format_number);
}

int REQ_C0213(C0213Message &m, char *) {
    std::string file = fileInTemp(m.file_name);
    if (file.empty()) {
        std::fprintf(stderr, "%s C0213: file name \"%s\" refused: not a file of the temporary directory\n",
                     DAT_Sysdate(nullptr), m.file_name);
        return CATR_BAD_FILE_NAME;
    }
    std::string temp = newTempFile();
    if (temp.empty()) return NO_TEMP_NAME;
    int rc = convertCatalogue(file.c_str(), temp.c_str(), m.conversion);
    if (rc == 0 && BIO_Rename(temp.c_str(), file.c_str()) != 0) rc = RENAME_FAILED;
    if (rc != 0) unlink(temp.c_str());
    return rc;
}
