// The key texts behind the lines of Server's list replies, cut into small key records.
//
// A list line carries, behind its display segments, a fixed-width key the server built from the
// record behind the line; the screens take it from the selected line and cut it here. Positions
// count from 0. A text field loses its trailing blanks and tabs; a number field is read as
// decimal digits (leading blanks skipped, no digits give 0). A null key clears the record
// (texts empty, numbers and flags 0, raw characters blank). A key shorter than its layout
// reads blanks beyond its end: nothing is read past the text.
#pragma once

#include <cstddef>
#include <cstdint>

struct BudgetKey {
    char budget_code[51];
    char budget_type[6];
    char budget_status[3];
    char budget_mark[2];
};
struct OrderKey {
    int32_t doc_number;
    int32_t order_sequence;
    char order_number[31];
};
struct CancelIndexKey {
    int32_t doc_number;
    int32_t sequence;
};
struct EdiErrorKey {
    int32_t doc_number;
    int32_t sequence;
    char text_1[21];
    char text_2[31];
    int32_t number;
};
struct NewMessageKey {
    char kind[2];
    int32_t doc_number;
    int32_t sequence;
    char text[16];
    int32_t date;
};
struct VendorKey {
    char vendor_code[21];
    char vendor_name[151];
    int32_t number; // set to 0 on every call
};
struct InvoiceLineKey {
    char vendor_code[21];
    char invoice_number[31];
    int32_t doc_number;
    int32_t order_sequence;
    int32_t number;
};
struct OrderClaimKey {
    int32_t doc_number;
    int32_t order_sequence;
    int32_t claim_sequence;
};
struct OrderArrivalKey {
    int32_t doc_number;
    int32_t order_sequence;
    int32_t arrival_sequence;
    int32_t number_1, number_2, number_3; // set to 0 on every call
};
struct OrderLogKey {
    char kind[2];
    int32_t doc_number;
    int32_t sequence;
    char text[16];
    int32_t date;
    int32_t number; // set to 0 on every call
};
struct CurrencyKey {
    char currency_code[4];
    char currency_name[51];
    int32_t ratio_date;
    int32_t unit; // 1 for a null key
    double ratio;
};
struct OrderBudgetKey {
    bool active;
    char budget_code[51];
    char budget_number[16];
};
struct OrderListKey {
    int32_t doc_number;
    int32_t order_sequence;
    char order_number[31];
    char vendor_code[21];
    int32_t number_129;
    bool open;
    bool flag_115;
    bool flag_116;
    char status_char;
};
struct ItemKey {
    int32_t item_sequence;
    // Filled by the item views themselves; cleared on every call.
    char library[6];
    int32_t doc_number;
    int32_t mode;
    char order_number[31];
    int32_t copy_sequence;
};
struct LenderItemKey {
    int32_t item_sequence;
    int32_t number_a;
    int32_t number_b;
    int32_t number_c;
    bool flag;
    char flag_char;
};
struct SubscriptionKey {
    int32_t doc_number;
    int32_t copy_sequence;
    int32_t sequence;
    int32_t doc_number_2;
    int32_t sequence_2;
    int32_t number; // set to 0 on every call
};
struct ItemHoldKey {
    int32_t doc_number;
    int32_t item_sequence;
    int32_t number;
    int32_t kind;
    char mark;
};
struct CashKey {
    char cash_code[13];
    char text[16];
    int32_t number;
    char mark[2];
    bool flag;
    char sign[2];
    double amount;
};
/// An address list line's key: the patron id (its first 12 characters, as "n!" Server lists
/// it) and the address's two-digit sequence.
struct AddressKey {
    char address_type[13];  // the patron id
    int32_t sequence;
};
struct LocalInfoKey {
    bool flag;
    char sublibrary[6];
};
struct PatronHoldKey {
    int32_t doc_number;
    int32_t item_sequence;
    int32_t number;
    char mark;
};
struct PatronLoanKey {
    int32_t doc_number;
    int32_t item_sequence;
    int32_t date;
    int32_t time;
    char status;
};
struct SerialClaimKey {
    int32_t doc_number;
    int32_t item_sequence;
    int32_t claim_sequence;
};
struct PatternKey {
    char prefix[6];
    int32_t record_number;
    char tag[6];
    char mark[2];
    int32_t doc_number;
    int32_t sequence;
};
struct PatternSubKey {
    char prefix[6];
    int32_t record_number;
    char tag[6];
    char tag_2[6];
    char mark[2];
    int32_t doc_number;
    int32_t sequence;
};
struct GroupKey {
    int32_t doc_number;
    int32_t item_sequence;
    char marker[21];
    int32_t item_number;
    int32_t item_number_2;
    char text_1[6];
    char text_2[6];
    char vendor_code[21];
};
struct CheckInKey {
    int32_t doc_number;
    int32_t item_sequence;
    int32_t subscription_sequence;
    int32_t number;
    bool flag;
};
struct RoutingKey {
    int32_t doc_number;
    int32_t subscription_sequence;
    int32_t routing_sequence;
};
struct HoldingsLinkKey {
    char library[6];
    int32_t record_number;
    bool flag;
};
struct LinkChoiceKey {
    char library[6];
    int32_t record_number;
};
struct RoutingMemberKey {
    int32_t doc_number;
    int32_t subscription_sequence;
    int32_t routing_sequence;
    char patron[13];
};
struct TriggerKey {
    int32_t doc_number;
    int32_t trigger_sequence;
};

void ParseBudgetKey(BudgetKey *out, const char *key);
void ParseOrderIndexKey(OrderKey *out, const char *key);
void ParseCancelIndexKey(CancelIndexKey *out, const char *key);
/// The second text is read 15 wide from 49, so that it stops before the number at 64.
void ParseEdiErrorKey(EdiErrorKey *out, const char *key);
void ParseNewMessageKey(NewMessageKey *out, const char *key);
void ParseVendorKey(VendorKey *out, const char *key);
void ParseInvoiceLineKey(InvoiceLineKey *out, const char *key);
void ParseOrderClaimKey(OrderClaimKey *out, const char *key);
void ParseOrderArrivalKey(OrderArrivalKey *out, const char *key);
void ParseOrderLogKey(OrderLogKey *out, const char *key);
/// The rate: 12 digits at 67 divided by 1000000.
void ParseCurrencyKey(CurrencyKey *out, const char *key);
void ParseOrderBudgetKey(OrderBudgetKey *out, const char *key);
void ParseOrderListKey(OrderListKey *out, const char *key);
/// The order views' names of the order-list key and its parser (the same layout).
using OrderLineKey = OrderListKey;
inline void ParseOrderLineKey(OrderLineKey *out, const char *key) { ParseOrderListKey(out, key); }
void ParseItemKey(ItemKey *out, const char *key);
void ParseLenderItemKey(LenderItemKey *out, const char *key);
void ParseHoldingsItemKey(int32_t *itemSequence, const char *key);
void ParseSubscriptionKey(SubscriptionKey *out, const char *key);
void ParseItemHoldKey(ItemHoldKey *out, const char *key);
/// The amount: 14 characters at 39 as a decimal number, negated when the sign is "D".
void ParseCashKey(CashKey *out, const char *key);
void ParseAddressKey(AddressKey *out, const char *key);
void ParseLocalInfoKey(LocalInfoKey *out, const char *key);
void ParsePatronHoldKey(PatronHoldKey *out, const char *key);
void ParsePatronLoanKey(PatronLoanKey *out, const char *key);
void ParseSerialClaimKey(SerialClaimKey *out, const char *key);
void ParsePatternKey(PatternKey *out, const char *key);
void ParsePatternSubKey(PatternSubKey *out, const char *key);
void ParseGroupKey(GroupKey *out, const char *key);
void ParseCheckInKey(CheckInKey *out, const char *key);
void ParseRoutingKey(RoutingKey *out, const char *key);
void ParseHoldingsLinkKey(HoldingsLinkKey *out, const char *key);
void ParseLinkChoiceKey(LinkChoiceKey *out, const char *key);
/// The first 200 characters, trailing blanks cut, into text (201 bytes).
void ParseTemplateText(char *text, const char *key);
/// The code (5 at 0, into 6 bytes) and the entry: the 4-digit length n at 5, then n characters
/// from 9 copied unchanged into text (size bytes with its terminator; a longer entry is cut,
/// and nothing beyond the key is read).
void ParseTemplateEntry(char *code, char *text, size_t size, const char *key);
void ParseRoutingMemberKey(RoutingMemberKey *out, const char *key);
void ParseTriggerKey(TriggerKey *out, const char *key);

/// The pattern panes' names of the pattern keys' parsers (the same layouts): a captions line
/// and a level line, a line of the link list, of the template list and of a template's entries.
inline void ParseCaptionsKey(PatternKey *out, const char *key) { ParsePatternKey(out, key); }
inline void ParseLevelKey(PatternSubKey *out, const char *key) { ParsePatternSubKey(out, key); }
inline void ParseLinkKey(LinkChoiceKey *out, const char *key) { ParseLinkChoiceKey(out, key); }
inline void ParseTemplateKey(char *text, const char *key) { ParseTemplateText(text, key); }
inline void ParseTemplateEntryKey(char *code, char *text, size_t size, const char *key) {
    ParseTemplateEntry(code, text, size, key);
}
