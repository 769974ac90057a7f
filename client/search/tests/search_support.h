// Shared by the search library's tests: a client tree in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

/// A test on a client tree of its own: OpenRoots makes a fresh folder under /tmp named from
/// prefix, with data/ and install/ in it, and sets them as the roots of the program (false when
/// no folder could be made); CloseRoots clears the roots and removes the folder.
class SearchRootsTest : public ::testing::Test {
protected:
    bool OpenRoots(const std::string &prefix, int program);
    void CloseRoots();

    std::string root;
};
