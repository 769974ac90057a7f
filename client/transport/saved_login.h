// The login and the station id kept between runs, in the folder "tab" of the common folder at
// the data root:
//   password.dat   two counted values (sealed_values.h), user name then password, each
//                  sealed under the user's key (label "user" / "password"). A value of the
//                  older form, scrambled with the value scrambler, is still read; the next
//                  save writes it sealed. A sealed value this key does not open reads empty.
//   stationid.dat  one counted value, the station id scrambled with the value scrambler (the
//                  station id is no secret).
// Both files are replaced whole (deleted, then created exclusively with mode 0600).
#pragma once

#include <string>

std::string SavedLoginPath();
std::string StationIdPath();

/// Clears user name, password and the override flag of the login, then reads password.dat;
/// a missing or unreadable file leaves them empty. True when a user name was read.
bool LoadSavedLogin();
/// Writes user name and password of the login into password.dat; false when it could not
/// be written (the login stays valid for this run).
bool SaveLogin();
void DeleteSavedLogin();

/// Clears the station id, then reads stationid.dat (missing: empty).
void LoadStationId();
/// Writes the station id into stationid.dat; an empty one only deletes the file.
bool SaveStationId();
void DeleteStationIdFile();
