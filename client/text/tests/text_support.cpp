/*
 * Gives the text tests a throwaway client installation on disk, lines in the column layouts of the
 * definition files, and a user interface without a screen. ClientTree points the data and install
 * roots of the whole process into its folder and clears them at its end, so two trees must not be
 * alive at once. The line builders pad their fields to the columns that the parsers cut. TextTest
 * makes the tree, the interface and the driver in that order, and TearDown reports what the driver
 * saw before it takes them down in reverse.
 */
#include "client/text/tests/text_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/core/settings.h"
#include "client/text/fonts.h"
#include "client/text/text_resources.h"
#include "client/ui/backend.h"

namespace fs = std::filesystem;

ClientTree::ClientTree() {
    std::string pattern = (fs::temp_directory_path() / "kv-text-XXXXXX").string();
    // mkdtemp writes the final name over the X letters, so it needs the string's own writable
    // buffer.
    char *made = ::mkdtemp(pattern.data());
    path_ = made ? made : pattern;
    fs::create_directories(path_ + "/data");
    fs::create_directories(path_ + "/install");
    SetDataRoot(path_ + "/data");
    SetInstallRoot(path_ + "/install");
    // The program number has to fit the folder that Program() writes to, since the lookup derives
    // its root from it.
    SetProgramNumber(3);
}

ClientTree::~ClientTree() {
    SetDataRoot("");
    SetInstallRoot("");
    // With an error code remove_all reports a failed removal here and does not throw out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void ClientTree::Write(const std::string &relative, const std::string &text) const {
    fs::path p(Path(relative));
    fs::create_directories(p.parent_path());
    // Binary mode keeps CR LF and code page bytes as given. The stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(p, std::ios::binary) << text;
}

std::string ClientTree::Read(const std::string &relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ClientTree::Has(const std::string &relative) const { return fs::exists(Path(relative)); }

void ClientTree::Program(const std::string &language, const std::string &file,
                         const std::string &text) const {
    // The path repeats what TextResources::DefinitionPath builds, for example
    // install/lender/tab/eng/window.dat.
    Write("install/lender/tab/" + language + "/" + file, text);
}

void ClientTree::Common(const std::string &language, const std::string &file,
                        const std::string &text) const {
    Write("install/vembacom/tab/" + language + "/" + file, text);
}

namespace {

std::string Padded(std::string s, size_t width) {
    // A longer field is cut as well: an id of 45 characters loses 5, and the columns after it stay
    // in place.
    s.resize(width, ' ');
    return s;
}

}  // namespace

std::string IdLine(const std::string &id, const std::string &text, char flag) {
    // The flag stands in column 40, counted from 0, and the text starts in column 41.
    return Padded(id, 40) + flag + text + "\n";
}

std::string MessageLine(const std::string &id, const std::string &title,
                        const std::string &buttons, char default_button, char icon,
                        const std::string &text) {
    // The title starts in column 31, the buttons in 52, the default button is in 56, the icon in
    // 58 and the text starts in 60.
    return Padded(id, 30) + " " + Padded(title, 20) + " " + Padded(buttons, 3) + " " +
           default_button + " " + icon + " " + text + "\n";
}

std::string ErrorLine(const std::string &section, int number, const std::string &title,
                      const std::string &text) {
    // The number fills columns 41 to 43, just enough for "-98"; the title starts in 45 and the
    // text in 66.
    return Padded(section, 40) + " " + Padded(std::to_string(number), 3) + " " +
           Padded(title, 20) + " " + text + "\n";
}

std::string FontLine(const std::string &key, const std::string &first, const std::string &last,
                     const std::string &face, const std::string &flags, const std::string &height,
                     const std::string &charset) {
    auto pad = [](std::string s, size_t n) { s.resize(n, ' '); return s; };
    // The flags land in columns 62, 64 and 66. They must be three letters, as a shorter string
    // shifts the columns behind them or makes substr throw.
    return pad(key, 20) + " " + pad(first, 4) + " " + pad(last, 4) + " " + pad(face, 30) + " " +
           flags.substr(0, 1) + " " + flags.substr(1, 1) + " " + flags.substr(2, 1) + " " +
           pad(height, 2) + " " + charset + "\n";
}

void TextTest::SetUp() {
    tree = std::make_unique<ClientTree>();
    app = std::make_unique<UiApp>(std::make_unique<HeadlessBackend>());
    driver = std::make_unique<UiTestDriver>(*app);
}

void TextTest::TearDown() {
    // ADD_FAILURE marks the test as failed but goes on, so the cleanup below still runs.
    for (const auto &text : driver->Unexpected()) ADD_FAILURE() << "unexpected box: " << text;
    for (const auto &text : driver->Unmet()) ADD_FAILURE() << "expected box not shown: " << text;
    // The current objects are process-wide pointers, and the next test must not find those of this
    // one.
    SetCurrentTextResources(nullptr);
    SetCurrentLanguageTable(nullptr);
    SetCurrentFontTable(nullptr);
    // The driver was built on a reference to the interface, so it goes first.
    driver.reset();
    app.reset();
    tree.reset();
}
