// Lectern's full record: one record of the current set (or of the selection) in a display
// format, with its place, the previous and next records, the format tabs, the link-resolver
// buttons, the search words marked, and the keywords of its display lines turned into links;
// a record named by base and number ("/full-record").
#pragma once

#include <functional>
#include <string>

struct DataBuffer;

/// Position of the current set (of the selection with FULLSELECTION) in format (none: the
/// session's full_format, else [Replace] full_format). 0 or a negative error (-150 below 1).
int PAC_Full(long position, const char *format);
/// "/full-record": BASE (a library of this catalogue), IDN, FRM.
int PAC_DirectFull();
/// "/full-set": NUM and FRM of the current set.
int PAC_FullSet();
/// "/view-selected": the first ticked position in full, the selection walked.
int PAC_ViewSelected();
/// The display lines through the row template: mode 0 "full-table-row-<format>" (freed at the
/// end), mode 1 "short-table-row-<format>" (kept loaded). firstLine (when given) runs on the
/// slots of the first line before it is written.
int PAC_FullRecord(const DataBuffer *lines, const char *format, int mode,
                   const std::function<int()> &firstLine = {});
/// The text with every whole-word occurrence of the words (ignoring case) between the bytes
/// 0x1C and 0x1D; the text unchanged when none occurs.
std::string PAC_FullMark(const std::string &text, const std::string &words);
/// The marked text for the page: escaped for HTML, the marker bytes as <mark> and </mark>.
std::string PAC_FullMarkedHtml(const std::string &marked);
/// Slots 900 and 1000: the previous and next record (texts 206 to 209).
int PAC_FullNavigation();
/// The links of a display line's supplement (ACC_LINK, LKR_LINK, SET_LINK, EXTERNAL_LINK,
/// OPAC_LINK, GLOBAL_ITEM, SUB_LIB_ITEM, OPAC_EMPH).
int PAC_FullLineLinks(const char *supplement);
