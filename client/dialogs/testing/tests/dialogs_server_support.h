// Shared by the dialogs' server tests: the lines of the text and message files they write.
#pragma once

#include <string>

/// A text file line: the id padded to 40, then the text.
std::string IdLine(const std::string &id, const std::string &text);
/// A message.dat line: id, title, buttons, icon (question for YN, else information), text.
std::string TitledMessageLine(const std::string &title, const std::string &id, const std::string &buttons,
                              const std::string &text);
