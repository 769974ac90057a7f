// Helpers of the request tests: request and reply bytes built by hand from the layouts, and a
// server call that records each request and answers with the next recorded reply.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

/// text cut or blank-padded to width.
std::string Pad(const std::string &text, size_t width);
/// A number zero-filled to width.
std::string Digits(long value, size_t width);

/// The 2255-character header (short: the 255-character form) as a client packs it.
struct HeaderBytes {
    std::string service, action, library, language = "ENG", user = "CLERK",
                                                   password = "SECRET";
    int code = 0, control = 0;
    std::string alpha, text, message;
    std::string Bytes(bool shortForm = false) const;
};

/// A list entry whose four-digit length counts its own digits.
std::string Entry(const std::string &text);
/// A list part whose four-digit length counts only its text.
std::string Part(const std::string &text);

/// Installs the recording call (SetRequestServerCall); Uninstall restores the directory's.
void InstallRecordedCall();
void UninstallRecordedCall();
/// The replies the call answers with, in order; with none left a call fails with -5 and the
/// buffer keeps the request.
std::deque<std::string> &RecordedReplies();
/// The requests the call received, as sent (the whole buffer).
std::vector<std::string> &SentRequests();
