// Error-info lines collected while a request runs and the reply header's warning. The
// collection is process-wide: lines each followed by " ##", texts from one message module.
#pragma once

#include <string>

struct MessageHeader;
struct DataBuffer;

constexpr int UTL_E_ERRINFO_MEMORY = -451;
constexpr int UTL_WARNING = 20;

/// Empties the collection; module (its first 3 characters, may be null) gives the texts.
void UTL_OpenErrInfo(const char *module);
/// UTL_AddErrPreLine without a prefix.
int UTL_AddErrLine(int number, const char *value);
/// Adds "[prefix] " (when given) and message number of the module, its first "%s" replaced by
/// value taken literally (never read as a format). A line already collected is not added
/// again. 0, or -451 when the collection cannot grow.
int UTL_AddErrPreLine(int number, const char *value, const char *prefix);
/// 20 when lines were collected, else 0.
int UTL_ErrInfoPresent();
/// The collected text and its line count.
const std::string &UTL_ErrInfoText();
int UTL_ErrInfoLines();
/// A warning in the reply header: error code 20, the control id, type "L", message number of
/// the module as text.
void UTL_Warning(MessageHeader *header, const char *module, int number, int controlId);
/// Writes the collection as one line of table form (null: "DEFAULT-1") into lines, first a
/// heading line of the form holding " " when *count is 0, when a pool is selected, the form
/// exists and lines were collected; *count grows by each line written. The collection is
/// emptied in every case (also without lines). The last line writer's result, else 0.
int UTL_FlushErrInfo(DataBuffer *lines, int *count, const char *form);
