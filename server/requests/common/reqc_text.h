// Small text helpers of the common handlers: a growable buffer that frees itself, and the
// length-prefixed parts of list entries.
#pragma once

#include <cstdio>
#include <string>

#include "server/foundation/mem.h"

/// A DataBuffer holding a copy of a text, freed with the object.
class REQC_Text {
public:
    explicit REQC_Text(const std::string &text) {
        if (!text.empty()) MEM_DataMove(&buffer_, static_cast<uint32_t>(text.size()), text.data());
    }
    ~REQC_Text() { MEM_DataFree(&buffer_); }
    REQC_Text(const REQC_Text &) = delete;
    REQC_Text &operator=(const REQC_Text &) = delete;
    REQC_Text(REQC_Text &&other) noexcept : buffer_(other.buffer_) { other.buffer_ = DataBuffer{}; }
    DataBuffer *get() { return &buffer_; }
    std::string str() const { return std::string(buffer_.data != nullptr ? buffer_.data : "", buffer_.length); }

private:
    DataBuffer buffer_{};
};

/// Appends one part of an entry: a 4-digit length that counts the text alone, then the text
/// (at most 9999 characters; "0000" for an empty one).
inline void REQC_Part(DataBuffer *out, const std::string &text) {
    size_t n = text.size() > 9999 ? 9999 : text.size();
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", n);
    MEM_DataMove(out, 4, length);
    if (n > 0) MEM_DataMove(out, static_cast<uint32_t>(n), text.data());
}
