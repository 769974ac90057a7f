// C0463: a patron found by what the desk scanned or typed, with his picture's path. The
// picture name of field "PIC" is taken only as a plain file name of the picture directory.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/foundation/str.h"
#include "server/codecs/gen/loan.h"
#include "server/core/req.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/par.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/requests/circulation/req_circ.h"
#include "server/circulation/ciu.h"
#include "server/services/util/dsp.h"
#include "server/services/util/rdr.h"

namespace {

constexpr int kNoPictureDir = -101;
constexpr int kBadName = -456;

// stat follows links, so a link to a regular file counts, while a directory or a missing path does
// not.
bool isFile(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// At most size - 1 characters are read, without trailing blanks, which leaves room for the
// terminator. The returned string lives until the copy is done.
void field(Record *rec, const char *tag, char *out, size_t size) {
    STR_nCopy(out, RCS_Text(rec, tag, static_cast<int>(size) - 1, RCS_TRIM_END).c_str(), size);
}

// The reply is filled step by step and is encoded even after an error, so a failure over the
// picture still delivers the name, barcode and title set before it.
int patronByKey(C0463Message *m) {
    size_t n = std::strlen(m->key_data);
    // Trailing blanks are cut in the message itself, so that the "!" test below sees the last real
    // character. A blank key ends at n == 0, before key_data[n - 1] could reach in front of the
    // buffer.
    while (n > 0 && m->key_data[n - 1] == ' ')
        m->key_data[--n] = 0;
    if (n == 0) return CIU_E_NOT_FOUND;
    long id = 0;
    if (m->key_data[n - 1] == '!') {
        // atol stops at the first character that is no digit: "00000000123!" gives 123, while
        // "abc!" gives 0 and is turned down.
        id = std::atol(m->key_data);
        if (id <= 0) return CIU_NO_BORROWER;
    } else {
        int rc = CIU_FindBen(m->key_data, &id);
        if (rc != 0) return rc;
    }
    Record rec{};
    int rc = UTL_ReadBen(id, nullptr, &rec);
    if (rc != 0) return rc == CIU_E_NOT_FOUND ? CIU_NO_BORROWER : rc;
    // Number 123 becomes "00000000123!", a form that the "!" branch above accepts again as a key.
    std::snprintf(m->bor_id, sizeof m->bor_id, "%011ld!", id);
    UTL_BarInfo(&rec, m->bar_text, sizeof m->bar_text - 1);
    field(&rec, "100", m->barcode, sizeof m->barcode);
    field(&rec, "102", m->name, sizeof m->name);
    field(&rec, "104", m->title, sizeof m->title);
    char picture[101];
    field(&rec, "PIC", picture, sizeof picture);
    REC_Free(&rec);
    const char *email = nullptr;
    char language[5] = "";
    if (CIU_GetMailAddress(id, &email, language) == 0 && email != nullptr)
        std::snprintf(m->email_address, sizeof m->email_address, "%s", email);

    // From here on only the picture is at stake; a missing directory setting is reported as an
    // error, not as an empty path.
    const char *dir = PAR_GetString(COMM.config_set, "Directories", "BorPict");
    if (dir == nullptr || dir[0] == 0) return kNoPictureDir;
    if (picture[0] == 0) {
        char pool = COMM.current_pool != nullptr && COMM.current_pool->name != nullptr
                        ? COMM.current_pool->name[0]
                        : 'L';
        // With no stored name, the name is built the way C0464 builds it: pool letter L and number
        // 123 give "L000000123.jpg".
        std::snprintf(picture, sizeof picture, "%c%09ld.jpg", pool, id);
    }
    // A stored name is a plain name of the directory, never a path out of it.
    if (std::strchr(picture, '/') != nullptr || std::strstr(picture, "..") != nullptr)
        return kBadName;
    std::string path = std::string(dir) + "/" + picture;
    // A missing picture is no error: the path falls back to the common picture, and to an empty
    // string when that is not there either.
    if (!isFile(path)) path = std::string(dir) + "/anybody.jpg";
    if (!isFile(path)) path.clear();
    std::snprintf(m->picture_file_name, sizeof m->picture_file_name, "%s", path.c_str());
    return 0;
}

} // namespace

int IFC_C0463(int32_t &length, char *record) {
    CodecOwned<C0463Message> keyMsg(CDC_DescC0463);
    IFC_IniC0463(&keyMsg);
    int32_t remaining = length;
    char *in = record;
    int result = IFC_GetC0463(remaining, in, &keyMsg);
    if (result == 0) result = patronByKey(&keyMsg);
    if (result != 0) put_hdrmessage(result < 0 ? "Common" : "C04", &keyMsg.header, result);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0463(written, out, &keyMsg);
    length = written;
    return result;
}
