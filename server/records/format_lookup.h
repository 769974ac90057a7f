// Format lookup: the display, list, print, sort and table formats of the application
// dictionary that serve the current pool and file.
#pragma once

struct ApplDictFormat;

/// The format of the kind for the current pool and file, or of the file's alternative format
/// file when the file has none of that name; none when neither has it.
ApplDictFormat *FRM_GetDisplayForm(const char *name);
ApplDictFormat *FRM_GetListForm(const char *name);
ApplDictFormat *FRM_GetPrintForm(const char *name);
ApplDictFormat *FRM_GetSortForm(const char *name);
/// A table format: kind T, any file.
ApplDictFormat *FRM_GetTableForm(const char *name);
