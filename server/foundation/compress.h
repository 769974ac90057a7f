// Run-length coder of message payloads, shared byte for byte with every client and peer.
//
// Compressed message, methods 1 and 2:
//   off  width  content
//     0      6  length L of the uncompressed message, decimal, zero-filled
//     6    ...  the coded body (a body of exactly L bytes is the message unchanged)
//
//   method  escape E          fill F
//     1     backslash (0x5C)  blank (0x20)
//     2     slash (0x2F)      digit zero (0x30)
//
// Coded body: E,1 stands for one E; E,n (n = 2..255) for n F bytes; every other byte for
// itself. A run of F that reaches the end of the message is not coded: the decoder fills up to
// L with F. A run of r F bytes is written as its remainder r mod 255 (1: one plain F; 2 or
// more: E and the remainder), then r div 255 pairs E,255. When coding would not make the body
// shorter than the message, the body is the message unchanged.
//
// Method 3: method 1, then method 2 over that result (prefix included); the outer prefix holds
// the method-1 length, the inner one L. Method 0 and any other value: the message unchanged,
// without a prefix.
//
// The leading-bytes forms copy the first `lead` bytes of the message unchanged behind the
// prefix and code the rest (clients and the server pass 0).
#pragma once

#include <cstdint>

// Receiving buffers of the server core, the method-3 intermediate buffer and the default
// capacity of a decompression destination.
constexpr int32_t CPR_BUFSIZE = 200000;
// Longest message the 6-digit prefix can describe.
constexpr int32_t CPR_MAX_LENGTH = 999999;
// Room CPR_Compress needs beyond the source length (method 3: two prefixes of 6 digits).
constexpr int32_t CPR_ROOM = 12;

// Refusals (negative results).
constexpr int32_t CPR_ERR_SHORT = -1;  // shorter than its 6-digit prefix (or leading bytes)
constexpr int32_t CPR_ERR_ROOM = -2;   // the message does not fit the destination
constexpr int32_t CPR_ERR_CODE = -3;   // the body does not decode to its length
constexpr int32_t CPR_ERR_LENGTH = -4; // compress: too long for the 6-digit prefix or method 3

/// Compresses length bytes of source into destination, which needs room for
/// length + CPR_ROOM bytes; returns the length of the result, or CPR_ERR_LENGTH (nothing
/// written) when the message is too long for the prefix (methods 1, 2) or for the
/// intermediate buffer (method 3).
int32_t CPR_Compress(const char *source, int32_t length, char *destination, int method);
/// As above, the first lead bytes copied unchanged behind the prefix.
int32_t CPR_Compress(const char *source, int32_t length, char *destination, int32_t lead,
                     int method);

/// Decompresses a received message into destination (capacity CPR_BUFSIZE); returns the
/// uncompressed length, or a negative CPR_ERR_ result with nothing written past the capacity.
int32_t CPR_Decompress(const char *source, int32_t length, char *destination, int method);
/// As above, with the first lead bytes of the body copied unchanged.
int32_t CPR_Decompress(const char *source, int32_t length, char *destination, int32_t lead,
                       int method);
/// As above, into a destination of capacity bytes. Every length the message names is checked
/// against the capacity and against the received body before anything is written.
int32_t CPR_Decompress(const char *source, int32_t length, char *destination, int32_t lead,
                       int method, int32_t capacity);

/// Writes the stored form of a message for method 1, 2 or 3: its prefixes and the message
/// unchanged (what the coder writes when coding would not shrink it; every decoder takes it
/// as it stands); other methods copy it without a prefix. Returns the length of the result,
/// or CPR_ERR_LENGTH when the prefixes cannot describe it. Room: length + CPR_ROOM bytes.
int32_t CPR_Store(const char *source, int32_t length, char *destination, int method);
