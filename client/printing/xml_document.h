// A small DOM over libxml2: the operations the client's XML readers and writers use (HTML
// template filling, my-records lists, the services history). Path expressions are XPath 1.0.
// Saved files are UTF-8; markup characters in texts are escaped on save.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

/// One element or other node of a document; valid while its document lives.
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(_xmlNode *node) : node_(node) {}
    explicit operator bool() const { return node_ != nullptr; }
    std::string Name() const;
    /// The concatenated text of the node's content.
    std::string Text() const;
    /// The child nodes in document order (elements, texts, comments ...).
    std::vector<XmlNode> Children() const;
    /// Replaces the content with one text node.
    void SetText(const std::string &text);
    /// Appends child (made by XmlDocument::CreateElement) as the last child.
    bool AppendChild(XmlNode child);
    /// Unlinks and frees child when it is a child of this node.
    bool RemoveChild(XmlNode child);
    _xmlNode *raw() const { return node_; }

private:
    _xmlNode *node_ = nullptr;
};

class XmlDocument {
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    /// Parses the file (the encoding its declaration names); false, and no document, when it
    /// is not well-formed or cannot be read. External entities and DTDs are not loaded.
    bool Load(const std::string &path);
    /// An empty document whose root element is named root.
    bool CreateNew(const std::string &root);
    /// Keeps white-space text nodes on the next Load.
    void SetPreserveWhiteSpace(bool on) { preserveWhite_ = on; }
    XmlNode Root() const;
    /// All elements of the name anywhere in the document, in document order.
    std::vector<XmlNode> ElementsByName(const std::string &name) const;
    /// The nodes the XPath expression selects relative to context (the root when empty);
    /// an invalid expression selects nothing.
    std::vector<XmlNode> Select(const std::string &path, XmlNode context = XmlNode()) const;
    /// The text of the first node selected, empty when none.
    std::string SelectText(const std::string &path, XmlNode context = XmlNode()) const;
    /// A new element not yet in the tree (freed with the document once appended).
    XmlNode CreateElement(const std::string &name);
    /// Writes the document as UTF-8; false when the file was not written.
    bool Save(const std::string &path) const;

private:
    friend class XmlNode;
    void Adopt(_xmlNode *node);
    void Free();
    _xmlDoc *doc_ = nullptr;
    bool preserveWhite_ = false;
    std::vector<_xmlNode *> loose_; // created, not yet appended
};
