// Z39.50 requests on arbitrary bytes: the bytes are decoded as one APDU by the toolkit's BER
// decoder; the query of a search request is turned into find text (RPNC_Find) and the term of
// a scan request into a scan code and term (RPNC_Scan) against a fixed profile, and every text
// stays within the room it was given.
#include <sys/stat.h>
#include <unistd.h>
#include <yaz/odr.h>
#include <yaz/proto.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "programs/z3950/database_profiles.h"
#include "programs/z3950/rpn_conversion.h"
#include "programs/z3950/z_log.h"
#include "server/foundation/par.h"

namespace {

AssociationProfile *profile = nullptr;

void writeFile(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "w");
    if (f == nullptr) std::abort();
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

// The configuration and the rules of one database, read once; the files go again at once.
void setUp() {
    char dir[] = "/tmp/z3950_fuzz_XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    std::string root = dir;
    if (mkdir((root + "/etc").c_str(), 0700) != 0 || mkdir((root + "/bin").c_str(), 0700) != 0)
        std::abort();
    writeFile(root + "/rules.cfg",
              "(Word)\nWAU=1003\nWTI=4\nWSU=21\nWRD=1016\nWID=1007\nWYR=31\nWNA=1002\n"
              "(Phrase)\nPAU=1003\nPTI=4\nPSU=21\nPAN=1016\nPNA=1002\n");
    writeFile(root + "/etc/replier.cfg",
              "(Libraries)\nKORV=KOR01\n(KOR01)\nRPNRules=" + root + "/rules.cfg\n");
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr || chdir((root + "/bin").c_str()) != 0) std::abort();
    if (PAR_Config("replier.cfg") != 0 || chdir(cwd) != 0) std::abort();
    ZLOG_Init(0, ""); // silent
    if (ZPROF_Init(&profile) != 0 || ZPROF_SetBase(profile, "KORV") != 0) std::abort();
    if (ZPROF_AddSet(profile, "default", 1) != 0) std::abort();
    for (const char *name : {"/rules.cfg", "/etc/replier.cfg"})
        std::remove((root + name).c_str());
    rmdir((root + "/etc").c_str());
    rmdir((root + "/bin").c_str());
    rmdir(dir);
}

void convert(const Z_APDU *apdu) {
    if (apdu->which == Z_APDU_searchRequest) {
        const Z_Query *query = apdu->u.searchRequest->query;
        if (query == nullptr || query->which != Z_Query_type_1) return;
        char text[500];
        char adjacency = 0;
        if (RPNC_Find(profile, text, sizeof text, &adjacency, "KORV", query->u.type_1) == 0 &&
            (strnlen(text, sizeof text) >= sizeof text || (adjacency != 'N' && adjacency != 'Y')))
            __builtin_trap();
    } else if (apdu->which == Z_APDU_scanRequest) {
        char term[250];
        char code[6];
        if (RPNC_Scan(profile, term, sizeof term, code, "KORV",
                      apdu->u.scanRequest->termListAndStartPoint) == 0 &&
            (strnlen(term, sizeof term) >= sizeof term ||
             strnlen(code, sizeof code) >= sizeof code))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    if (size > 65536) return 0;
    ODR decoder = odr_createmem(ODR_DECODE);
    // The toolkit's decoder (5.34) writes through a null pointer on an empty constructed
    // string when no character-set conversion is set; an identity conversion takes its other
    // path, and terms (octets) are not converted at all.
    odr_set_charset(decoder, "UTF-8", "UTF-8");
    std::string bytes(reinterpret_cast<const char *>(data), size);
    odr_setbuf(decoder, bytes.data(), static_cast<int>(size), 0);
    Z_APDU *apdu = nullptr;
    if (z_APDU(decoder, &apdu, 0, nullptr) && apdu != nullptr) convert(apdu);
    odr_destroy(decoder);
    return 0;
}
