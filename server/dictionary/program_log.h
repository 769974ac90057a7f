// The program's log: one log file and the echo on standard output, written in whole masked
// lines. Every program that keeps a log writes through it: the batch framework (which adds the
// job protocol) and the daemons that run no batch job (Kiosk), so that none of them links the
// batch layer for its log.
//
// Lines:
//   text line          the text, or Util message n with its first "%s" replaced by the text
//                      (kept within 200 characters)
//   time-stamped line  "YYYY/MM/DD HH:MI:SS " and the text line
// A line holds at most PLOG_LINE - 1 characters; every write is flushed. The values of PASS=
// and PASSWORD= are masked in every line before it is written anywhere.
#pragma once

#include <cstdio>
#include <string>

/// Bytes of a log line buffer: 1023 characters and the terminator.
constexpr int PLOG_LINE = 1024;

// Where PLOG_Write puts a line.
constexpr unsigned PLOG_TO_LOG = 1;     // the log file
constexpr unsigned PLOG_TO_OTHER = 2;   // the stream the caller names (the job protocol)
constexpr unsigned PLOG_TO_CONSOLE = 4; // standard output, while the echo is on

/// Opens the log named by [Files] key of the program's configuration ("UtilLog" for none or
/// empty), closing the one open; created for the owner alone, appended to. No log when the
/// key names no file. Returns key.
const char *PLOG_Open(const char *key);
/// Closes the log file.
void PLOG_Close();
/// Echo to standard output: null turns it off, anything else on.
void PLOG_Quiet(const void *on);
/// Whether lines are echoed to standard output.
bool PLOG_Echoing();
/// Masks the secrets of text, ends the line with a newline and writes it to the places of
/// where (other: the stream for PLOG_TO_OTHER, null for none).
void PLOG_Write(const char *text, unsigned where, FILE *other);
/// The text line of text and message number (0: the text itself).
std::string PLOG_TextLine(const char *text, int number);
/// "YYYY/MM/DD HH:MI:SS", now.
std::string PLOG_Stamp();
/// Time-stamped line: log and console.
void PLOG_Log(const char *text, int number);
/// Text line: log and console.
void PLOG_Text(const char *text, int number);
/// Copies text into out (size bytes) with the values of PASS= and PASSWORD= (at the start or
/// after a blank, any case) replaced by "***": quoted to the closing quote, else to a blank.
void PLOG_MaskSecrets(const char *text, char *out, int size);
