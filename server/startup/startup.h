// The start-up of every program: one call per program kind installs every service a program
// of that kind needs into the hook tables of the lower libraries (record scripts, XSLT,
// conversion and merge rules, publishing, repository and cover services, the request
// handlers, the acquisitions and serials services of the batch jobs, the program's forms of
// the batch framework's services, the client calls to Server, the shutdown job's protocol
// line). A kind that lacks a service on purpose names it in its table with the reason;
// nothing is left out by accident.
//
// The kinds that call Server for all their work (Kiosk, Replier, the web programs) are
// installed by this library alone (startup.cpp), which links none of Server's services. The
// kinds that run Server's handlers or batch jobs in their own process (Server, Console,
// Farlink) are installed by its library of Server's services (server/startup/server), which
// also holds the whole table of every kind.
#pragma once

#include <string>
#include <vector>

/// The programs that run the system's services in their own process.
enum class StartupProgram { Server, Console, Web, Kiosk, Replier, Farlink };

/// One service of the start-up: its name and, for the program asked about, why the program
/// lacks it (empty: installed).
struct StartupService {
    std::string name;
    std::string lacks;
};

/// One row of a start-up table: the service's name and its installation for a program.
struct StartupRow {
    const char *name;
    void (*install)(StartupProgram program);
};

// ---- The kinds that call Server for all their work (startup.cpp) ----

/// Installs the services of a web program (a CGI run that calls Server for all its work
/// through its own server call): the test clock only.
void STARTUP_Web();
/// Installs the services of Kiosk, the SIP2 self-check server: calls to Server name the
/// application "SIP" and log their failures in the program's log.
void STARTUP_Kiosk();
/// Installs the services of Replier, the Z39.50 server: Kiosk's, with calls naming "Z39".
void STARTUP_Replier();
/// The shared start-up's own rows (the client calls to Server, the test clock) with why the
/// program lacks each, in the order of installation; every kind installs them last.
std::vector<StartupService> STARTUP_CommonServices(StartupProgram program);
/// Installs the shared start-up's own rows that the program does not lack.
void STARTUP_InstallCommon(StartupProgram program);

// ---- The kinds that run Server's services in their own process (server/startup/server) ----

/// Installs every service of Server: shutdown setter, application and session of the
/// request in progress.
void STARTUP_Server();
/// Installs every service of Console: the same as Server's, except that the shutdown setter
/// has no effect, calls to another server name the application "BAT", and no session is
/// ever current.
void STARTUP_Console();
/// Installs every service of Farlink, the Z39.50 gateway: the same as Server's, except the
/// registrations of the request handlers into Server's dispatch (its own table calls the
/// handlers it runs).
void STARTUP_Farlink();
/// Installs the services of any program kind (what the calls above do).
void STARTUP_Install(StartupProgram program);
/// The program's row of every service of every kind, in the order of installation.
std::vector<StartupService> STARTUP_Services(StartupProgram program);
/// A lacked service that names no service of the table, or empty when all do.
std::string STARTUP_UnknownLack(StartupProgram program);
