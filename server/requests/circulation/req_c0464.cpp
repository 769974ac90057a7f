// C0464: a patron's picture stored or removed. A picture comes only from the server's upload
// place (the temporary directory whose files C0173 names) and is moved by rename into the
// picture directory as "<pool letter><record number, 9 digits>.<extension in lower case>";
// the stored name ("PIC") is only ever a plain file name of that directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/codecs/gen/patron.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/services/util/rdr.h"
#include "server/services/utl.h"

namespace {

constexpr int kNoPictureDir = -101;
constexpr int kNotDeleted = -18;
constexpr int kRefused = -456;

// Two dots are refused anywhere in the name, so "a..b.jpg" fails as well as "../b.jpg"; an empty
// name fails too.
bool plainName(const std::string &name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos;
}

// The real path of an existing directory, or empty.
std::string realDir(const char *dir) {
    // realpath resolves links and dot parts, so two spellings of one directory compare equal as
    // strings.
    char buf[PATH_MAX];
    if (dir == nullptr || dir[0] == 0 || realpath(dir, buf) == nullptr) return "";
    return buf;
}

// The upload: a regular file (not a link) directly in the temporary directory.
bool fromUploadPlace(const std::string &file) {
    std::string temp = realDir(PAR_GetString(COMM.config_set, "Directories", "Temp"));
    // An unresolved directory gives "", so an empty temp must stop here; otherwise it would equal
    // the "" of an unresolved parent below.
    if (temp.empty() || file.empty()) return false;
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report the file behind it.
    if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size_t slash = file.rfind('/');
    // A bare name belongs to the current directory. The parent must equal the temporary directory
    // exactly: with "/tmp/up", the file "/tmp/up/a/x.jpg" has the parent "/tmp/up/a" and is
    // refused.
    std::string parent = realDir(slash == std::string::npos ? "." : file.substr(0, slash).c_str());
    return parent == temp;
}

// Extension and upload place are both checked before the rename, so a request refused by either
// check moves nothing.
int storePicture(C0464Message *m, const std::string &dir) {
    std::string extension = STR_TrimEnd(m->extension);
    if (extension.empty()) return kRefused;
    for (char &c : extension) {
        // Letters and digits alone are let through, so the extension can bring neither a slash nor
        // a dot into the target name. The cast is needed because isalnum is undefined for negative
        // char values.
        if (!std::isalnum(static_cast<unsigned char>(c))) return kRefused;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string upload = STR_TrimEnd(m->file_name);
    if (!fromUploadPlace(upload)) return kRefused;
    char pool = COMM.current_pool != nullptr && COMM.current_pool->name != nullptr
                    ? COMM.current_pool->name[0]
                    : 'L';
    char name[64];
    // Pool letter L, number 123 and extension "JPG" give "L000000123.jpg".
    std::snprintf(name, sizeof name, "%c%09ld.%s", pool, static_cast<long>(m->id), extension.c_str());
    std::string target = dir + "/" + name;
    // rename replaces an existing file of the same name and cannot cross file systems; in that
    // case it fails and the request is refused.
    if (std::rename(upload.c_str(), target.c_str()) != 0) return kRefused;
    Record rec{};
    int rc = UTL_ReadBen(m->id, nullptr, &rec);
    if (rc != 0) return rc;
    rc = RCS_Put(&rec, "PIC", name);
    if (rc == 0) rc = UTL_UpdateRecord(&rec);
    REC_Free(&rec);
    // The path is answered only once the record update has succeeded; until then it stays empty,
    // as picture() left it.
    if (rc == 0)
        std::snprintf(m->picture_file_name, sizeof m->picture_file_name, "%s", target.c_str());
    return rc;
}

// The record gives up the name before the file is removed, so a failed update leaves the file in
// place. When only the removal fails, the name is already gone from the record and kNotDeleted is
// returned.
int deletePicture(C0464Message *m, const std::string &dir) {
    Record rec{};
    int rc = UTL_ReadBen(m->id, nullptr, &rec);
    if (rc != 0) return rc;
    char picture[104] = "";
    bool has = RCS_Get(&rec, "PIC", picture, 100) == 0;
    std::string name = STR_TrimEnd(picture);
    // Tested before any change, so a refused name leaves both record and directory as they were.
    if (has && !name.empty() && !plainName(name)) {
        REC_Free(&rec);
        return kRefused;
    }
    // Without a "PIC" field nothing is updated, the name stays empty, and the request ends with 0.
    if (has) {
        RCS_Delete(&rec, "PIC");
        rc = UTL_UpdateRecord(&rec);
    }
    REC_Free(&rec);
    if (rc != 0) return rc;
    if (!name.empty() && unlink((dir + "/" + name).c_str()) != 0) return kNotDeleted;
    return 0;
}

int picture(C0464Message *m) {
    // Emptied first, so that a path sent in the request is not echoed back after an error or a
    // deletion.
    m->picture_file_name[0] = 0;
    const char *dir = PAR_GetString(COMM.config_set, "Directories", "BorPict");
    if (dir == nullptr || dir[0] == 0) return kNoPictureDir;
    int rc = UTL_SetFile("USERS");
    if (rc != 0) return rc;
    // Each action other than "DELETE" is taken as a store.
    if (STR_TrimEnd(m->header.action) == "DELETE") return deletePicture(m, dir);
    return storePicture(m, dir);
}

} // namespace

int IFC_C0464(int32_t &length, char *record) {
    CodecOwned<C0464Message> pictureMsg(CDC_DescC0464);
    IFC_IniC0464(&pictureMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0464(remaining, in, &pictureMsg);
    if (result == 0) result = picture(&pictureMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &pictureMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0464(written, out, &pictureMsg);
    length = written;
    return result;
}
