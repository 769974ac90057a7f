// Warden, the web administration of the Z39.50 gateway Farlink: Steward's frame (session,
// login, batch command call, reply readers, file and log pages) over its own command table of
// 22 rows and ../etc/farlink.cfg. Every C9010 goes to the gateway's [Communication] host and
// port, where Farlink runs it in its own batch command table.
#pragma once

#include <string>

#include "programs/web/admin/steward/steward.h"

/// The table: 22 rows and a closing row without name.
extern const AdmCommand WAZ_Commands[];

/// One run of Warden: Steward's run over WAZ_Commands, WAZ_BareName and farlink.cfg.
int WAZ_Main();

/// A first pair without value: before the login a name beginning Start or Top shows
/// AdmizLogin (nothing is remembered), any other is -119; after it the row of the name runs.
int WAZ_BareName(const char *name);
/// LOGIN as Steward's, always followed by the page of the row (ZLogged).
int WAZ_Login();
/// StartAdmz, StartSetupz: MENU and slot 1 the menu (AdmzMenu, SetupzMenu), the page ZTop.
int WAZ_StartMenu();
/// The command line of the form in ADM_CommandLine: the action of the run's record (DOWN) or
/// CMD, then every pair but CMD, CALL, YEAR, MONTH, DAY, PERIOD_FROM and PERIOD_TO with a
/// value, not trimmed, quotes doubled; SELECT "from < to" from PERIOD_FROM and PERIOD_TO (no end: today).
/// The line, or null when a value was refused (-126, recorded).
const char *WAZ_MakeCmdLine();
/// EXECUTE, EXPORT, USER_LIST, SETSHUT: the row's form until its required field comes, then the
/// form's command line to the gateway (a POST with the session's form token), its output as
/// table rows with record links in slot 9, the job's protocol link in slot 3.
int WAZ_BatchCommand();
/// SETSHUT: the command DOWN when the form has DOWN, else SETSHUT; then WAZ_BatchCommand.
int WAZ_SetShut();
/// FILE_GET, FILE_PUT without ISO; the file's text escaped into slot 2.
int WAZ_FileIo();
/// VIEWPROT: the job's protocol of [Files] UtilProt, at most 999 lines, then "MORE ...".
int WAZ_ViewProt();
/// VIEWLOG: the gateway's job log with every line's job number linked (text 206), whether or
/// not the job's protocol is there; texts 211 and 212 the jobs before and after.
int WAZ_ViewLog();
std::string WAZ_LinkLogLine(const std::string &line);
/// SYSCONF, SEND_SYSCONF, DOWNTIME, SEND_DOWNTIME: farlink.cfg through the session's working
/// copy. The target page chooses a target (ZLIB, upper-cased), saves (PUT_TARGET: BLOCK names
/// the section, NEEDS check boxes stored "N" when not posted, an empty Pass keeps the stored
/// one) or deletes it (DEL_TARGET); the downtime page is Steward's downtime editor. Only the
/// keys of a target section in sections named as targets are written; another key or section,
/// a BLOCK over 35 characters or a value holding a line break refuses the request with -165
/// and nothing is written. A send applies the pairs posted with it, then copies the working
/// copy over farlink.cfg with its backups. Changes need the form token.
int WAZ_Sysconf();
/// A target section's name: five characters with "-" second.
bool WAZ_TargetName(const char *name);
