// Incremental frame reader: the input bytes of one connection, gathered over as many reads as
// the peer needs, and the whole frames found at their front (frame layout in srv.h).
#pragma once

#include <cstdint>
#include <vector>

#include "server/core/srv.h"

// Results of SRV_FrameScan besides the size of a whole frame.
constexpr int32_t SRV_FRAME_PARTIAL = 0; // more bytes are needed
constexpr int32_t SRV_FRAME_BAD = -1;    // the head is no frame head
// Largest frame: head and a body of the receive buffer's size.
constexpr int32_t SRV_FRAME_MAX = SRV_HEAD_LEN + SRV_BUFSIZE;

/// How far data[0..length) holds a frame: the size of the whole frame (head and body) when it
/// is complete, SRV_FRAME_PARTIAL when bytes are missing, SRV_FRAME_BAD as soon as a length
/// character is not a decimal digit or the announced length exceeds SRV_BUFSIZE.
int32_t SRV_FrameScan(const char *data, int32_t length);

/// The input buffer of a connection. Bytes are appended at the end as reads deliver them;
/// whole frames are taken from the front.
class SrvInput {
public:
    /// Room for at least want more bytes at the end; call added() with what was stored there.
    char *space(int32_t want);
    void added(int32_t n) { end_ += static_cast<size_t>(n); }
    /// SRV_FrameScan of the held bytes.
    int32_t frame() const;
    const char *data() const { return bytes_.data() + begin_; }
    int32_t size() const { return static_cast<int32_t>(end_ - begin_); }
    /// Drops the first n bytes (a frame that was served).
    void consume(int32_t n);
    /// Takes the first n bytes (the frame being served): they leave the input but stay where
    /// they are, and the memory stays, until release() or the next space().
    void take(int32_t n);
    /// The bytes taken are no longer read: an input left empty may give its memory back.
    void release();
    /// Forgets everything and gives the memory back.
    void clear();

private:
    std::vector<char> bytes_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool taken_ = false; // bytes taken by take() are still read
};
