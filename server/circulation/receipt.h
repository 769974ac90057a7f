// The receipt run of the desk's loan and return receipts (C0443, C0444).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

/// Whether a receipt request counts more than the 200 entries its message holds (the count
/// after print_id and prtfile). The codec would cut such a request; it is refused instead.
bool CIRC_ReceiptTooMany(int32_t length, const char *record);

/// One printout per borrower of the count entries (each borrower once, in descending order),
/// all in one new print file whose name goes into prtfile (size bytes): the borrower's head
/// form, mailed to his address in his language when he has them, then what body prints for
/// him. When a printout was started, finish (if any) runs before the file is closed. The first
/// failure is the result; a borrower whose body fails does not stop the others.
int CIRC_ReceiptRun(const int32_t *borrowers, int count, const char *head, char *prtfile,
                    size_t size, const std::function<int(long)> &body,
                    const std::function<int()> &finish = {});
