// Shared by the frame's tests: a client tree for program 3 with its ini files and text files,
// and the headless interface with its driver over the project's resource files.
#pragma once

#include <string>
#include <vector>

#include "client/controls/frame_services.h"
#include "client/frame/tests/client_tree_fixture.h"

class FrameTest : public ClientTreeTest {
protected:
    FrameTest() : ClientTreeTest("kv-frame", "client/resources") {}
    /// The source tree's install folder over the tree's install folder.
    void CopySourceInstall();
};

/// The whole file as it is (empty when it cannot be read).
std::string ReadAll(const std::string &path);

std::string IdLine(const std::string &id, const std::string &text);
/// A message.dat line: a diagnostic with OK and the warning icon.
std::string MessageLine(const std::string &id, const std::string &text);

/// Frame services that take the key M as the frame's own and keep each key they took.
struct FrameKeys : FrameServices {
    std::vector<int> keys;
    bool TranslateFrameKey(const UiKey &key) override {
        if (key.vk != 'M') return false;
        keys.push_back(key.vk);
        return true;
    }
};
