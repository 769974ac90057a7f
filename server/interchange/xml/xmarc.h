// The XML record form: exchange files of records modelled on MARCXML, and the writers of one
// record's document element.
//
// Export file:
//   <?xml version="1.0" encoding="UTF-8" ?>\n
//   <collection>\n
//   <document base="..." idn="000000042">\n      base only when given, and then first
//   <leader>LDR data</leader>\n
//   <controlfield tag="001">data</controlfield>\n              tags 1 to 9; ind1, ind2 only
//                                                              when an indicator is not blank
//   <datafield tag="245" ind1="1" ind2="0">\n                  a field with subfields
//   <subfield code="a">value</subfield>\n ...
//   </datafield>\n
//   <datafield tag="500" ind1=" " ind2=" ">data</datafield>\n  a field without subfields
//   </document>\n ...
//   </collection>\n
//
// Every tag but LDR whose decimal value is not 1 to 9 ("000", "010", "IDN", "CAT") is a data
// field. ind1 is the first indicator when the field has one, else a blank; ind2 the second
// when the first was taken and the second is not blank, else a blank. Texts and values are
// escaped by the XML writer ("##" becomes <LF />; control bytes other than tab, LF and CR
// become blanks).
#pragma once

struct BioFile;
struct DataBuffer;
struct FieldDesc;
struct Record;

constexpr int XMARC_E_CREATE = -456; // the export file cannot be created

/// Called after each field a converter handles and once more with no field after the last,
/// before the document element is closed; its result is not used.
using XmarcFieldCallback = int (*)(Record *rec, DataBuffer *buffer, FieldDesc *field);

/// Creates (truncates) the file named in file and writes the declaration and the collection
/// start tag. 0 or -456.
int XMARC_OpenFile(BioFile *file);
/// When the file is open: writes the end tags of all open elements and closes it. 0.
int XMARC_CloseFile(BioFile *file);
/// Appends the buffer's bytes when the file is open. 1.
int XMARC_WriteRecord(BioFile *file, DataBuffer *buffer);
/// The document element of the record in buffer (emptied first; a record without fields
/// leaves it empty), the fields and subfields the current file's data dictionary defines only.
/// With a base name whose first letter differs from the current pool's, no CAT field is
/// written. 0 or a negative result of the field access.
int XMARC_CnvFromRec(Record *rec, DataBuffer *buffer, const char *base,
                     XmarcFieldCallback callback);
/// As XMARC_CnvFromRec for every field, without the data dictionary and the CAT rule.
int XMARC_MakeFromRec(Record *rec, DataBuffer *buffer, const char *base,
                      XmarcFieldCallback callback);
