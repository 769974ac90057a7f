// The later parts of the desk (stand_ins.h).
#include "apps/lender/desk/stand_ins.h"

#include <cstdio>

namespace {
LenderSettings *g_settings = nullptr;
}

void LogNotThere(const std::string &what) { std::fprintf(stderr, "lender: %s is not there\n", what.c_str()); }

LenderSettings::LenderSettings() {
    g_settings = this;
    LogNotThere("LenderSettings (the desk's settings and session logs)");
}
LenderSettings::~LenderSettings() {
    if (g_settings == this) g_settings = nullptr;
}
LenderSettings *CurrentLenderSettings() { return g_settings; }

int LoanPanes::LoanItem() {
    LogNotThere("LoanPanes::LoanItem");
    return 2;
}

void LoanPanes::EndSession() { LogNotThere("LoanPanes::EndSession"); }

int ReturnPanes::ReturnItem() {
    LogNotThere("ReturnPanes::ReturnItem");
    return 2;
}

void ReturnPanes::ClearSession() { LogNotThere("ReturnPanes::ClearSession"); }

int RunMissingDialog(const std::string &class_name) {
    LogNotThere(class_name);
    return 2;
}
