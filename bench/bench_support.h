// Shared by the benchmarks that start the project's programs.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

/// What the benchmark programs' main runs after the last benchmark, before it returns, in the
/// reverse order of adding. A benchmark's client (views, interface, connection) made once for
/// all runs ends here: left to the exit handlers, it would end after the statics of the client
/// libraries made after it (the painters of its windows, the process's folders, the request
/// registry), which the exit handlers destroy first.
inline std::vector<std::function<void()>> &benchEnds() {
    static std::vector<std::function<void()>> ends;
    return ends;
}
inline void benchAtEnd(std::function<void()> end) { benchEnds().push_back(std::move(end)); }
inline void runBenchEnds() {
    while (!benchEnds().empty()) {
        std::function<void()> end = std::move(benchEnds().back());
        benchEnds().pop_back();
        end();
    }
}

/// The one object of type T of a benchmark program, made at first use and ended by main.
template <class T>
T &benchObject() {
    static T *object = [] {
        T *made = new T;
        benchAtEnd([made] { delete made; });
        return made;
    }();
    return *object;
}

/// The program name of the build's programs/server folder (Server),
/// or the path in the environment variable env when it is set.
inline std::string programPath(const char *env, const char *name) {
    if (const char *value = std::getenv(env)) return value;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return name;
    self[n] = 0;
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/programs/server/" + name;
}

/// The value at fraction p (0 to 1) of the sorted values; 0 for none.
inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}
