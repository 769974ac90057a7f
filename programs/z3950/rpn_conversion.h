// RPN queries into Server's find text, and scan terms into Server's scan code and start term.
//
// The find text: index code, "=(", value, ")"; operands joined by " AND ", " OR ", " NOT ";
// every boolean node below the top in parentheses; a result set as "SET=" and Server's set
// number. Bib-1 use attributes map to the library's index codes through the rules of the
// association's profile (database_profiles.h); every refusal is a Bib-1 diagnostic code.
//
// A term with a word that Server's find syntax would read as syntax (one holding "(", ")", a
// double quote, "=", "<" or ">", or the words AND, OR, NOT in any letter case) is written in
// double quotes as a whole, inner quotes doubled, so that it is only ever searched for (Server
// reads a quote only where a value begins); words joined with AND are quoted one by one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <yaz/proto.h>

struct AssociationProfile;

/// Words of a term and characters of a word.
constexpr int RPNC_MAX_WORDS = 100;
constexpr int RPNC_MAX_WORD = 98;
/// Longest term the converter takes, and longest joined value of a term.
constexpr int RPNC_MAX_TERM = 999;
constexpr int RPNC_MAX_JOINED = 990;

/// Selects the database (ZPROF_SetBase; its code is returned) and converts the query into the
/// find text (at most size-1 characters) and the adjacency flag 'N' or 'Y': 0 or a Bib-1 code.
/// A find text that does not fit is refused with 11, never cut.
int RPNC_Find(AssociationProfile *profile, char *text, size_t size, char *adjacency,
              const char *database, const Z_RPNQuery *query);
/// Selects the database and turns a scan term into the index code (at most five characters and
/// the terminator) and the term as sent (cut to size-1): 0 or a Bib-1 code.
int RPNC_Scan(AssociationProfile *profile, char *term, size_t size, char *code,
              const char *database, const Z_AttributesPlusTerm *start);
/// Splits a term at blanks into at most RPNC_MAX_WORDS words of at most RPNC_MAX_WORD
/// characters; the character that would pass either limit ends the split (the words so far,
/// the cut one included, are kept) with the warning "String too long".
std::vector<std::string> RPNC_SplitWords(const std::string &term);
