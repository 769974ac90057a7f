// What the serials request classes share: the print block of the printing codes, the bounded
// in-place splitting of a reply's list area into row pointers, the issue sequences of an
// issue group, and yes/no flags and mode words as they travel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/requests/display_requests.h"
#include "client/requests/request_base.h"

/// The rows a direct class keeps of one reply.
constexpr int32_t kSerialRows = 500;
/// The item sequences C0306 "KEYS" answers, at most.
constexpr int32_t kIssueKeys = 5000;
/// The characters of a list area.
constexpr int32_t kListArea = 50000;
/// The most entries a list area holds (each at least its four length digits).
constexpr int32_t kListEntries = kListArea / 4;

/// Splits a reply's list area in place: at most count entries and room rows, each a
/// four-digit length that counts its own digits, then the entry's text. A NUL over an
/// entry's first character ends the text before it, and one more where the next entry would
/// begin; rows[i] points 4 characters into entry i. The walk ends at the area's used length
/// and one short of its storage, where the last NUL goes (the read dropped the trailing
/// blanks and left that room, so the last row may be cut there): an entry whose
/// length is not four digits, below 4 or running past kListArea ends the rows. Returns the
/// rows kept.
int32_t SplitSerialRows(DataBuffer &area, int32_t count, char **rows, int32_t room);

/// The rows of one reply, split from a copy of its list area that the class owns: the record's
/// area is read again (and its storage given back) by the next call, the kept rows stay.
class SerialRows {
public:
    /// Splits a copy of area (SplitSerialRows) into at most count and room rows (room at
    /// most kListEntries); the row pointers are sized to that bound for each reply.
    int32_t Take(const DataBuffer &area, int32_t count, int32_t room = kSerialRows);
    int32_t Count() const { return count_; }
    /// Row i (0-based); null outside the rows.
    const char *Row(int32_t i) const { return i >= 0 && i < count_ ? rows_[i] : nullptr; }
    char *const *Rows() const { return rows_.data(); }

private:
    std::vector<char> text_;
    std::vector<char *> rows_;
    int32_t count_ = 0;
};

/// The print block of a printing request: the selection's number and its ten device names
/// of ten characters each.
void SetSerialPrint(int32_t &printId, char *printerNames, const RequestPrintParams &print);

/// Whether text is 1 to width decimal digits (a user or member number as it may travel).
bool IsNumberText(const std::string &text, size_t width);
/// digits (at most width of them) right-aligned and zero-filled over width characters at.
void PutZeroFilled(char *at, const std::string &digits, size_t width);

/// "Y" for true, "N" for false, into a one-character field.
void SetYesNo(char *field, bool yes);

/// The item sequences of a C0306 reply in the wire buffer from offset on: at most kIssueKeys
/// fields of six digits within received; a field that is not digits reads 0. Returns the
/// count of non-zero ones; keys gets every field read (the rest 0).
int32_t ReadIssueKeys(const char *wire, int32_t offset, int32_t received, int32_t *keys);

/// Empties the fixed-field rows of a record's message (the codec's clear leaves them): texts
/// empty, numbers and amounts 0.
void ClearFixedRows(RequestRecordBase &record);

/// A record whose Reset also empties its fixed-field rows.
template <class Message>
struct SerialRecord : RequestRecord<Message> {
    SerialRecord(const CodecDesc &desc, const char *code, int32_t size)
        : RequestRecord<Message>(desc, code, size) {
        Reset();
    }
    void Reset() {
        RequestRecordBase::Reset();
        ClearFixedRows(*this);
    }
};
