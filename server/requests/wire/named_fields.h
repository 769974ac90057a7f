// Requests of any code built from named fields, and replies shown field by field: kv_send's
// work, on the codec registry and the field functions of server/codecs/fields.h.
//
// A field is given as name=value; an entry of a repeated group as name[N]=value or, in a named
// group, group[N].member=value, entries counted from 1. Fields not given keep the value the
// code's clear gives them (text empty and sent as blanks, numbers and counts zero); a group's
// count rises to the last entry given.
#pragma once

#include <string>
#include <vector>

#include "server/requests/wire/wire.h"

/// The request record (header and body) of code with the named fields, written as a front end
/// writes it. "" with record set, or what is wrong in words (no such code or field, an entry
/// beyond the group, a value too long or not a number, a reply-only field); nothing is built then.
std::string WIRE_PackNamed(const WireLogin &login, const std::string &code,
                           const std::string &action, const std::vector<std::string> &fields,
                           std::string &record);

/// The reply's fields as the serving side writes them, one line each: "error_code: N", then
/// "error_text: ..." and "action: ..." when not empty, then "name: value" in wire order; group
/// entries as name[N] (counted from 1, those in use), window lines (their column values joined
/// by " | ") and lines of a text area as name[N] too; secrets as asterisks, control characters as \xNN; a remainder that the layout
/// does not cover as "rest: ...". A reply of the header alone shows the header lines only.
std::string WIRE_ShowReply(const std::string &code, const WireReply &reply);

/// The fields of code, one line each (name with the entries of its group, kind, width, request,
/// reply, the cleared value when it is not empty or zero); "" for a code the tables do not have.
std::string WIRE_FieldList(const std::string &code);

/// Every code of the tables with its title, one line each.
std::string WIRE_CodeList();
