// The client's names for the message formats it shares byte for byte with Server: the
// run-length compression, the channel encryption (type 1 the block scrambler, type 2 DES), the
// scrambled form of stored values, and the DES key of des_key.dat. The formats themselves are
// the foundation's (server/foundation/compress.h, crypt.h); these are thin wrappers over it.
//
// Stored-value form (stationid.dat, the older password.dat):
//   a text of up to 48 bytes, its length rounded up to a multiple of 4 with zero bytes, the
//   whole scrambled as one block of that length (48 is the longest rounded length one block of
//   50 holds; a longer text is cut).
//
// des_key.dat (data root/vembacom/tab): its first line is the key text; at most 7 characters
// are taken, the 8-byte key completed with zero bytes.
#pragma once

#include <cstdint>
#include <string>

/// Capacity of the client's message buffers: the largest payload a reply may decode to.
constexpr int32_t kMessageBufferSize = 100012;

/// The run-length coder of requests and replies (methods 0 to 3).
class RunLengthCoder {
public:
    /// Codes length bytes of source into out (room: length + 12), the first lead bytes copied
    /// unchanged; the coded length, or a negative result when the message is too long.
    int32_t CompressMessage(const char *source, int32_t length, char *out, int32_t lead,
                            int method);
    /// Decodes into out, which holds kMessageBufferSize bytes; the decoded length, or a
    /// negative result (nothing written past the capacity) when the message names more or does
    /// not decode to its length.
    int32_t DecompressMessage(const char *source, int32_t length, char *out, int32_t lead,
                              int method);
};

/// Channel encryption by type: 1 the block scrambler, 2 DES under the key text, any other a
/// copy. out holds outSize bytes; outLength is the produced length (0 on failure). 0, or
/// nonzero when the message cannot be encrypted: then nothing may be sent. Type 2 with an empty
/// key text fails (an all-zero key protects nothing).
int EncryptMessage(const char *keyText, const char *source, int32_t length, char *out,
                   int32_t &outLength, int32_t outSize, int type);
/// The reverse for a received message; every length it names is checked against outSize and
/// the received bytes.
int DecryptMessage(const char *keyText, const char *source, int32_t length, char *out,
                   int32_t &outLength, int32_t outSize, int type);

/// Type 1: the length as 6 digits, then 50-byte scrambled blocks (the last completed with zero
/// bytes); outLength = 6 + 50 * blocks. 0, or nonzero when it passes outSize.
int ScrambleMessage(const char *source, int32_t length, char *out, int32_t &outLength,
                    int32_t outSize);
/// The reverse; outLength from the 6-digit prefix (out receives whole blocks).
int UnscrambleMessage(const char *source, int32_t length, char *out, int32_t &outLength,
                      int32_t outSize);

/// The stored-value form of the text into out (at least 48 bytes); outLength its length.
void ScrambleValue(const char *text, char *out, int &outLength);
/// The reverse: works on length rounded up to a multiple of 4 (stored holds that many bytes),
/// sets length to it and terminates text after it (text holds length + 1 bytes, at most 49).
void UnscrambleValue(const char *stored, int &length, char *text);
/// The text of a stored value of at most 48 bytes (a zero-padded copy unscrambled), up to its
/// first zero byte; false and text empty for a longer one. The work buffer is wiped.
bool UnscrambleStoredValue(const std::string &stored, std::string &text);

/// Single DES in ECB mode for encryption type 2 (8-digit length, then 8-byte blocks). The key
/// schedule is made once per key text, without parity or weak-key checks.
class DesMessageCipher {
public:
    /// 0; 1 for an empty message; 2 when outSize is below 8 + 8 * blocks; 3 when the key fails.
    int Encrypt(const char *keyText, const char *data, int32_t length, char *out,
                int32_t &outLength, int32_t outSize);
    /// 0; 1 for an empty message; 2 when the blocks pass outSize; 4 when the bytes after the
    /// prefix are not the blocks it names.
    int Decrypt(const char *keyText, const char *data, int32_t length, char *out,
                int32_t &outLength, int32_t outSize);
};

/// The DES key text: 8 bytes, at most 7 characters and a zero byte after them.
class DesKeyHolder {
public:
    DesKeyHolder() { Clear(); }
    ~DesKeyHolder() { Clear(); }
    DesKeyHolder(const DesKeyHolder &) = delete;
    DesKeyHolder &operator=(const DesKeyHolder &) = delete;
    void Clear();
    /// Reads the first line of des_key.dat from the common folder of the data root; true when
    /// it gave a key of at least one character (else the key is empty).
    bool Load();
    /// Takes the key from a line of text as Load does.
    void SetFromLine(const char *line);
    const char *Text() const { return key_; }
    bool Empty() const { return key_[0] == '\0'; }

private:
    char key_[8];
};

/// Installs the scrambler table of [Main] ScrambleKey (common ini): 100 hexadecimal digits, as
/// Server's key; empty or missing keeps the built-in table. 0, or nonzero for a malformed key
/// (the table in use is then left as it was). The key is never logged or shown.
int ApplyScrambleKeySetting();
