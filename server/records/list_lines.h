// List lines: the self-describing lines of every list that the server sends to a client
// (record lists, scan lists, check results, request tables), written one after another into
// one text buffer. All numbers are decimal digits, zero-padded on the left.
//
// List line:
//   offset  size  content
//   0       4     length of the whole line in characters, prefix, segments and supplement
//                 included; at most 9999
//   4       3     number of columns of the format (its column entries)
//   7       1     ALPHA= letter of the format's LAYOUT= layout; "U" when there is none
//   8       ...   column segments in column order, as many as were written
//   ...     rest  supplement: free text up to the line length (the client's key of the line)
//
// Column segment:
//   offset  size  content
//   0       4     13 plus the value length
//   4       3     WIDTH= of the column (a percentage of the line width)
//   7       1     ALPHA= letter of the chosen layout; a blank when the value is empty
//   8       2     FONT= code of the chosen layout, blank-padded or cut
//   10      3     COLOR= code of the chosen layout, blank-padded or cut
//   13      n     the value bytes, unchanged
// A data segment whose layout has ATTRIB=BMP carries "bitmap" (" itmap" when the value is
// empty) in bytes 7-12 and the name of a picture file as value. Without any layout a segment
// uses letter "U", font "01" and colour "C01".
//
// A line never passes 9999 characters, so its length field is always true: within a line
// opened by WIN_LineOffset every value is cut to the room the line has left, a segment whose
// head no longer fits is left out (the prefix still counts the format's columns; readers take
// the segments that are there) and the supplement is cut to the rest.
//
// Writing a line: WIN_LineOffset, the segments (WIN_Column, or inside WIN_Line/WIN_Header),
// WIN_LineSupplement, WIN_LineLength with the offset where the line began. Results: 0, or -1
// when an append failed for want of memory (the line is then unfinished: discard the buffer).
#pragma once

#include <cstdint>

struct DataBuffer;
struct ApplDictFormat;
struct ApplDictColumn;

constexpr int WIN_MAX_LINE = 9999;                             // longest line
constexpr int WIN_PREFIX_LEN = 8;                              // "%04d%03d%c"
constexpr int WIN_SEGMENT_HEAD = 13;                           // "%04d%03d%c%-2.2s%-3.3s"
constexpr int WIN_MAX_VALUE = WIN_MAX_LINE - WIN_SEGMENT_HEAD; // 9986
constexpr int32_t WIN_NO_BUDGET = -1; // lineStart of a segment written outside any line

// Segment kinds: which of the column's layouts is chosen.
constexpr int WIN_KIND_DATA = 1;
constexpr int WIN_KIND_ALTERNATIVE = 2;
constexpr int WIN_KIND_HEADING = 3;

/// Appends the 8-character prefix (placeholder length 0008, column count, layout letter) and
/// opens a line at the buffer's current length.
int WIN_LineOffset(DataBuffer *line, const ApplDictFormat *format);
/// Appends one segment of column with value (null = empty). kind 2 takes the alternative
/// layout, 3 the heading layout, any other the data layout; isHeading suppresses pictures.
/// lineStart is the offset of the line in the buffer; WIN_NO_BUDGET takes the line opened on
/// this buffer, or none (the value is then only cut to 9986).
int WIN_ColumnSegment(DataBuffer *line, const ApplDictFormat *format, const ApplDictColumn *column,
                      int kind, const DataBuffer *value, int isHeading, int32_t lineStart);
/// WIN_ColumnSegment without heading mark and without an explicit line start.
int WIN_Column(DataBuffer *line, const ApplDictFormat *format, const ApplDictColumn *column,
               int kind, const DataBuffer *value);
/// Appends the supplement when given and not empty, cut to the room of the open line.
int WIN_LineSupplement(DataBuffer *line, const DataBuffer *supplement);
/// Writes the line's length over its first four characters and closes the line. A line that
/// bytes appended by the caller have carried past 9999 characters is cut to 9999.
int WIN_LineLength(DataBuffer *line, uint32_t lineStart);
/// One data line: prefix, a segment of column i with values[i] for i < count while the format
/// has a further column, the supplement (or none) and the length.
int WIN_Line(DataBuffer *line, const ApplDictFormat *format, int kind, int count,
             const DataBuffer *const values[], const DataBuffer *supplement);
/// The heading line: nothing and 0 when the format has no columns; else one heading segment
/// per column with the text of its HEAD= key (section "Header"), the supplement and the
/// length. Failures of single segments are ignored.
int WIN_Header(DataBuffer *line, const ApplDictFormat *format, const DataBuffer *supplement);
