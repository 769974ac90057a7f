// The web programs' run: form input and URLs, cookies, library and language settings,
// content slots and the mobile decision.
//
// Form input: POST reads CONTENT_LENGTH bytes of standard input, GET takes QUERY_STRING. The
// text is split into pairs at "=" and "&" before decoding, so encoded "&" and "=" stay inside
// names and values: "a&b=c" is one pair named "a&b", a last piece without "=" is dropped, and
// a text without any "=" is one pair named by the whole text, without value.
//
// Configuration (the main set): [WebApp] Translate (HTML translation table), Servroot,
// Whoami, Application (default language); [Common] Library; [Names<lang>]; [Mobiles] Agent.
#pragma once

#include <string>
#include <string_view>

struct DataBuffer;

// One form pair: decoded name and value (null for a pair without "=").
struct FormPair {
    char *name;
    char *value;
};

// Size of the URL buffers (longer values are cut to one byte less).
constexpr int WWW_URL_SIZE = 1024;

// ---- Form input ----

/// Reads the form input into pairs, then loads the HTML translation table and computes the
/// root and script URLs. 0, -100, -101, -102, -103 or -104 (pairs read so far stay); -118
/// with no pairs at all for input past [WebApp] MaxInput bytes (2,000,000; a body that long is
/// not read) or MaxPairs pairs (5,000).
int WWW_ReadPairs();
/// Frees pairs, buffers and the translation table; returns p.
void *WWW_ClearPairs(void *p);
/// The pair at *index (from 0) into name and value, and *index + 1; -106 past the last one.
int WWW_GetNextPair(char **name, char **value, int *index);
/// The value of the first pair whose name equals name with trailing blanks ignored; null when
/// none (a null name is recorded as -105).
char *WWW_GetValByName(const char *name);
/// The first non-empty value of a pair named exactly name; null when none.
char *WWW_LookFor(const char *name);
/// The input as received, or null.
const char *WWW_GetBuff();
/// Takes over text (allocated with MEM_Alloc) as the new input and parses it; returns text.
char *WWW_PutBuff(char *text);
/// Decodes form encoding in place ("+" and "%XX"); returns text (null gives null).
char *WWW_ConvInput(char *text);
/// Replaces *textptr by a new text (MEM_Alloc, freed by the caller) ready for HTML: through
/// the translation table when one is loaded, else with &, <, >, " and ' escaped; then every
/// "##" becomes "<br>". -105 for a null or empty text, -102 when translation or memory fails.
int WWW_ConvOutput(char **textptr);
/// URL-encodes in into out (initialised here). Mode 2 copies; mode 1 keeps names with their
/// "=" and encodes values; any other mode encodes all but letters and digits. Apostrophes are
/// dropped. out ends with a counted zero byte. Returns in.
DataBuffer *WWW_EncodeUrl(DataBuffer *in, DataBuffer *out, int mode);

// ---- Output escaping ----

// Where a value enters a page.
enum WwwContext {
    WWW_HTML_TEXT, // between tags
    WWW_HTML_ATTR, // an attribute value in double or single quotes
    WWW_URL_PART,  // a name or value of a URL's query (inside an attribute it needs no more)
};

/// The one escaping of the web programs' pages: value as it may stand in the context. Text and
/// attribute: &, <, > and both quotes as entities; a URL part: every byte but letters and digits
/// as %XX. Applied at output only: what is stored stays as it came.
std::string WWW_Escape(std::string_view value, WwwContext context);

// ---- Cookies and URLs ----

/// A new copy (MEM_Alloc) of HTTP_COOKIE, or null when absent or empty.
char *WWW_GetCookies();
/// The value of the cookie of exactly that name, or null; valid for the rest of the run.
const char *WWW_GetCookieByName(const char *name);
/// The script URL; "" before WWW_ReadPairs.
const char *WWW_Whoami();
/// The server root URL; "" before WWW_ReadPairs.
const char *WWW_Root();

// ---- Library and language ----

/// The language in lower case (session LANGUAGE, else [WebApp] Application), prefixed by
/// prefix when one is given (static buffer).
const char *WWW_Language(const char *prefix);
/// The library code (session POOL, else [Common] Library), at most five characters.
const char *WWW_Library();
/// The display name of code from section "Names" + language, converted from Latin-1; the
/// code itself when not configured; "" for a null or empty code.
const char *WWW_Longname(const char *code);
/// "%c_%s" of the library letter and name; name itself when the library code is empty.
const char *WWW_LibPrefix(const char *name);
/// key of section + library letter when non-empty, else key of section; never null.
const char *WWW_LibConfig(const char *section, const char *key);

// ---- Content slots ----

/// Sets slot n to text, written through the HTML conversion. 0 or -102.
int WWW_AddContent(int n, const char *text);
/// Sets slot n to text, written unchanged. 0 or -102.
int WWW_AddRawContent(int n, const char *text);
/// The text of slot n; null when missing or empty.
const char *WWW_GetContent(int n);
/// 1 when slot n is written through the HTML conversion, else 0.
int WWW_ContentTranslated(int n);
/// Frees every slot; returns a.
void *WWW_FreeContent(void *a);

// ---- Mobile clients ----

/// 1 when mobile pages are to be used: FORCE_MOBILE of the session when set, else the first
/// matching [Mobiles] Agent pattern (POSIX extended) over HTTP_USER_AGENT, decided once.
int WWW_IsMobile();
