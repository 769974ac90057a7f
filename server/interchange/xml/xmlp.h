// XML parser on libxml2 and the reader of the XML record form (xmarc.h) out of the parsed
// document.
//
// One current document per process: the last parse's document, its root element and a record
// cursor (the document elements already delivered). Every parse resets root and cursor first.
// Element texts are handed out in UTF-8, cut to XMLP_TEXT_MAX bytes.
//
// Parsing uses no network, loads no external DTD, substitutes no entity defined outside the
// document and keeps libxml2's size limits; schema locations named by a document are ignored.
#pragma once

#include <cstddef>
#include <string>

struct IdList;
struct Record;
struct _xmlNode;

constexpr size_t XMLP_TEXT_MAX = 16384; // longest element text handed out

constexpr int XMLP_E_NO_DOCUMENT = -1; // the parse gave no document
constexpr int XMLP_E_NO_ROOT = -2;     // the document has no root element
constexpr int XMLP_E_NOT_RECORDS = -3; // no root, or the root is not "collection"

/// The parser's error handler: prints errors and fatal errors to standard output and records
/// that there were any; warnings are ignored.
class XError {
public:
    virtual ~XError() = default;
    virtual void warning(const char *systemId, int line, int column, const char *message);
    virtual void error(const char *systemId, int line, int column, const char *message);
    virtual void fatalError(const char *systemId, int line, int column, const char *message);
    virtual void resetErrors();
    bool sawErrors() const { return seen_; }

private:
    bool seen_ = false;
};

/// A parser and its error handler, which lives as long as the parser.
struct XmlParser {
    XError errors;
};

/// A new parser, or none.
XmlParser *XMLP_Create();
/// Releases the parser (none: nothing happens); returns none.
XmlParser *XMLP_Delete(XmlParser *parser);
/// Parses the file into the current document. 0; -1 no document; -2 no root element.
int XMLP_ParseFile(const char *path, XmlParser *parser);
/// As XMLP_ParseFile for a zero-terminated text; its system id is "nuvxml".
int XMLP_ParseBuffer(const char *text, XmlParser *parser);
/// Reads the first document element of the current collection into rec (emptied first, in
/// external form); base, when given (at least 6 bytes), receives the first 5 characters of the
/// attribute base or stays untouched without one. 0 with the record; 1 when no further document
/// exists; -3 when the root is not "collection"; a negative result of adding a field.
int XMLP_GetFirstRecord(Record *rec, char *base);
/// As XMLP_GetFirstRecord for the document element after the last one read.
int XMLP_GetNextRecord(Record *rec, char *base);
/// Empties list and appends the idn of every document element in document order: the number of
/// ids, or -3 when the root is not "collection".
int XMLP_RecordSet(IdList *list);

/// The root element of the current document, or none: for the readers of other document kinds
/// (the borrower interchange) that walk the current document themselves.
_xmlNode *XMLP_CurrentRoot();
/// The element's text in UTF-8 as the record reader takes it: cut to XMLP_TEXT_MAX bytes,
/// leading and trailing blanks removed, runs of blanks made one blank.
std::string XMLP_ElementText(_xmlNode *node);
