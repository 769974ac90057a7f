// The search views' two steps of a printout that go through the print utility, apart from the
// request classes (both layers name their printout parameters alike).
#pragma once

#include <string>

class PrintUtility;

/// Selects the printout parameters of the name; their number and ten short device names.
void SelectSearchPrintout(PrintUtility &print, const std::string &name, int *number, std::string devices[10]);
/// Fetches the print file from Server, processes it and has Server remove it afterwards.
int FetchSearchPrintout(PrintUtility &print, const std::string &library, const std::string &server_file);
