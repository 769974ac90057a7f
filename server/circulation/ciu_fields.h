// The pool's own fields of an item's title link and of its sequence: a pool names them in
// its data dictionary ("BIB" and "SEQ" where the link is a whole field), the requests by the
// references "BIB$L" and "BIB$s".
#pragma once

#include <string>

/// The reference of the field that holds the link of file from to file to ("BIB" for a
/// whole field, "ORD$L" for a subfield), else fallback.
std::string CIU_LinkField(const char *from, const char *to, const char *fallback);
/// The field of the sequence that the link of file from to file to numbers, else fallback.
std::string CIU_SequenceField(const char *from, const char *to, const char *fallback);
