// The later parts of the desk (stand_ins.h).
#include "apps/lender/desk/stand_ins.h"

#include <cstdio>

void LogNotThere(const std::string &what) { std::fprintf(stderr, "lender: %s is not there\n", what.c_str()); }

int ReturnPanes::ReturnItem() {
    LogNotThere("ReturnPanes::ReturnItem");
    return 2;
}

void ReturnPanes::ClearSession() { LogNotThere("ReturnPanes::ClearSession"); }

int RunMissingDialog(const std::string &class_name) {
    LogNotThere(class_name);
    return 2;
}
