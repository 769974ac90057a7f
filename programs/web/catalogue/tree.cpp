// The tree view's state file and its handlers.
#include "programs/web/catalogue/tree.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "programs/web/catalogue/pac.h"
#include "programs/web/catalogue/sysix.h"
#include "server/foundation/bio.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/interchange/web/err.h"
#include "server/interchange/web/session.h"
#include "server/interchange/web/www.h"

namespace {

// The open and close handlers take a node from the request, change the node list in the state file
// and finish with SYS_RefreshList, while TREE_CheckNode answers from a copy of that file held in
// memory. Both handlers drop the copy before they touch the file, so a later check reads the new
// state. The FILE_TREE entry names the file, and an empty entry means that no node is open.
constexpr const char *MODULE = "pac_tree";
constexpr const char *KEY = "FILE_TREE";

// Hands the code back so that a caller can record and leave in one statement; the line is passed
// in because __LINE__ here would name this helper.
int fail(const char *function, int line, int code, const char *text) {
    ERR_Appl(MODULE, function, line, code, text);
    return code;
}

// The nodes TREE_CheckNode read in this run.
bool loaded = false;
// Counts only while loaded is true.
std::vector<TreeNodeState> inMemory;

bool singlePerLevel() {
    char c = PAR_GetString(PAR_MAINSET, "TreeView", "SingleNodePerLevel")[0];
    return c == 'Y' || c == 'y';
}

// IDN (0 when absent or not a number) and LEVEL (0 when not a number); -105 recorded for the
// one that is missing.
int nodeOfForm(const char *function, TreeNodeState &node) {
    const char *idn = WWW_GetValByName("IDN");
    // Nine characters keep the number within 32 bits: 999999999 fits, while the ten digits of
    // 4294967297 give 0 and are refused below. Text after the digits is ignored, so "12ab" gives
    // 12.
    long record = idn != nullptr && std::strlen(idn) <= 9 ? std::strtol(idn, nullptr, 10) : 0;
    if (record == 0) return fail(function, __LINE__, WWW_ERR_NULL, "IDN");
    const char *level = WWW_GetValByName("LEVEL");
    if (level == nullptr) return fail(function, __LINE__, WWW_ERR_NULL, "LEVEL");
    node.record = static_cast<int32_t>(record);
    node.level = std::strlen(level) <= 9 ? static_cast<int32_t>(std::strtol(level, nullptr, 10)) : 0;
    return 0;
}

} // namespace

std::string TREE_Encode(const std::vector<TreeNodeState> &nodes) {
    // Two nodes take 4 + 16 = 20 bytes; the second has its level at 12 and its record at 16.
    std::string out(4 + 8 * nodes.size(), '\0');
    MEM_PutFW(out.data(), static_cast<int32_t>(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i) {
        MEM_PutFW(out.data() + 4 + 8 * i, nodes[i].level);
        MEM_PutFW(out.data() + 8 + 8 * i, nodes[i].record);
    }
    return out;
}

int TREE_Decode(const std::string &bytes, std::vector<TreeNodeState> &nodes) {
    nodes.clear();
    if (bytes.size() < 4) return -1;
    int32_t count = MEM_GetFW(bytes.data());
    // A negative count would skip the loop and pass for an empty list.
    if (count < 0) return -1;
    for (int32_t i = 0; i < count; ++i) {
        size_t at = 4 + 8 * static_cast<size_t>(i);
        // Tested per node, before reading it: a count of 3 in 20 bytes yields the nodes at 4 and
        // 12, then fails because the third would end at 28.
        if (at + 8 > bytes.size()) return -1;
        nodes.push_back({MEM_GetFW(bytes.data() + at), MEM_GetFW(bytes.data() + at + 4)});
    }
    return 0;
}

int TREE_Load(std::vector<TreeNodeState> &nodes) {
    nodes.clear();
    std::ifstream in(LOG_GetString(KEY), std::ios::binary);
    if (!in) return -1;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return TREE_Decode(bytes.str(), nodes);
}

int TREE_Save(const std::string &path, const std::vector<TreeNodeState> &nodes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return -1;
    std::string bytes = TREE_Encode(nodes);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a write that fails this late still shows in the
    // stream state returned below.
    out.close();
    return out ? 0 : -1;
}

std::string TREE_NewFileName() {
    char *name = BIO_TmpFile(PAR_GetString(PAR_MAINSET, "Directories", "Temp"), 1);
    if (name == nullptr) return {};
    std::string path = name;
    MEM_Free(name);
    return path;
}

void TREE_KeepPath(std::vector<TreeNodeState> &nodes, int32_t level) {
    // The comparison is strict: of nodes at levels 0, 1 and 2, level 1 leaves just the one at 0.
    std::vector<TreeNodeState> kept;
    for (const TreeNodeState &n : nodes)
        if (n.level < level) kept.push_back(n);
    nodes.swap(kept);
}

void TREE_Forget() {
    loaded = false;
    inMemory.clear();
}

int TREE_OpenNode() {
    TreeNodeState node;
    int rc = nodeOfForm("TREE_OpenNode", node);
    if (rc != 0) return rc;
    TREE_Forget();
    std::string path = LOG_GetString(KEY);
    if (path.empty()) {
        path = TREE_NewFileName();
        if (path.empty()) return fail("TREE_OpenNode", __LINE__, TREE_ERR_FILE, KEY);
        // The file is written before FILE_TREE names it, so a failed save does not leave the entry
        // pointing at it.
        if (TREE_Save(path, {node}) != 0) return fail("TREE_OpenNode", __LINE__, TREE_ERR_FILE, path.c_str());
        if ((rc = LOG_PutString(KEY, path.c_str())) != 0) return rc;
    } else {
        std::vector<TreeNodeState> nodes;
        if (TREE_Load(nodes) != 0) return fail("TREE_OpenNode", __LINE__, TREE_ERR_FILE, path.c_str());
        bool open = false;
        for (const TreeNodeState &n : nodes) open = open || n == node;
        // Opening an open node again changes nothing, not even the nodes below it.
        if (!open) {
            // The cut comes before the push, since it would drop the new node too.
            if (singlePerLevel()) TREE_KeepPath(nodes, node.level);
            nodes.push_back(node);
            if (TREE_Save(path, nodes) != 0) return fail("TREE_OpenNode", __LINE__, TREE_ERR_FILE, path.c_str());
        }
    }
    return SYS_RefreshList();
}

int TREE_CloseNode() {
    TreeNodeState node;
    int rc = nodeOfForm("TREE_CloseNode", node);
    if (rc != 0) return rc;
    TREE_Forget();
    std::string path = LOG_GetString(KEY);
    // Without a file nothing is open, so closing is no error.
    if (path.empty()) return SYS_RefreshList();
    std::vector<TreeNodeState> nodes;
    if (TREE_Load(nodes) != 0 || nodes.empty()) return fail("TREE_CloseNode", __LINE__, TREE_ERR_FILE, path.c_str());
    bool single = singlePerLevel();
    // With one node per level the deeper ones close as well: of levels 0, 1 and 2, closing the
    // node at 1 leaves the one at 0. Otherwise the node at 2 stays recorded.
    std::vector<TreeNodeState> kept;
    for (const TreeNodeState &n : nodes)
        if (!(n == node) && !(single && n.level > node.level)) kept.push_back(n);
    // An empty list is not saved, because a file without nodes counts as an error when read.
    if (!kept.empty()) {
        if (TREE_Save(path, kept) != 0) return fail("TREE_CloseNode", __LINE__, TREE_ERR_FILE, path.c_str());
    } else if ((rc = LOG_DelFileEnt(KEY)) != 0) {
        return rc;
    }
    return SYS_RefreshList();
}

int TREE_CheckNode(int32_t level, int32_t record) {
    if (!loaded) {
        std::string path = LOG_GetString(KEY);
        if (path.empty()) return 0;
        if (TREE_Load(inMemory) != 0 || inMemory.empty()) {
            // A failed decode may leave some nodes behind; loaded stays false, so the next call
            // tries the file again.
            inMemory.clear();
            return fail("TREE_CheckNode", __LINE__, TREE_ERR_FILE, path.c_str());
        }
        loaded = true;
    }
    for (const TreeNodeState &n : inMemory)
        if (n.level == level && n.record == record) return 1;
    return 0;
}
