// Page templates: ".htt" files chosen by language, client and library, which may include one
// another, written with content slots, replacement names, dates and the access counter put in.
//
// Choice of the file for a page name (names of [A-Za-z0-9_+-] only): the folder of the
// language in [PageSet] (or [MobileSet] for a mobile client); a name ending in "+" stands for
// name-bor when the patron of the library (session <letter>_USERID) is logged in, else for
// name; name_<letter>.htt is tried before name.htt, then the same in the folder of the key
// COMMON.
//
// Template lines: "<include>name" writes that page here; a line beginning "<html>" is preceded
// by the HTTP header; every other line is written with its placeholders replaced:
//   $$nnnn-C"text"  CHECKED when slot nnnn holds text     $$nnnn-S"text"  SELECTED likewise
//   $nnnn           the text of slot nnnn                  &name           a replacement name
//   &DATE[tmpl]+N   today + N days by the date template    &counter        the access counter
// Replacement names: server_root, server_script, server_session, charset, f-base, s-base,
// f-sublib, s-sublib, lng, then the keys of [Replace] (the session variable of that name when
// set, else the key's value). Values that come from the request or the session are written
// HTML-escaped.
#pragma once

#include <cstddef>

/// Longest page name a template file is chosen by (a longer one is cut).
constexpr size_t WWW_PAGENAME_MAX = 26;

/// Adds a line (no line end) to the HTTP header of the pages this run writes. 0 or -105.
/// The lines are written with the next page's header and then dropped; a line with the name
/// of an earlier one (the text up to its first "=") replaces it.
int WWW_AddHeader(const char *line);
/// Drops the added lines not yet written.
void WWW_ClearHeader();
/// From now on what the pages write to standard output is held in memory until
/// WWW_SendAnswer, so that the run sends one whole answer.
void WWW_HoldAnswer();
/// Drops what is held (header and pages; the added lines the header took are kept for the
/// next header), so that the run can write its answer again from the start. Nothing while
/// nothing is held.
void WWW_DropAnswer();
/// Writes the held answer to standard output and stops holding.
void WWW_SendAnswer();
/// Sets slot n to text with its replacement names replaced, written unchanged. 0 or -102.
int WWW_AddSubstContent(int n, const char *text);
/// *out becomes a new text (MEM_Alloc, freed by the caller) with the replacement names of
/// text replaced; null text gives null. 0 or -102.
int WWW_SubstBuffer(const char *text, char **out);
/// Loads the page and every page it includes. 0, -107 or -102.
int WWW_ReadPages(const char *name);
/// Frees the loaded templates; returns a.
void *WWW_FreePages(void *a);
/// Writes the first loaded page to standard output; 0 when none is loaded.
int WWW_Output();
/// Loads and writes the page, then frees templates and slots (a load failure keeps the slots).
int WWW_FlushPage(const char *name);
/// Writes "## - HTML" and the page into the file path, then frees templates and slots; -114
/// when the file cannot be opened.
int WWW_FilePage(const char *name, const char *path);
/// Shows web message n in slot 100 of the page "message"; returns n.
int WWW_MsgOut(int n);
/// Shows the diagnosis of the recorded error (web message 1's form, else its text and number) in
/// slot 9000 of the page "error", the whole record in the protocol log ([WebApp] Logprot, else
/// stderr); returns p.
void *WWW_ErrOut(void *p);
/// Writes the last-resort error page with text and ends the process with exit code 1.
[[noreturn]] void WWW_HardErr(const char *text);
