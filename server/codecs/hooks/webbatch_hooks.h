// Operations of the web request codecs (tables/webbatch.tab) that the table cannot declare.
//
// C9011 parent entries after the record text, number_parents times:
//   off  width  field
//     0      9  parent_idn   number  the linked record's number
//     9      5  parent_link  text    kind letter, "-", three-letter link code
//    14     20  parent_key   text    the text by which the link was made
//
// C9014 reply after set, ten entries always:
//   off  width          field
//     0      5          facet_length  number  characters that follow (at most 99999)
//     5  facet_length   facet         text    the facet list
#pragma once

#include <cstdint>
#include <string>

#include "server/codecs/gen/webbatch.h"

constexpr int C9011_ENTRY_LEN = 34;
constexpr int C9011_NO_MEMORY = -401; // the parents array (or the record text) has no room
constexpr int C9014_FACETS = 10;
constexpr int32_t C9014_MAX_FACET = 99999; // what the five-digit length can announce

// RFID request modes of C9015.
enum : int32_t {
    C9015_READTAG = 0,
    C9015_CHECKOUT = 1,
    C9015_CHECKIN = 2,
    C9015_INITITEM = 3,
    C9015_NONE = 4,
};

/// Gives msg an array of n parent entries (old entries released), all empty, and sets
/// number_parents to n; 0, or C9011_NO_MEMORY (then no array and number_parents 0). The
/// write releases the array.
int C9011_AllocParents(C9011Message *msg, int32_t n);

/// Reads the RFID request; the flag is not used (the header is read with IFC_GetHdr).
int IFC_GetC9015(int32_t &remaining, char *&cursor, C9015Message *msg, int flag);
/// The mode of an action: READTAG 0, CHECKOUT 1, CHECKIN 2, INITITEM 3 (exact comparison),
/// anything else 4.
int32_t C9015_ModeOf(const char *action);

/// Reads the e-shelf; with flag 1 the header with IFC_ClientGetHdr.
int IFC_GetC9018(int32_t &remaining, char *&cursor, C9018Message *msg, int flag);

/// The command line as the trace shows it: the value of every KEY=VALUE parameter whose key
/// names a password, PIN, secret or verification text replaced by ten asterisks.
std::string C9010_MaskedCommand(const char *line);
