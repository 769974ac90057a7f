// C0343: the title as a one-entry holdings list, without storage access: a header line of
// 21 characters with one empty column, and a line of 36 whose key is the library
// right-aligned in 5 and the title number in 9.
#include <cstdio>

#include "server/codecs/gen/routing.h"
#include "server/core/req.h"
#include "server/foundation/mem.h"
#include "server/requests/acquisitions/req_serials.h"

int IFC_C0343(int32_t &length, char *record) {
    C0343Message m;
    IFC_IniC0343(&m);
    int32_t remaining = length;
    char *in = record;
    IFC_GetC0343(remaining, in, &m);
    m.line_number = 0;
    std::snprintf(m.hol_library, sizeof m.hol_library, "%s", m.header.library);
    m.bib_doc_number = m.doc_number;
    m.no_lines = 2;
    char lines[64];
    int n = std::snprintf(lines, sizeof lines, "0021001L0013000L01C01"
                                               "0036001L0014000L01C01 %5.5s%09ld",
                          m.header.library, static_cast<long>(m.doc_number) % 1000000000L);
    MEM_DataClear(&m.list_lines);
    MEM_DataMove(&m.list_lines, static_cast<uint32_t>(n), lines);
    int32_t written = 0;
    char *out = record;
    IFC_PutC0343(written, out, &m);
    length = written;
    MEM_DataFree(&m.list_lines);
    return 0;
}
