// The cover service ([Covers]) and the SMS gateway ([SMSGate]): one HTTP/1.0 request each,
// on one connection that is closed again on every path. An empty address switches a service
// off. Parameters travel as a form POST body, or by GET in the place of the path's "%s" when
// the path holds "?" and "%s".
#pragma once

struct DataBuffer;

constexpr int SVC_E_CONNECT = -50; // no connection to the service
constexpr int SVC_E_ADDRESS = -51; // the address cannot be split or is not http
constexpr int SVC_SMS_MAX = 160;   // bytes of an SMS message after conversion to Latin-1

/// Empties out and asks the library's cover service (SourceURL, Method per library) whether
/// it has a cover of at least MinSize bytes for key: then out gets SourceURL with its first
/// "%s" replaced by the key as sent (percent-encoded), held within out's allocated size (the
/// key shortened to fit). 0 also without a cover or service; -51, -50 or the HTTP error.
int HTTP_CoverLookup(const char *key, DataBuffer *out);
/// Sends message (UTF-8, converted to Latin-1 and cut to 160 bytes) to receiver through the
/// gateway and appends the exchange to [SMSGate] Log. 0 when sent or when the gateway is off;
/// -51, -50 or the HTTP error.
int HTTP_SendSMS(const char *receiver, const DataBuffer *message);
/// Fills the record layer's hook of the cover lookup.
void HTTP_InstallServiceHooks();
