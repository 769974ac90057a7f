// Incremental frame reader of a connection's input bytes.
#include "server/core/srv_frame.h"

#include <cstring>

namespace {
// Buffers above this size are given back once they are empty, so a connection that sent one
// large frame does not keep its memory.
constexpr size_t KEEP_CAPACITY = 64 * 1024;
} // namespace

int32_t SRV_FrameScan(const char *data, int32_t length) {
    int32_t body = 0;
    for (int i = 6; i < SRV_HEAD_LEN; ++i) {
        if (i >= length) return SRV_FRAME_PARTIAL;
        if (data[i] < '0' || data[i] > '9') return SRV_FRAME_BAD;
        body = body * 10 + (data[i] - '0');
    }
    if (body > SRV_BUFSIZE) return SRV_FRAME_BAD;
    int32_t whole = SRV_HEAD_LEN + body;
    return length >= whole ? whole : SRV_FRAME_PARTIAL;
}

char *SrvInput::space(int32_t want) {
    taken_ = false;
    if (begin_ > 0 && (begin_ == end_ || bytes_.size() - end_ < static_cast<size_t>(want))) {
        // Move the unread bytes to the front before growing.
        std::memmove(bytes_.data(), bytes_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (bytes_.size() - end_ < static_cast<size_t>(want)) bytes_.resize(end_ + want);
    return bytes_.data() + end_;
}

int32_t SrvInput::frame() const {
    return SRV_FrameScan(data(), size());
}

void SrvInput::consume(int32_t n) {
    begin_ += static_cast<size_t>(n);
    if (begin_ >= end_ && !taken_) {
        begin_ = end_ = 0;
        if (bytes_.size() > KEEP_CAPACITY) clear();
    }
}

void SrvInput::take(int32_t n) {
    taken_ = true;
    consume(n);
}

void SrvInput::release() {
    taken_ = false;
    consume(0);
}

void SrvInput::clear() {
    std::vector<char>().swap(bytes_);
    begin_ = end_ = 0;
}
