// Shared by the frame's tests: a client tree for program 3 with its ini files and text files,
// and the headless interface with its driver over the project's resource files.
#pragma once

#include <string>

#include "client/frame/tests/client_tree_fixture.h"

class FrameTest : public ClientTreeTest {
protected:
    FrameTest() : ClientTreeTest("kv-frame", "client/resources") {}
};

std::string IdLine(const std::string &id, const std::string &text);
/// A message.dat line: a diagnostic with OK and the warning icon.
std::string MessageLine(const std::string &id, const std::string &text);
