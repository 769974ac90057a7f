// Shared by the search page's smoke runs under Xvfb: a client tree in a temporary folder, the
// shipped texts, the search panes on a splitter of two rows, and screenshots kept among the
// build's test artifacts.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "client/ui/wx/tests/artifacts.h"

class MultiViewSplitter;
class SearchPanes;
class UiApp;
class UiWindow;
struct UiRect;

/// A client tree for program 2 in a fresh temporary folder named from prefix: the data and
/// installation roots under it, the client's resources as the window templates. Its end unsets
/// the text resources, clears the roots and removes the folder.
class SearchWxTree {
public:
    explicit SearchWxTree(const std::string &prefix);
    ~SearchWxTree();
    SearchWxTree(const SearchWxTree &) = delete;
    SearchWxTree &operator=(const SearchWxTree &) = delete;

    std::string root;
};

/// Writes text to path, its folders made.
void Write(const std::string &path, const std::string &text);
/// s padded with blanks (or cut) to n characters.
std::string Pad(std::string s, size_t n);
/// Copies the shipped English text files named (window.dat, message.dat, ...) into the
/// installation.
void InstallShippedTexts(std::initializer_list<const char *> files);

/// Places the splitter of two rows over frame at rect and the search panes on its two panes;
/// false when the splitter could not be made.
bool PlacePanes(SearchPanes &panes, MultiViewSplitter &splitter, UiWindow &frame, const UiRect &rect);

/// Lets the interface and the wx windows paint, then keeps a screenshot of window as the test
/// artifact named; a failure when no picture was written.
void Capture(UiApp &app, UiWindow &window, const std::string &name);
