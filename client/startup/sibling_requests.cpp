// Requests to sibling clients and the parsers of their texts.
#include "client/startup/sibling_requests.h"

#include <cstring>

#include "client/core/fields.h"
#include "client/startup/siblings.h"
#include "client/text/messages.h"

namespace {

std::string Number(int32_t value, int places) {
    char field[16] = {};
    LongToFieldTerminated(value, field, places);
    return field;
}

int Push(UiWindow *parent, int program, int command, const std::string &family, std::string text) {
    int answer = SendToSibling(program, command, &text);
    std::string id = DdeAnswerMessage(family, answer);
    if (id == "DdeUnresolvedMessage")
        ShowMessage(parent, id, "d", {answer});
    else if (!id.empty())
        ShowMessage(parent, id, "");
    return answer;
}

// The characters from..to of text (shorter texts give what they have).
std::string Slice(const char *text, size_t from, size_t count) {
    if (!text) return "";
    size_t length = std::strlen(text);
    if (from >= length) return "";
    return std::string(text + from, std::min(count, length - from));
}

int32_t SliceNumber(const char *text, size_t from, size_t count) {
    std::string digits = Slice(text, from, count);
    return digits.empty() ? 0 : FieldToLong(digits.c_str(), static_cast<int>(digits.size()));
}

}  // namespace

std::string RecordText(const std::string &library, int32_t document) {
    return library + "," + Number(document, 9);
}

std::string ItemText(const std::string &library, int32_t document, int32_t item) {
    return RecordText(library, document) + "," + Number(item, 6);
}

std::string CataloguingText(const std::string &library, int32_t document, bool flag) {
    return Number(document, 9) + "," + library + "," + (flag ? "Y" : "N");
}

std::string DdeAnswerMessage(const std::string &family, int answer) {
    switch (answer) {
    case 0: return "";
    case -1: return "Dde" + family + "Fail";
    case -2: return "Dde" + family + "NotRunning";
    case -3: return "DdeError";
    case -4: return "Dde" + family + "Modal";
    case -5: return "Dde" + family + "NoPermission";
    default: return "DdeUnresolvedMessage";
    }
}

int DdePushRecordToRegistrar(UiWindow *parent, const std::string &library, int32_t document,
                             bool flag) {
    return Push(parent, 2, 13, "Registrar", CataloguingText(library, document, flag));
}
int DdePushItemToRegistrar(UiWindow *parent, const std::string &library, int32_t document,
                           int32_t item) {
    return Push(parent, 2, 21, "Items", ItemText(library, document, item));
}
int DdePushRecordItemsToRegistrar(UiWindow *parent, const std::string &library, int32_t document) {
    return Push(parent, 2, 23, "Items", RecordText(library, document));
}
int DdePushItemToLender(UiWindow *parent, const std::string &library, int32_t document,
                        int32_t item) {
    return Push(parent, 3, 41, "Lender", ItemText(library, document, item));
}
int DdePushRecordToLender(UiWindow *parent, const std::string &library, int32_t document) {
    return Push(parent, 3, 42, "Lender", RecordText(library, document));
}
int DdePushTextToLender(UiWindow *parent, const std::string &library, const std::string &text) {
    return Push(parent, 3, 43, "Lender", library + "," + text);
}
int DdePushItemToPurveyor(UiWindow *parent, const std::string &library, int32_t document,
                          int32_t item) {
    return Push(parent, 1, 51, "Purveyor", ItemText(library, document, item));
}
int DdePushRecordToPurveyor(UiWindow *parent, const std::string &library, int32_t document) {
    return Push(parent, 1, 52, "Purveyor", RecordText(library, document));
}
int DdePushItemToPurveyorSerials(UiWindow *parent, const std::string &library, int32_t document,
                                 int32_t item) {
    return Push(parent, 1, 61, "Purveyor", ItemText(library, document, item));
}
int DdePushRecordToPurveyorSerials(UiWindow *parent, const std::string &library, int32_t document) {
    return Push(parent, 1, 62, "Purveyor", RecordText(library, document));
}
int DdePushItemToFarlend(UiWindow *parent, const std::string &library, int32_t document) {
    return Push(parent, 4, 82, "Farlend", RecordText(library, document));
}
int DdePushRecordToFarlend(UiWindow *parent, const std::string &library, int32_t document) {
    return Push(parent, 4, 81, "Farlend", RecordText(library, document));
}

void SplitLibraryText(LibraryText *out, const char *text) {
    out->library = Slice(text, 0, 5);
    out->rest = Slice(text, 6, std::string::npos);
}

void ParseLibraryDocument(LibraryDocument *out, const char *text) {
    out->library = Slice(text, 0, 5);
    out->document = SliceNumber(text, 6, 9);
    out->item = 0;
}

void ParseLibraryDocumentItem(LibraryDocument *out, const char *text) {
    ParseLibraryDocument(out, text);
    out->item = SliceNumber(text, 16, 6);
}
