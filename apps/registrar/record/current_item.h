// The item Registrar is looking at: the item bar fills it by barcode, call number or item key,
// and the holdings and item views read which record and which item to show. A second slot holds
// one holdings item found by key.
//
// Find asks C0151 "TAB100-ITEM-BARCODE-OR-CALL-NO" and C0174: the text cut to 30 characters as
// a barcode, and, when that fails and the parameter begins with "Y", the whole text as a call
// number; without a text the record key (with an item sequence) or the record's first item. A
// failure is shown (the last request's error) and the item stays as it was.
#pragma once

#include <cstdint>
#include <string>

class CurrentItem {
public:
    /// Every field empty or 0.
    void Reset();
    /// The status of the last request: 0 found, else the error (already shown).
    int32_t Find(const std::string &library, int32_t recordNumber, int32_t itemSequence,
                 const std::string &text = "");
    /// C0217 for the holdings item: 1 found, 0 not (the error is shown).
    int FindHolding(const std::string &library, int32_t recordNumber, int32_t sequence);
    void SetHoldingSequence(int32_t sequence) { holding_sequence_ = sequence; }
    /// The item chosen in an item view of the same record.
    void SetItemSequence(int32_t sequence) { item_sequence_ = sequence; }

    bool HasItem() const { return item_record_ != 0 && !item_library_.empty(); }
    bool HasItemSequence() const { return HasItem() && item_sequence_ != 0; }
    bool HasHolding() const { return holding_record_ != 0 && !holding_library_.empty(); }
    bool HasHoldingSequence() const { return HasHolding() && holding_sequence_ != 0; }

    const std::string &ItemLibrary() const { return item_library_; }
    int32_t ItemRecordNumber() const { return item_record_; }
    int32_t ItemSequence() const { return item_sequence_; }
    const std::string &ItemText() const { return item_text_; }
    const std::string &HoldingLibrary() const { return holding_library_; }
    int32_t HoldingRecordNumber() const { return holding_record_; }
    int32_t HoldingSequence() const { return holding_sequence_; }
    const std::string &HoldingText() const { return holding_text_; }

    /// The library parameter that lets a barcode not found be tried as a call number.
    static constexpr const char *kBarcodeOrCallNumber = "TAB100-ITEM-BARCODE-OR-CALL-NO";
    static constexpr size_t kBarcodeWidth = 30;

private:
    std::string item_library_;
    int32_t item_record_ = 0;
    int32_t item_sequence_ = 0;
    std::string item_text_;
    std::string holding_library_;
    int32_t holding_record_ = 0;
    int32_t holding_sequence_ = 0;
    std::string holding_text_;
    std::string spare_text_; // emptied with the others, not used otherwise
};
