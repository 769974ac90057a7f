// The start-up of every program: one call per program kind installs every service a program
// of that kind needs into the hook tables of the lower libraries (record scripts, XSLT,
// conversion and merge rules, publishing, repository and cover services, the request
// handlers, the acquisitions and serials services of the batch jobs, the program's forms of
// the batch framework's services, the shutdown job's protocol line). A kind that lacks a
// service on purpose names it in its table with the reason; nothing is left out by accident.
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

/// Installs every service of Server: shutdown setter, application and session of the
/// request in progress.
void STARTUP_Server();
/// Installs every service of Console: the same as Server's, except that the shutdown setter
/// has no effect, calls to another server name the application "BAT", and no session is
/// ever current.
void STARTUP_Console();
/// Installs the services of a web program (a CGI run that calls Server for all its work): it
/// runs no batch job and no handler in its own process, so it lacks every service of those.
void STARTUP_Web();
/// Installs every service of Kiosk, the SIP2 self-check server: the same as Server's, except
/// that calls to Server name the application "SIP" and no session is ever current; the
/// shutdown setter is the core's daily schedule.
void STARTUP_Kiosk();
/// Installs every service of Replier, the Z39.50 server: Console's forms, except that calls to
/// Server and the batch services name the application "Z39".
void STARTUP_Replier();
/// Installs every service of Farlink, the Z39.50 gateway: the same as Server's, except the
/// registrations of the request handlers into Server's dispatch (its own table calls the
/// handlers it runs).
void STARTUP_Farlink();
/// Installs the services of a program kind (what the two calls above do).
void STARTUP_Install(StartupProgram program);
/// The program's row of every service, in the order of installation.
std::vector<StartupService> STARTUP_Services(StartupProgram program);
/// A lacked service that names no service of the table, or empty when all do.
std::string STARTUP_UnknownLack(StartupProgram program);
