// Message boxes as the client's message files describe them, the one-line input box, and the
// file and colour choosers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/ui/ui.h"

/// The style of a message-file entry: its button code ("O", "OC", "YN", "YNC"; anything else
/// OK only), its default-button column ('2', '3', or 'C' for a notice with OK only) and its
/// icon letter ('A'/'I' information, 'H'/'S' stop, 'Q' question, anything else warning).
UiBoxStyle BoxStyleFromEntry(const std::string &buttons, char default_column, char icon);
/// The answer the callers test, from the system button pressed: a notice 2; "OC" the system
/// code; "YN" 1 Yes, 2 No; "YNC" 1 Yes, 2 No, 3 Cancel; "O" 2; anything else the system code.
int BoxAnswer(const std::string &buttons, char default_column, int pressed);
/// Shows the entry's box and answers by the table above.
int ShowEntryBox(UiWindow *owner, const std::string &title, const std::string &text,
                 const std::string &buttons, char default_column, char icon);

/// The one-line input box (template 1018: prompt 6100, edit 6099), modal: the edit starts with
/// *text and takes at most max_length characters; OK copies it back. The end code.
int InputLineDialog(UiWindow *parent, const std::string &title, const std::string &prompt,
                    std::string *text, int max_length);
/// The dialog the input box runs: the screen layer installs its input line dialog at start-up;
/// until it does (or after a null one), the interface's own plain dialog of the same template.
using InputLineRunner = std::function<int(UiWindow *parent, const std::string &title,
                                          const std::string &prompt, std::string *text,
                                          int max_length)>;
void SetInputLineRunner(InputLineRunner runner);

/// A file to open or save; false when the user cancelled. What *path holds on entry is where
/// the chooser starts: a folder, or a file whose folder it opens on with that name given.
bool ChooseFile(UiWindow *owner, const std::string &title, const std::string &wildcard, bool save,
                std::string *path);
/// A colour (0x00BBGGRR); false when the user cancelled.
bool ChooseColour(UiWindow *owner, uint32_t *colour);
