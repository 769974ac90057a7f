// Buffer and file compression through zlib.
#include "server/foundation/gzip.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>

namespace {

constexpr int kChunk = 64 * 1024;
constexpr int kNoPlain = -2;
constexpr int kGzipFailed = -5;

// Closes a descriptor when the owner leaves.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// Reads up to n bytes, retrying after signals; the count read, 0 at the end, -1 on error.
ssize_t ReadSome(int fd, unsigned char *buf, size_t n) {
    for (;;) {
        ssize_t got = read(fd, buf, n);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Writes all n bytes; false when a write fails.
bool WriteAll(int fd, const unsigned char *buf, size_t n) {
    while (n > 0) {
        ssize_t put = write(fd, buf, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        buf += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

} // namespace

int ZIP_MemCompress(unsigned char *dst, unsigned long *dstLen, const unsigned char *src,
                    unsigned long srcLen) {
    uLongf len = *dstLen;
    int rc = compress2(dst, &len, src, srcLen, Z_DEFAULT_COMPRESSION);
    if (rc == Z_OK) *dstLen = len;
    return rc;
}

int ZIP_MemDecompress(unsigned char *dst, unsigned long *dstLen, const unsigned char *src,
                      unsigned long srcLen) {
    uLongf len = *dstLen;
    int rc = uncompress(dst, &len, src, srcLen);
    if (rc == Z_OK) *dstLen = len;
    return rc;
}

int ZIP_FileCompress(const char *plainPath, const char *gzipPath) {
    if (plainPath == nullptr || gzipPath == nullptr) return kNoPlain;
    Fd plain{open(plainPath, O_RDONLY)};
    if (plain.fd < 0) return kNoPlain;
    gzFile gz = gzopen(gzipPath, "wb");
    if (gz == nullptr) return kGzipFailed;
    static unsigned char buf[kChunk];
    int rc = 0;
    for (;;) {
        ssize_t got = ReadSome(plain.fd, buf, sizeof buf);
        if (got == 0) break;
        if (got < 0 || gzwrite(gz, buf, static_cast<unsigned>(got)) != static_cast<int>(got)) {
            rc = kGzipFailed;
            break;
        }
    }
    // The trailer is written at close, so a failing close is a short write too.
    if (gzclose(gz) != Z_OK && rc == 0) rc = kGzipFailed;
    return rc;
}

int ZIP_FileUnCompress(const char *gzipPath, const char *plainPath) {
    int rc = ZIP_FileUnCompress(gzipPath, plainPath, 0664, false);
    return rc == ZIP_ERR_GZIP ? kGzipFailed : rc;
}

int ZIP_FileUnCompress(const char *gzipPath, const char *plainPath, int permissions, bool text) {
    if (gzipPath == nullptr || plainPath == nullptr) return ZIP_ERR_GZIP;
    gzFile gz = gzopen(gzipPath, "rb");
    if (gz == nullptr) return ZIP_ERR_GZIP;
    Fd plain{open(plainPath, O_WRONLY | O_CREAT | O_TRUNC, static_cast<mode_t>(permissions))};
    if (plain.fd < 0) {
        gzclose(gz);
        return kNoPlain;
    }
    static unsigned char buf[kChunk];
    // Text mode: a piece of n bytes grows to at most 2n.
    static unsigned char lines[2 * kChunk];
    int rc = 0;
    for (;;) {
        int got = gzread(gz, buf, sizeof buf);
        if (got == 0) break;
        if (got < 0) {
            rc = kGzipFailed;
            break;
        }
        const unsigned char *piece = buf;
        size_t n = static_cast<size_t>(got);
        if (text) {
            size_t out = 0;
            for (size_t i = 0; i < n; ++i) {
                if (buf[i] == '\n') lines[out++] = '\r';
                lines[out++] = buf[i];
            }
            piece = lines;
            n = out;
        }
        if (!WriteAll(plain.fd, piece, n)) {
            rc = kGzipFailed;
            break;
        }
    }
    // A file cut in the middle of its stream reads like a short one; only the close tells.
    if (gzclose(gz) != Z_OK && rc == 0) rc = kGzipFailed;
    return rc;
}
