// The reply header of the acquisitions request tests, as Server writes it.
#pragma once

#include <string>

/// The header of a reply to code: a message above 99 travels as its first two digits in
/// error_code and whole in error_control_id (control, when given, instead); a message other
/// than 0 carries an alpha and a text.
std::string ReplyHeader(const char *code, int message = 0, int control = 0);
