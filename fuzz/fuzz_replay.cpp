// Runs a fuzz target without libFuzzer, as the test build does: every file of the corpus
// folders given, then a bounded number of inputs made from them by small deterministic
// changes (bytes flipped, inserted, removed, repeated, cut, two inputs spliced). A fault is
// the sanitizers' report and a failing exit, as under the fuzzer.
//
// Usage: <target> [-runs=N] [-seed=S] folder-or-file...
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void collect(const std::string &path, std::vector<std::string> &files) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return;
    }
    DIR *dir = opendir(path.c_str());
    if (dir == nullptr) return;
    std::vector<std::string> names;
    while (dirent *e = readdir(dir))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end()); // the same order every run
    for (const std::string &n : names)
        collect(path + "/" + n, files);
}

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void run(const std::string &input) {
    // A copy of exactly the input's size: a read past it is a sanitizer report. An empty input
    // comes as a valid pointer, as libFuzzer gives it.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[input.size() > 0 ? input.size() : 1]);
    std::memcpy(bytes.get(), input.data(), input.size());
    LLVMFuzzerTestOneInput(bytes.get(), input.size());
}

std::string mutate(std::string s, const std::vector<std::string> &corpus, std::mt19937 &rng) {
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
    int changes = 1 + static_cast<int>(rng() % 4);
    for (int c = 0; c < changes; ++c) {
        switch (rng() % 7) {
        case 0: // flip a bit
            if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
            break;
        case 1: // a byte of any value
            if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng() % 256);
            break;
        case 2: // insert bytes
            s.insert(pick(s.size() + 1), 1 + pick(8), static_cast<char>(rng() % 256));
            break;
        case 3: // remove bytes
            if (!s.empty()) {
                size_t at = pick(s.size());
                s.erase(at, 1 + pick(std::min<size_t>(16, s.size() - at)));
            }
            break;
        case 4: // repeat a piece
            if (!s.empty()) {
                size_t at = pick(s.size());
                std::string piece = s.substr(at, 1 + pick(32));
                s.insert(pick(s.size() + 1), piece);
            }
            break;
        case 5: // cut
            s.resize(pick(s.size() + 1));
            break;
        default: { // splice with another input
            const std::string &other = corpus[pick(corpus.size())];
            size_t at = pick(s.size() + 1);
            s = s.substr(0, at) + other.substr(pick(other.size() + 1));
            break;
        }
        }
    }
    return s;
}

} // namespace

int main(int argc, char **argv) {
    long runs = 1000;
    unsigned seed = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-runs=", 6) == 0)
            runs = std::atol(argv[i] + 6);
        else if (std::strncmp(argv[i], "-seed=", 6) == 0)
            seed = static_cast<unsigned>(std::atol(argv[i] + 6));
        else
            collect(argv[i], files);
    }
    std::vector<std::string> corpus;
    for (const std::string &f : files)
        corpus.push_back(readAll(f));
    if (corpus.empty()) corpus.push_back("");
    for (const std::string &input : corpus)
        run(input);
    std::mt19937 rng(seed);
    for (long n = 0; n < runs; ++n)
        run(mutate(corpus[n % static_cast<long>(corpus.size())], corpus, rng));
    std::printf("%zu corpus inputs and %ld changed ones ran\n", corpus.size(), runs);
    return 0;
}
