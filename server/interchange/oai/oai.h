// OAI: publishing of changed bibliographic records.
//
// Change marks: every record stored, changed or deleted marks the bibliographic records it
// touches in the pool's publishing file (PUBLISH= of the data dictionary; application file
// "OAI", searched by its index TSU). A mark of title n is record n of that file:
//
//   002    time of the first mark  YYYYMMDDHHMISS
//   003    time of the last mark   YYYYMMDDHHMISS (the TSU index)
//   BIB$L  n as nine digits
//
// Record 1 also holds 004, the time of the last publishing run. The publishing job selects
// the marks after that run (OAI_MakeSet), writes them and stores the time of its run (OAI_Fix).
//
// Documents: an OAI-PMH 2.0 ListRecords response, in a file or (with a wrapper element such as
// publish-avail) in memory:
//
//   <?xml version="1.0" encoding="UTF-8" ?>                        files only
//   <publish-avail>                                               wrapper, when given
//   <OAI-PMH xmlns="http://www.openarchives.org/OAI/2.0/" xmlns:xsi=... xsi:schemaLocation=...>
//   <responseDate>2026-03-01T10:00:00Z</responseDate>
//   <request verb="ListRecords" metadataPrefix="[OAI] MetadataPrefix">[OAI] BaseURL</request>
//   <ListRecords>
//   <record>
//   <header>                                                      status="deleted" without fields
//   <identifier>vemba-publish:000001234</identifier>
//   <datestamp>2026-03-01T09:58:00Z</datestamp>                    the mark's 003, else now (UTC)
//   </header>
//   <metadata>                                                    only for a record with fields
//   <document xmlns="urn:korvella:document" base="L-BIB" idn="000001234">
//   ... the fields ...
//   <datafield tag="AVA" ind1=" " ind2=" ">                      per sublibrary with items
//   <subfield code="a">L-BIB</subfield> ... <subfield code="j"></subfield>
//   </datafield>
//   </document>
//   </metadata>
//   </record> ...
//   <resumptionToken>2</resumptionToken>                          of a page; empty on the last
//   </ListRecords></OAI-PMH></publish-avail>
//
// AVA subfields: a the base name's first five characters, b the sublibrary (else the default
// one), e "available" when an item's AVL_e output is empty, else the last item's output, f the
// items, g the items not available, h "Y" when the title has links named ABO; the ITEMS display
// forms AVL_a to AVL_j give the values of their codes (for e only the availability).
#pragma once

#include <cstdint>

struct BioFile;
struct DataBuffer;
struct DataDictFile;
struct Record;
struct ResultSet;

constexpr int OAI_E_TIME = -11;     // a time of the selection is not 14 digits
constexpr int OAI_E_NO_FILE = -152; // no bibliographic file, no "OAI" file, no publishing file
constexpr int OAI_E_FORMAT = -455;  // an item display form failed
constexpr int OAI_E_CREATE = -456;  // the document file cannot be created
constexpr int OAI_TIME_LEN = 14;    // YYYYMMDDHHMISS
constexpr const char *OAI_DEFAULT_PREFIX = "kv_xmarc";      // without [OAI] MetadataPrefix
constexpr const char *OAI_DOC_NS = "urn:korvella:document"; // namespace of the record form

/// Fills the record layer's publishing trigger with OAI_Trigger.
void OAI_InstallHooks();

/// After rec of file was inserted, updated or deleted: marks the titles it touches. 0 when the
/// pool has no publishing file or rec is of that file; -152 without a bibliographic file; else
/// 0 or the first failing mark. A title is the record itself (a record of the bibliographic
/// file), or each title that rec links to through the first link of the bibliographic file
/// whose DIRECT= is not B and whose data-dictionary link (PUBLISH=Y) is one of file's. The
/// titles are taken from rec itself, so a deleted record still marks them; with old (the
/// version an update replaced) the titles old links to are marked as well, each title once.
int OAI_Trigger(DataDictFile *file, Record *rec, Record *old = nullptr);
/// Fills set with the marks of the current pool changed after the last run and up to upper
/// (14 digits; null or empty: now). -11 when a time is not 14 digits, -152 without the file
/// "OAI", else the search result. The current file is the same afterwards.
int OAI_MakeSet(const char *upper, ResultSet *set);
/// Stores time (null or empty: now) as the time of the last run in record 1 of the publishing
/// file, creating it when missing. -152 without a publishing file, else the store result.
int OAI_Fix(const char *time);
/// The time of the last run (at most 14 characters), or "" when there is none; static buffer.
const char *OAI_Last();

/// Writes the wrapper's start tag (when given), the root with the response date and the
/// request, and the list's start tag. buffer.
DataBuffer *OAI_DocOpen(DataBuffer *buffer, const char *wrapper);
/// Writes the end tags of all open elements. buffer.
DataBuffer *OAI_DocClose(DataBuffer *buffer);
/// Writes the resumption token that ends a page; an empty or null token ends the last page.
void OAI_Resumption(DataBuffer *buffer, const char *token);
/// Creates (truncates) the file named in file and writes the declaration, the root and the
/// list's start tag. 0 or -456.
int OAI_OpenFile(BioFile *file);
/// When the file is open: writes the end tags of all open elements and closes it. 0.
int OAI_CloseFile(BioFile *file);
/// Closes the file (when open) and writes it anew as the answer of a list without records:
/// the root, the response date, the request and the error "noRecordsMatch". 0 or -456.
int OAI_CloseFileNoRecords(BioFile *file);
/// Appends the buffer when the file is open and empties the buffer in any case. 0.
int OAI_FlushBuffer(BioFile *file, DataBuffer *buffer);
/// Appends one record element for rec of the current file (the bibliographic one). 0 or the
/// XML converter's result (the metadata element is then empty).
int OAI_CnvFromRec(Record *rec, DataBuffer *buffer);
