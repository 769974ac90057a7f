/*
 * Cuts the fixed-position text behind a list line into a typed record, one parser per layout. A
 * parser first puts its output into a defined empty state and returns there if the text is null;
 * otherwise it wraps the text in a Key and reads fields by position and width. Key does the bounds
 * checking and blank padding, and FieldToString, FieldToLong and FieldToDouble convert the padded
 * pieces. No state is kept between calls, so parsers can run in any order; what matters is that
 * positions and widths match the layout the server sends.
 */
#include "client/shared/key_parsers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "client/core/fields.h"

namespace {

// A key text read at fixed positions; what lies beyond its end reads as blanks.
class Key {
public:
    // Measures the text up to its terminator, so key must not be null; the parsers test for that
    // before they build a Key.
    explicit Key(const char *key) : text_(key) {}

    // width characters at pos, blank-padded where the key ends (not terminated).
    std::string Slice(size_t pos, size_t width) const {
        // Starting from all blanks keeps the result exactly width long, as the Field functions are
        // told to read that many characters. With a 12-character key, Slice(9, 5) gives three
        // characters and two blanks.
        std::string s(width, ' ');
        // Without this test a position beyond the end would make the unsigned subtraction wrap and
        // substr throw.
        if (pos < text_.size())
            s.replace(0, std::min(width, text_.size() - pos), text_.substr(pos, width));
        return s;
    }
    // N is deduced from the destination array, so a field's size in the record limits what is
    // written to it.
    template <size_t N> void Text(char (&out)[N], size_t pos, size_t width) const {
        static_assert(N >= 1);
        // Keeps one byte for the terminator; a field wider than its array loses characters on the
        // right.
        if (width > N - 1)
            width = N - 1;
        std::string s = Slice(pos, width);
        FieldToString(out, s.data(), static_cast<int>(width));
    }
    // The slice stops digits of the next field from running into this one: in "00001234500002",
    // Number(0, 9) is 12345 and Number(9, 5) is 2. The widest number read here has 9 digits, which
    // fits int32_t.
    int32_t Number(size_t pos, size_t width) const {
        std::string s = Slice(pos, width);
        return FieldToLong(s.data(), static_cast<int>(width));
    }
    char Raw(size_t pos) const { return pos < text_.size() ? text_[pos] : ' '; }
    // Beyond the end this compares with a blank, so on a short key a flag written as Is(pos, 'Y')
    // comes out false, but one written as !Is(pos, 'N') comes out true.
    bool Is(size_t pos, char c) const { return Raw(pos) == c; }

private:
    // A view, not a copy: the caller's text must outlive the Key.
    std::string_view text_;
};

} // namespace

void ParseBudgetKey(BudgetKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->budget_code, 0, 50);
    k.Text(out->budget_type, 50, 5);
    k.Text(out->budget_status, 55, 2);
    k.Text(out->budget_mark, 57, 1);
}

void ParseOrderIndexKey(OrderKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->order_sequence = k.Number(9, 5);
    k.Text(out->order_number, 14, 30);
}

void ParseCancelIndexKey(CancelIndexKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->sequence = k.Number(9, 5);
}

void ParseEdiErrorKey(EdiErrorKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    // The first 15 characters of this layout are not read.
    out->doc_number = k.Number(15, 9);
    out->sequence = k.Number(24, 5);
    k.Text(out->text_1, 29, 20);
    k.Text(out->text_2, 49, 15);
    out->number = k.Number(64, 5);
}

void ParseNewMessageKey(NewMessageKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->kind, 0, 1);
    out->doc_number = k.Number(1, 9);
    out->sequence = k.Number(10, 5);
    k.Text(out->text, 15, 15);
    out->date = k.Number(30, 8);
}

void ParseVendorKey(VendorKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->vendor_code, 0, 20);
    k.Text(out->vendor_name, 20, 150);
}

void ParseInvoiceLineKey(InvoiceLineKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->vendor_code, 0, 20);
    k.Text(out->invoice_number, 20, 30);
    out->doc_number = k.Number(55, 9);
    out->order_sequence = k.Number(64, 5);
    // Sits between the invoice number (20 to 49) and the document number at 55, although it is
    // read last.
    out->number = k.Number(50, 5);
}

void ParseOrderClaimKey(OrderClaimKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->order_sequence = k.Number(9, 5);
    out->claim_sequence = k.Number(14, 5);
}

void ParseOrderArrivalKey(OrderArrivalKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->order_sequence = k.Number(9, 5);
    out->arrival_sequence = k.Number(14, 3);
}

void ParseOrderLogKey(OrderLogKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->kind, 0, 1);
    out->doc_number = k.Number(1, 9);
    out->sequence = k.Number(10, 5);
    k.Text(out->text, 15, 15);
    out->date = k.Number(30, 8);
}

void ParseCurrencyKey(CurrencyKey *out, const char *key) {
    *out = {};
    if (!key) {
        // Replaces the zero from the reset for a null key; a non-null key without digits at 11
        // still gives unit 0.
        out->unit = 1;
        return;
    }
    Key k(key);
    k.Text(out->currency_code, 0, 3);
    k.Text(out->currency_name, 17, 50);
    out->ratio_date = k.Number(3, 8);
    out->unit = k.Number(11, 6);
    std::string digits = k.Slice(67, 12);
    // The digits carry six implied decimals: "000001250000" gives 1.25. Twelve digits can exceed
    // int32_t, hence the double.
    out->ratio = FieldToDouble(digits.data(), 12) / 1000000.0;
}

void ParseOrderBudgetKey(OrderBudgetKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->budget_code, 1, 50);
    k.Text(out->budget_number, 51, 15);
    // The flag takes position 0, which is why the texts start at 1.
    out->active = k.Is(0, 'Y');
}

void ParseOrderListKey(OrderListKey *out, const char *key) {
    *out = {};
    // The reset leaves a zero byte here, so the blank has to be set after it and before the null
    // return.
    out->status_char = ' ';
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->order_sequence = k.Number(9, 5);
    k.Text(out->order_number, 14, 30);
    k.Text(out->vendor_code, 44, 20);
    out->number_129 = k.Number(68, 5);
    // These three flags are true on 'N', so a blank or missing character gives false. With "NNYA"
    // at 64, flag_115 and flag_116 are true, open is false and status_char is 'A'.
    out->open = k.Is(66, 'N');
    out->flag_115 = k.Is(64, 'N');
    out->flag_116 = k.Is(65, 'N');
    out->status_char = k.Raw(67);
}

// Reads just the sequence, but the reset wipes the whole record, so a caller must fill library,
// document and mode after this call, not before.
void ParseItemKey(ItemKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    out->item_sequence = Key(key).Number(0, 6);
}

void ParseLenderItemKey(LenderItemKey *out, const char *key) {
    *out = {};
    out->flag_char = ' ';
    if (!key)
        return;
    Key k(key);
    out->item_sequence = k.Number(0, 6);
    // Read from the far end of the key; positions 15 to 44 are skipped.
    out->number_a = k.Number(45, 5);
    out->number_b = k.Number(6, 4);
    out->number_c = k.Number(10, 4);
    // Anything but 'N' counts as set, even a blank, so an empty key gives true while a null key
    // gives false.
    out->flag = !k.Is(14, 'N');
    out->flag_char = k.Raw(14);
}

void ParseHoldingsItemKey(int32_t *itemSequence, const char *key) {
    *itemSequence = key ? Key(key).Number(0, 6) : 0;
}

void ParseSubscriptionKey(SubscriptionKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->copy_sequence = k.Number(9, 5);
    out->sequence = k.Number(14, 3);
    out->doc_number_2 = k.Number(17, 9);
    out->sequence_2 = k.Number(26, 5);
}

void ParseItemHoldKey(ItemHoldKey *out, const char *key) {
    *out = {};
    out->mark = ' ';
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->item_sequence = k.Number(9, 6);
    out->number = k.Number(15, 4);
    out->kind = k.Number(19, 2);
    out->mark = k.Raw(21);
}

void ParseCashKey(CashKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->cash_code, 0, 12);
    k.Text(out->text, 12, 15);
    out->number = k.Number(27, 9);
    k.Text(out->mark, 36, 1);
    out->flag = !k.Is(37, 'N');
    k.Text(out->sign, 38, 1);
    std::string amount = k.Slice(39, 14);
    char text[15];
    // Copies the 14 characters into a terminated buffer for strtod, which skips leading blanks and
    // gives 0 when there is no number.
    FieldToString(text, amount.data(), 14);
    out->amount = std::strtod(text, nullptr);
    // Needs sign, read above: "12.50" with "D" becomes -12.5, and any other sign leaves the amount
    // as parsed.
    if (std::strcmp(out->sign, "D") == 0)
        out->amount = -out->amount;
}

void ParseAddressKey(AddressKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->address_type, 0, 12);
    out->sequence = k.Number(12, 2);
}

void ParseLocalInfoKey(LocalInfoKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    // True unless the character is 'N', so an empty key gives true and a null key false.
    out->flag = !k.Is(0, 'N');
    k.Text(out->sublibrary, 1, 5);
}

void ParsePatronHoldKey(PatronHoldKey *out, const char *key) {
    *out = {};
    out->mark = ' ';
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->item_sequence = k.Number(9, 6);
    out->number = k.Number(15, 4);
    out->mark = k.Raw(19);
}

void ParsePatronLoanKey(PatronLoanKey *out, const char *key) {
    *out = {};
    out->status = ' ';
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->item_sequence = k.Number(9, 6);
    out->date = k.Number(15, 8);
    out->time = k.Number(23, 4);
    out->status = k.Raw(27);
}

void ParseSerialClaimKey(SerialClaimKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->item_sequence = k.Number(9, 6);
    out->claim_sequence = k.Number(15, 5);
}

void ParsePatternKey(PatternKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->prefix, 0, 5);
    out->record_number = k.Number(5, 9);
    k.Text(out->tag, 14, 5);
    k.Text(out->mark, 19, 1);
    out->doc_number = k.Number(20, 9);
    out->sequence = k.Number(29, 4);
}

// Same start as ParsePatternKey, but a second tag at 19 moves the later fields five places on, and
// the sequence is 5 wide instead of 4.
void ParsePatternSubKey(PatternSubKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->prefix, 0, 5);
    out->record_number = k.Number(5, 9);
    k.Text(out->tag, 14, 5);
    k.Text(out->tag_2, 19, 5);
    k.Text(out->mark, 24, 1);
    out->doc_number = k.Number(25, 9);
    out->sequence = k.Number(34, 5);
}

void ParseGroupKey(GroupKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->item_sequence = k.Number(9, 6);
    k.Text(out->marker, 15, 20);
    out->item_number = k.Number(35, 9);
    out->item_number_2 = k.Number(44, 9);
    k.Text(out->text_1, 53, 5);
    k.Text(out->text_2, 58, 5);
    k.Text(out->vendor_code, 63, 20);
}

void ParseCheckInKey(CheckInKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->item_sequence = k.Number(9, 6);
    out->subscription_sequence = k.Number(15, 5);
    out->number = k.Number(20, 3);
    out->flag = k.Is(23, 'Y');
}

void ParseRoutingKey(RoutingKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->subscription_sequence = k.Number(9, 5);
    out->routing_sequence = k.Number(14, 2);
}

void ParseHoldingsLinkKey(HoldingsLinkKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->library, 0, 5);
    out->record_number = k.Number(5, 9);
    out->flag = k.Is(14, 'Y');
}

void ParseLinkChoiceKey(LinkChoiceKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    k.Text(out->library, 0, 5);
    out->record_number = k.Number(5, 9);
}

void ParseTemplateText(char *text, const char *key) {
    text[0] = '\0';
    if (!key)
        return;
    // Padding to 200 lets a shorter key be read at the fixed width; the added blanks are cut again
    // with the trailing ones.
    std::string s = Key(key).Slice(0, 200);
    FieldToString(text, s.data(), 200);
}

void ParseTemplateEntry(char *code, char *text, size_t size, const char *key) {
    code[0] = '\0';
    // With size 0 text is never touched, but the code is still delivered.
    if (size > 0)
        text[0] = '\0';
    if (!key)
        return;
    Key k(key);
    std::string c = k.Slice(0, 5);
    FieldToString(code, c.data(), 5);
    // Must come before size - 1 below, which would wrap for 0.
    if (size == 0)
        return;
    int32_t n = k.Number(5, 4);
    size_t have = std::strlen(key);
    // A negative length must become 0 before the cast, or it would turn into a huge unsigned
    // count.
    size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    // The smallest of the stated length, the room left beside the terminator and the characters
    // present after the 9-character head. For "AB   0012Hello" and size 4 these are 12, 3 and 5,
    // so text becomes "Hel".
    count = std::min({count, size - 1, have > 9 ? have - 9 : 0});
    // A key shorter than its head copies nothing, and the source pointer then stays at the key's
    // terminator instead of passing it.
    std::memcpy(text, key + (have > 9 ? 9 : have), count);
    text[count] = '\0';
}

void ParseRoutingMemberKey(RoutingMemberKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->subscription_sequence = k.Number(9, 5);
    out->routing_sequence = k.Number(14, 2);
    k.Text(out->patron, 16, 12);
}

void ParseTriggerKey(TriggerKey *out, const char *key) {
    *out = {};
    if (!key)
        return;
    Key k(key);
    out->doc_number = k.Number(0, 9);
    out->trigger_sequence = k.Number(9, 3);
}
