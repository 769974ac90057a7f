// Requests to sibling clients: a record, an item or a text sent to Registrar, Lender, Purveyor
// or Farlend to be opened there, and the receivers' parsers of those texts.
#pragma once

#include <cstdint>
#include <string>

class UiWindow;

// Each sends its text with its command and shows the message of an error answer; the answer is
// returned for the callers that look (0 done).
int DdePushRecordToRegistrar(UiWindow *parent, const std::string &library, int32_t document,
                             bool flag);
int DdePushItemToRegistrar(UiWindow *parent, const std::string &library, int32_t document,
                           int32_t item);
int DdePushRecordItemsToRegistrar(UiWindow *parent, const std::string &library, int32_t document);
int DdePushItemToLender(UiWindow *parent, const std::string &library, int32_t document,
                        int32_t item);
int DdePushRecordToLender(UiWindow *parent, const std::string &library, int32_t document);
int DdePushTextToLender(UiWindow *parent, const std::string &library, const std::string &text);
int DdePushItemToPurveyor(UiWindow *parent, const std::string &library, int32_t document,
                          int32_t item);
int DdePushRecordToPurveyor(UiWindow *parent, const std::string &library, int32_t document);
int DdePushItemToPurveyorSerials(UiWindow *parent, const std::string &library, int32_t document,
                                 int32_t item);
int DdePushRecordToPurveyorSerials(UiWindow *parent, const std::string &library, int32_t document);
int DdePushItemToFarlend(UiWindow *parent, const std::string &library, int32_t document);
int DdePushRecordToFarlend(UiWindow *parent, const std::string &library, int32_t document);

/// The texts as sent: "LIB01,000000123", "LIB01,000000123,000010", "000000123,LIB01,Y".
std::string RecordText(const std::string &library, int32_t document);
std::string ItemText(const std::string &library, int32_t document, int32_t item);
std::string CataloguingText(const std::string &library, int32_t document, bool flag);

/// The message id shown for an answer of a target family ("Registrar", "Items", "Lender",
/// "Purveyor", "Farlend"); empty for 0.
std::string DdeAnswerMessage(const std::string &family, int answer);

struct LibraryText {
    std::string library;  // positions 0-4
    std::string rest;     // from position 6
};
struct LibraryDocument {
    std::string library;
    int32_t document = 0;  // positions 6-14
    int32_t item = 0;      // positions 16-21
};
/// Each takes a null text as an empty one: empty texts and zeros.
void SplitLibraryText(LibraryText *out, const char *text);
void ParseLibraryDocument(LibraryDocument *out, const char *text);
void ParseLibraryDocumentItem(LibraryDocument *out, const char *text);
/// The circulation client asked to open a user: the user's id pushed as text.
inline int DdePushUserToLender(UiWindow *parent, const std::string &library, const std::string &user) {
    return DdePushTextToLender(parent, library, user);
}
