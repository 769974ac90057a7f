// Shared by the text layer's tests: a client tree in a temporary folder (data and installation
// roots, program and common copies of the definition files), the lines of each file format, and
// the headless interface with its test driver.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/ui/test_driver.h"
#include "client/ui/ui.h"

/// A fresh tree below the temporary directory with both roots set for program 3; removed with
/// all it holds.
class ClientTree {
public:
    ClientTree();
    ~ClientTree();
    ClientTree(const ClientTree &) = delete;
    ClientTree &operator=(const ClientTree &) = delete;
    /// Writes the file under the tree (folders made).
    void Write(const std::string &relative, const std::string &text) const;
    std::string Read(const std::string &relative) const;
    bool Has(const std::string &relative) const;
    std::string Path(const std::string &relative) const { return path_ + "/" + relative; }
    /// The program's and the common definition file of a language at the installation root.
    void Program(const std::string &language, const std::string &file, const std::string &text) const;
    void Common(const std::string &language, const std::string &file, const std::string &text) const;

private:
    std::string path_;
};

/// A line of window.dat, statusbr.dat and the other id files.
std::string IdLine(const std::string &id, const std::string &text, char flag = ' ');
/// A line of message.dat.
std::string MessageLine(const std::string &id, const std::string &title,
                        const std::string &buttons, char default_button, char icon,
                        const std::string &text);
/// A line of error.dat.
std::string ErrorLine(const std::string &section, int number, const std::string &title,
                      const std::string &text);

/// A line of font.ini; flags are three letters (bold, italic, underline).
std::string FontLine(const std::string &key, const std::string &first, const std::string &last,
                     const std::string &face, const std::string &flags, const std::string &height,
                     const std::string &charset);

/// A tree and the headless interface with its driver; a box nobody expected fails the test.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<ClientTree> tree;
    std::unique_ptr<UiApp> app;
    std::unique_ptr<UiTestDriver> driver;
};
