// The tree state file of the web catalogue's system index lists read back from arbitrary
// bytes: the nodes read must fit the bytes (4 + 8 per node), and what is read encodes back to
// the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/web/catalogue/tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string bytes(reinterpret_cast<const char *>(data), size);
    std::vector<TreeNodeState> nodes;
    if (TREE_Decode(bytes, nodes) != 0) {
        if (!nodes.empty() && 4 + 8 * nodes.size() > size) __builtin_trap();
        return 0;
    }
    std::string back = TREE_Encode(nodes);
    if (back.size() > size || bytes.compare(0, back.size(), back) != 0) __builtin_trap();
    return 0;
}
