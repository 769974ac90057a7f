// The keys at the end of the administration lists' lines, under the names the lists use: a
// reminder of the new messages and an error of the EDI error list.
//
// MessageLineKey (38 characters): kind letter 1 ("O" an order entry) | document number 9 |
// order sequence 5 | order-log record number 15 (text, sent back as it is) | reminder date 8.
// EDIErrorKey (79 characters): 15 not used | document number 9 | order sequence 5 | vendor
// code 20 | invoice number 30.
#pragma once

#include <cstdint>
#include <string>

#include "client/shared/key_parsers.h"

struct MessageLineKey {
    std::string kind;          // 1 character
    int32_t docNumber = 0;
    int32_t sequence = 0;
    std::string logRecord;     // 15 characters, trailing blanks kept
    int32_t date = 0;
    /// The shared parser's reading; a null key gives an empty key.
    static MessageLineKey Parse(const char *key);
    bool IsOrder() const { return kind == "O" || kind == "o"; }
};

struct EDIErrorKey {
    int32_t docNumber = 0;
    int32_t sequence = 0;
    std::string vendor;         // trailing blanks dropped
    std::string invoiceNumber;  // trailing blanks dropped
    /// The shared parser's reading, with the invoice number's whole 30 characters; a null key
    /// gives an empty key.
    static EDIErrorKey Parse(const char *key);
};
