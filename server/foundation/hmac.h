// Keyed message digest HMAC-MD5 (RFC 2104), as the mail client's login needs it.
#pragma once

/// The 16-byte HMAC-MD5 of text under key; a key longer than 64 bytes is replaced by its MD5.
void MD5_HMAC(const unsigned char *text, int textLen, const unsigned char *key, int keyLen,
              unsigned char digest[16]);
