// Task-manager requests: print directory page (C1201), batch-log summary (C1202), print file
// taken away (C1204), print files of a target (C1205).
#pragma once

#include <cstdint>
#include <string>

int IFC_C1201(int32_t &length, char *record);
int IFC_C1202(int32_t &length, char *record);
int IFC_C1204(int32_t &length, char *record);
int IFC_C1205(int32_t &length, char *record);

/// The summary line of one line of the batch log (its line end removed, at most 200
/// characters): false when the line writes none. job holds the job columns (53 characters:
/// number and name) of the last "JOB " line before it, blanks at first, and a "JOB " line
/// replaces them.
bool REQC_BatchLogLine(const std::string &line, std::string &job, std::string &out);

/// Enters the four handlers into the dispatch table; called by REQC_Install.
void REQC_TasksInstall();
