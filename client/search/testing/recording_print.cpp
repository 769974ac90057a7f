#include "client/search/testing/recording_print.h"

#include <fstream>
#include <iterator>

#include "client/printing/print_utility.h"

RecordingPrint::RecordingPrint(const LibraryDirectory *directory) {
    PrintHooks hooks;
    hooks.queueExists = [](const std::string &) { return false; };
    for (PrintoutHandler &h : hooks.handlers)
        h = [this](PrintUtility &, const std::string &, const std::string &path, const PrintoutInfo &) {
            std::ifstream in(path);
            printed.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return 1;
        };
    print_ = std::make_unique<PrintUtility>(hooks);
    print_->SetLibraryDirectory(directory);
}

RecordingPrint::~RecordingPrint() = default;
