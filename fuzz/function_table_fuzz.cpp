// The function table of the login request: any file content either names a permission from 1
// to 32 for the pair asked or refuses it (-129); the first line's two words are asked for.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "server/dictionary/usr_rights.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char path[] = "/tmp/kv_function_table_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 0;
    bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    std::string text(reinterpret_cast<const char *>(data), size);
    std::istringstream first(text.substr(0, text.find('\n')));
    std::string function, sub;
    first >> function >> sub;
    if (written) {
        for (const std::string &f : {function, std::string("CIRCULATION"), std::string()}) {
            int right = USR_FunctionRight(path, f.c_str(), sub.c_str());
            if (right != -129 && (right < 1 || right > 32)) __builtin_trap();
        }
    }
    std::remove(path);
    return 0;
}
