// The DOM wrapper over libxml2's tree, parser, saver and XPath.
#include "client/printing/xml_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>

namespace {

// Takes over a string that libxml2 allocated and releases it with xmlFree once copied, so callers
// can pass the library's result straight in; null becomes an empty string.
std::string FromXml(xmlChar *text) {
    if (!text)
        return {};
    std::string out(reinterpret_cast<const char *>(text));
    xmlFree(text);
    return out;
}

const xmlChar *X(const std::string &s) { return reinterpret_cast<const xmlChar *>(s.c_str()); }

// Visits node and its following siblings, each element before its descendants, which yields
// document order. n->name leaves out a declared namespace prefix, so "b" also finds an element
// written x:b.
void CollectByName(xmlNode *node, const std::string &name, std::vector<XmlNode> &out) {
    for (xmlNode *n = node; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char *>(n->name))
            out.emplace_back(n);
        CollectByName(n->children, name, out);
    }
}

} // namespace

std::string XmlNode::Name() const {
    return node_ && node_->name ? reinterpret_cast<const char *>(node_->name) : "";
}

std::string XmlNode::Text() const { return node_ ? FromXml(xmlNodeGetContent(node_)) : ""; }

std::vector<XmlNode> XmlNode::Children() const {
    std::vector<XmlNode> out;
    if (node_)
        for (xmlNode *n = node_->children; n; n = n->next)
            out.emplace_back(n);
    return out;
}

// Clearing the node frees its previous children, so handles to them must not be used afterwards.
void XmlNode::SetText(const std::string &text) {
    if (!node_)
        return;
    // xmlNodeSetContent would read entity references out of the text; a text node keeps it.
    xmlNodeSetContent(node_, nullptr);
    xmlAddChild(node_, xmlNewDocText(node_->doc, X(text)));
}

bool XmlNode::AppendChild(XmlNode child) {
    if (!node_ || !child.node_ || child.node_ == node_)
        return false;
    // The child stays in the document's loose_ list; Free passes over it because it now has a
    // parent.
    return xmlAddChild(node_, child.node_) != nullptr;
}

bool XmlNode::RemoveChild(XmlNode child) {
    if (!node_ || !child.node_ || child.node_->parent != node_)
        return false;
    xmlUnlinkNode(child.node_);
    // Freed with the document, so that handles to it held elsewhere stay harmless until then.
    if (auto *owner = static_cast<XmlDocument *>(node_->doc ? node_->doc->_private : nullptr))
        owner->Adopt(child.node_);
    else
        xmlFreeNode(child.node_);
    return true;
}

XmlDocument::XmlDocument() = default;

XmlDocument::~XmlDocument() { Free(); }

// The duplicate test matters for an element that was created, appended and then removed:
// CreateElement has already listed it, and a second entry would make Free release it twice.
void XmlDocument::Adopt(_xmlNode *node) {
    if (std::find(loose_.begin(), loose_.end(), node) == loose_.end())
        loose_.push_back(node);
}

void XmlDocument::Free() {
    // Loose nodes go before the tree, because the parent test reads them and xmlFreeDoc would by
    // then have released those that sit in the tree.
    for (xmlNode *n : loose_)
        if (!n->parent)
            xmlFreeNode(n);
    loose_.clear();
    if (doc_)
        xmlFreeDoc(doc_);
    doc_ = nullptr;
}

// Drops the previous document before reading, so a failed load leaves none, and nodes taken from
// the old one become invalid either way.
bool XmlDocument::Load(const std::string &path) {
    Free();
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (!preserveWhite_)
        options |= XML_PARSE_NOBLANKS;
    doc_ = xmlReadFile(path.c_str(), nullptr, options);
    // RemoveChild gets from a raw node back to this object through _private.
    if (doc_)
        doc_->_private = this;
    return doc_ != nullptr;
}

bool XmlDocument::CreateNew(const std::string &root) {
    Free();
    doc_ = xmlNewDoc(BAD_CAST "1.0");
    doc_->_private = this;
    xmlNode *r = xmlNewDocNode(doc_, nullptr, X(root), nullptr);
    xmlDocSetRootElement(doc_, r);
    return true;
}

XmlNode XmlDocument::Root() const { return XmlNode(doc_ ? xmlDocGetRootElement(doc_) : nullptr); }

std::vector<XmlNode> XmlDocument::ElementsByName(const std::string &name) const {
    std::vector<XmlNode> out;
    if (doc_)
        CollectByName(doc_->children, name, out);
    return out;
}

std::vector<XmlNode> XmlDocument::Select(const std::string &path, XmlNode context) const {
    std::vector<XmlNode> out;
    if (!doc_)
        return out;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc_);
    if (!ctx)
        return out;
    ctx->node = context ? context.raw() : xmlDocGetRootElement(doc_);
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(path), ctx);
    // An expression whose result is not a node set, such as count(//a), selects nothing.
    if (result && result->type == XPATH_NODESET && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            out.emplace_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return out;
}

std::string XmlDocument::SelectText(const std::string &path, XmlNode context) const {
    auto nodes = Select(path, context);
    return nodes.empty() ? std::string() : nodes.front().Text();
}

XmlNode XmlDocument::CreateElement(const std::string &name) {
    if (!doc_)
        return XmlNode();
    xmlNode *n = xmlNewDocNode(doc_, nullptr, X(name), nullptr);
    // Listed here so that an element that is never appended is still released by Free.
    loose_.push_back(n);
    return XmlNode(n);
}

bool XmlDocument::Save(const std::string &path) const {
    if (!doc_)
        return false;
    // The call returns the number of bytes written, or -1 on failure.
    return xmlSaveFormatFileEnc(path.c_str(), doc_, "UTF-8", 1) >= 0;
}
