// Lectern's searches: each search form's find text, its request to Server, the session values
// the result pages read afterwards, and the messages when nothing was found.
//
// A find text or field term longer than Server reads (500 characters) is refused (-149), never
// cut; an operator other than AND, OR or NOT is refused (-105 naming its field); every "SET="
// of a find text must name a set this session was given (-151); a BASE is searched only when
// it is a library of the catalogue (-105 naming BASE).
#pragma once

#include <string>

/// Longest find text and field term Server reads.
constexpr size_t FIND_QUERY_MAX = 500;
/// A find text or term too long for Server (a message of its own).
constexpr int FIND_ERR_TOOLONG = -149;
/// Nothing found (shown on the page before), and nothing left after a filter or facet.
constexpr int FIND_MSG_NOHITS = -160;
constexpr int FIND_MSG_NOFILTER = -164;
/// No base named on the multi-base form.
constexpr int FIND_ERR_NOBASE = -145;

int FIND_Simple();
int FIND_FixField();
int FIND_Expert();
int FIND_Filter();
int FIND_Facet();
int FIND_Komplex();
int FIND_MultiServ();
int FIND_Linked();
/// "/find-scan": the records of the index entry SEQ.
int FIND_ScanSeq();
int FIND_ScanSequence(long sequence);

/// The find text of the fields F<n>/V<n> with C<n>, C<n+1> and O<n-1>; 0, or -105 (an
/// operator refused) or -149 (too long), recorded.
int FIND_BuildQuery(std::string &text);
/// 1 when code is in the SearchTerms list of key (three upper-case letters or a comma end a
/// code; other characters are skipped).
int FIND_TermListed(const char *key, const char *code);
/// The words of the V pairs (none with * ? > < =), split at blanks and punctuation, of three
/// characters or more, joined by ",".
std::string FIND_Words();
/// -151 (recorded) when the text names by "SET=" a set this session was not given, else 0.
int FIND_CheckSets(const std::string &text);
int FIND_ScanField(int n);
int FIND_Spelling(const char *value);
int FIND_PreSort(long hits);
