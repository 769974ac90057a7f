// Interchange and web services that the record layer calls: style-sheet transformation (through
// the hook table, hooks.h). The publishing trigger, the cover lookup and the object repository
// are reached through the hook table directly.
#pragma once

#include <cstdint>

struct ApplDictFormat;
struct DataBuffer;
struct DataDictFile;
struct Record;

constexpr int IFS_E_NO_TRANSFORMER = -459; // no style-sheet transformer available
constexpr int IFS_E_TRANSFORM = -460;      // the transformation failed
constexpr int IFS_E_NO_STYLESHEET = -461;  // no style-sheet file
constexpr int IFS_E_NO_PUBLISHING = -462;  // the pool has a publishing file but no service marks it
constexpr int IFS_URL_SIZE = 1024; // web address area of REPO_ObjectURL, terminator included

/// Transforms xml with the named style sheet into out: -459 without a transformer.
int XML_Transform(DataBuffer *xml, const char *stylesheet, DataBuffer *out);
/// Writes the element HEADER with one COLUMN per labelled column of the format, each holding the
/// label's text of section "Header"; nothing for a format without columns. 0.
int XML_HeaderOut(DataBuffer *xml, const ApplDictFormat *format);
