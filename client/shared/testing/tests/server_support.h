// Shared by the tests against the real Server: a print file Server wrote, fetched with the print
// utility, cut into the print history and handed to recording handlers.
#pragma once

#include <string>
#include <vector>

class LibraryDirectory;

/// The texts of the printouts of Server's print file (named from Server's working folder in
/// the runtime dir); Server's copy is taken away after the run (checked).
std::vector<std::string> FetchAndCut(const LibraryDirectory *directory, const std::string &runtime,
                                     const std::string &library, const std::string &file);
