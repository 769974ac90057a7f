#include "client/shared/testing/tests/server_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "client/printing/print_utility.h"

namespace fs = std::filesystem;

std::vector<std::string> FetchAndCut(const LibraryDirectory *directory, const std::string &runtime,
                                     const std::string &library, const std::string &file) {
    std::vector<std::string> texts;
    PrintHooks hooks;
    hooks.queueExists = [](const std::string &) { return false; };
    hooks.report = [](std::FILE *, const std::string &id, const std::string &, const MessageArgs &) {
        ADD_FAILURE() << "message " << id;
    };
    for (PrintoutHandler &h : hooks.handlers)
        h = [&](PrintUtility &, const std::string &, const std::string &path, const PrintoutInfo &) {
            std::ifstream in(path);
            texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return 1;
        };
    PrintUtility pu(hooks);
    pu.SetLibraryDirectory(directory);
    std::string path = fs::path(runtime + "/run/" + file).lexically_normal().string();
    EXPECT_EQ(pu.FetchAndPrint(library, path, true), 1) << path;
    EXPECT_FALSE(fs::exists(path)); // taken away after the run
    return texts;
}
