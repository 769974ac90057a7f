// Stand-ins for the services that Server's start-up, request cycle and shutdown call and
// that are not built yet: the system tables, the dispatch of a decoded request, the file
// transfer, the daily shutdown schedule, the shutdown job entry and the service description
// text. Each says on its diagnostic line that the service is not there; none reports success.
#pragma once

#include <cstdint>

struct ConnectionSlot;

/// Loading of limits, users, message and text tables and dictionaries: not there; -1.
int SEAM_SysInit();
/// Closing of what the system-table load opened: not there.
void SEAM_SysEnd();
/// Serves a decoded payload in place of the dispatch: answers with the request header and
/// message 99 (no such service), the dispatch's own answer for an unknown code. length is in
/// and out (payload bytes, envelope included).
void SEAM_ServePayload(int32_t &length, char *payload);
/// File-transfer command: not there; answers the status token "PATH" and keeps the connection
/// (0), or 1 when the token cannot be sent.
int SEAM_FileTransfer(ConnectionSlot *slot, const char *body, int32_t length);
/// Daily shutdown schedule: not there (armed with nothing, never asks for a shutdown).
void SEAM_SetShutdown();
int SEAM_CheckShutdown();
/// Shutdown asked for by a batch command: not there; 0.
int SEAM_GetState();
/// Shutdown job entry and job protocol: not there.
void SEAM_ShutdownJobEntry();
/// Service description text: nothing loaded, nothing to free.
void SEAM_InfoFree();
