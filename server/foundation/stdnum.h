// Standard numbers: ISBN, ISSN and ISMN check digits and hyphenation, ISBN-13 to ISBN-10.
#pragma once

// Standard-number types of UTI_ISN.
constexpr int ISN_ISBN = 1;
constexpr int ISN_ISSN = 2;
constexpr int ISN_ISMN = 3;

// Findings of UTI_ISN, added together: 0 is a good number.
constexpr int ISN_MALFORMED = -1;
constexpr int ISN_BAD_HYPHENS = 1; // hyphenation or spacing not as prescribed
constexpr int ISN_BAD_CHECK = 2;   // check digit wrong

/// Checks the first len characters of text as a standard number of type (an ISBN of exactly 13
/// digits as ISBN-13); -1 malformed, else the sum of the findings above. Other types give 0.
int UTI_ISN(const char *text, int len, int type);
/// The 10-digit form (9 digits and the check character) of an ISBN-13 with the prefix 978, in a
/// static buffer that the next call overwrites; null when the text does not hold exactly 13
/// digits (hyphens ignored) or the prefix is not 978.
const char *UTI_ISN13to10(const char *text);
