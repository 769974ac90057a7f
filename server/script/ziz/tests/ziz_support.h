// Helpers of the ZIZ tests: a run of a script text with its output and reports captured.
#pragma once

#include <string>
#include <vector>

namespace ziztest {

struct Result {
    std::string out;    // message output
    std::string err;    // error reports and traces
    int status = 0;     // what ziz returned
};

/// Sets the interpreter up with default sizes, runs text, and clears it again.
Result run(const std::string &text);
/// Runs text on the interpreter as it stands (no set-up, no clearing).
Result runOn(const std::string &text);
/// Runs text and then feeds the given input texts one by one through the input callback.
Result runWithInput(const std::string &text, const std::string *inputs, int n);

/// The error number of the first report in err ("file(line/#num): ..."), or 0 without one.
int reported(const std::string &err);
/// The standard output of a program run with the arguments (no shell in between).
std::string capture(const std::vector<std::string> &argv);

/// A configuration set with (Limits) ZizMaxSteps = steps made the server configuration, and,
/// unless messages is empty, a message table file of that content selected.
class Config {
public:
    explicit Config(long steps, const std::string &messages = "");
    ~Config();
    Config(const Config &) = delete;
    Config &operator=(const Config &) = delete;
    const std::string &dir() const { return dir_; }

private:
    std::string dir_;
};

} // namespace ziztest
