// Conversions between Latin-1, UCS-2 and UTF-8, and Base64.
//
// Latin-1 here is ISO 8859-1 with one addition: the byte 0x80 stands for the euro sign U+20AC.
// UCS-2 text is a byte string of 16-bit values, high byte first, two bytes per character.
// UTF-8 is handled up to three-byte sequences (U+0000 to U+FFFF); longer ones are not decoded.
//
// Counts marked "in/out" hold the room in bytes on entry and the bytes written on return. A
// character is written only when it fits whole; conversions never fail: undecodable bytes are
// skipped, characters without a form in the target set dropped, and output stops at the room.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Single characters ----

/// The UCS-2 value of one Latin-1 byte (0x80 gives U+20AC); always consumes 1, returns 1.
int ISO_ChrToUni(unsigned char c, uint16_t *code);
/// Writes the Latin-1 form of code (U+0000-U+00FF, U+20AC as 0x80) to *out; 1, or 0 when none.
int UNI_ChrToIso(uint16_t code, char *out);
/// Writes the UTF-8 form of code (1 to 3 bytes) when it fits into *count (in/out); the bytes
/// written, 0 when it does not fit.
int UNI_ChrToUtf(uint16_t code, char *out, int *count);
/// Decodes the UTF-8 character at s, looking at no more than avail bytes: the sequence length
/// (1 to 3) with *code set, or -1 when the bytes there do not begin a decodable character.
int UTF_ChrToUnicode(const char *s, int avail, uint32_t *code);
/// UTF_ChrToUnicode storing the value as two bytes, high byte first, at out.
int UTF_ChrToUnichar(const char *s, int avail, unsigned char out[2]);

// ---- Strings of a given length (no terminator unless said) ----

/// Latin-1 to UCS-2; returns the bytes written, also in *outLen (in/out).
int ISO_StrToUni(const char *in, int inLen, unsigned char *out, int *outLen);
/// UCS-2 (inLen bytes) to Latin-1; characters without a Latin-1 form are dropped.
int UNI_StrToIso(const unsigned char *in, int inLen, char *out, int *outLen);
/// UCS-2 (inLen bytes) to UTF-8.
int UNI_StrToUtf(const unsigned char *in, int inLen, char *out, int *outLen);
/// UTF-8 to UCS-2; undecodable bytes are skipped one at a time.
int UTF_StrToUni(const char *in, int inLen, unsigned char *out, int *outLen);
/// UTF-8 to Latin-1, terminated (the terminator takes one byte of the room, *outLen excludes
/// it). May run in place (out == in): the output never outruns the input.
int UTF_StrToIso(const char *in, int inLen, char *out, int *outLen);
/// UTF_StrToIso with the room given by value; returns the bytes written.
int UTF_StrToIso(const char *in, int inLen, char *out, size_t room);
/// Latin-1 to UTF-8, terminated (the terminator takes one byte of the room).
int ISO_StrToUtf(const char *in, int inLen, char *out, int *outLen);

// ---- New buffers (from MEM_Alloc, freed by the caller with MEM_Free) ----

/// UTF-8 copy of *len Latin-1 bytes, terminated, in a buffer of 3 * *len + 1 bytes; *len becomes
/// the UTF-8 length. Null for length 0 or no memory.
char *ISO_DupToUtf(const char *text, int *len);
/// ISO_DupToUtf over a terminated text (null counts as empty, giving null).
char *ISO_StrDupUtf(const char *text);
/// Latin-1 copy of *len UTF-8 bytes, terminated, in a buffer of *len + 1 bytes; *len becomes the
/// Latin-1 length. Null for length 0 or no memory.
char *UTF_DupToIso(const char *text, int *len);
/// UTF_DupToIso over a terminated text.
char *UTF_StrDupIso(const char *text);
/// Converts the terminated Latin-1 text in buffer to UTF-8 in place, cut at a character boundary
/// to at most size bytes and terminated (the buffer holds size + 1 bytes); unchanged when no
/// memory.
void ISO_BufToUtf(char *buffer, int size);

// ---- Base64 (standard alphabet, "=" padding) ----

/// Encodes len bytes as text without terminator; *outLen in/out, whole groups of 4 characters
/// only while they fit. Returns 0.
int BASE64_Encode(const unsigned char *in, int len, char *out, int *outLen);
/// Decodes len characters; *outLen in/out. 0, or -1 when len is not a multiple of 4 (nothing
/// written) or a character is outside the alphabet (the groups before it stay decoded).
int BASE64_Decode(const char *in, int len, unsigned char *out, int *outLen);
