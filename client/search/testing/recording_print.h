// A print utility for the tests that keeps the text of every printout it is handed instead of
// printing it.
#pragma once

#include <memory>
#include <string>
#include <vector>

class LibraryDirectory;
class PrintUtility;

class RecordingPrint {
public:
    explicit RecordingPrint(const LibraryDirectory *directory);
    ~RecordingPrint();
    PrintUtility &Utility() { return *print_; }
    std::vector<std::string> printed;

private:
    std::unique_ptr<PrintUtility> print_;
};
