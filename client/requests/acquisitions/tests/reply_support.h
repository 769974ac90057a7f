// Helpers of the acquisitions request tests: a reply header as Server writes it, and one row
// of a request-bytes table checked over the recording call.
#pragma once

#include <functional>
#include <string>

/// The header of a reply to code: a message above 99 travels as its first two digits in
/// error_code and whole in error_control_id (control, when given, instead); a message other
/// than 0 carries an alpha and a text.
std::string ReplyHeader(const char *code, int message = 0, int control = 0);

/// One operation of a request-bytes table: what it is, the send, and the whole request it must
/// put on the wire.
struct SentRow {
    const char *what;
    std::function<void()> send;
    std::string expected;
};
/// Runs the send over the recording call: exactly one request, of the expected bytes (the first
/// difference reported).
void ExpectSent(const SentRow &row);
