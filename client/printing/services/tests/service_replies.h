// Recorded replies of the batch-service dialog's requests, for the loopback peer: a code list
// (C0104, "TEXT" rows) and a submission's answer (C0172).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "client/requests/tests/request_support.h"

inline std::string ServiceReplyHeader(const std::string &service, const std::string &library, int code = 0,
                                      int field = 0, const std::string &text = "") {
    HeaderBytes h;
    h.service = service;
    h.library = library;
    h.code = code;
    h.control = field;
    h.text = text;
    return h.Bytes();
}

/// A code list of rows (code, text), each code also the row's third column.
inline std::string CodeListReply(const std::string &library, const std::string &name,
                                 const std::vector<std::pair<std::string, std::string>> &rows) {
    std::string data;
    for (const auto &[code, text] : rows)
        data += Part(code) + Part(text) + Part(code);
    return ServiceReplyHeader("C0104", library) + Pad(name, 40) + Pad("", 100) + "0000" + "N" + "S" +
           Digits(static_cast<long>(rows.size()), 4) + Pad(data, 50000);
}

/// The answer to a submission of proc: status, field number, text and the values handed back.
inline std::string SubmissionReply(const std::string &proc, int code, int field, const std::string &text,
                                   const std::vector<std::string> &values) {
    std::string r = ServiceReplyHeader("C0172", "L-BIB", code, field, text) + Pad(proc, 30) + Pad("", 100) +
                    "N000" + Pad("", 20);
    for (size_t i = 0; i < 50; ++i)
        r += Pad(i < values.size() ? values[i] : "", 1000);
    return r;
}
