// Tree-view requests: the tree of records linked to a record (C1506 and C1507), the
// children of one node (C1501) and a node's information display as XML (C1502). The tree walks the links of each record in dictionary order;
// [TreeView] of the server configuration bounds its depth and width on every request.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/codecs/gen/tree.h"
#include "server/dictionary/ctx.h"
#include "server/dictionary/gen_ad.h"
#include "server/dictionary/msg.h"
#include "server/foundation/lst.h"
#include "server/foundation/mem.h"
#include "server/foundation/par.h"
#include "server/foundation/str.h"
#include "server/records/xml_print.h"
#include "server/requests/cataloguing/catr.h"
#include "server/services/utl.h"

namespace {

constexpr int TREE_NODES_MAX = 800;   // nodes of one C1506 or C1507 reply
constexpr int CHILD_NODES_MAX = 100;  // record nodes of one C1501 reply
constexpr size_t LINK_DISPLAY_MAX = 49;
constexpr int TREE_E_NO_ROOM = -451;
constexpr uint32_t INFO_DISPLAY_MAX = 50000; // characters of a C1502 display

// [TreeView] as read for one request.
struct TreeConfig {
    long maxLevel = 0;
    long maxRecords = 100;
    bool invert = false;
    bool allAtOnce = false;
};

TreeConfig readConfig() {
    TreeConfig c;
    const char *v = PAR_GetString(COMM.config_set, "TreeView", "MaxLevel");
    c.maxLevel = v != nullptr ? std::atol(v) : 0;
    v = PAR_GetString(COMM.config_set, "TreeView", "MaxRecords");
    c.maxRecords = v != nullptr ? std::atol(v) : 0;
    if (c.maxRecords < 1) c.maxRecords = 100;
    v = PAR_GetString(COMM.config_set, "TreeView", "InvertRecords");
    c.invert = v != nullptr && (v[0] == 'y' || v[0] == 'Y');
    v = PAR_GetString(COMM.config_set, "TreeView", "AllAtOnce");
    c.allAtOnce = v != nullptr && v[0] != '\0' && v[0] != 'n' && v[0] != 'N';
    return c;
}

std::string recordDisplay(const std::string &library, long number) {
    char text[64];
    std::snprintf(text, sizeof text, "%s - %ld", library.c_str(), number);
    return text;
}

// The link's text of section "Links" (at most 49 characters) with " (n)" for more than one
// record when that still fits.
std::string linkDisplay(const char *name, long count) {
    std::string text = std::string(GTX_Text("Links", name)).substr(0, LINK_DISPLAY_MAX);
    if (count > 1) {
        std::string more = " (" + std::to_string(count) + ")";
        if (text.size() + more.size() <= LINK_DISPLAY_MAX) text += more;
    }
    return text;
}

// The file whose code stands in a library code from its third character.
ApplDictFile *fileOf(const char *library) {
    ApplDictPool *pool = COMM.current_pool;
    if (pool == nullptr || library == nullptr || std::strlen(library) < 3) return nullptr;
    return GEN_ADFile(pool->files, library + 2);
}

// The records that link name of file reaches from record id, sorted descending without
// duplicates when asked; target receives the target file's code. 0, -142 or a read error.
int linkedIds(ApplDictFile *file, const char *name, long id, bool invert, char *target,
              std::vector<int32_t> &ids) {
    ids.clear();
    // A link of the file without its data-dictionary link is as unknown as a missing one.
    ApplDictLink *link = file != nullptr && name != nullptr ? GEN_ADLink(file->links, name) : nullptr;
    if (link == nullptr || link->dd_link == nullptr) return UTL_E_NO_LINK;
    // Another file's link followed forward (such as the publishing link of changed items) is
    // carried by that file's records, never by this file's: it leads nowhere from here.
    if (link->direct != 'B' && file->dd_file != nullptr && link->dd_file_no != file->dd_file->number)
        return 0;
    // A second name of a link the file names earlier (the same link in the same direction)
    // would show the same records twice.
    for (ApplDictLink *l = file->links; l != nullptr && l != link; l = l->next)
        if (l->dd_link == link->dd_link && l->direct == link->direct) return 0;
    ApplDictFile *before = COMM.current_file;
    COMM.current_file = file;
    IdList list{};
    int rc = UTL_GetLinkList(static_cast<uint32_t>(id), name, target, &list);
    COMM.current_file = before;
    if (rc == 0) {
        if (invert) LST_Sort(&list);
        if (list.ids != nullptr)
            for (uint32_t i = 0; i < list.count; ++i)
                if (list.ids[i] > 0) ids.push_back(list.ids[i]);
    }
    LST_Free(&list);
    return rc;
}

// Whether any link of the file leads from record id to some record.
bool linksAnywhere(ApplDictFile *file, long id) {
    std::vector<int32_t> ids;
    for (ApplDictLink *l = file->links; l != nullptr; l = l->next) {
        char target[8] = "";
        if (l->name != nullptr && linkedIds(file, l->name, id, false, target, ids) == 0 &&
            !ids.empty())
            return true;
    }
    return false;
}

struct Node {
    int level = 0;
    std::string library;
    long number = 0;
    std::string type, display, leaf, icon = "01", expand = "N";
};

// The walk of C1506 (bib set) and C1507.
class TreeWalk {
public:
    TreeWalk(const TreeConfig &c, bool bibTree) : config_(c), bibTree_(bibTree) {
        ApplDictFile *items = UTL_FindFile("ITEMS");
        if (items != nullptr && items->name != nullptr) itemsName_ = items->name;
        ApplDictFile *titles = UTL_FindFile("BIBLS");
        titles_ = titles;
    }

    std::vector<Node> nodes;

    // Adds a node; the node that no longer fits turns the last place into a marker and
    // stops the walk with -451.
    int add(const Node &n) {
        if (static_cast<int>(nodes.size()) >= TREE_NODES_MAX) {
            Node &last = nodes.back();
            last.display = "...";
            last.leaf = "Y";
            last.expand = "N";
            return TREE_E_NO_ROOM;
        }
        nodes.push_back(n);
        return 0;
    }

    std::string typeOf(const std::string &code) const { return bibTree_ ? code + ":BIB" : code; }

    // The link level of record number of library at level.
    int linkLevel(const std::string &library, long number, int level) {
        ApplDictFile *file = fileOf(library.c_str());
        if (file == nullptr) return UTL_E_NO_FILE;
        for (ApplDictLink *l = file->links; l != nullptr; l = l->next) {
            if (l->name == nullptr) continue;
            std::vector<int32_t> ids;
            char target[8] = "";
            int rc = linkedIds(file, l->name, number, config_.invert, target, ids);
            if (rc != 0) return rc;
            bool itemLink = bibTree_ && level == 1 && file == titles_ && !itemsName_.empty() &&
                            (itemsName_ == l->name || std::strcmp(l->name, "ITEMS") == 0);
            if (ids.empty() && !itemLink) continue;
            Node link;
            link.level = level;
            link.library = library;
            link.number = number;
            link.type = l->name;
            link.display = linkDisplay(l->name, static_cast<long>(ids.size()));
            link.leaf = "N";
            link.expand = level == 1 ? "Y" : "N";
            if (ids.empty()) {
                std::string more = " (-)";
                if (link.display.size() + more.size() <= LINK_DISPLAY_MAX) link.display += more;
                link.leaf = "Y";
                link.icon = "02";
            }
            rc = add(link);
            if (rc != 0) return rc;
            if (!config_.allAtOnce) continue;
            long shown = std::min<long>(config_.maxRecords, static_cast<long>(ids.size()));
            std::string targetLibrary = library.substr(0, 2) + target;
            for (long i = 0; i < shown; ++i) {
                Node rec;
                rec.level = level + 1;
                rec.library = targetLibrary;
                rec.number = ids[static_cast<size_t>(i)];
                rec.type = typeOf(target);
                rec.display = recordDisplay(targetLibrary, rec.number);
                rec.leaf = "Y";
                rc = add(rec);
                if (rc != 0) return rc;
                if (level + 1 < 2 * config_.maxLevel) {
                    size_t at = nodes.size() - 1;
                    nodes[at].leaf = "N";
                    rc = linkLevel(targetLibrary, rec.number, level + 2);
                    if (rc != 0) return rc;
                }
            }
        }
        return 0;
    }

    // The whole tree of record number; failures stop the walk where it stands.
    void build(const char *library, long number) {
        std::string lib = library;
        Node root;
        root.level = 0;
        root.library = lib;
        root.number = number;
        root.type = typeOf(lib.size() > 2 ? lib.substr(2) : "");
        root.display = recordDisplay(lib, number);
        root.leaf = "N";
        root.expand = "Y";
        add(root);
        linkLevel(lib, number, 1);
        if (!bibTree_ && nodes.size() == 1) nodes[0].leaf = "Y";
    }

private:
    TreeConfig config_;
    bool bibTree_;
    std::string itemsName_;
    ApplDictFile *titles_ = nullptr;
};

template <class M> int writeTree(M &m, const std::vector<Node> &nodes) {
    using Entry = std::remove_pointer_t<decltype(m.entries)>;
    m.entries = static_cast<Entry *>(MEM_Alloc(sizeof(Entry) * TREE_NODES_MAX));
    if (m.entries == nullptr) return TREE_E_NO_ROOM;
    m.entries_cap = TREE_NODES_MAX;
    int n = 0;
    for (const Node &node : nodes) {
        Entry &e = m.entries[n++];
        std::memset(&e, 0, sizeof e);
        e.rep_level = node.level;
        STR_CopyText(e.rep_library, sizeof e.rep_library, node.library);
        e.rep_doc_number = static_cast<int32_t>(node.number);
        STR_CopyText(e.rep_type, sizeof e.rep_type, node.type);
        STR_CopyText(e.rep_display, sizeof e.rep_display, node.display);
        STR_CopyText(e.rep_leaf, sizeof e.rep_leaf, node.leaf);
        STR_CopyText(e.rep_icon_ind, sizeof e.rep_icon_ind, node.icon);
        STR_CopyText(e.rep_expand, sizeof e.rep_expand, node.expand);
    }
    m.reply_no_lines = n;
    return 0;
}

} // namespace

int REQ_C1507(C1507Message &m, char *) {
    TreeConfig config = readConfig();
    if (!config.allAtOnce) config.maxLevel = 1;
    if (config.maxLevel < 1 || config.maxLevel > 3) config.maxLevel = 1;
    TreeWalk walk(config, false);
    walk.build(m.header.library, m.src_doc_number);
    return writeTree(m, walk.nodes);
}

int REQ_C1506(C1506Message &m, char *) {
    TreeConfig config = readConfig();
    config.allAtOnce = true;
    if (config.maxLevel < 1) config.maxLevel = 1;
    TreeWalk walk(config, true);
    walk.build(m.header.library, m.src_doc_number);
    return writeTree(m, walk.nodes);
}

int REQ_C1501(C1501Message &m, char *) {
    TreeConfig config = readConfig();
    std::string library = m.src_library;
    std::string type = m.src_type;
    while (!type.empty() && type.back() == ' ')
        type.pop_back();
    std::vector<Node> nodes;
    auto reserve = [&m](int count) {
        using Entry = std::remove_pointer_t<decltype(m.entries)>;
        int cap = std::max(count, 1);
        m.entries = static_cast<Entry *>(MEM_Alloc(sizeof(Entry) * static_cast<size_t>(cap)));
        if (m.entries == nullptr) return TREE_E_NO_ROOM;
        m.entries_cap = cap;
        return 0;
    };

    if (type == "ADM-PARENT") {
        Node n;
        n.library = library;
        n.number = m.src_doc_number;
        n.type = "LINK_INFO";
        n.display = recordDisplay(library, n.number);
        n.leaf = "N";
        nodes.push_back(n);
        if (int rc = reserve(1); rc != 0) return rc;
    } else if (type == "LINK_INFO") {
        ApplDictFile *file = fileOf(library.c_str());
        if (file == nullptr) return UTL_E_NO_FILE;
        int links = 0;
        for (ApplDictLink *l = file->links; l != nullptr; l = l->next)
            ++links;
        if (int rc = reserve(links); rc != 0) return rc;
        for (ApplDictLink *l = file->links; l != nullptr; l = l->next) {
            if (l->name == nullptr) continue;
            std::vector<int32_t> ids;
            char target[8] = "";
            int rc = linkedIds(file, l->name, m.src_doc_number, config.invert, target, ids);
            if (rc != 0) return rc;
            if (ids.empty()) continue;
            Node n;
            n.library = library;
            n.number = m.src_doc_number;
            n.type = l->name;
            n.display = linkDisplay(l->name, static_cast<long>(ids.size()));
            n.leaf = "N";
            nodes.push_back(n);
        }
    } else {
        ApplDictFile *file = fileOf(library.c_str());
        if (file == nullptr) return UTL_E_NO_FILE;
        if (GEN_ADLink(file->links, type.c_str()) == nullptr) return UTL_E_NO_LINK;
        std::vector<int32_t> ids;
        char target[8] = "";
        int rc = linkedIds(file, type.c_str(), m.src_doc_number, config.invert, target, ids);
        if (rc != 0) return rc;
        if (int r = reserve(CHILD_NODES_MAX); r != 0) return r;
        std::string targetLibrary = library.substr(0, 2) + target;
        ApplDictFile *targetFile = fileOf(targetLibrary.c_str());
        for (size_t i = 0; i < ids.size() && static_cast<int>(i) < CHILD_NODES_MAX; ++i) {
            Node n;
            n.library = targetLibrary;
            n.number = ids[i];
            n.type = "LINK_INFO";
            n.display = recordDisplay(targetLibrary, n.number);
            n.leaf = targetFile == nullptr || !linksAnywhere(targetFile, n.number) ? "Y" : " ";
            nodes.push_back(n);
        }
    }
    int n = 0;
    for (const Node &node : nodes) {
        auto &e = m.entries[n++];
        std::memset(&e, 0, sizeof e);
        STR_CopyText(e.rep_library, sizeof e.rep_library, node.library);
        e.rep_doc_number = static_cast<int32_t>(node.number);
        STR_CopyText(e.rep_type, sizeof e.rep_type, node.type);
        STR_CopyText(e.rep_display, sizeof e.rep_display, node.display);
        STR_CopyText(e.rep_leaf, sizeof e.rep_leaf, node.leaf);
        STR_CopyText(e.rep_icon_ind, sizeof e.rep_icon_ind, node.icon);
    }
    m.reply_no_lines = n;
    return 0;
}

int REQ_C1502(C1502Message &m, char *) {
    ApplDictFile *file = fileOf(m.header.library);
    if (file == nullptr) return UTL_E_NO_FILE;
    COMM.current_file = file;
    m.infodsp.length = 0;
    int rc = XFRM_RecOut(static_cast<uint32_t>(m.src_doc_number), nullptr, "TREEINFO", &m.infodsp);
    if (m.infodsp.length > INFO_DISPLAY_MAX) m.infodsp.length = INFO_DISPLAY_MAX;
    return rc;
}
