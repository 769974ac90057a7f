// The rows of the start-up that every program running Server's services in its own process
// installs (Server, Console, Farlink), around the rows of the request handlers, which only
// Server and Console install. Kept apart from the handlers' rows so that a program installing
// these alone (Farlink) links none of the handlers.
#pragma once

#include <span>
#include <vector>

#include "server/startup/startup.h"

/// The whole table in the order of installation: the rows before the handlers', the given
/// handlers' rows, then the rows after them (the program's forms of the batch services, the
/// client calls to another server, the shutdown job's line, the test clock of test builds).
std::vector<StartupRow> STARTUP_ProcessRows(std::span<const StartupRow> handlers);
