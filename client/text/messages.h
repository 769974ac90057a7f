// The message functions: message.dat entries formatted with up to five typed arguments and
// shown in the interface's message boxes (or written to a log), the transport and server errors
// of error.dat, and the display of a failed request.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "client/text/text_resources.h"
#include "client/ui/ui.h"

/// What the error display reads of a request's result and fills in. The request classes' result
/// carries these fields under the same names and hands them over (see README).
struct RequestErrorFields {
    int32_t error_code = 0;
    int32_t error_control_id = 0;
    std::string error_alpha;
    std::string error_text;
    std::string message_text;
};

/// Every backslash followed by "n" as CR LF.
std::string ExpandLineBreaks(const std::string &text);
/// The format with the arguments: "%s" takes a text, the integer conversions (d i u x X o c) a
/// number, "%%" and a backslash before "%" give "%". False (out empty) when a conversion is
/// of another kind, the argument of a conversion is missing or of the other kind, or the
/// format has more than five conversions. The result is cut to 255 bytes.
bool FormatArguments(const std::string &format, const MessageArgs &args, std::string *out);

int ShowMessage(UiWindow *window, const std::string &id, const std::string &types,
                const MessageArgs &args = {});
/// The message of the program's message.dat, else the common one, formatted; with a log file
/// written there (answer 1), else shown by its style with the answer table of the entries.
int ShowMessageOrLog(UiWindow *window, std::FILE *log, const std::string &id,
                     const std::string &types, const MessageArgs &args = {});
/// ShowMessage when [Main] diagnostic is "Y" (the default); else nothing is shown and the
/// answer is the entry's default button's.
int ShowDiagnostic(UiWindow *window, const std::string &id, const std::string &types,
                   const MessageArgs &args = {});
/// A box titled "Error", warning icon, the text as it is; the system button code.
int ShowErrorText(UiWindow *window, const std::string &text);
/// Formats as ShowMessageOrLog into *out; a missing entry or a mismatch is shown in an "Error"
/// box and gives false (out empty).
bool FormatMessageText(UiWindow *window, std::string *out, const std::string &id,
                       const std::string &types, const MessageArgs &args = {});
/// The error.dat line of the section and the result's code: its text into result.error_text,
/// shown when show is set. After code -5 the "ExitApp" question: its answer 1 closes the
/// application in order with exit code 1 (the close hook).
bool ShowErrorDatMessage(UiWindow *window, const std::string &section, RequestErrorFields &result,
                         bool show);
/// A transport error (negative code) through error.dat, section "GLOBAL"; a server error in a
/// box captioned by window.dat "RemoteServiceError.Title", the last request's service and
/// action in lower case and the code.
int ShowRequestError(UiWindow *window, RequestErrorFields &result, bool show);

/// How the application closes in order after "ExitApp": the frame installs its close sequence;
/// without a hook the process exits with the code.
using CloseApplicationHook = void (*)(int exit_code);
void SetCloseApplicationHook(CloseApplicationHook hook);
