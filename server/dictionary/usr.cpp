// Users and permissions (line layout and rewrite protocol in usr.h).
// The key derivation keeps SHA-256 states by value (SHA256_CTX, deprecated in OpenSSL 3).
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include "server/dictionary/usr.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/dictionary/ctx.h"
#include "server/foundation/bio.h"
#include "server/foundation/charset.h"
#include "server/foundation/crypt.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/foundation/uti.h"

namespace {

constexpr const char *SYS_NAME = "SYS";
constexpr const char *SYSTEM_IDENTITY = "*SYSTEM*";
// Stored in place of a malformed password field: 11 characters, so it is neither the hashed
// nor the older form and matches no password.
constexpr const char *LOCKED_FIELD = "!!LOCKED!!!";
constexpr int SALT_BYTES = 9;
constexpr int SALT_CHARS = 12;
constexpr int HASH_BYTES = 12;
constexpr int HASH_CHARS = 16;
constexpr int DIGEST_BYTES = 32;

struct Module {
    std::string path; // table file of the last USR_Open
    const UserTable *indexed = nullptr;
    const UserEntry *indexedFirst = nullptr; // the table's first entry when it was indexed
    std::unordered_map<std::string, UserEntry *> byName; // first entry of each name
    std::unordered_set<std::string> verified;            // keyed digests of verified pairs
    struct Remembered {
        std::string digest;
        std::string field; // the stored hash it was verified against
        int64_t at = 0;    // seconds of the date clock
    };
    std::unordered_map<long, Remembered> patrons; // verified patron passwords
    unsigned char cacheKey[DIGEST_BYTES] = {};
    bool keyReady = false;
    bool cacheOn = true;
    int cost = USR_DEFAULT_HASH_COST;
    std::string dummy; // the hash field refused checks verify against (makeDummy)
    void (*hook)(int) = nullptr;
};

Module gUsr;
std::atomic<uint64_t> hashesVerified{0};

// Wipes a plain password copy when it goes out of scope.
struct Secret {
    char text[USR_PASSWORD_LEN + 1] = {};
    size_t length = 0;
    ~Secret() { OPENSSL_cleanse(text, sizeof text); }
};

void stage(int n) {
    if (gUsr.hook != nullptr) gUsr.hook(n);
}

size_t trimmedLength(const char *text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return n;
}

// The name field of a user line: columns 1-10 without trailing blanks.
std::string lineName(const std::string &line) {
    size_t end = line.find('\n');
    std::string name = line.substr(0, std::min<size_t>(USR_NAME_LEN, end));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// The password field of a user line (after column 47, up to the newline); npos-safe.
std::string lineField(const std::string &line) {
    size_t end = line.find('\n');
    std::string body = line.substr(0, end);
    return body.size() > USR_FIELD_COLUMN ? body.substr(USR_FIELD_COLUMN) : std::string();
}

bool isComment(const std::string &line) {
    return !line.empty() && line[0] == '*';
}

std::string upper(const char *text) {
    std::string s = text != nullptr ? text : "";
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// ---- Password fields ----

bool b64(const unsigned char *in, int len, char *out, int room) {
    int outLen = room;
    BASE64_Encode(in, len, out, &outLen);
    return outLen == room;
}

bool unb64(const char *in, int len, unsigned char *out, int expected) {
    unsigned char buffer[24];
    int outLen = sizeof buffer;
    if (BASE64_Decode(in, len, buffer, &outLen) != 0 || outLen != expected) return false;
    std::memcpy(out, buffer, static_cast<size_t>(expected));
    return true;
}

// PBKDF2-HMAC-SHA256 with 2^k iterations; the hash is shorter than a digest, so one block.
// The HMAC's inner and outer states after the padded key are made once and copied by value
// for each iteration: no iteration allocates. (OpenSSL's PKCS5_PBKDF2_HMAC duplicates a
// digest context twice an iteration: a million allocations a hash at the default cost, which
// a sanitizer build keeps in its quarantine, some hundred MB in every process that hashes.)
bool derive(const char *password, size_t length, const unsigned char *salt, int k,
            unsigned char *out) {
    static_assert(HASH_BYTES <= SHA256_DIGEST_LENGTH, "one block of PBKDF2");
    if (k < 1 || k > 25 || (password == nullptr && length > 0)) return false;
    unsigned char key[SHA256_CBLOCK] = {};
    // A key longer than the block is replaced by its digest (HMAC).
    if (length > sizeof key) SHA256(reinterpret_cast<const unsigned char *>(password), length, key);
    else if (length > 0) std::memcpy(key, password, length);
    unsigned char pad[SHA256_CBLOCK];
    SHA256_CTX inner, outer, c;
    for (size_t i = 0; i < sizeof pad; ++i) pad[i] = static_cast<unsigned char>(key[i] ^ 0x36);
    bool ok = SHA256_Init(&inner) == 1 && SHA256_Update(&inner, pad, sizeof pad) == 1;
    for (size_t i = 0; i < sizeof pad; ++i) pad[i] = static_cast<unsigned char>(key[i] ^ 0x5c);
    ok = ok && SHA256_Init(&outer) == 1 && SHA256_Update(&outer, pad, sizeof pad) == 1;
    unsigned char u[SHA256_DIGEST_LENGTH], t[SHA256_DIGEST_LENGTH];
    const unsigned char block[4] = {0, 0, 0, 1};
    // U1 = HMAC(password, salt || INT(1)); Un = HMAC(password, Un-1); T = U1 ^ ... ^ U(2^k).
    c = inner;
    ok = ok && SHA256_Update(&c, salt, SALT_BYTES) == 1 && SHA256_Update(&c, block, sizeof block) == 1 &&
         SHA256_Final(u, &c) == 1;
    c = outer;
    ok = ok && SHA256_Update(&c, u, sizeof u) == 1 && SHA256_Final(u, &c) == 1;
    std::memcpy(t, u, sizeof t);
    const long rounds = 1L << k;
    for (long r = 1; ok && r < rounds; ++r) {
        c = inner;
        SHA256_Update(&c, u, sizeof u);
        SHA256_Final(u, &c);
        c = outer;
        SHA256_Update(&c, u, sizeof u);
        SHA256_Final(u, &c);
        for (size_t i = 0; i < sizeof t; ++i) t[i] ^= u[i];
    }
    if (ok) std::memcpy(out, t, HASH_BYTES);
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(pad, sizeof pad);
    OPENSSL_cleanse(u, sizeof u);
    OPENSSL_cleanse(t, sizeof t);
    OPENSSL_cleanse(&inner, sizeof inner);
    OPENSSL_cleanse(&outer, sizeof outer);
    OPENSSL_cleanse(&c, sizeof c);
    return ok;
}

// The salted-hash field of a password (30 characters and a terminator); false on failure.
bool hashField(const char *password, size_t length, char *field) {
    unsigned char salt[SALT_BYTES];
    unsigned char hash[HASH_BYTES];
    if (RAND_bytes(salt, sizeof salt) != 1) return false;
    if (!derive(password, length, salt, gUsr.cost, hash)) return false;
    field[0] = '$';
    field[1] = static_cast<char>('A' + gUsr.cost);
    bool ok = b64(salt, SALT_BYTES, field + 2, SALT_CHARS) &&
              b64(hash, HASH_BYTES, field + 2 + SALT_CHARS, HASH_CHARS);
    field[USR_HASH_FIELD_LEN] = '\0';
    OPENSSL_cleanse(hash, sizeof hash);
    return ok;
}

// Cost exponent, salt and hash of a hashed field; false when it is not one.
bool splitHash(const char *field, int *k, unsigned char *salt, unsigned char *hash) {
    if (std::strlen(field) != USR_HASH_FIELD_LEN || field[0] != '$') return false;
    *k = field[1] - 'A';
    if (*k < 1 || *k > 25) return false;
    return unb64(field + 2, SALT_CHARS, salt, SALT_BYTES) &&
           unb64(field + 2 + SALT_CHARS, HASH_CHARS, hash, HASH_BYTES);
}

bool verifyHash(const char *field, const char *password, size_t length) {
    int k = 0;
    unsigned char salt[SALT_BYTES], stored[HASH_BYTES], computed[HASH_BYTES];
    if (!splitHash(field, &k, salt, stored)) return false;
    hashesVerified.fetch_add(1, std::memory_order_relaxed);
    if (!derive(password, length, salt, k, computed)) return false;
    bool same = CRYPTO_memcmp(stored, computed, HASH_BYTES) == 0;
    OPENSSL_cleanse(computed, sizeof computed);
    return same;
}

// Sets the entry's credential from a plain password (already upper-cased and trimmed).
bool setCredential(UserEntry *entry, const char *password, size_t length) {
    if (length == 0) {
        entry->credential[0] = '\0';
        entry->credential_kind = USR_PWD_EMPTY;
        return true;
    }
    char field[USR_HASH_FIELD_LEN + 1];
    if (!hashField(password, length, field)) return false;
    std::memcpy(entry->credential, field, sizeof field);
    entry->credential_kind = USR_PWD_HASH;
    return true;
}

// The keyed hash (HMAC-SHA256) of the digests below, its key's two padded blocks hashed once
// per process: a one-shot HMAC() fetches the algorithm and sets the key again on every call,
// which cost more than the digest itself on every request that names a user. Loop thread
// only, as the rest of this state.
struct DigestKey {
    SHA256_CTX inner, outer;
    bool ready = false;
} digestKey;

bool prepareDigestKey() {
    if (digestKey.ready) return true;
    if (!gUsr.keyReady) {
        if (RAND_bytes(gUsr.cacheKey, sizeof gUsr.cacheKey) != 1) return false;
        gUsr.keyReady = true;
    }
    unsigned char pad[SHA256_CBLOCK] = {};
    std::memcpy(pad, gUsr.cacheKey, sizeof gUsr.cacheKey);
    for (unsigned char &b : pad) b ^= 0x36;
    bool ok = SHA256_Init(&digestKey.inner) == 1 && SHA256_Update(&digestKey.inner, pad, sizeof pad) == 1;
    for (unsigned char &b : pad) b ^= 0x36 ^ 0x5c;
    ok = ok && SHA256_Init(&digestKey.outer) == 1 && SHA256_Update(&digestKey.outer, pad, sizeof pad) == 1;
    OPENSSL_cleanse(pad, sizeof pad);
    digestKey.ready = ok;
    return ok;
}

// Keyed digest of a verified name, password and stored field: the cache never holds a
// password, and a changed field makes earlier digests useless. Staff users and patrons
// (named "#" and the record number, which no user name can be) share it.
std::string cacheDigest(const char *name, const char *password, size_t length,
                        const char *field) {
    if (!prepareDigestKey()) return std::string();
    const unsigned char zero = 0;
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256_CTX c = digestKey.inner;
    bool ok = SHA256_Update(&c, name, std::strlen(name)) == 1 && SHA256_Update(&c, &zero, 1) == 1 &&
              SHA256_Update(&c, password, length) == 1 && SHA256_Update(&c, &zero, 1) == 1 &&
              SHA256_Update(&c, field, std::strlen(field)) == 1 && SHA256_Final(md, &c) == 1;
    c = digestKey.outer;
    ok = ok && SHA256_Update(&c, md, sizeof md) == 1 && SHA256_Final(md, &c) == 1;
    OPENSSL_cleanse(&c, sizeof c);
    if (!ok) return std::string();
    return std::string(reinterpret_cast<char *>(md), sizeof md);
}

std::string cacheDigest(const UserEntry *entry, const char *password, size_t length) {
    return cacheDigest(entry->name, password, length, entry->credential);
}

std::string patronDigest(long patron, const char *secret, size_t length, const char *field) {
    std::string name = "#" + std::to_string(patron);
    return cacheDigest(name.c_str(), secret, length, field != nullptr ? field : "");
}

// ---- The table file ----

// Reads every line of path (each with its newline when it has one). 1 read, 0 missing,
// -1 present but unreadable.
int readLines(const std::string &path, std::vector<std::string> *lines) {
    lines->clear();
    BioFile f;
    BIO_Init(&f);
    if (BIO_Open(&f, path.c_str(), 'I', 'T') != 0) return BIO_FileExist(path.c_str()) ? -1 : 0;
    char buffer[1024];
    std::string line;
    int rc;
    while ((rc = BIO_GetLine(&f, buffer, sizeof buffer)) == 0) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            lines->push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines->push_back(line);
    BIO_Close(&f);
    return rc == -2 ? -1 : 1;
}

std::string directoryOf(const std::string &path) {
    const char *base = UTI_Basename(path.c_str());
    size_t n = static_cast<size_t>(base - path.c_str());
    return n == 0 ? std::string(".") : path.substr(0, n);
}

// Holds the exclusive lock of the table's fixed lock file.
class TableLock {
public:
    explicit TableLock(const std::string &path) {
        char name[BIO_PATH_LEN];
        if (USR_TempName(path.c_str(), name, sizeof name) != 0) return;
        int fd = ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        BIO_Init(&file_);
        file_.descriptor = fd;
        locked_ = BIO_LSetPos(&file_, 0, 'B') == 0 && BIO_LLock(&file_, 1) == 0;
    }
    ~TableLock() {
        if (locked_) {
            BIO_LSetPos(&file_, 0, 'B');
            BIO_LUnlock(&file_, 1);
        }
        BIO_LClose(&file_);
    }
    bool locked() const { return locked_; }

private:
    BioFile file_{BIO_NO_FD, nullptr, {}};
    bool locked_ = false;
};

// Writes the whole content into a new 0600 file beside path, syncs it and renames it over the
// table. false on any failure (the table is then unchanged).
bool replaceTable(const std::string &path, const std::string &content) {
    char *tmp = BIO_TmpFile(directoryOf(path).c_str(), 1);
    if (tmp == nullptr) return false;
    stage(2);
    BioFile f;
    BIO_Init(&f);
    bool ok = BIO_LOpen(&f, tmp, 'O', 'T') == 0;
    size_t half = content.size() / 2;
    ok = ok && BIO_LWrite(&f, content.data(), static_cast<int>(half)) == 0;
    if (ok) stage(3);
    ok = ok && BIO_LWrite(&f, content.data() + half, static_cast<int>(content.size() - half)) == 0;
    ok = ok && BIO_LCommit(&f) == 0;
    ok = BIO_LClose(&f) == 0 && ok;
    if (ok) stage(4);
    ok = ok && BIO_Rename(tmp, path.c_str()) == 0;
    if (!ok) BIO_Delete(tmp);
    MEM_Free(tmp);
    if (ok) stage(5);
    return ok;
}

// Rewrites the table under its lock: edit changes the lines (told whether the table existed)
// and returns false to leave the file alone. -126 when the table is needed but cannot be
// read, -127 lock or temporary-file failure, else 0.
int rewrite(const std::string &path, bool mustExist,
            const std::function<bool(std::vector<std::string> &, bool existed)> &edit) {
    if (path.empty()) return USR_E_OPEN;
    TableLock lock(path);
    if (!lock.locked()) return USR_E_TEMP;
    stage(1);
    std::vector<std::string> lines;
    int found = readLines(path, &lines);
    if (found < 0 || (found == 0 && mustExist)) return USR_E_OPEN;
    if (!edit(lines, found == 1)) return 0;
    std::string content;
    for (std::string &line : lines) {
        if (line.empty()) continue;
        if (line.back() != '\n') line.push_back('\n');
        content += line;
    }
    return replaceTable(path, content) ? 0 : USR_E_TEMP;
}

std::string formatted(const UserEntry *entry) {
    char line[USR_LINE_SIZE];
    USR_FormatLine(entry, line);
    return line;
}

// The table path for changes: the loaded one, else the configured one.
std::string tablePath() {
    if (!gUsr.path.empty()) return gUsr.path;
    return PAR_GetString(COMM.config_set, "Files", "UserTab");
}

// The verified digests survive a reload: each binds the stored field it was verified against.
void invalidateIndex() {
    gUsr.indexed = nullptr;
    gUsr.byName.clear();
}

// The dummy hash field that refused checks verify against: a random salt and hash (no
// password has it) at the cost of the table's first hash, else the cost of new hashes.
void makeDummy() {
    int k = gUsr.cost;
    for (const UserEntry *e = COMM.user_table.entries; e != nullptr; e = e->next) {
        unsigned char salt[SALT_BYTES], hash[HASH_BYTES];
        if (e->credential_kind == USR_PWD_HASH && splitHash(e->credential, &k, salt, hash)) break;
    }
    if (!gUsr.dummy.empty() && gUsr.dummy[1] == 'A' + k) return;
    unsigned char random[SALT_BYTES + HASH_BYTES];
    if (RAND_bytes(random, sizeof random) != 1) std::memset(random, 0x5a, sizeof random);
    char field[USR_HASH_FIELD_LEN + 1] = {};
    field[0] = '$';
    field[1] = static_cast<char>('A' + k);
    if (!b64(random, SALT_BYTES, field + 2, SALT_CHARS) ||
        !b64(random + SALT_BYTES, HASH_BYTES, field + 2 + SALT_CHARS, HASH_CHARS))
        std::memset(field + 2, 'A', USR_HASH_FIELD_LEN - 2);
    field[USR_HASH_FIELD_LEN] = '\0';
    gUsr.dummy = field;
}

void buildIndex() {
    if (gUsr.indexed == &COMM.user_table && gUsr.indexedFirst == COMM.user_table.entries) return;
    gUsr.byName.clear();
    for (UserEntry *e = COMM.user_table.entries; e != nullptr; e = e->next)
        gUsr.byName.emplace(e->name, e); // keeps the first entry of a name
    gUsr.indexed = &COMM.user_table;
    gUsr.indexedFirst = COMM.user_table.entries;
    makeDummy();
}

// Replaces the older password field of the user's lines by a hash of the same password.
void rehash(UserEntry *entry, const char *password, size_t length) {
    UserEntry updated = *entry;
    if (!setCredential(&updated, password, length)) return;
    std::string oldField = entry->credential;
    int rc = rewrite(tablePath(), true, [&](std::vector<std::string> &lines, bool) {
        bool changed = false;
        for (std::string &line : lines) {
            if (isComment(line) || lineName(line) != entry->name || lineField(line) != oldField)
                continue;
            line = line.substr(0, USR_FIELD_COLUMN) + updated.credential + "\n";
            changed = true;
        }
        return changed;
    });
    if (rc == 0) {
        std::memcpy(entry->credential, updated.credential, sizeof entry->credential);
        entry->credential_kind = updated.credential_kind;
        return;
    }
    char text[120];
    std::snprintf(text, sizeof text, "User table: the password of %s could not be rehashed (%d)",
                  entry->name, rc);
    UTI_Error(text, nullptr);
}

int createAt(const std::string &path, UserEntry *entry, bool onlyIfMissing) {
    if (entry == nullptr || entry->name[0] == '\0') return USR_E_USER;
    STR_ToUpper(entry->name);
    STR_ToUpper(entry->password);
    Secret pw;
    pw.length = trimmedLength(entry->password);
    std::memcpy(pw.text, entry->password, pw.length);
    if (!setCredential(entry, pw.text, pw.length)) return USR_E_APPEND;
    int rc = rewrite(path, false, [&](std::vector<std::string> &lines, bool existed) {
        if (onlyIfMissing && existed) return false;
        lines.push_back(formatted(entry));
        return true;
    });
    return rc == USR_E_TEMP && !onlyIfMissing ? USR_E_APPEND : rc;
}

UserEntry gSystem = [] {
    UserEntry e{};
    std::snprintf(e.name, sizeof e.name, "%s", SYSTEM_IDENTITY);
    std::memset(e.permissions, 0xFF, sizeof e.permissions);
    std::snprintf(e.credential, sizeof e.credential, "%s", LOCKED_FIELD);
    e.credential_kind = USR_PWD_UNUSABLE;
    return e;
}();

} // namespace

// ---- Lines ----

void USR_ParseLine(const char *line, UserEntry *entry) {
    std::memset(entry, 0, sizeof *entry);
    size_t length = strcspn(line, "\n");
    size_t nameLen = std::min<size_t>(length, USR_NAME_LEN);
    std::memcpy(entry->name, line, nameLen);
    entry->name[nameLen] = '\0';
    STR_ElimBlanc(entry->name, "T");
    char group = length > 10 ? line[10] : '9';
    entry->group = group >= '0' && group <= '9' ? static_cast<uint8_t>(group - '0') : 9;
    for (int n = 1; n <= USR_PERMISSIONS; ++n) {
        size_t column = 15 + static_cast<size_t>(n) - 1; // zero-based position of column 15+n
        if (column < length && line[column] == '1')
            entry->permissions[(n - 1) / 8] |= static_cast<uint8_t>(1u << ((n - 1) % 8));
    }
    size_t fieldLen = length > USR_FIELD_COLUMN ? length - USR_FIELD_COLUMN : 0;
    const char *field = line + USR_FIELD_COLUMN;
    if (length < USR_FIELD_COLUMN) {
        entry->credential_kind = USR_PWD_UNUSABLE;
    } else if (fieldLen == 0) {
        entry->credential_kind = USR_PWD_EMPTY;
    } else if (fieldLen <= USR_PASSWORD_LEN) {
        entry->credential_kind = USR_PWD_LEGACY;
        std::memcpy(entry->credential, field, fieldLen);
        entry->credential[fieldLen] = '\0';
        return;
    } else if (fieldLen == USR_HASH_FIELD_LEN) {
        std::memcpy(entry->credential, field, fieldLen);
        entry->credential[fieldLen] = '\0';
        int k;
        unsigned char salt[SALT_BYTES], hash[HASH_BYTES];
        if (splitHash(entry->credential, &k, salt, hash)) {
            entry->credential_kind = USR_PWD_HASH;
            return;
        }
        entry->credential_kind = USR_PWD_UNUSABLE;
    } else {
        entry->credential_kind = USR_PWD_UNUSABLE;
    }
    if (entry->credential_kind == USR_PWD_UNUSABLE)
        std::snprintf(entry->credential, sizeof entry->credential, "%s", LOCKED_FIELD);
}

int USR_FormatLine(const UserEntry *entry, char *line) {
    std::memset(line, ' ', USR_LINE_SIZE);
    size_t nameLen = strnlen(entry->name, USR_NAME_LEN);
    std::memcpy(line, entry->name, nameLen);
    line[10] = static_cast<char>('0' + (entry->group <= 9 ? entry->group : 9));
    std::memcpy(line + 11, "0000", 4);
    for (int n = 1; n <= USR_PERMISSIONS; ++n) {
        bool set = (entry->permissions[(n - 1) / 8] >> ((n - 1) % 8)) & 1u;
        line[15 + n - 1] = set ? '1' : '0';
    }
    size_t fieldLen = strnlen(entry->credential, USR_HASH_FIELD_LEN);
    std::memcpy(line + USR_FIELD_COLUMN, entry->credential, fieldLen);
    size_t end = USR_FIELD_COLUMN + fieldLen;
    line[end] = '\n';
    line[end + 1] = '\0';
    return static_cast<int>(end + 1);
}

int USR_TempName(const char *path, char *name, int size) {
    if (path == nullptr || name == nullptr || size < 1) return -1;
    size_t length = std::strlen(path);
    if (length == 0 || length + 5 > static_cast<size_t>(size)) return -1;
    std::memcpy(name, path, length + 1);
    size_t at = static_cast<size_t>(UTI_Basename(path) - path);
    if (at < length && name[at] != '_') {
        name[at] = '_';
    } else {
        std::memcpy(name + length, ".lck", 5);
    }
    return 0;
}

// ---- Table ----

int USR_Init(const char *path) {
    if (path == nullptr || path[0] == '\0') return USR_E_OPEN;
    const char *initial = PAR_GetString(COMM.config_set, "Files", "UserInitPwd");
    if (initial[0] == '\0') {
        UTI_Error("User table missing and no initial administrator password configured "
                  "([Files] UserInitPwd): no user created",
                  nullptr);
        return USR_E_OPEN;
    }
    UserEntry sys{};
    std::snprintf(sys.name, sizeof sys.name, "%s", SYS_NAME);
    std::snprintf(sys.password, sizeof sys.password, "%.10s", initial);
    std::memset(sys.permissions, 0xFF, sizeof sys.permissions);
    int rc = createAt(path, &sys, true);
    OPENSSL_cleanse(sys.password, sizeof sys.password);
    return rc == 0 ? 0 : USR_E_OPEN;
}

int USR_Open(const char *path, UserTable *table) {
    if (table == nullptr) return USR_E_NOTABLE;
    if (table->loaded) return 0;
    table->entries = nullptr;
    table->arena = MEM_BlkInit();
    if (table->arena == nullptr) return USR_E_MEMORY;
    std::string file = path != nullptr ? path : "";
    std::vector<std::string> lines;
    int found = file.empty() ? -1 : readLines(file, &lines);
    if (found == 0) {
        int rc = USR_Init(file.c_str());
        if (rc == 0) found = readLines(file, &lines);
        if (rc != 0 || found != 1) {
            MEM_BlkFree(&table->arena);
            return rc != 0 ? rc : USR_E_OPEN;
        }
    }
    if (found < 0) {
        MEM_BlkFree(&table->arena);
        return USR_E_OPEN;
    }
    UserEntry **tail = &table->entries;
    for (const std::string &line : lines) {
        if (isComment(line)) continue;
        auto *entry = static_cast<UserEntry *>(MEM_BlkAddr(table->arena, sizeof(UserEntry)));
        if (entry == nullptr) {
            table->entries = nullptr;
            MEM_BlkFree(&table->arena);
            return USR_E_MEMORY;
        }
        USR_ParseLine(line.c_str(), entry);
        *tail = entry;
        tail = &entry->next;
    }
    table->loaded = 1;
    if (table == &COMM.user_table) {
        gUsr.path = file;
        invalidateIndex();
    }
    return 0;
}

int USR_Close(UserTable *table) {
    if (table == nullptr) return 0;
    if (table == &COMM.user_table) {
        invalidateIndex();
        if (COMM.current_user != &gSystem) COMM.current_user = nullptr;
    }
    table->entries = nullptr;
    MEM_BlkFree(&table->arena);
    table->loaded = 0;
    return 0;
}

// ---- Checks ----

UsrPendingCheck::~UsrPendingCheck() {
    OPENSSL_cleanse(secret, sizeof secret);
}

int USR_PrepareCheck(const char *name, const char *password, UsrPendingCheck *job) {
    COMM.current_user = nullptr;
    *job = UsrPendingCheck{};
    if (name == nullptr || name[0] == '\0') return USR_E_USER;
    if (std::strlen(name) > USR_NAME_LEN) return USR_E_USER;
    if (!COMM.user_table.loaded) return USR_E_USER;
    bool given = password != nullptr; // no password matches nothing, not even an empty one
    if (password == nullptr) password = "";
    std::string wanted(name, trimmedLength(name));
    buildIndex();
    auto it = gUsr.byName.find(wanted);
    UserEntry *entry = it != gUsr.byName.end() ? it->second : nullptr;

    size_t length = trimmedLength(password);
    if (length > USR_PASSWORD_LEN) length = 0; // matches nothing: refused below
    job->length = length;
    std::memcpy(job->secret, password, length);
    bool usable = given && trimmedLength(password) <= USR_PASSWORD_LEN;

    if (entry != nullptr && usable) {
        switch (entry->credential_kind) {
        case USR_PWD_EMPTY:
            if (length == 0) {
                COMM.current_user = entry;
                return 0;
            }
            break;
        case USR_PWD_HASH:
            if (gUsr.cacheOn) {
                std::string digest = cacheDigest(entry, job->secret, length);
                if (!digest.empty() && gUsr.verified.count(digest) != 0) {
                    COMM.current_user = entry;
                    return 0;
                }
            }
            std::memcpy(job->field, entry->credential, sizeof job->field);
            job->known = true;
            return USR_PENDING;
        case USR_PWD_LEGACY: {
            Secret stored;
            CRY_Decrypt(entry->credential, stored.text);
            stored.length = trimmedLength(stored.text);
            if (stored.length == length && CRYPTO_memcmp(stored.text, job->secret, length) == 0) {
                rehash(entry, job->secret, length);
                COMM.current_user = entry;
                return 0;
            }
            break;
        }
        default:
            break;
        }
    }
    // Refused whatever the hash says; the dummy hash makes it take as long as a wrong password
    // of a user that exists.
    std::memcpy(job->field, gUsr.dummy.c_str(), sizeof job->field);
    job->known = false;
    return USR_PENDING;
}

int USR_Remembered(const char *name, const char *password) {
    if (!gUsr.cacheOn || name == nullptr || password == nullptr || !COMM.user_table.loaded) return 0;
    if (std::strlen(name) > USR_NAME_LEN) return 0;
    size_t length = trimmedLength(password);
    if (length == 0 || length > USR_PASSWORD_LEN) return 0;
    buildIndex();
    auto it = gUsr.byName.find(std::string(name, trimmedLength(name)));
    if (it == gUsr.byName.end() || it->second->credential_kind != USR_PWD_HASH) return 0;
    std::string digest = cacheDigest(it->second, password, length);
    if (digest.empty() || gUsr.verified.count(digest) == 0) return 0;
    COMM.current_user = it->second;
    return 1;
}

void USR_RunPendingCheck(UsrPendingCheck *job) {
    job->match = USR_VerifySecret(job->field, job->secret, job->length) == 1;
}

int USR_FinishCheck(const char *name, const UsrPendingCheck *job) {
    COMM.current_user = nullptr;
    if (!job->known || !job->match) return USR_E_PASSWORD;
    if (name == nullptr || !COMM.user_table.loaded) return USR_E_PASSWORD;
    buildIndex();
    auto it = gUsr.byName.find(std::string(name, trimmedLength(name)));
    if (it == gUsr.byName.end()) return USR_E_PASSWORD;
    UserEntry *entry = it->second;
    // The table may have been reloaded or the password changed while the hash was verified.
    if (entry->credential_kind != USR_PWD_HASH ||
        std::strncmp(entry->credential, job->field, sizeof entry->credential) != 0)
        return USR_E_PASSWORD;
    if (gUsr.cacheOn) {
        std::string digest = cacheDigest(entry, job->secret, job->length);
        if (!digest.empty()) {
            if (gUsr.verified.size() > 4 * gUsr.byName.size() + 64) gUsr.verified.clear();
            gUsr.verified.insert(digest);
        }
    }
    COMM.current_user = entry;
    return 0;
}

int USR_Check(const char *name, const char *password) {
    UsrPendingCheck job;
    int rc = USR_PrepareCheck(name, password, &job);
    if (rc != USR_PENDING) return rc;
    USR_RunPendingCheck(&job);
    return USR_FinishCheck(name, &job);
}

int USR_CheckPerm(const UserEntry *entry, int n) {
    if (entry == nullptr) return USR_E_USER;
    if (n < 1 || n > USR_PERMISSIONS) return USR_E_PERM;
    return (entry->permissions[(n - 1) / 8] >> ((n - 1) % 8)) & 1u ? 0 : USR_E_PERM;
}

UserEntry *USR_SystemUser() {
    return &gSystem;
}

void USR_SetSystemUser() {
    COMM.current_user = &gSystem;
}

// ---- Changes ----

int USR_ChgPwd(const char *name, const char *oldPassword, const char *newPassword) {
    int rc = USR_Check(name, oldPassword);
    if (rc != 0) return rc;
    if (newPassword == nullptr) return USR_E_PASSWORD;
    UserEntry *current = COMM.current_user;
    Secret pw;
    std::string upperPw = upper(newPassword).substr(0, USR_PASSWORD_LEN);
    pw.length = trimmedLength(upperPw.c_str());
    std::memcpy(pw.text, upperPw.data(), pw.length);
    OPENSSL_cleanse(upperPw.data(), upperPw.size());
    UserEntry updated = *current;
    if (!setCredential(&updated, pw.text, pw.length)) return USR_E_TEMP;
    std::string line = formatted(&updated);
    rc = rewrite(tablePath(), true, [&](std::vector<std::string> &lines, bool) {
        for (std::string &l : lines)
            if (!isComment(l) && lineName(l) == current->name) l = line;
        return true;
    });
    if (rc != 0) return rc;
    std::memcpy(current->credential, updated.credential, sizeof current->credential);
    current->credential_kind = updated.credential_kind;
    return 0;
}

int USR_Update(const UserEntry *entry) {
    if (entry == nullptr) return USR_E_USER;
    UserEntry updated = *entry;
    std::string name = upper(entry->name);
    std::snprintf(updated.name, sizeof updated.name, "%s", name.c_str());
    if (entry->new_password) {
        Secret pw;
        std::string upperPw = upper(entry->password);
        pw.length = trimmedLength(upperPw.c_str());
        std::memcpy(pw.text, upperPw.data(), pw.length);
        OPENSSL_cleanse(upperPw.data(), upperPw.size());
        if (!setCredential(&updated, pw.text, pw.length)) return USR_E_TEMP;
    } else if (updated.credential_kind == USR_PWD_UNUSABLE) {
        std::snprintf(updated.credential, sizeof updated.credential, "%s", LOCKED_FIELD);
    }
    OPENSSL_cleanse(updated.password, sizeof updated.password);
    std::string line = formatted(&updated);
    std::string wanted = updated.name;
    STR_ElimBlanc(wanted.data(), "T");
    wanted.resize(std::strlen(wanted.c_str()));
    int matched = 0;
    int rc = rewrite(tablePath(), true, [&](std::vector<std::string> &lines, bool) {
        for (std::string &l : lines) {
            if (isComment(l) || lineName(l) != wanted) continue;
            l = line;
            ++matched;
        }
        return matched > 0;
    });
    if (rc != 0) return rc;
    return matched > 0 ? 0 : USR_E_USER;
}

int USR_Delete(const char *name) {
    if (name == nullptr || name[0] == '\0') return 0;
    std::string wanted = upper(name);
    while (!wanted.empty() && wanted.back() == ' ')
        wanted.pop_back();
    if (wanted.size() > USR_NAME_LEN) return USR_E_USER;
    if (wanted == SYS_NAME) return USR_E_PERM;
    int removed = 0;
    int rc = rewrite(tablePath(), true, [&](std::vector<std::string> &lines, bool) {
        std::vector<std::string> kept;
        for (std::string &l : lines) {
            if (!isComment(l) && lineName(l) == wanted) {
                ++removed;
                continue;
            }
            kept.push_back(std::move(l));
        }
        lines.swap(kept);
        return removed > 0;
    });
    if (rc != 0) return rc;
    return removed > 0 ? 0 : USR_E_USER;
}

int USR_Create(UserEntry *entry) {
    return createAt(tablePath(), entry, false);
}

// ---- Settings and test seams ----

int USR_HashSecret(const char *secret, size_t length, char *field) {
    return hashField(secret, length, field) ? 0 : -1;
}

int USR_VerifySecret(const char *field, const char *secret, size_t length) {
    return field != nullptr && verifyHash(field, secret, length) ? 1 : 0;
}

int USR_SetHashCost(int k) {
    if (k < 1 || k > 25) return -1;
    gUsr.cost = k;
    return 0;
}

void USR_SetCache(int on) {
    gUsr.cacheOn = on != 0;
    gUsr.verified.clear();
    gUsr.patrons.clear();
}

uint64_t USR_HashCount() {
    return hashesVerified.load(std::memory_order_relaxed);
}

// ---- Patron verifications ----

int USR_PatronRemembered(long patron, const char *secret, size_t length, const char *storedHash,
                         int64_t now) {
    if (!gUsr.cacheOn || secret == nullptr || length == 0) return 0;
    auto it = gUsr.patrons.find(patron);
    if (it == gUsr.patrons.end()) return 0;
    // Too old, or the password changed since: forgotten.
    if (now < it->second.at || now - it->second.at >= USR_PATRON_MEMORY_S ||
        it->second.field != (storedHash != nullptr ? storedHash : "")) {
        gUsr.patrons.erase(it);
        return 0;
    }
    std::string digest = patronDigest(patron, secret, length, storedHash);
    if (digest.empty() || digest.size() != it->second.digest.size()) return 0;
    if (CRYPTO_memcmp(digest.data(), it->second.digest.data(), digest.size()) == 0) return 1;
    return 0;
}

void USR_PatronRemember(long patron, const char *secret, size_t length, const char *storedHash,
                        int64_t now) {
    if (!gUsr.cacheOn || secret == nullptr || length == 0) return;
    std::string digest = patronDigest(patron, secret, length, storedHash);
    if (digest.empty()) return;
    if (gUsr.patrons.size() >= USR_PATRON_MEMORY_MAX && gUsr.patrons.count(patron) == 0) {
        for (auto it = gUsr.patrons.begin(); it != gUsr.patrons.end();)
            it = now - it->second.at >= USR_PATRON_MEMORY_S ? gUsr.patrons.erase(it) : std::next(it);
        if (gUsr.patrons.size() >= USR_PATRON_MEMORY_MAX) {
            auto oldest = gUsr.patrons.begin();
            for (auto it = gUsr.patrons.begin(); it != gUsr.patrons.end(); ++it)
                if (it->second.at < oldest->second.at) oldest = it;
            gUsr.patrons.erase(oldest);
        }
    }
    gUsr.patrons[patron] = Module::Remembered{digest, storedHash != nullptr ? storedHash : "", now};
}

void USR_TestHook(void (*hook)(int stage)) {
    gUsr.hook = hook;
}
