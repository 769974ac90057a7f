// Sealed values and counted-value files (sealed_values.h).
#include "client/core/sealed_values.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kMagic[] = "KVS1";
constexpr size_t kMagicSize = 4, kNonce = 12, kTag = 16, kKey = 32;

std::string ConfigFolder() {
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/korvella";
    const char *home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return "";
    return std::string(home) + "/.config/korvella";
}

// The folder of the key: made 0700 when missing; an existing one must be this user's folder.
bool UsableFolder(const std::string &folder) {
    if (folder.empty()) return false;
    std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);  // $HOME/.config may not exist yet
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(folder.c_str(), 0700) == 0;
}

bool ReadKey(const std::string &path, unsigned char key[kKey]) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
              (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKey) &&
              ::read(fd, key, kKey) == static_cast<ssize_t>(kKey);
    ::close(fd);
    return ok;
}

// The user's key, made on first use.
bool UserKey(unsigned char key[kKey]) {
    std::string folder = ConfigFolder();
    if (!UsableFolder(folder)) return false;
    std::string path = folder + "/login.key";
    if (ReadKey(path, key)) return true;
    if (RAND_bytes(key, static_cast<int>(kKey)) != 1) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return ReadKey(path, key);  // made meanwhile by a sibling
    bool ok = ::write(fd, key, kKey) == static_cast<ssize_t>(kKey);
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

struct Cipher {
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~Cipher() { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

std::string UserSealKeyPath() {
    std::string folder = ConfigFolder();
    return folder.empty() ? "" : folder + "/login.key";
}

bool SealValue(const std::string &value, const std::string &label, std::string &sealed) {
    sealed.clear();
    unsigned char key[kKey];
    if (!UserKey(key)) return false;
    std::string out(kMagicSize + kNonce + value.size() + kTag, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    std::memcpy(bytes, kMagic, kMagicSize);
    Cipher c;
    int n = 0;
    bool ok = c.ctx != nullptr && RAND_bytes(bytes + kMagicSize, kNonce) == 1 &&
              EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key, bytes + kMagicSize) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &n,
                                reinterpret_cast<const unsigned char *>(label.data()),
                                static_cast<int>(label.size())) == 1 &&
              EVP_EncryptUpdate(c.ctx, bytes + kMagicSize + kNonce, &n,
                                reinterpret_cast<const unsigned char *>(value.data()),
                                static_cast<int>(value.size())) == 1 &&
              EVP_EncryptFinal_ex(c.ctx, bytes + kMagicSize + kNonce + n, &n) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTag),
                                  bytes + kMagicSize + kNonce + value.size()) == 1;
    OPENSSL_cleanse(key, kKey);
    if (ok) sealed.swap(out);
    return ok;
}

int OpenSealedValue(const std::string &sealed, const std::string &label, std::string &value) {
    value.clear();
    if (sealed.size() < kMagicSize + kNonce + kTag || sealed.compare(0, kMagicSize, kMagic) != 0)
        return 0;
    unsigned char key[kKey];
    if (!UserKey(key)) return -1;
    const auto *bytes = reinterpret_cast<const unsigned char *>(sealed.data());
    size_t length = sealed.size() - kMagicSize - kNonce - kTag;
    std::string out(length, '\0');
    unsigned char tag[kTag];
    std::memcpy(tag, bytes + kMagicSize + kNonce + length, kTag);
    Cipher c;
    int n = 0;
    bool ok = c.ctx != nullptr &&
              EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key, bytes + kMagicSize) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &n,
                                reinterpret_cast<const unsigned char *>(label.data()),
                                static_cast<int>(label.size())) == 1 &&
              EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                                bytes + kMagicSize + kNonce, static_cast<int>(length)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTag), tag) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char *>(out.data()) + n, &n) == 1;
    OPENSSL_cleanse(key, kKey);
    if (!ok) {
        OPENSSL_cleanse(out.data(), out.size());
        return -1;
    }
    value.swap(out);
    return 1;
}

bool ReadCountedValues(const std::string &path, std::vector<std::string> &values) {
    values.clear();
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    bool ok = true;
    for (;;) {
        char count[3];
        size_t got = std::fread(count, 1, 3, f);
        if (got == 0) break;
        if (got != 3 || count[0] < '0' || count[0] > '9' || count[1] < '0' || count[1] > '9' ||
            count[2] < '0' || count[2] > '9') {
            ok = false;
            break;
        }
        size_t n = static_cast<size_t>((count[0] - '0') * 100 + (count[1] - '0') * 10 + count[2] - '0');
        std::string value(n, '\0');
        if (std::fread(value.data(), 1, n, f) != n) {
            ok = false;
            break;
        }
        values.push_back(std::move(value));
    }
    std::fclose(f);
    return ok;
}

bool WriteCountedValues(const std::string &path, const std::vector<std::string> &values) {
    ::unlink(path.c_str());
    std::string data;
    for (const auto &v : values) {
        if (v.size() > 999) return false;
        char count[4];
        std::snprintf(count, sizeof count, "%03zu", v.size());
        data += std::string(count, 3) + v;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    ok = ::close(fd) == 0 && ok;
    OPENSSL_cleanse(data.data(), data.size());
    if (!ok) ::unlink(path.c_str());
    return ok;
}
