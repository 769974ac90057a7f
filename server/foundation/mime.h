// The mail encoders shared by the server's mail sender and the clients' message builder:
// RFC 2047 "Q" encoded words, quoted-printable lines (RFC 2045) and the checks that keep a
// value from ending a header line or an SMTP command. Base64 is BASE64_Encode (charset.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Longest encoded word RFC 2047 allows, "=?" to "?=" included.
constexpr size_t MIME_WORD_MAX = 75;

/// A text with no CR, LF or NUL: safe inside one header line or one command line.
bool MIME_HeaderSafe(std::string_view text);
/// A plain address: not empty, no control character, blank, "<", ">" or ";".
bool MIME_PlainAddress(std::string_view address);

/// The "Q" form of one byte: blank as "_", "=", "?", "_", controls, DEL and bytes of 0x80 and
/// more as "=XX"; any other byte as itself.
std::string MIME_QByte(unsigned char c);

/// One encoded word "=?charset?Q?...?=" of at most maxLength characters from the front of text;
/// *used receives the number of bytes it holds. With utf8 set a multi-byte character is never
/// split. At least one character is taken when even one does not fit, so the caller advances.
std::string MIME_QEncodedWord(std::string_view text, std::string_view charset, size_t maxLength,
                              bool utf8, size_t *used);
/// The whole text as encoded words of at most MIME_WORD_MAX characters each, in order; a
/// charset utf-8 (any case) keeps characters whole.
std::vector<std::string> MIME_QEncodedWords(std::string_view text, std::string_view charset);

/// One text line (without its line end) as quoted-printable lines of at most 76 characters:
/// every line but the last ends with the soft break "="; "=", controls, DEL, bytes of 0x80 and
/// more, and a blank or tab at the end are encoded.
std::vector<std::string> MIME_QuotedPrintable(std::string_view line);
