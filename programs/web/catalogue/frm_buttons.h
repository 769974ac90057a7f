// Page buttons, the record id and error lines: small page builders shared by the list pages.
//
// Buttons: a previous and a next button go into their slots (5000 and 5100 unless
// FRM_ButtonNumbering moves them); where only one of them is due, the other slot gets its
// greyed-out stand-in (web message 200 for previous, 203 for next). Simple buttons link to a
// position of the current list, stepping by the session's MAX_PAGELEN, with messages 235
// (next) and 236 (previous) as "%s" (the path without its leading "/") and "%d" (position).
//
// Error lines: the first column of each reply line goes into slots 7000, 7010 ...; a text cut
// at "##" (Server's line ends) spreads over the slots that follow, each with a line feed in
// the slot after it; slots 70 and 71 frame the block (messages 70 and 71, raw).
#pragma once

struct DataBuffer;

/// A button builder: *text becomes a new text (MEM_Alloc) or null; 0 or an error.
using FrmButtonBuilder = int (*)(char **text);

/// Non-zero arguments replace the previous and next button slots; returns previous.
int FRM_ButtonNumbering(int previous, int next);
/// Writes the buttons of both builders and the blind button that stands in for a missing one.
int FRM_PageButtons(FrmButtonBuilder previous, FrmButtonBuilder next);
/// Buttons to position start - step and start + step of the current list.
int FRM_SimplePageButtons(bool more, int start);
/// Message n (200: previous slot, else next slot); nothing when the text is empty.
int FRM_BlindButton(int n);
/// Slot 1 = the record number ("IDN" pair, else the session's library-prefixed IDN), "%09ld".
int FRM_BibId();
/// Spreads the error lines of the reply over slots from 7000.
int FRM_ErrorLines(const DataBuffer *lines);
/// Spreads the error text of slot *slot over it and the slots that follow; *slot ends at the
/// last slot used. 0 or the first failing slot write.
int FRM_ErrorPieces(int *slot);
/// Back to the start settings (slots 5000 and 5100, start 1, no more entries).
void FRM_ButtonReset();
