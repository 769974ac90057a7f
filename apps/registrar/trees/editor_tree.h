// EditorTree: the tree of records linked to the record of a record editor, as Server's C1506
// delivers it (one node per reply line, in reply order), beside the editor in the record editor
// frame. Each node keeps a 113-byte block in the base view's slots:
//
//   bytes 0-10    the line's rep_type, trailing blanks cut, terminated
//   bytes 11-111  the line's node key (library 5, record number 9, filler), trailing blanks
//                 cut, terminated; characters 0-4 of the root's key are the record's library
//   byte 112      1 for a node without children (rep_leaf "Y"), else 0
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "apps/registrar/trees/tree_view.h"

struct C1506Message;
class EditorTree;

/// The record editor frame of the main window as the editor tree asks it: the tree of the
/// active editor pane.
class EditorTreeHost {
public:
    virtual ~EditorTreeHost() = default;
    virtual const EditorTree *ActiveEditorTree() const = 0;
};
/// The host the editor trees ask (null: none, every tree counts as inactive).
void SetEditorTreeHost(EditorTreeHost *host);
EditorTreeHost *CurrentEditorTreeHost();

class EditorTree : public ATreeView {
public:
    static constexpr int kBlockSize = 113;
    static constexpr int kKeyAt = 11;
    static constexpr int kLeafAt = 112;
    static constexpr int kMaxDepth = 10;  // rep_level is one digit
    /// The answers of a mouse activation (the system's MA_ codes).
    static constexpr int kActivate = 1, kNoActivate = 3, kNoActivateAndEat = 4;

    EditorTree();

    /// The theme icons of images 0 to 11 (icon resources 404, 400, 406, 403, 401, 407, 409,
    /// 410, 411, 413, 412, 415).
    static const std::vector<std::string> &IconNames();
    /// The node block of a type and key.
    static std::string NodeBlock(const std::string &type, const std::string &key, bool leaf);
    static std::string BlockType(const std::string &block);
    static std::string BlockKey(const std::string &block);
    static bool BlockLeaf(const std::string &block);

    /// The record shown from the next refresh; null or "" and 0 empty the tree then. The flag
    /// is kept and has no effect here.
    void SetRecord(const char *library, int32_t number, int flag = 0);
    void SetRecordKey(const char *library, int32_t number) { SetRecord(library, number, 0); }
    const std::string &Library() const { return library_; }
    int32_t RecordNumber() const { return number_; }
    int Flag() const { return flag_; }
    const std::string &LastLibrary() const { return lastLibrary_; }
    int32_t LastRecordNumber() const { return lastNumber_; }

    /// Rebuilds the tree from C1506: 1 when built, 0 when empty or the request failed (shown).
    int Refresh();
    int Reload() { return Refresh(); }
    /// Rebuilds the nodes from a C1506 reply (what Refresh does after the request).
    void Build(const C1506Message &reply);
    /// Removes every node and frees every slot.
    void Clear();

    /// Selects the first node, three levels below the first top-level node, whose type and key
    /// are the block's; false when none is.
    bool SelectNode(const std::string &block);
    /// The node block of an item; empty for none.
    std::string NodeOf(int item) const;

    /// A mouse press activates the view: the drag guard is set unless this is the active
    /// editor pane's tree; inside a splitter the view becomes its active pane and the
    /// splitter's views hear 1346.
    int OnMouseActivate();

    void RefreshTree() override { Refresh(); }
    void OnLanguageApplied() override { Refresh(); }
    int64_t OnMessage(const UiEvent &event) override;

protected:
    void OnCreated() override;

private:
    int AddNode(const std::string &text, int parent);
    void MakeVisible(int item);
    std::string library_;
    int32_t number_ = 0;
    int flag_ = 0;
    std::string lastLibrary_;
    int32_t lastNumber_ = 0;
};
