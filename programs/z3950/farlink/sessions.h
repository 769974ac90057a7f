// Target sessions of the gateway: one Z39.50 connection (the toolkit's ZOOM client) per
// target and client. A request names its target by the library code of its header, which is
// also the name of the target's section in farlink.cfg; the client is its web session id,
// else its address. Sessions are opened with the section's settings, reused (connected again)
// by every later request of the same client for the same target, and closed when a request
// comes after they were idle longer than their target's Timeout (0: 600 seconds), each
// counted from its own last request; all end at shutdown.
//
// Every connection is asynchronous: an operation queues its work and SESS_Wait drives it.
// Inside a request the loop serves as a call of its own (pending_calls.h) the wait parks the
// request while the other clients are served; Timeout (0: 30 seconds) limits the connect and
// each reply: past it the request gets 999 "Target timed out" and the connection is closed, to
// be opened anew by the next request. A connection is driven by one call at a time.
//
// Section keys read here: Target (the toolkit's address: host, port, database), User, Pass,
// Charset (not sent when empty), CCLRules (path of the target's CCL qualifier file), Timeout.
// [YazLog] Level and File set up the Z39.50 log at the first session.
#pragma once

#include <yaz/ccl.h>
#include <yaz/zoom.h>

#include <cstdint>
#include <vector>

#include "server/foundation/ifc.h"

constexpr int SESS_E_NOSESSION = -300; // no session of this client for the target
constexpr int SESS_E_MEMORY = -301;    // no memory for the list or the session
constexpr int SESS_E_TARGET = 999;     // target or CCL failure: the text in error_text

/// The session of the header's target and this request's client: 0 with its connection; with
/// create 0 and no session -300; -301; 999 when the connection cannot be made or the CCL file
/// cannot be read (the text in the header's error_text). Every call closes the other
/// sessions that were idle longer than their Timeout.
int SESS_Open(MessageHeader *header, ZOOM_connection *connection, int create);
/// The qualifier set of the first session of the header's target (any client), or null.
CCL_bibset SESS_Bibset(const MessageHeader *header);
/// 0 when the connection reports no error; else error_text := "%s (%s) error: %s (%d) %s\n"
/// with its host (the section's Target when the connection has none), the header's library,
/// the toolkit's message, the code and the additional information (cut to 200 characters)
/// and 999.
int SESS_Error(ZOOM_connection connection, MessageHeader *header);
/// Drives the work queued on the connection to its end: 0 (its errors then read with
/// SESS_Error), or 999 with "Target timed out" past the target's Timeout, or 999 when the
/// waiting request was cancelled; after either the connection is not used again.
int SESS_Wait(ZOOM_connection connection, MessageHeader *header);
/// Closes the sessions whose connection a timed-out or cancelled call left (after each call).
void SESS_Sweep();
/// Ends every session: result sets, connections, qualifier sets (shutdown).
void SESS_End();

/// Result sets a connection keeps at most: a new one beyond them destroys the oldest.
constexpr size_t SESS_LIVE_SETS = 100;

/// The result sets the gateway made on a connection, oldest first (they die with it).
std::vector<ZOOM_resultset> &SESS_ResultSets(ZOOM_connection connection);
/// Adds a result set of the connection to its list; the oldest past SESS_LIVE_SETS is
/// destroyed.
void SESS_AddResultSet(ZOOM_connection connection, ZOOM_resultset set);
/// Destroys a result set of the connection and drops it from the list.
void SESS_DestroyResultSet(ZOOM_connection connection, ZOOM_resultset set);
/// Names a result set of the connection by a server set number (its "setname" option too).
/// A number names one live set: the set that held it before is destroyed, unless another
/// call is driving its connection; then it only loses the name and goes with its
/// connection or as its oldest set.
void SESS_NameResultSet(ZOOM_connection connection, ZOOM_resultset set, int32_t number);
/// The result set of the connection that a server set number names, or null.
ZOOM_resultset SESS_NamedResultSet(ZOOM_connection connection, int32_t number);

/// The number of sessions held (tests and the closing trace).
int SESS_Count();
