// The desk and web logins and the field text helpers the wire tests of this folder share.
#pragma once

#include <string>

#include "server/requests/wire/wire.h"

namespace deskwire {

/// The login of user (password DEMO-DESK) as a circulation desk of sublibrary L-PAT.
inline WireLogin desk(const char *user = "DESK") {
    WireLogin l;
    l.user = user;
    l.password = "DEMO-DESK";
    l.application = "LENDER";
    l.library = "L-PAT";
    return l;
}

/// The login of the web catalogue on session: the administrator of sublibrary L-PAT.
inline WireLogin web(const char *session = "S0123456789ABCDEFGHIJ") {
    WireLogin l;
    l.user = "SYS";
    l.password = "DEMO-ADMIN";
    l.application = "WWW";
    l.library = "L-PAT";
    l.session = session;
    return l;
}

/// v in width digits with leading zeros.
inline std::string num(long v, int width) { return WIRE_Num(v, width); }

/// s without its trailing blanks.
inline std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace deskwire
