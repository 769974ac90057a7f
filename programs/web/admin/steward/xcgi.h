// The record editor's form pairs turned into a MARCXML record for XPUTREC.
//
// The pairs are read by position, in form order: idn and base (the document's attributes),
// i1 and i2 (the indicators of the field pair right after them), LDR and TAG_ttt (a field
// given as one text), MAINx (a data field, its value the tag) with its SUB_nnnnc subfields
// (code c, the name's ninth character), NEWSUB and NEWVAL (a new subfield), NEWMAIN (a new
// field: i1, i2, NEWSUB and NEWVAL follow it), and the markers INSTAG and DELTAG (of the field
// before), INSSUB and DELSUB (of the subfield right before). A field's pairs end at the next
// name that begins with a lower-case "i". Written:
//   <?xml version="1.0" encoding="UTF-8" ?>
//   <collection>
//   <document base="L-BIB" idn="12">
//   <leader>...</leader>                                   LDR
//   <controlfield tag="001">...</controlfield>              TAG_001
//   <datafield tag="245" ind1="1" ind2="0">                 MAIN with its subfields
//   <subfield code="a">...</subfield>
//   <newsub />                                             after a subfield marked INSSUB
//   </datafield>
//   <newmain />                                            after a field marked INSTAG
//   </document>
//   </collection>
// A field marked DELTAG and a subfield marked DELSUB are left out.
#pragma once

struct DataBuffer;

/// Appends the record of the form's pairs to buffer; the number of fields that carried a
/// field marker or (data fields) a subfield marker: 0 means the record is stored as it is.
int XCGI_MakeRecord(DataBuffer *buffer);
