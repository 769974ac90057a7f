// Shared by the shared dialogs' tests: a client tree for program 3 with its ini and text files,
// and the headless interface over the tests' own dialog templates.
#pragma once

#include <string>

#include "client/frame/tests/client_tree_fixture.h"

class DialogsTest : public ClientTreeTest {
protected:
    DialogsTest() : ClientTreeTest("kv-dialogs", "client/dialogs/tests/resources") {}
    /// The common ini at the data root.
    void CommonIni(const std::string &text) const { Write("data/vembacom/tab/vembacom.ini", text); }
    /// The messages of the diagnostics, shown as "<key> <arguments>".
    void DiagnosticMessages() const;
};

std::string IdLine(const std::string &id, const std::string &text);
std::string MessageLine(const std::string &id, const std::string &text);
