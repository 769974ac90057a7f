// Channel encryption of message payloads and the short-text scrambler of stored passwords,
// shared byte for byte with every client.
//
// Type 1, block scrambler:
//   off  width  content
//     0      6  length n of the plain message, decimal, zero-filled
//     6    ...  ceil(n / 50) blocks of 50 scrambled bytes; the last plain block completed with
//               zero bytes before it is scrambled ("000000" alone for an empty message)
//   Scrambling a block of n bytes with the 50-byte key K:
//     out[0] = in[0] ^ K[0];  out[i] = in[i] ^ K[i] ^ out[i - 1]  (i = 1 .. n - 1)
//
// Type 2, DES:
//   off  width  content
//     0      8  length n of the plain message, "%8.8d"
//     8    ...  ceil(n / 8) blocks of 8 bytes, each plain block encrypted on its own with single
//               DES in electronic code book mode under one key; the last plain block completed
//               with zero bytes
//   Key: the first 8 bytes of the key text as they stand, a shorter text completed with zero
//   bytes; parity and weak keys are not checked.
//
// Type 0 leaves the message unchanged; any other type yields an empty message.
//
// The scrambler key is a setting: the built-in table is used until CRY_SetKey installs
// another one (the server takes it from the configuration, section Communication, key
// ScrambleKey: 100 hexadecimal digits). Keys and passwords are never printed.
#pragma once

#include <cstdint>

// Destination capacity of the channel layer (the server core's message buffers).
constexpr int32_t ENC_BUFSIZE = 200000;

// Bytes of a scrambler block, and of its key.
constexpr int CRY_BLOCK = 50;

// Refusals of the scrambler and of types 0 and 1 (negative results).
constexpr int CRY_ERR_KEY = -1;    // CRY_SetKey: the text is not 100 hexadecimal digits
constexpr int CRY_ERR_ROOM = -2;   // the result does not fit the destination's capacity
constexpr int CRY_ERR_BODY = -3;   // the blocks do not match the length prefix
constexpr int CRY_ERR_LENGTH = -4; // the message is too long for the 6-digit prefix

// Results of the DES message form.
constexpr int DES_OK = 0;
constexpr int DES_ERR_EMPTY = 1; // length below 1
constexpr int DES_ERR_ROOM = 2;  // capacity too small for the result
constexpr int DES_ERR_KEY = 3;   // no key schedule could be made
constexpr int DES_ERR_BODY = 4;  // the blocks do not match the length prefix

// ---- Channel encryption ----

/// Encrypts length bytes of source into destination by type (0 none, 1 block scrambler,
/// 2 DES under key, the key text); out length is set to 0 first and to the result's length on
/// success. 0, a CRY_ERR_ result (types 0, 1) or a DES_ result (type 2); other types write
/// nothing and give 0.
int ENC_Encrypt(const char *source, int32_t length, char *destination, int32_t &outLength,
                int type, const char *key, int32_t capacity = ENC_BUFSIZE);
/// The reverse of ENC_Encrypt for a received message; every length it names is checked
/// against the capacity and against the received bytes before anything is written.
int ENC_Decrypt(const char *source, int32_t length, char *destination, int32_t &outLength,
                int type, const char *key, int32_t capacity = ENC_BUFSIZE);

// ---- Block scrambler ----

/// Type-1 form of length bytes: out length = 6 + 50 * ceil(length / 50). 0, CRY_ERR_ROOM when
/// that passes capacity, CRY_ERR_LENGTH above 999999 bytes (nothing written, out length 0).
int CRY_EncryptBuf(const char *source, int32_t length, char *destination, int32_t &outLength,
                   int32_t capacity = ENC_BUFSIZE);
/// The reverse: out length = the 6-digit prefix, the blocks descrambled into destination as
/// whole blocks (up to 49 bytes of padding beyond the plain length). A message shorter than its
/// prefix reads as length 0. CRY_ERR_BODY when the bytes after the prefix are not exactly the
/// blocks the prefix needs, CRY_ERR_ROOM when they pass capacity.
int CRY_DecryptBuf(const char *source, int32_t length, char *destination, int32_t &outLength,
                   int32_t capacity = ENC_BUFSIZE);
/// Scrambles a terminated text (at most 50 bytes used) as one block of its length into
/// destination, the same number of bytes, no terminator.
void CRY_Encrypt(const char *text, char *destination);
/// The reverse; the length is taken up to the first zero byte (at most 50), so a scrambled
/// text is usable only when none of its bytes is zero. No terminator is written.
void CRY_Decrypt(const char *scrambled, char *destination);
/// Scrambles the first length bytes of source (at most 50 taken, zero bytes included) as one
/// block into destination, the same number of bytes; the form of stored values whose length
/// is kept beside them.
void CRY_EncryptBlock(const char *source, int length, char *destination);
/// The reverse of CRY_EncryptBlock for length bytes (at most 50).
void CRY_DecryptBlock(const char *scrambled, int length, char *destination);
/// Installs the scrambler key from configuration text: 100 hexadecimal digits (blanks around
/// them ignored). A null or empty text restores the built-in table. 0, or CRY_ERR_KEY with the
/// key in use unchanged.
int CRY_SetKey(const char *text);

// ---- DES message form (des.cpp) ----

/// Encrypts length bytes into destination (which may be source itself); out length =
/// 8 * ceil(length / 8) + 8. DES_ERR_EMPTY for length below 1, DES_ERR_ROOM when capacity is
/// below that length; out length stays 0 on failure. The key schedule is kept with a copy of
/// the key text (at most 99 characters) until a different text arrives.
int DES_Encrypt(const char *key, const char *source, int32_t length, char *destination,
                int32_t &outLength, int32_t capacity);
/// Decrypts a received message into destination (which may be source itself) from its start;
/// out length = the 8-digit prefix. DES_ERR_EMPTY for length below 1, DES_ERR_BODY when the
/// bytes after the prefix are not exactly the blocks the prefix needs, DES_ERR_ROOM when those
/// blocks pass capacity.
int DES_Decrypt(const char *key, const char *source, int32_t length, char *destination,
                int32_t &outLength, int32_t capacity);

/// Trace form of an 8-byte key: 24 characters, two characters and a blank per byte, in one of
/// ten result slots used in turn. The bytes are masked ("**"): a key is never shown.
const char *key2hex(const unsigned char *key);
