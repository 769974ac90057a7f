// What the two files of the loan views share: the circulation context's library and patron,
// the program's one-letter settings, and the terms of a Renew All run.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class LenderContext;

namespace user_loan {

LenderContext *Context();
bool PatronAndLibrary();
std::string Library();
std::string PatronId();
/// The loan line of a C0407 LINE reply: the row after the caption row (the only row when
/// Server sent no caption).
std::string LoanLineOf(const std::vector<std::string> &lines);
/// A one-character key of the program ini: a value of another length counts as absent.
char ProgramFlag(const char *section, const char *key, const char *fallback);

}  // namespace user_loan

/// The settings and the running state of one Renew All.
struct RenewAllTerms {
    bool overrideSimilar = false, checkWindows = true, overrideChecks = false;
    int32_t dueDate = 0, dueHour = 0;  // the terms the desk set for the patron
    /// The check texts the desk granted with "RenewOverrideAllSimilar" on.
    std::set<std::string> granted;
    bool cancelled = false;
};
