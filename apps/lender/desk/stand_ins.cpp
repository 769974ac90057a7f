// The later parts of the desk (stand_ins.h).
#include "apps/lender/desk/stand_ins.h"

#include <cstdio>
#include <utility>

void LogNotThere(const std::string &what) { std::fprintf(stderr, "lender: %s is not there\n", what.c_str()); }

int RunMissingDialog(const std::string &class_name) {
    LogNotThere(class_name);
    return 2;
}

void PatronPanes::PayTotal() { LogNotThere("PatronPayTotal"); }

namespace {
PatronPageMakers &Makers() {
    static PatronPageMakers makers;
    return makers;
}
}  // namespace

void SetPatronPageMakers(PatronPageMakers makers) { Makers() = std::move(makers); }
const PatronPageMakers &GetPatronPageMakers() { return Makers(); }
