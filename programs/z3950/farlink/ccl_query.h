// CCL queries for the toolkit: a CCL text becomes a type-1 (RPN) query or a scan term with a
// target's qualifier set, and a search query or a scan of the toolkit's client (ZOOM). The
// client takes only prefix (PQF) queries through its published calls, so the converted
// structures are handed to it in that form.
//
// Error texts (written into the caller's buffer, at most 200 characters, and printed to
// standard error as one line): "Bad CCL: %s" and "CCL ERROR: %s" with the toolkit's message
// for a parse error of a query or a scan term, "Couldn't convert from CCL to RPN",
// "Couldn't convert CCL to Scan term", and "Error reading CCL Table" when no qualifier set is
// given and the file CCLRULES of the current directory cannot be read (the text is then
// parsed with an empty set).
#pragma once

#include <yaz/ccl.h>
#include <yaz/nmem.h>
#include <yaz/z-core.h>
#include <yaz/zoom.h>

/// Room of an error buffer: the reply header's error text and its terminator.
constexpr int CCL_ERROR_ROOM = 201;

/// The RPN query of text built in mem, or null (the error in error, when not null).
Z_RPNQuery *p_query_ccl(NMEM mem, CCL_bibset bibset, const char *text, char *error);
/// The scan term of term built in mem, or null; attributeSet is set to Bib-1.
Z_AttributesPlusTerm *p_scan_ccl(NMEM mem, Odr_oid **attributeSet, CCL_bibset bibset,
                                 const char *term, char *error);
/// Makes query the RPN query converted from text: 0, or -1 when the conversion failed.
int ZOOM_query_ccl(ZOOM_query query, CCL_bibset bibset, const char *text, char *error);
/// A scan of the term on the connection (run to its end unless the connection is
/// asynchronous), or null when the conversion failed. The caller destroys the scan set.
ZOOM_scanset ZOOM_scan_ccl(ZOOM_connection connection, CCL_bibset bibset, const char *term,
                           char *error);
