// Parameter sets read from and written to text in memory, in the file format of par.h.
#pragma once

#include <cstddef>
#include <string>

#include "server/foundation/par.h"

/// Reads size bytes of text in the file format into the lowest free set 3..20, as
/// PAR_ReadFile reads a file; the set's number, -5 none free, -6 no memory.
int PAR_ReadText(const char *text, size_t size);
/// The text PAR_WriteFile would write, into text; 0, -1 an entry that cannot be written so that
/// it reads back the same, -5 set not loaded.
int PAR_WriteText(ParamSet set, std::string *text);
/// The height of the tree of a section's keys (section null: the top level); 0 when empty or
/// missing. Kept balanced, it grows with the logarithm of the keys, whatever their order.
int PAR_Height(ParamSet set, const char *section);
