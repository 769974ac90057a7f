// Text file conversion: Latin-1 to UTF-8, and through a translation table.
#pragma once

constexpr int UTL_E_FILE = -103; // a file cannot be opened
constexpr int UTL_E_WRITE = -16; // the output cannot be written, or a line cannot be translated

/// Copies the text lines of input (read in pieces of up to 255 characters) into output as
/// UTF-8. 0; -103 when either file cannot be opened; the copy stops at the first write error.
int UTL_File2UTF(const char *input, const char *output);
/// The same with lines of up to 4,095 characters through the translation table; -16 when the
/// table is not loaded, a line cannot be translated, or either file fails (the output is then
/// incomplete).
int UTL_TranslFile(const char *input, const char *output, const char *table);
