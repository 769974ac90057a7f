// Numbered web message texts, one Latin-1 file per language.
//
// File format (lines read in pieces of at most 253 characters; a carriage return ends a
// line's text):
//   "*..."          comment
//   "    text"      four blanks: continues the message before it with text
//   "nnn text"      starts message nnn (decimal at the start); its text from the 5th character
// The file of a language is the key of the language's code in section WebMessage, or in
// MobileMessage for a mobile client.
#pragma once

// Longest message text before conversion, and longest converted result.
constexpr int TXT_TEXT_MAX = 1023;
constexpr int TXT_RESULT_MAX = 2047;

/// A non-empty lang becomes the message language (kept by reference); returns lang.
const char *TXT_Lang(const char *lang);
/// The message language: the last one set, else the configured [WebApp] Application.
const char *TXT_Language();
/// Message |n| of the message language converted for output; "" when there is none. Static
/// buffer, overwritten by the next call.
const char *TXT_Get(int n);
