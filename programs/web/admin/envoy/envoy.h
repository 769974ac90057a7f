// Envoy: the XML request interface of outside systems. One CGI run per HTTP request: the
// operation `op` and its parameters become one batch command of the XML-interface family,
// sent to Server as request C9010 through the web programs' server call (envelope ";WAD;"),
// and the answer is an XML document ("text/xml; charset=UTF-8"), an error included; the run
// always ends with status 0.
//
// Reads ../etc/korvella.cfg: [XService] User and Password (the login of the reading
// operations), [Webapp] Application (the default language), [Communication] and [Webapp] Wait
// (the server call), [IpfilterENVOY] and [Ipfilter] (who may call: an address is served only
// when an Allowed pattern of either admits it and no Denied pattern refuses it).
//
// The writing operations (putrec, delrec, putbor) run only under the caller's own usr and pwd
// sent in a POST body; a login in a GET query is never used. So do the operations that answer
// patron data: getbor, and any operation on a base of a patron file (PAT, PRM, ADR, LOA, LOH,
// HLD, CSH, RMB, SDI, ESH, MEM).
#pragma once

#include <cstdint>

struct C9010Message;
struct DataBuffer;

// Results besides 0 (negative web message numbers).
constexpr int ENVOY_ERR_ACCESS = -99;     // configuration unreadable, address refused
constexpr int ENVOY_ERR_PARAM = -105;     // a required parameter missing, a value too long
constexpr int ENVOY_ERR_NOOP = -108;      // no op
constexpr int ENVOY_ERR_UNKNOWN = -109;   // op not in the table
constexpr int ENVOY_ERR_LOGIN = -121;     // a writing operation without the caller's login
constexpr int ENVOY_ERR_NOTXML = -122;    // reply data that is not well-formed XML
constexpr int ENVOY_ERR_PATRON = -128;    // patron data asked for without the caller's login
constexpr int ENVOY_ERR_REPLY = -1;       // the server refused the login or the command failed

/// Longest command line the parameters may make.
constexpr int ENVOY_LINE_MAX = 1000;
/// Longest value of one parameter: what the batch parser keeps for one.
constexpr int ENVOY_VALUE_MAX = 200;

/// One run: start, request, error element, finish. Always 0.
int ENVOY_Main();

/// Checks the caller's address, finds op and runs its handler. 0, or a negative number whose
/// error was recorded.
int ENVOY_Request();

/// The CGI parameter's value (exact name) or null; a name of the parameter table that the
/// request carries is appended to the command line with its key.
const char *ENVOY_Param(const char *name);

/// Appends ` KEY="value"` (inner double quotes doubled) to line (ENVOY_LINE_MAX characters at
/// most): 1 when written or not needed (missing or empty value), 0 when it did not fit.
int ENVOY_AddParm(char *line, const char *key, const char *value);

/// Sends the command line (with data, or none) as C9010; the reply goes into the caller's
/// reply, which it reads after the call. 0, -1 when the reply carries an error (recorded as a
/// service error), or the server call's error.
int ENVOY_Call(const char *data, C9010Message &reply);

