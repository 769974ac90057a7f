// The server wait display and the server's messages (server_wait.h).
#include "client/frame/server_wait.h"

#include <cstring>

#include "client/text/messages.h"
#include "client/text/text_resources.h"
#include "client/ui/ui.h"

namespace {

// Not owned: whoever registers an indicator must set null before destroying it.
ServerWaitIndicator *indicator = nullptr;
bool waiting = false;

constexpr size_t kShownMax = 507;

// Reads exactly n decimal digits at the given place; value is written only on success.
bool Digits(const std::string &text, size_t at, size_t n, size_t *value) {
    if (at + n > text.size()) return false;
    size_t v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + static_cast<size_t>(text[i] - '0');
    }
    *value = v;
    return true;
}

} // namespace

void SetServerWaitIndicator(ServerWaitIndicator *i) { indicator = i; }

void BeginServerWait() {
    TextResources local;
    TextResources *text = CurrentTextResources() ? CurrentTextResources() : &local;
    BeginServerWaitText(text->GetStandardMessage(), 'L', 1);
}

// BeginBusy runs only for the first of several begins, matching the single EndBusy in
// EndServerWait. The indicator is started each time, so it receives the latest text.
void BeginServerWaitText(const std::string &text, char direction, int mode) {
    if (!waiting)
        if (UiApp *app = CurrentUi()) app->BeginBusy();
    waiting = true;
    if (indicator) indicator->Start(text, direction, mode);
}

int EndServerWait() {
    // Stop is called even when no wait is on, so an indicator must accept it without a Start
    // before.
    if (indicator) indicator->Stop();
    if (waiting)
        if (UiApp *app = CurrentUi()) app->EndBusy();
    waiting = false;
    return 0;
}

bool InServerWait() { return waiting; }

// "020005Hello0003Bye" gives count 2, then length 5 at offset 2 and "Hello", then length 3 at
// offset 11 and "Bye". Messages read before a malformed length are kept.
std::vector<std::string> SplitServerMessages(const std::string &text) {
    std::vector<std::string> out;
    size_t count = 0;
    if (!Digits(text, 0, 2, &count)) return out;
    size_t at = 2;
    for (size_t i = 0; i < count; ++i) {
        size_t length = 0;
        if (!Digits(text, at, 4, &length) || at + 4 + length > text.size()) break;
        std::string message = text.substr(at + 4, length);
        // Trimmed before the cut, so trailing blanks do not use up the limit; a message of blanks
        // alone stays in the list as an empty one.
        while (!message.empty() && (message.back() == ' ' || message.back() == '\t'))
            message.pop_back();
        if (message.size() > kShownMax) message.resize(kShownMax);
        out.push_back(message);
        // Steps by the length as sent, since the trimmed or cut size would land inside the
        // message.
        at += 4 + length;
    }
    return out;
}

void ShowServerMessages(UiWindow *window, RequestResult result) {
    // The wait ends first, so that the busy cursor is not left on behind the message boxes.
    EndServerWait();
    // strnlen stops at the array's end when the text fills it without a terminating zero.
    std::string text(result.message_text, ::strnlen(result.message_text, sizeof result.message_text));
    for (const std::string &message : SplitServerMessages(text))
        ShowMessage(window, "SERVER_MESSAGE", "s", {message});
}
