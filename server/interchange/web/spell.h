// The spelling service: suggestions for a search query from the HTTP service that section
// [Spell] names (SuggestionURL, Params, Wait, NonBlock). The service's reply is reduced to
// its text by the style sheet "strip".
#pragma once

struct DataBuffer;

constexpr int SPELL_E_ADDRESS = -51; // the service address cannot be split or is not http
constexpr int SPELL_E_CONNECT = -50; // no connection to the service

/// Empties out and, when a service is configured, asks it for suggestions on query: Params
/// with its first "%s" replaced by the query, percent-encoded, sent by GET in the place of the
/// address's "%s" (when the address holds "?" and "%s"), else as the body of a form POST.
/// 0 (also without a service: out empty), -51, -50, the HTTP client's error or the
/// transformation's; out ends with a zero byte.
int HTTP_Suggestion(const char *query, DataBuffer *out);
