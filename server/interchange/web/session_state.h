// The run's web session record, shared by the variable functions and the session layer.
#pragma once

#include <string>

#include "server/foundation/par.h"
#include "server/foundation/uti.h"

struct WebSessionState {
    char id[21] = "";            // 20 capital letters; empty while no session is open
    int counter = 0;             // transaction counter
    bool open = false;           // set by LOG_In, cleared by LOG_Off
    ParamSet set = 0;            // the loaded session file (0: none)
    std::string path;            // the session file
    const char *pathRest = "";   // PATH_INFO after the session part
    std::string pathInfo;        // PATH_INFO as received
    std::string remoteAddr;      // REMOTE_ADDR
    UtiTimeKey now = 0;          // time key taken in LOG_In
    int timeout = 300;           // seconds
    int maxConns = 0;
    int counted = 0;             // sessions counted by the scan
    std::string oldId;           // the id the session left in this run (LOG_NewId)
    long bytes = 0;              // the size of the session's section, as the run changed it
};

extern WebSessionState webSession;

// Highest transaction counter; the next is 1, so an address keeps five digits.
constexpr int SESSION_COUNTER_MAX = 99999;

/// The counter that follows n.
inline int sessionNextCounter(int n) { return n >= SESSION_COUNTER_MAX || n < 1 ? 1 : n + 1; }
