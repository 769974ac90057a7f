// What the circulation request classes share: the override list of the loan and renewal
// desks, borrower ids as the tables' numbers, client-side numbers in text fields, the bounded
// splitting of a reply's entries and the print selection in its wire fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RequestPrintParams;

/// The desk's list of overridden checks, as it travels in a 162-character field: a two-digit
/// count, then 40 check codes of four digits; codes not in use read "0000".
class OverrideList {
public:
    static constexpr int kCodes = 40;
    static constexpr int kLength = 2 + 4 * kCodes; // 162

    OverrideList() { Clear(); }
    /// The list of a field's text: its first 162 characters, the rest "0".
    static OverrideList FromText(const std::string &text);
    /// Every character "0": count 0.
    void Clear();
    /// The count the list's two digits say, within 0 and 40 (a count that is not two digits
    /// reads as 0).
    int32_t Count() const;
    /// The code at index (0-based) as its four characters.
    std::string Code(int32_t index) const;
    /// The codes of other that this list lacks, appended in their order after its own; codes
    /// "0000" and codes past the 40th are dropped. The count stays two digits.
    void Merge(const OverrideList &other);
    /// The 162 characters.
    std::string Text() const { return std::string(text_.data(), text_.size()); }

private:
    void SetCount(int32_t count);
    std::array<char, kLength> text_{};
};

/// The record number of a borrower id as the desk holds it: "n!", "%011ld!" or the plain
/// digits of the number; 0 for any other text.
int32_t BorrowerNumber(const std::string &id);

/// A client-side number written into a text field of width as zero-padded digits (a number
/// that does not fit, or a negative one, as zeros).
void PutNumberText(char *field, int width, int32_t value);
/// A text field read as a number: blanks give 0, and so does a field with anything but
/// digits.
int32_t NumberText(const char *field);

/// A reply's field at offset of the wire buffer as far as the reply reached (received):
/// its text with trailing blanks cut, its first character (a blank past the reply), its
/// digits as a number (0 for anything else).
std::string WireText(const char *wire, int32_t offset, int32_t width, int32_t received);
char WireChar(const char *wire, int32_t offset, int32_t received);
int32_t WireNumber(const char *wire, int32_t offset, int32_t width, int32_t received);
/// The characters from offset as far as the reply reached, at most room of them, as sent.
std::string WireBlock(const char *wire, int32_t offset, int32_t room, int32_t received);

/// The entries of a reply's list that stand in the wire buffer from offset on: at most count
/// of them and at most room, each a four-digit length that counts its own digits and then
/// the entry's text. The list ends at the field's width and at the received length: an
/// entry whose length is not four digits, below 4 or running past either end ends the list.
std::vector<std::string> SplitEntries(const char *wire, int32_t offset, int32_t width,
                                      int32_t received, int32_t count, int32_t room);

/// The ten printer names of a print selection in one field of ten 10-character names.
std::string PrinterNames(const RequestPrintParams &print);
/// The print block of a printing request: the selection's number and printer names, and the
/// print file name blank (Server names the file; a name from a client would steer where
/// Server writes).
void SetPrintFields(int32_t &printId, char *printerNames, char *printFile,
                    const RequestPrintParams &print);
