/*
 * Each request fills its own record, sends it with Exchange and answers through ResultOf, which
 * reads the outcome from that record. C0136 is built up over several calls, Clear, then AddBarcode
 * for each item, then Print, while C0108 starts from a reset record on every Print. C0182 leaves
 * its reply in the record for the caller to read.
 */
#include "client/shared/item_print_requests.h"

#include <cstdio>
#include <cstring>

#include "client/shared/request_fields.h"

using RequestFields::SetField;
using RequestFields::SetPrinters;

// ---- C0136 ----

void RequestC0136::Clear() { record_.Reset(); }

bool RequestC0136::AddBarcode(const std::string &barcode) {
    C0136Message &m = record_.Msg();
    // A larger barcode_limit is cut to the array's size: 250 gives 100, while 20 refuses the 21st
    // barcode.
    int limit = barcode_limit < 100 ? barcode_limit : 100; // the record holds 100 slots
    if (m.no_barcodes < 0 || m.no_barcodes >= limit)
        return false;
    // no_barcodes is both the count and the index of the next free slot, so it moves on only after
    // the slot is filled.
    SetField(m.barcodes[m.no_barcodes], 30, barcode);
    ++m.no_barcodes;
    return true;
}

RequestResult RequestC0136::Print(RequestResult &out, const std::string &library,
                                  const PrintSelection &selection) {
    // Not blanked: the barcodes added since Clear travel with it.
    FillHeader(record_, "", library);
    C0136Message &m = record_.Msg();
    m.print_id = selection.number;
    m.prtfile[0] = '\0';
    SetPrinters(m.printer_name, selection);
    // A failed exchange leaves print_file_name as it was, so check the result before using the
    // name.
    if (Exchange(record_, library, false) == 0)
        print_file_name = m.prtfile;
    return ResultOf(out, record_);
}

// ---- C0108 ----

RequestResult RequestC0108::Print(RequestResult &out, const std::string &library,
                                  int32_t docNumber, const std::string &subLibrary,
                                  int32_t number, const PrintSelection &selection) {
    record_.Reset();
    FillHeader(record_, "", library);
    C0108Message &m = record_.Msg();
    m.print_id = selection.number;
    SetPrinters(m.printer_name, selection);
    m.doc_number = docNumber;
    SetField(m.filter_sub_library, 5, subLibrary);
    // The copy number travels as five digits; Server reads 0 as every copy.
    char digits[16];
    // Copy 7 goes out as 00007; -1 and 100000 do not fit the field and go out as 00000.
    std::snprintf(digits, sizeof digits, "%05d", number >= 0 && number <= 99999 ? number : 0);
    SetField(m.filter_a83, 5, digits);
    if (Exchange(record_, library, false) == 0)
        print_file_name = m.printfile;
    return ResultOf(out, record_);
}

// ---- C0182 ----

RequestResult RequestC0182::Get(RequestResult &out, const std::string &library,
                                int32_t docNumber, int32_t itemSequence) {
    return Send(out, library, docNumber, itemSequence, 1);
}

RequestResult RequestC0182::Send(RequestResult &out, const std::string &library,
                                 int32_t docNumber, int32_t itemSequence, int kind) {
    // Any other kind sends an empty action over whatever the record already holds.
    if (kind == 1) {
        record_.Reset();
        FillHeader(record_, "GET", library);
    } else {
        FillHeader(record_, "", library);
    }
    C0182Message &m = record_.Msg();
    m.doc_number = docNumber;
    m.item_sequence = itemSequence;
    Exchange(record_, library, false);
    return ResultOf(out, record_);
}
