// Replier, the Z39.50 server: its start and stop on the toolkit's generic front end, the init
// of an association with its authentication and limit, and the handlers the front end calls
// for search, scan, sort, record fetch, present and delete. Each association's handle is its
// database profile (database_profiles.h); every operation is one request to Server
// (server_calls.h). The front end serves each association in a process of its own.
#pragma once

#include <yaz/backend.h>

struct AssociationProfile;

/// Open associations that [Communication] MaxConns allows when it is not set.
constexpr int ZASSOC_MAX_CONNS = 50;

/// The program: reads ../etc/replier.cfg (1 with "Error reading configuration" when it cannot),
/// sets up the front end (a process per association, no threads, log level and file of
/// [YazLog], listening on "tcp:@:<Port>", 210 for 0), prints the banner and serves until a signal (exit 0) or the
/// end of the front end's loop (its result).
int ZASSOC_Main(int argc, char **argv);

/// Called by the front end once per association: installs the handlers and the implementation
/// name, refuses beyond MaxConns open associations (1018) or a failed authentication (1010,
/// 1011), else gives the new profile as the handle.
bend_initresult *nuvze_init(bend_initrequest *request);
/// Called by the front end when an association ends: frees its profile.
void nuvze_close(void *handle);

/// The init's authentication against [Communication] User and Pass: 0, 1010 for another
/// user id, 1011 for a wrong password or open text, a missing authentication, or another
/// form (anonymous) while User is set. With Pass empty any password of User is accepted.
int ZASSOC_CheckAuth(const Z_IdAuthentication *auth);
/// Selects the one database of a request: 0, or its Bib-1 code with the additional text in
/// *addInfo (the database name; for any other number of names the code 23 and its text).
int ZASSOC_SelectBase(AssociationProfile *profile, int count, char **names, char **addInfo);

/// The handlers (each answers 0, its outcome in the request record).
int ZASSOC_Search(void *handle, bend_search_rr *request);
int ZASSOC_Scan(void *handle, bend_scan_rr *request);
int ZASSOC_Sort(void *handle, bend_sort_rr *request);
int ZASSOC_Fetch(void *handle, bend_fetch_rr *request);
int ZASSOC_Present(void *handle, bend_present_rr *request);
int ZASSOC_Delete(void *handle, bend_delete_rr *request);

/// INT, TERM and QUIT call ZASSOC_OnSignal, HUP is ignored.
void ZASSOC_InstallSignals();
/// The handler of INT, TERM and QUIT: it only notes the signal; the front end's next pass
/// through its poll runs the stop (ZASSOC_StopIfSignalled).
void ZASSOC_OnSignal(int signal);
/// When a signal was noted: ignores further ones; in the listening process stops the
/// associations' processes, prints "Signal %d received..." and stops (ZASSOC_Stop), ending the
/// program with 0; an association's process ends at once with 0. Otherwise nothing.
void ZASSOC_StopIfSignalled();
/// Closes the front end's listeners, ends the toolkit's memory handling and frees the
/// configuration.
void ZASSOC_Stop();
