/*
 * Turns message ids and error codes into text and shows it in a box, writes it to a log file, or
 * prints it on stderr when there is no UI. An id is looked up in message.dat, its text checked
 * against the caller's type string and filled in by FormatArguments. Request errors with a
 * negative code take their text from error.dat; the others carry the server's own text. Lookups
 * use the process's text resources, or a set made for the call when there is none. The close hook
 * is the one piece of state kept here between calls.
 */
#include "client/text/messages.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "client/core/encoding.h"
#include "client/core/settings.h"
#include "client/transport/server_connection.h"
#include "client/transport/socket_channel.h"
#include "client/ui/message_box.h"

namespace {

// The first two limits count bytes, the last counts characters; CutBytes and CutChars apply them.
constexpr size_t kMessageText = 255, kLogText = 766, kBoxChars = 255;

// While null, an agreed exit ends the process through std::exit.
CloseApplicationHook g_close = nullptr;

std::string Lower(std::string s) {
    // The cast matters: tolower is undefined for the negative values a plain char can take above
    // 0x7F.
    for (char &c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// At most n bytes, cut at the start of a character.
std::string CutBytes(const std::string &s, size_t n) {
    // A byte of the form 10xxxxxx continues a character, so the cut moves back to the byte that
    // starts it. "aé" is three bytes; cut at 2 it would split the é, so "a" remains.
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

// At most n characters (as the boxes' UTF-16 buffers hold).
std::string CutChars(const std::string &s, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Continuation bytes are not counted. With n = 2, "aéb" is cut at the b, the third
        // starting byte, and gives "aé".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (count++ == n) return s.substr(0, i);
    }
    return s;
}

// The owner of a box: the window when it still is one, else the main window when asked for.
UiWindow *Owner(UiWindow *window, bool main_without_window) {
    UiApp *app = CurrentUi();
    if (!app) return nullptr;
    if (window && window->Exists()) return window;
    // A window that was given but no longer exists falls back to the main window even when the
    // flag is false. The flag decides only for a null window, which otherwise gives a box without
    // owner.
    if (window || main_without_window) return app->MainWindow();
    return nullptr;
}

int WarningBox(UiWindow *owner, const std::string &title, const std::string &text) {
    UiApp *app = CurrentUi();
    // Without a UI the text goes to stderr, and 0 tells the caller that no button was pressed.
    if (!app) {
        std::fprintf(stderr, "text: %s: %s\n", title.c_str(), text.c_str());
        return 0;
    }
    UiBoxStyle style;
    style.buttons = UiBoxButtons::Ok;
    style.icon = UiBoxIcon::Warning;
    return app->MessageBox(owner, CutChars(title, kBoxChars), CutChars(text, kBoxChars), style);
}

// The process's text layer, or one of the call's own.
struct Resources {
    // Made with each Resources, even when Get returns the process's layer. Get may return a
    // reference to this member, so the Resources object must outlive its use.
    TextResources own;
    TextResources &Get() { return CurrentTextResources() ? *CurrentTextResources() : own; }
};

// The title of a request's error box: the program's own, as its main window names it (the
// part before the library and connection texts the frame appends after blanks), else the
// system's name of window.dat.
std::string ProgramBoxTitle(TextResources &tr) {
    UiApp *app = CurrentUi();
    UiWindow *main = app ? app->MainWindow() : nullptr;
    std::string title = main ? main->Text() : "";
    // Two blanks in a row end the program's part: "Editor  Main Library" gives "Editor". Without
    // such a pair find returns npos and the whole title stays.
    title = title.substr(0, title.find("  "));
    while (!title.empty() && title.back() == ' ') title.pop_back();
    if (title.empty()) title = tr.GetWindowText("global", "Title", "");
    return title.empty() ? "Korvella" : title;
}

// What identifies an error box for support goes to the log, not into the box.
void LogBoxIds(const std::string &ids, const std::string &text) {
    std::fprintf(stderr, "text: error box (%s): %s\n", ids.c_str(), text.c_str());
}

bool FindEntry(TextResources &tr, const std::string &id, MessageEntry *entry) {
    // The second lookup runs only when the first finds nothing. After a failure of both, callers
    // show the entry's text as the error, so the entry must be passed on even then.
    return tr.FindMessage(id, entry, "message.dat", false) ||
           tr.FindMessage(id, entry, "message.dat", true);
}

// The entry's text formatted, or the mismatch notice.
std::string FormattedOrNotice(const MessageEntry &e, const std::string &id,
                              const std::string &types, const MessageArgs &args, bool *matched) {
    // The type string is checked first, and formatting runs only if it agrees; a failure of either
    // gives the notice, which names the id and the expected types.
    std::string text;
    *matched = TextResources::FormatMatches(e.text, types) && FormatArguments(e.text, args, &text);
    if (*matched) return text;
    return "Format of Message: " + id + " in File message.dat, Inconsistent with: \"" + types +
           "\"";
}

}  // namespace

// The two characters backslash and n in a definition file become a carriage return and line feed.
// A backslash before anything else, or at the end, stays.
std::string ExpandLineBreaks(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Walks the format and rebuilds each conversion from the parts it accepts, so the caller's format
// never reaches snprintf as it stands. Each conversion takes the next argument, whose kind must
// fit. On false, out is empty; on true it holds at most 255 bytes.
bool FormatArguments(const std::string &format, const MessageArgs &args, std::string *out) {
    out->clear();
    std::string result;
    size_t next = 0, conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // A backslash takes the percent sign's meaning away: "\%d" comes out as "%d" and uses no
        // argument.
        if (c == '\\' && i + 1 < format.size() && format[i + 1] == '%') {
            result += '%';  // no conversion
            ++i;
            continue;
        }
        // A percent sign at the very end has no conversion to start and is copied.
        if (c != '%' || i + 1 == format.size()) {
            result += c;
            continue;
        }
        if (format[i + 1] == '%') {
            result += '%';
            ++i;
            continue;
        }
        // A sixth conversion fails the whole text; "%%" and "\%" were handled above and do not
        // count.
        if (++conversions > 5) return false;
        // Flags, width, precision and length, then the conversion character.
        size_t j = i + 1;
        std::string spec = "%";
        while (j < format.size() && std::strchr("-+ #0", format[j])) spec += format[j++];
        int width = 0, precision = 0;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
            width = width * 10 + (format[j] - '0');
            // Checked after each digit, so a long run of digits cannot overflow the int. With
            // width and precision at most 255, a formatted number also fits in piece.
            if (width > 255) return false;
            spec += format[j++];
        }
        if (j < format.size() && format[j] == '.') {
            spec += format[j++];
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
                precision = precision * 10 + (format[j] - '0');
                if (precision > 255) return false;
                spec += format[j++];
            }
        }
        while (j < format.size() && std::strchr("hlLqjzt", format[j])) ++j;
        // The format ended before its conversion character, as in "%5".
        if (j == format.size()) return false;
        char conv = format[j];
        // Too few arguments fail; arguments left over at the end are not noticed here.
        if (next >= args.size()) return false;
        const MessageArg &arg = args[next++];
        char piece[600];
        if (conv == 's') {
            if (arg.kind != MessageArg::Text) return false;
            spec += 's';
            std::snprintf(piece, sizeof piece, spec.c_str(), arg.text.c_str());
            // snprintf cuts long texts; a text needs no width, so the rest is added as it is.
            if (spec == "%s") result += arg.text;
            else result += piece;
        } else if (std::strchr("diuxXoc", conv)) {
            if (arg.kind != MessageArg::Number) return false;
            if (conv == 'c') {
                // C passes the argument of %c as an int, hence the cast and no length letters.
                spec += 'c';
                std::snprintf(piece, sizeof piece, spec.c_str(), int(arg.number));
            } else {
                // The length letters of the format were skipped above and "ll" takes their place,
                // so "%ld" and "%hd" both become "%lld".
                spec += "ll";
                spec += conv;
                std::snprintf(piece, sizeof piece, spec.c_str(), arg.number);
            }
            result += piece;
        } else {
            // Any other letter ends here, and so does "*", since a width taken from an argument is
            // not read.
            return false;
        }
        // The loop's own step then moves past the conversion character.
        i = j;
    }
    *out = CutBytes(result, kMessageText);
    return true;
}

int ShowMessage(UiWindow *window, const std::string &id, const std::string &types,
                const MessageArgs &args) {
    return ShowMessageOrLog(window, nullptr, id, types, args);
}

// Returns 1 once the text is in the log, 0 when there is no UI, else the answer of the box. A
// format mismatch does not stop it: the notice is then shown or logged in place of the text.
int ShowMessageOrLog(UiWindow *window, std::FILE *log, const std::string &id,
                     const std::string &types, const MessageArgs &args) {
    Resources resources;
    MessageEntry e;
    // A missing entry raises the warning box even when a log is given.
    if (!FindEntry(resources.Get(), id, &e)) return WarningBox(Owner(window, false), "Error", e.text);
    bool matched;
    std::string text = FormattedOrNotice(e, id, types, args, &matched);
    if (log) {
        std::string ansi = CutBytes(Utf8ToAnsi(text.c_str()), kLogText);
        std::fputs(ansi.c_str(), log);
        std::fflush(log);
        std::fputs("\n", log);
        std::fflush(log);
        return 1;
    }
    if (!CurrentUi()) {
        std::fprintf(stderr, "text: %s: %s\n", e.title.c_str(), text.c_str());
        return 0;
    }
    return ShowEntryBox(Owner(window, false), CutChars(e.title, kBoxChars),
                        CutChars(text, kBoxChars), e.buttons, e.default_button, e.icon);
}

// With the setting on, an ordinary message. With it off no box opens, and the caller gets the
// number of the message's default button as if the user had pressed it.
int ShowDiagnostic(UiWindow *window, const std::string &id, const std::string &types,
                   const MessageArgs &args) {
    char value[8];
    ReadCommonSetting("Main", "diagnostic", "Y", value, sizeof value, 1, false);
    if (value[0] == 'Y' || value[0] == 'y') return ShowMessage(window, id, types, args);
    Resources resources;
    MessageEntry e;
    // No entry means no buttons to choose from; the answer is that of the first button.
    if (!FindEntry(resources.Get(), id, &e)) return 1;
    const std::string &b = e.buttons;
    char letter = b.empty() ? ' ' : b[0];
    // A default beyond the buttons present falls back to the first letter. For "YNC" with default
    // '3' the letter is C and the answer 3; for "YN" with '3' it is Y and the answer 1.
    if (e.default_button == '2' && b.size() >= 2) letter = b[1];
    else if (e.default_button == '3' && b.size() >= 3) letter = b[2];
    if (b == "OC") return letter == 'C' ? 2 : 1;
    if (b == "YN") return letter == 'N' ? 2 : 1;
    if (b == "YNC") return letter == 'C' ? 3 : letter == 'N' ? 2 : 1;
    if (b == "O") return 2;
    return 1;
}

int ShowErrorText(UiWindow *window, const std::string &text) {
    return WarningBox(Owner(window, false), "Error", text);
}

// The output may be null and is cleared first, so after a false it is empty and the user has
// already been told why in a box.
bool FormatMessageText(UiWindow *window, std::string *out, const std::string &id,
                       const std::string &types, const MessageArgs &args) {
    if (out) out->clear();
    Resources resources;
    MessageEntry e;
    if (!FindEntry(resources.Get(), id, &e)) {
        WarningBox(Owner(window, false), "Error", e.text);
        return false;
    }
    bool matched;
    std::string text = FormattedOrNotice(e, id, types, args, &matched);
    if (!matched) {
        WarningBox(Owner(window, false), "Error", text);
        return false;
    }
    if (out) *out = text;
    return true;
}

// Returns true when a socket text was shown or an entry for the code was found. The show flag
// governs the box of a found entry; the boxes for a missing file or entry appear regardless of it.
bool ShowErrorDatMessage(UiWindow *window, const std::string &section, RequestErrorFields &result,
                         bool show) {
    UiWindow *owner = Owner(window, true);
    const int code = result.error_code;
    bool answer = false;
    bool socket_text = (code == -5 || code == -6 || code == -7 || code == -97 || code == -98) &&
                       SocketDebugEnabled() && HasSocketError() && !LastSocketErrorText().empty();
    // With socket debugging on, the socket's own text replaces the lookup, and result.error_text
    // keeps what it held.
    if (socket_text) {
        WarningBox(owner, "Error", LastSocketErrorText());
        answer = true;
    } else {
        Resources resources;
        // The common file is read only when the first one is missing or lacks the entry. That is
        // why a missing first file is passed over silently and the notices wait for the second
        // round.
        for (bool common : {false, true}) {
            std::ifstream in(resources.Get().DefinitionPath("error.dat", common));
            if (!in) {
                if (!common) continue;
                WarningBox(owner, "Error", "Unable to Find File: error.dat");
                break;
            }
            std::string line;
            bool found = false;
            ErrorEntry e;
            const int page = DefinitionCodePage();
            while (std::getline(in, line)) {
                // getline leaves the carriage return of a file with Windows line ends, which would
                // otherwise become part of the line's last field.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // Section and number must both agree, and the first such line wins.
                if (ParseErrorLine(line, &e, page) && e.section == section && e.number == code) {
                    found = true;
                    break;
                }
            }
            if (found) {
                // Stored even when nothing is shown, so a caller that passes show as false can use
                // the text itself.
                result.error_text = ExpandLineBreaks(e.text);
                if (show) {
                    LogBoxIds(e.title + ", " + Lower(section) + " " + std::to_string(code), result.error_text);
                    WarningBox(owner, ProgramBoxTitle(resources.Get()), result.error_text);
                }
                answer = true;
                break;
            }
            if (common) {
                WarningBox(owner, "Error",
                           "Error Code: " + std::to_string(code) + "\r\n\r\nService: " + section +
                               "\r\n\r\nNot Found in File: error.dat");
            }
        }
    }
    // For code -5 the user is asked about leaving after the error has been dealt with. A hook that
    // returns lets the function finish normally, while std::exit does not come back.
    if (code == -5 && ShowMessage(window, "ExitApp", "") == 1) {
        if (g_close) g_close(1);
        else std::exit(1);
    }
    return answer;
}

int ShowRequestError(UiWindow *window, RequestErrorFields &result, bool show) {
    // Negative codes are looked up in the GLOBAL section of error.dat; zero and above are treated
    // as errors the server described.
    if (result.error_code < 0) return ShowErrorDatMessage(window, "GLOBAL", result, show) ? 1 : 0;
    if (!show) return 1;
    Resources resources;
    // This title and the request name go into the log line; the box itself carries the program's
    // title.
    std::string title = resources.Get().GetWindowText("RemoteServiceError", "Title", "");
    std::string request = LastRequestText().substr(0, 20);
    while (!request.empty() && (request.back() == ' ' || request.back() == '\t')) request.pop_back();
    // A copy is trimmed, so the caller's result keeps the server's text unchanged.
    std::string text = result.error_text;
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    // A server error without a text of its own still says what happened.
    if (text.empty()) FormatMessageText(window, &text, "ServerErrorNoText", "", {});
    LogBoxIds(title + ", " + Lower(request) + " " + std::to_string(result.error_code), text);
    return WarningBox(Owner(window, true), ProgramBoxTitle(resources.Get()), text);
}

// Passing null brings back the plain std::exit.
void SetCloseApplicationHook(CloseApplicationHook hook) { g_close = hook; }
