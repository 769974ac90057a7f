// Console: batch commands typed at "CMD> " (or read from a command file on standard input)
// run in this process against the storage, after a login of a user of the user table.
// Replies print as columns of their window lines.
#pragma once

#include "server/batch/bat.h"

/// Login at the console (user or password null or empty: asked for); the result of
/// BAT_Login. The console counts as logged in exactly when the last attempt gave 0.
int BAT_ConsoleLogin(const char *user, const char *password);
/// Empties the reply's buffer (storage kept) and zeroes file name, start and line counts.
void BAT_ReplyReset(BatchReply *reply);
/// Prints the reply's window lines between "---" lines; after the 21st, 41st ... line it
/// prints "\n..." and waits for a key, only when standard input is a terminal. A reply that
/// is a text (XML or HTML) rather than window lines prints as it is.
void BAT_ReplyPrint(BatchReply *reply);
/// Prints one window line (entry of length bytes): its columns one blank apart, each
/// (80 - n) x w / 100 characters wide for n columns and a width of w per cent.
void BAT_PrintWindowLine(const char *entry, int length);
/// Prints the value of a column element of length bytes, cut or padded to width.
void BAT_PrintColumn(const char *element, int length, int width);
/// The value of the first n digits of text; -1 when one of them is not a digit.
int BAT_DigitsValue(const char *text, int n);
/// The whole console run on standard input and output; the exit status: 0 after END or
/// the end of input, 1 after a configuration or set-up failure, the third failed login, or
/// a command of a command file (standard input not a terminal) that found the pool held
/// by another program (the run ends there).
int BAT_ConsoleRun();
