// Catalogue file conversion: converts a whole file of records (a catalogue file a cataloguer
// put on the server) from an exchange format into the flat catalogue-file form, record by
// record, as a named entry of the catalogue conversion file ([Convert] CatConv) says.
//
// An entry line: the name, a comma, then settings ",TYPE=", ",TAB=", ",TRANS=", ",HEAD=",
// ",XSLT=", ",SCRIPT=", ",ZIZ=", each value up to the next comma or the line end and cut to its
// room. Each record is read, converted by the table, completed (MAB formats), run through the
// record script procedure and the ZIZ script and written after its "### " title line and the
// lines "DB    L pool-file" and "SYSID L 0".
#pragma once

constexpr int CNV_E_CAT_OPEN = -13;    // input or output cannot be opened, XML not parsed
constexpr int CNV_E_CAT_FORMAT = -11;  // TYPE names no exchange format
constexpr int CNV_E_CAT_EMPTY = -15;   // the input is empty or unreadable at its start
constexpr int CNV_E_CAT_MEMORY = -401; // memory short

/// One entry of the catalogue conversion file (each value terminated, cut to its room).
struct CatConvEntry {
    char type[32];
    char tab[56];
    char trans[88];
    char head[16];
    char xslt[56];
    char script[24];
    char ziz[104];
};

/// Reads entry name of the catalogue conversion file into entry (all empty without the file
/// or the entry). 0 when the entry was found, 1 when not.
int CNV_CatEntry(const char *name, CatConvEntry *entry);

/// Converts input into output (created or truncated) by the entry. 0 only when the input was
/// read to its end; -11 a TYPE that names no format; -13 input, output or XML parser not
/// there or the XML not parsed; -15 an empty input; a reader's negative code for a read error
/// or a damaged record; the negative results of the conversion, the record script, the ZIZ
/// script and the writer. The output keeps the records written before a failure.
int CNV_Cat(const char *input, const char *output, const char *entry);

/// How the XML path copies a file through a character transliteration (input, output, table
/// name): the request utilities above this library fill it at start-up. Unset, a TRANS setting
/// on an XML input answers -13.
using CatTranslator = int (*)(const char *input, const char *output, const char *table);
void CNV_SetCatTranslator(CatTranslator translator);
/// The transliteration in use, or null.
CatTranslator CNV_CatTranslator();
