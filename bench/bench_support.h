// Shared by the benchmarks that start the project's programs.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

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
