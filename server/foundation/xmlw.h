// XML writer: appends to a DataBuffer and keeps one process-wide stack of open elements, so a
// document is written to one buffer at a time; an end tag closes the innermost open element.
//
// Texts and attribute values are escaped: '"' &quot;, '&' &amp;, '\'' &apos;, '<' &lt;,
// '>' &gt;; control characters that XML does not allow (below 32 except tab, line feed and
// carriage return) become blanks, so that positions in fixed-width values stay. In texts the
// two characters "##" become the element <LF />.
#pragma once

#include "server/foundation/mem.h"

/// Appends the declaration <?xml version="1.0" encoding="..." ?> and a line feed (encoding null:
/// "UTF-8") and empties the element stack.
void XML_DocOpen(DataBuffer *buffer, const char *encoding);
/// Appends the start tag of name and pushes it.
void XML_TagOpen(DataBuffer *buffer, const char *name);
/// Appends the start tag of name with the attributes given as name/value pairs ended by null (a
/// last name without value gets an empty value) and pushes it; a null name writes nothing.
void XML_TagOpenWithAttributes(DataBuffer *buffer, const char *name, ...);
/// Appends the end tag of the innermost open element and a line feed and pops it; 1, or 0 when
/// no element is open.
int XML_TagClose(DataBuffer *buffer);
/// Closes every open element, innermost first.
void XML_DocClose(DataBuffer *buffer);
/// Appends up to len characters of text, stopping at a zero byte, escaped.
void XML_TextOut(DataBuffer *buffer, const char *text, int len);
/// Start tag, escaped text and end tag for a non-empty text; nothing for an empty or null text.
void XML_TaggedOut(DataBuffer *buffer, const char *name, const char *text);
/// Writes the whole buffer to the file that the Files entry XDebug of the configuration names,
/// replacing its contents; nothing when there is none.
void XML_DebugFile(const DataBuffer *buffer);
/// Opens the MARCXML element of a field: "leader" for the tag LDR, "controlfield" for tags 001
/// to 009, "datafield" for the others, with the attributes tag, ind1 and ind2 (a controlfield
/// with blank indicators gets tag alone). An indicator whose first character lies outside the
/// printable range counts as a blank.
void XMARC_OpenTag(const char *tag, const char *ind1, const char *ind2, DataBuffer *buffer);
