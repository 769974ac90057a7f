// Operations of the web catalogue codecs (tables/web.tab) that the table cannot declare.
//
// C9002 reads with the front-end flag but writes without it. Its body after the header:
//   off  width  field
//     0      9  src_setnumber  number
//     9      9  dst_setnumber  number
//    18      6  recnumber      number
//    24      9  dst_results    number
//    33      1  reset          number
//    34  9 * k  positions      k numbers of 9: the attached list's first entries, at most
//                              dst_results and 10000 (reply only, and only with a list)
#pragma once

#include <cstdint>

#include "server/codecs/gen/web.h"

constexpr int32_t C9002_MAX_POSITIONS = 10000;

/// Reads the request (flag 0: the header with IFC_GetHdr, the fields up to reset) or the
/// reply (flag 1: the header with IFC_ClientGetHdr, then dst_results positions appended to
/// the attached list, stopping at the end of the data or when an append fails). Always 0.
int IFC_GetC9002(int32_t &remaining, char *&cursor, C9002Message *msg, int flag);
