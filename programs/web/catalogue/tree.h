// The tree view of the system index lists: which entries of the list are open as nodes, kept
// for the web session in the file of FILE_TREE in [Directories] Temp.
//
// The file, written and read whole (32-bit big-endian): the number of open nodes, then per
// node its level (0 for the list's own rows, 1 for their subordinate entries ...) and its
// record number, in the order the nodes were opened, never the same node twice. A file shorter
// than its count promises is unreadable (-170). Opening the first node creates the file,
// closing the last one deletes it with FILE_TREE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// An open node: a record at a level; the same record may be open at one level only.
struct TreeNodeState {
    int32_t level = 0;
    int32_t record = 0;
    bool operator==(const TreeNodeState &o) const { return level == o.level && record == o.record; }
};

constexpr int TREE_ERR_FILE = -170; // the state file cannot be named, read or written, or is empty

/// The file's bytes of the nodes.
std::string TREE_Encode(const std::vector<TreeNodeState> &nodes);
/// The nodes of the file's bytes; -1 when the count is cut short or promises more nodes than
/// the bytes hold (the nodes read so far stay).
int TREE_Decode(const std::string &bytes, std::vector<TreeNodeState> &nodes);
/// The nodes of the file named by FILE_TREE; -1 when it cannot be read whole.
int TREE_Load(std::vector<TreeNodeState> &nodes);
/// Writes the nodes into path (created or truncated); -1 when that fails.
int TREE_Save(const std::string &path, const std::vector<TreeNodeState> &nodes);
/// A new file name in [Directories] Temp, or "".
std::string TREE_NewFileName();
/// With one open node per level: the nodes above level kept, the others dropped.
void TREE_KeepPath(std::vector<TreeNodeState> &nodes, int32_t level);

/// "/node-open": IDN and LEVEL; then the list again.
int TREE_OpenNode();
/// "/node-close": IDN and LEVEL; then the list again.
int TREE_CloseNode();
/// 1 when the node is open, 0 when not or without a state file, -170 (recorded) when the file
/// cannot be read or holds no node. The nodes are read once per run (TREE_Forget drops them).
int TREE_CheckNode(int32_t level, int32_t record);
/// Forgets the nodes read by TREE_CheckNode (a new run, or the file changed).
void TREE_Forget();
