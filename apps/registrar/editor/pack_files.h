// The library's pack files: the table package "cat_tab.pck" (libs/<library>/tab of the program's
// data folder) and the print-template packages "html.pck" (files/<library>/PrintTemplates/<code>
// of the common data folder), brought up to date from Server; and the permission file of the
// tables stored in its scrambled form.
//
// permission.dat after RewritePermissionFile: one record per non-empty line of the unpacked text,
// a three-digit length n and n bytes: the line (line end and trailing blanks and tabs cut, at most
// 40 characters) in the block scrambler's form, n the line's length rounded up to a multiple of 4.
#pragma once

#include <string>

class UiWindow;

/// 1 to go on (offline, or for "LOCAL", the library of a local record without one, at once and
/// without a request), 0 when the tables were not refreshed: C0201
/// failed (shown) or the table package could not be fetched. A new table package rewrites the
/// permission file. Errors of the template list are not shown; its rows whose code is no plain
/// name are skipped. Without withTemplates the list is not asked for: the frame fetches the print
/// templates of its library itself after every connection.
int RefreshPackFiles(UiWindow *window, const std::string &library, bool withTemplates = true);

/// Rewrites libs/<library>/tab/permission.dat from its text form through permission.new, which
/// replaces it only when every line was written; on any failure the old file stays. 1 rewritten.
int RewritePermissionFile(const std::string &library);

/// A print-template code or a library code as a folder name: [A-Za-z0-9_.-] only, not empty,
/// neither "." nor holding "..".
bool IsPlainPackName(const std::string &name);
