// The circulation policy table pages (periods, item and borrower periods, limits, item and
// borrower fines, item and borrower permissions, reminders) on Server's setup blocks.
#pragma once

/// Runs the page command: the show command saves the posted rows (one SETUP_PUT), DEL_ deletes
/// the entry STATUS, LOAD_ restores the block's first state of the day (both with the form
/// token); then the block is listed into slot 10 through its line text (222 to 230) with the
/// status select boxes in slots 8 and 9. 0 or a negative message number (-109 unknown).
int CIRC_Control(const char *command);
