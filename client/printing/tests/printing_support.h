// Shared by the printing tests: a fresh pair of client roots and small file helpers.
#pragma once

#include <string>

class PrintRoots {
public:
    explicit PrintRoots(int program = 1);
    ~PrintRoots();
    PrintRoots(const PrintRoots &) = delete;
    PrintRoots &operator=(const PrintRoots &) = delete;
    const std::string &path() const { return path_; }
    std::string Data(const std::string &rest) const;    // data root / program folder / rest
    std::string Common(const std::string &rest) const;  // data root / common folder / rest
    std::string Install(const std::string &rest) const; // install root / program folder / rest

private:
    std::string path_;
};

void WriteText(const std::string &path, const std::string &text);
std::string ReadText(const std::string &path);
