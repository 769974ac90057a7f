// The small text helpers the dialogs share: texts cut to a field's width, fixed-size character
// fields of the request records, the caller's buffers the dialogs fill, and an edit whose
// letters are kept in capitals.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

class UiWindow;

namespace dialogtext {

/// The text without its trailing blanks.
std::string TrimRight(std::string s);
/// The text's first width characters.
std::string Cut(std::string s, size_t width);
/// At most length characters of the text into buf, then a terminator (buf holds length + 1);
/// a null buf is left alone.
void CopyOut(const std::string &text, char *buf, size_t length);
/// The window's text cut to width; empty without a window.
std::string EditText(UiWindow *window, size_t width);
/// [section] key of the common ZadIvi.ini cut to width (at most 511 characters); empty when
/// missing.
std::string ZadIviValue(const char *section, const char *key, size_t width);

/// The text into the field, cut to fit before its terminator.
template <size_t N>
void Put(char (&field)[N], const std::string &text) {
    std::snprintf(field, N, "%s", text.c_str());
}

/// The field's text up to its first zero, never past its size.
template <size_t N>
std::string Get(const char (&field)[N]) {
    return std::string(field, ::strnlen(field, N));
}

}  // namespace dialogtext

/// The edit's ASCII letters turned into capitals, its selection kept; an edit already in
/// capitals, or none, is left alone.
void UpperCaseEditText(UiWindow *edit);
