// Where the screen form of a field is kept: libs/<library>/tab of the program's data folder.
#pragma once

#include <string>

/// Whether text is made only of the characters a form file name may hold ([0-9A-Za-z#]).
bool IsFormNamePart(const std::string &text);

/// The form file of a field whose record line starts with head (tag and both indicators): for
/// the prefixes of 5, 4 and 3 of head's characters (trailing blanks cut), "<prefix>_<form
/// type>.<language>" then "<prefix>_XX.<language>"; the whole search with language, then with
/// "ENG". A prefix, form type or language with other characters than [0-9A-Za-z#]
/// gives no name, and so does a library code holding a path ("/", "\\", ".."); a file that lies
/// outside libs/<library>/tab once links are resolved is not taken. Empty when nothing is found.
std::string FindFormFile(const std::string &head, const std::string &form_type, const std::string &library,
                         const std::string &language);
