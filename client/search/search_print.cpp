#include "client/search/search_print.h"

#include "client/printing/print_utility.h"

void SelectSearchPrintout(PrintUtility &print, const std::string &name, int *number, std::string devices[10]) {
    print.SelectPrintoutParams(name);
    *number = print.ParamNumber();
    for (size_t i = 0; i < 10; ++i) devices[i] = print.ShortDevices()[i];
}

int FetchSearchPrintout(PrintUtility &print, const std::string &library, const std::string &server_file) {
    return print.FetchAndPrint(library, server_file, true);
}
