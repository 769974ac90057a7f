// C9017, the digital object of a title or an item: one file in the object repository and one
// object record in file "OBJTS" (link "OBJ" from the title or item) with the record it
// belongs to (BIB$L or ITM$L), size, file time, the client's file name, description,
// permission letter and the file's path. UPDATE stores or replaces the object, PROPS changes
// description and permission, DELETE removes file and record, any other action reads it with
// its web address.
//
// An uploaded file is taken only by its bare name from [Directories] Temp, where uploads are
// named, and only when its real path still lies there.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "server/codecs/gen/webbatch.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/foundation/lst.h"
#include "server/foundation/par.h"
#include "server/interchange/services/repo.h"
#include "server/records/field_references.h"
#include "server/records/rec.h"
#include "server/records/rec_store.h"
#include "server/records/record_prep.h"
#include "server/requests/cataloguing/catr.h"
#include "server/requests/cataloguing/frame.h"
#include "server/services/utl.h"

namespace {

constexpr int kNoFile = -152;     // current file neither titles nor items
constexpr int kNoRecord = -174;   // no doc_number, or its record cannot be read
constexpr int kBadSource = -172;  // pc_file or ftp_file missing or refused
constexpr int kNotStored = -173;  // the object file cannot be moved or deleted
constexpr int kNoObject = -457;   // the record has no object
constexpr size_t kExtensionMax = 4;

// The current file goes back to the title or item file when the scope ends.
struct FileBack {
    ApplDictFile *saved = COMM.current_file;
    ~FileBack() { COMM.current_file = saved; }
};

struct Found {
    int kind = 2;          // 0 title, 1 item
    uint32_t object = 0;   // the object record's number, 0 when none
};

// Steps 1 to 3: the kind of the current file, the record, and the object record it links to
// (read into object). 0, or -152, -174, -457 (Found.object 0) or another error.
int findObject(long doc, Found &found, OwnedRecord &object) {
    found.kind = REPO_ObjectType();
    if (found.kind == 2) return kNoFile;
    if (doc <= 0) return kNoRecord;
    {
        OwnedRecord rec;
        if (UTL_ReadRecord(static_cast<uint32_t>(doc), &rec.rec) != 0) return kNoRecord;
    }
    IdList list{};
    if (LST_Alloc(&list, 0) != 0) return -501;
    int rc = UTL_GetLinkList(static_cast<uint32_t>(doc), "OBJ", nullptr, &list);
    found.object = rc == 0 && list.count > 0 ? static_cast<uint32_t>(list.ids[0]) : 0;
    LST_Free(&list);
    if (rc < 0) return rc;
    if (found.object == 0) return kNoObject;
    FileBack back;
    if ((rc = UTL_SetFile("OBJTS")) != 0) return rc;
    if ((rc = UTL_ReadRecord(found.object, &object.rec)) != 0) return rc;
    return 0;
}

std::string field(Record *rec, const char *ref, int size) {
    return RCS_Text(rec, ref, size, RCS_KEEP);
}

// Time, size and address of the object file at path.
void describeFile(const char *path, C9017Message &m) {
    struct stat st{};
    if (stat(path, &st) == 0) {
        std::tm tm{};
        time_t t = st.st_mtime;
        localtime_r(&t, &tm);
        std::strftime(m.file_time, sizeof m.file_time, "%d %b %Y %H:%M", &tm);
        m.file_size = static_cast<int32_t>(st.st_size);
    }
    REPO_ObjectURL(path, m.url);
}

// The uploaded file named by ftp_file: a bare name of a regular file whose real path lies in
// [Directories] Temp. Its path, or empty.
std::string uploadedFile(const char *name) {
    if (name[0] == '\0' || std::strchr(name, '/') != nullptr || std::strstr(name, "..") != nullptr)
        return "";
    const char *temp = PAR_GetString(COMM.config_set, "Directories", "Temp");
    if (temp == nullptr || temp[0] == '\0') return "";
    std::string path = std::string(temp) + "/" + name;
    char *realTemp = realpath(temp, nullptr);
    char *realFile = realpath(path.c_str(), nullptr);
    bool inside = false;
    if (realTemp != nullptr && realFile != nullptr) {
        size_t n = std::strlen(realTemp);
        struct stat st{};
        inside = std::strncmp(realFile, realTemp, n) == 0 && realFile[n] == '/' &&
                 std::strchr(realFile + n + 1, '/') == nullptr && stat(realFile, &st) == 0 &&
                 S_ISREG(st.st_mode);
    }
    std::string result = inside ? std::string(realFile) : "";
    std::free(realTemp);
    std::free(realFile);
    return result;
}

// The extension of the client's file name, lower-cased: 1 to 4 letters or digits, else empty.
std::string extensionOf(const char *pcFile) {
    const char *dot = std::strrchr(pcFile, '.');
    if (dot == nullptr) return "";
    const char *slash = std::strrchr(pcFile, '/');
    const char *back = std::strrchr(pcFile, '\\');
    if ((slash != nullptr && slash > dot) || (back != nullptr && back > dot)) return "";
    std::string ext = dot + 1;
    if (ext.empty() || ext.size() > kExtensionMax) return "";
    for (char &c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'a' && c <= 'z')) return "";
    }
    return ext;
}

// Prepares the object record and stores it: a new one when number is 0.
int storeObject(Record *rec, bool isNew) {
    FileBack back;
    int rc = UTL_SetFile("OBJTS");
    if (rc != 0) return rc;
    DataDictPool *pool = COMM.current_pool->dd_pool;
    DataDictFile *file = COMM.current_file->dd_file;
    rc = REC_Prepare(pool, file, rec, isNew ? 'N' : 'U');
    if (rc < 0) return rc;
    rc = isNew ? REC_Insert(pool, file, rec) : REC_Update(pool, file, rec, nullptr);
    return rc < 0 ? rc : 0;
}

int update(C9017Message &m) {
    if (m.pc_file[0] == '\0' || m.ftp_file[0] == '\0') return kBadSource;
    std::string source = uploadedFile(m.ftp_file);
    if (source.empty()) return kBadSource;
    Found found;
    OwnedRecord object;
    int rc = findObject(m.doc_number, found, object);
    if (rc != 0 && rc != kNoObject) return rc;
    bool isNew = rc == kNoObject;
    std::string ext = extensionOf(m.pc_file);
    if (ext.empty()) return kBadSource;
    const char *path = nullptr;
    rc = REPO_PutObject(source.c_str(), ext.c_str(), m.doc_number, &path);
    if (rc != 0) return rc;
    std::string stored = path;
    describeFile(stored.c_str(), m);
    if (isNew) {
        if ((rc = REC_Init(&object.rec, REC_MaxRecLen(), REC_EXTERNAL)) != 0) return rc;
    }
    Record *rec = &object.rec;
    char number[16];
    std::snprintf(number, sizeof number, "%09ld", static_cast<long>(m.doc_number));
    RCS_Put(rec, found.kind == 1 ? "ITM$L" : "BIB$L", number);
    RCS_PutLong(rec, "SIZ", m.file_size);
    RCS_Put(rec, "TIM", m.file_time);
    RCS_Put(rec, "SRC", m.pc_file);
    if (m.urltext[0] != '\0') RCS_Put(rec, "TXT", m.urltext);
    else RCS_Delete(rec, "TXT");
    if (m.permission[0] != '\0') RCS_Put(rec, "PRM", m.permission);
    RCS_Put(rec, "OBJ", stored.c_str());
    return storeObject(rec, isNew);
}

int props(C9017Message &m) {
    Found found;
    OwnedRecord object;
    int rc = findObject(m.doc_number, found, object);
    if (rc != 0) return rc;
    if (m.permission[0] != '\0') RCS_Put(&object.rec, "PRM", m.permission);
    else RCS_Delete(&object.rec, "PRM");
    if (m.urltext[0] != '\0') RCS_Put(&object.rec, "TXT", m.urltext);
    else RCS_Delete(&object.rec, "TXT");
    return storeObject(&object.rec, false);
}

int remove(C9017Message &m) {
    Found found;
    OwnedRecord object;
    int rc = findObject(m.doc_number, found, object);
    if (rc != 0) return rc;
    if (REPO_DelObject(m.doc_number) != 0) return kNotStored;
    FileBack back;
    if ((rc = UTL_SetFile("OBJTS")) != 0) return rc;
    rc = REC_Delete(COMM.current_pool->dd_pool, COMM.current_file->dd_file, &object.rec);
    return rc < 0 ? rc : 0;
}

int read(C9017Message &m) {
    Found found;
    OwnedRecord object;
    int rc = findObject(m.doc_number, found, object);
    if (rc == kNoObject) return 0; // no object: the request's fields stand
    if (rc != 0) return rc;
    const char *path = nullptr;
    if ((rc = REPO_GetObject(m.doc_number, &path)) != 0) return rc;
    std::string file = path;
    describeFile(file.c_str(), m);
    std::snprintf(m.pc_file, sizeof m.pc_file, "%s", field(&object.rec, "SRC", 200).c_str());
    std::snprintf(m.urltext, sizeof m.urltext, "%s", field(&object.rec, "TXT", 200).c_str());
    std::string letter = field(&object.rec, "PRM", 1);
    std::snprintf(m.permission, sizeof m.permission, "%s", letter.empty() ? "H" : letter.c_str());
    return 0;
}

} // namespace

int REQ_C9017(C9017Message &m, char *) {
    const char *action = m.header.action;
    if (std::strcmp(action, "UPDATE") == 0) return update(m);
    if (std::strcmp(action, "PROPS") == 0) return props(m);
    if (std::strcmp(action, "DELETE") == 0) return remove(m);
    return read(m);
}
