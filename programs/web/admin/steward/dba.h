// The batch command call of the web administration and the reading of its reply lines.
//
// Everything Steward asks of Server travels as request C9010: a batch command line (name and
// KEY="value" parameters) under the logged-in administrator's login, the reply holding the
// command's output as window lines, a file name, a job number, a set number and line counts.
//
// Window line of a reply (and of the data FRM_AddLine writes):
//   offset 0  4  line length, counting itself (0 ends the data)
//          4  3  column count
//          7  1  layout kind (not read)
//   per column:
//             4  element length, counting its 13-byte head
//             9  attributes (not read)
//             n  the value (element length - 13 characters)
//   then the line's supplement (a record number, for instance) up to the line's end.
// A name/value reply has one column per line: name, "=" and value.
#pragma once

#include <cstdint>

#include "server/codecs/gen/webbatch.h"

/// The one C9010 record of the run: the request, then overwritten by the reply. Made at the
/// run's first use and dropped with its data by DBA_EndRun at the run's end, so no run meets
/// another's record.
C9010Message &DBA_Batch();
/// Ends the run's record (DBA_Batch): its data freed, the next run begins a fresh one.
void DBA_EndRun();

// Results besides 0.
constexpr int DBA_ERR_REPLY = -1;    // the reply carries an error (recorded, module wad_dba)
constexpr int FRM_ERR_MEMORY = -102; // no memory for a cell, a row or a line
constexpr int FRM_ERR_LAST = -106;   // no reply line at the position

/// Room of the data buffer when the record is cleared.
constexpr uint32_t DBA_DATA_ROOM = 100000;
/// Longest value and supplement the readers hand out.
constexpr int FRM_VALUE_MAX = 1024;
/// Longest text of one line FRM_AddLine writes: a line length has four digits.
constexpr int FRM_LINE_TEXT_MAX = 9999 - 8 - 13;

/// Empties the run's record (its data freed) and gives its data buffer its room.
void DBA_Clear();

/// Sends the command line as C9010 in the record: library, language and login from the
/// session (the caller's login stays where the session holds none), the action the line's
/// first word, POOL= and LANGUAGE= appended when the line lacks them; stores the reply's
/// JOBNO (always), SETNO and TOTAL (when not 0) in the session. 0; -1 when the reply carries
/// an error (recorded as a service error); a transport error of the server call otherwise.
int DBA_C9010(C9010Message *request, const char *commandLine);

/// The reply line at *position (from 0) split at its first "=" (no "=": the whole text is the
/// name, the value empty); *position moves on by one. 0, or -106 when there is no such line.
/// name and value point into process-wide buffers of 1024 characters.
int FRM_GetNextReply(const char **name, const char **value, int *position);

/// The non-empty value of the first reply line name=value whose name matches (cut to 14
/// characters, case ignored), or null. Without copy the value lies in the process-wide value
/// buffer (cut to 1024 characters); with it, a new copy (MEM_Alloc) is stored in *copy too,
/// freed by the caller.
const char *FRM_GetReplyVal(const char *name, char **copy = nullptr);

/// The reply lines as HTML table rows, each value HTML-escaped; *text is a new buffer
/// (MEM_Alloc, freed by the caller) ending with a zero byte, or null when the reply has no
/// data. FRM_ReplyList also puts text 207 (record number, cell text) around the first cell of
/// a line whose supplement is a non-zero number. 0 or -102 (recorded).
int FRM_Reply(char **text);
int FRM_ReplyList(char **text);

/// Writes every reply line through the row template (its columns in slots 1, 2, 3 ...), the
/// callback (or none) called with each supplement. 0 or the error of loading or writing.
int FRM_TableOut(const char *templateName, int (*callback)(const char *supplement));

/// Appends one one-column window line holding text to buffer. 0; -1 when memory runs out or
/// the text is longer than FRM_LINE_TEXT_MAX (nothing written then).
int FRM_AddLine(const char *text, DataBuffer *buffer);

/// Appends the line name=value (either may be empty) to the run record's data and counts it in its
/// number_lines and total_number_lines. 0, -102 without memory, -1 for a line too long.
int FRM_AddPair(const char *name, const char *value);
