// Compression with zlib: whole buffers in the zlib format, whole files in the gzip format.
#pragma once

/// zlib's one-call compression at the default level; *dstLen is the room on entry and the
/// compressed length on return. 0, or zlib's negative code (-5 when the room is too small).
int ZIP_MemCompress(unsigned char *dst, unsigned long *dstLen, const unsigned char *src,
                    unsigned long srcLen);
/// zlib's one-call decompression; *dstLen in/out as above. 0, or zlib's negative code.
int ZIP_MemDecompress(unsigned char *dst, unsigned long *dstLen, const unsigned char *src,
                      unsigned long srcLen);
/// Writes the gzip form of the plain file; 0, -2 the plain file cannot be opened, -5 the gzip
/// file cannot be created or a read or write falls short.
int ZIP_FileCompress(const char *plainPath, const char *gzipPath);
/// Restores the plain file (created or truncated, permissions 0664) from the gzip file; 0, -5 the
/// gzip file cannot be opened or a read or write fails, -2 the plain file cannot be created.
int ZIP_FileUnCompress(const char *gzipPath, const char *plainPath);

// Results of the restoring form below that tells its failures apart.
constexpr int ZIP_ERR_PLAIN = -2; // the plain file cannot be created
constexpr int ZIP_ERR_GZIP = -3;  // the gzip file cannot be opened
constexpr int ZIP_ERR_IO = -5;    // reading the compressed data or writing the plain file failed

/// As above, the plain file created with the given permissions (before the umask); with text
/// set every LF is written as CR LF. 0, ZIP_ERR_GZIP, ZIP_ERR_PLAIN or ZIP_ERR_IO.
int ZIP_FileUnCompress(const char *gzipPath, const char *plainPath, int permissions, bool text);
