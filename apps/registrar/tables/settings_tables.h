// The settings tables of the library sheet as files: library.ini, locate.dat, SearBase.dat and
// each application's per_lib.ini, their .hdr templates, their fixed-width lines, and the one
// save they share (template, one empty line, the rows, the kept comments, CR LF, replaced whole).
#pragma once

#include <string>
#include <vector>

#include "apps/registrar/tables/table_util.h"

class UiWindow;

/// One line of locate.dat or SearBase.dat.
struct BaseRow {
    std::string base;        // up to 20 characters
    std::string code;        // library code, up to 5 characters
    std::string description; // up to 26 characters
};
using LocateRow = BaseRow;
using SearBaseRow = BaseRow;

// Where the tables and their templates lie (the folders are made when missing).
std::string LibraryIniPath();  // tab of the common folder at the installation root
std::string LibraryHdrPath();  // Hdr of the common folder at the installation root
std::string LocatePath();      // tab of the common folder at the data root
std::string LocateHdrPath();
std::string SearBasePath();    // tab of the common folder at the data root
std::string SearBaseHdrPath();
/// The per_lib.ini of an application folder (tab of its program folder at the installation
/// root); no folder is made.
std::string PerLibPath(const std::string &application);
std::string PerLibHdrPath();

/// library.ini holds names in the ANSI code page (1252), as the client core reads them; the
/// screen shows UTF-8.
std::string LibraryNameToUtf8(const std::string &fileName);
/// The UTF-8 name in the file's code page (a character it lacks becomes "?").
std::string LibraryNameFromUtf8(const std::string &utf8);

/// Name padded to 30, a blank, code padded to 5, a blank, the address without trailing blanks.
std::string FormatLibraryLine(const LibraryRow &row);
/// Description padded to 26, a blank, base padded to 20, a blank, the code.
std::string FormatBaseLine(const BaseRow &row);
/// A data line of a base list; false when its base or its code is blank.
bool ParseBaseLine(const std::string &line, BaseRow *row);

/// Reads a base list: empty lines skipped, "!" lines before the first data line dropped (the
/// template replaces them), later ones kept in comments. False (errno in *error) when the file
/// cannot be opened; rows and comments are then left empty.
bool LoadBaseTable(const std::string &path, std::vector<BaseRow> *rows,
                   std::vector<std::string> *comments, int *error);

/// The address a save accepts: host:port, the host not empty and without blanks, the port
/// 1 to 65535.
bool ValidServerAddress(const std::string &address);
/// The rows a library.ini save accepts: every address valid ("IDS_NOT_VALID_PORT") and no code
/// twice ("IDE_KEY_ALREADY_EXIST" with the code). Shows the message and answers false on the
/// first fault.
bool CheckLibraryRows(UiWindow *owner, const std::vector<LibraryRow> &rows);

/// Writes the table: the template read first (a template that cannot be read writes nothing:
/// "IDE_FAILED_TO_SAVE_CHANGES" with its path after the reader's own message), then a temporary
/// file beside the table with the template's lines, one empty line, the data lines and the
/// comments, every line ended by CR LF, flushed and renamed over the table. A failure
/// ("IDE_FAILED_TO_OPEN_FOR_WRITING" with the path) keeps the old file whole. True when written.
bool SaveSettingsTable(UiWindow *owner, const std::string &path, const std::string &templatePath,
                       const std::vector<std::string> &lines, const std::vector<std::string> &comments);
