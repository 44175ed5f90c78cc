/*
 * Wraps libxml2 in a small DOM: a document parses bytes from a file or string into a tree held by
 * a shared XmlTree, and each TXmlNode wraps one libxml2 node while holding that same shared tree,
 * so the tree lives as long as any node handed out. XmlAccess is the bridge that reads a node's
 * raw pointer and tree, builds new wrappers and runs XPath queries. Parsing and XPath evaluation
 * run under ScopedErrors, which sends libxml2's thread-wide error callbacks to an ErrorCollector
 * so the first error becomes a TXmlParseError or an EXmlError message. Nodes taken out of the tree
 * are kept in XmlTree::loose and freed only with the tree. InitLibrary runs once, from the
 * document constructor and from XPath selection, before libxml2 does any work.
 */
#include "platform/xml/XmlDom.h"

#include <libxml/encoding.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>

#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace vcl {

namespace {

// The pointer is valid only while s lives unchanged; a temporary std::string passed in lasts until
// the end of the calling expression.
const xmlChar* X(const std::string& s) {
  return reinterpret_cast<const xmlChar*>(s.c_str());
}
const char* C(const xmlChar* s) {
  return reinterpret_cast<const char*>(s);
}

// Nothing is ever loaded by URL: the documents are read into memory by this unit, and any
// external DTD or entity a document names stays unread.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
  // Returning null gives the parser no input for the external DTD or entity it asked for.
  return nullptr;
}

void InitLibrary() {
  // std::call_once makes the setup run exactly once even when several threads make the first call
  // together; the others wait until it has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // The loader is process-wide, so it applies to every parser libxml2 creates, not only those in
    // this unit.
    xmlSetExternalEntityLoader(&RefuseExternalEntity);
    // Files declared GB2312 or Big5 are written by programs that use the Windows code pages
    // of those names, which hold more characters than the strict standards.
    xmlAddEncodingAlias("CP936", "GB2312");
    xmlAddEncodingAlias("CP936", "GBK");
    xmlAddEncodingAlias("CP950", "BIG5");
    xmlAddEncodingAlias("CP950", "BIG-5");
  });
}

// Collects libxml2's errors (the first error and the first warning) instead of printing them.
struct ErrorCollector {
  bool haveError = false;
  bool haveWarning = false;
  TXmlParseError error;
  TXmlParseError warning;

  // Keeps only the first report of each kind: anything at XML_ERR_ERROR or above (errors and fatal
  // errors) fills the error slot, lower levels fill the warning slot, and later reports of a kind
  // already seen are dropped.
  static void Structured(void* data, xmlErrorPtr e) {
    if (!data || !e) return;
    auto* self = static_cast<ErrorCollector*>(data);
    bool isError = e->level >= XML_ERR_ERROR;
    if (isError ? self->haveError : self->haveWarning) return;
    TXmlParseError& slot = isError ? self->error : self->warning;
    // A code of 0 is replaced so a filled slot never looks like "no error" to callers that test
    // ErrorCode.
    slot.ErrorCode = e->code != 0 ? e->code : XML_ERR_INTERNAL_ERROR;
    slot.Reason = e->message ? TrimRight(e->message) : AnsiString("Unknown XML error");
    slot.Line = e->line;
    slot.LinePos = e->int2;
    (isError ? self->haveError : self->haveWarning) = true;
  }
  // Swallows unstructured messages; the variadic signature matches xmlGenericErrorFunc.
  static void Generic(void*, const char*, ...) {}
};

// Routes libxml2's thread-wide error handlers to a collector for the guard's lifetime.
class ScopedErrors {
 public:
  // The current handlers are saved before being replaced, so nested guards restore them in reverse
  // order and the destructor puts them back even when an exception leaves the scope.
  explicit ScopedErrors(ErrorCollector* collector)
      : oldStructured_(xmlStructuredError),
        oldStructuredContext_(xmlStructuredErrorContext),
        oldGeneric_(xmlGenericError),
        oldGenericContext_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(collector, &ErrorCollector::Structured);
    // The generic context is null because Generic ignores its data argument.
    xmlSetGenericErrorFunc(nullptr, &ErrorCollector::Generic);
  }
  ~ScopedErrors() {
    xmlSetStructuredErrorFunc(oldStructuredContext_, oldStructured_);
    xmlSetGenericErrorFunc(oldGenericContext_, oldGeneric_);
  }
  ScopedErrors(const ScopedErrors&) = delete;
  ScopedErrors& operator=(const ScopedErrors&) = delete;

 private:
  xmlStructuredErrorFunc oldStructured_;
  void* oldStructuredContext_;
  xmlGenericErrorFunc oldGeneric_;
  void* oldGenericContext_;
};

// A parsed tree and the nodes made for it that are not (or no longer) part of it: created
// elements not yet appended, replaced roots, children removed by SetText. Those are freed
// with the tree, so a node handed out earlier never dangles.
struct XmlTree {
  explicit XmlTree(xmlDocPtr d) : doc(d) {}
  // A loose node that was later appended somewhere has a parent and is freed by whoever owns that
  // parent. Example: create A and B, append B under A, never append A: loose holds {A, B}, only A
  // has no parent, and freeing A frees B too.
  ~XmlTree() {
    // Decide first which loose nodes head a detached subtree, then free them: freeing one
    // may free others that were appended below it.
    std::vector<xmlNodePtr> roots;
    for (xmlNodePtr n : loose)
      if (!n->parent) roots.push_back(n);
    for (xmlNodePtr n : roots) xmlFreeNode(n);
    xmlFreeDoc(doc);
  }
  XmlTree(const XmlTree&) = delete;
  XmlTree& operator=(const XmlTree&) = delete;

  xmlDocPtr doc;
  // Being a set, inserting the same node twice is harmless.
  std::unordered_set<xmlNodePtr> loose;
};

// make_shared records XmlTree's destructor, so the type-erased shared_ptr<void> still frees the
// tree correctly. A null doc throws before anything is assigned, so a caller's tree_ is left as it
// was.
std::shared_ptr<void> NewTree(xmlDocPtr doc) {
  if (!doc) throw EXmlError("Out of memory while creating an XML document");
  return std::make_shared<XmlTree>(doc);
}

// Valid only for pointers produced by NewTree.
XmlTree* TreeOf(const std::shared_ptr<void>& tree) {
  return static_cast<XmlTree*>(tree.get());
}

// The copy gives xmlCheckUTF8 the terminating NUL it needs; an embedded NUL is rejected because
// libxml2 would silently stop reading there.
void RequireUtf8(std::string_view text, const char* what) {
  std::string s(text);
  if (s.find('\0') != std::string::npos || !xmlCheckUTF8(X(s)))
    throw EXmlError(AnsiString(what) + " is not valid UTF-8 text");
}

// The UTF-8 check runs first so xmlValidateQName only sees well-formed text. It returns 0 for a
// valid name; "x:item" and "item" pass, "1item" and "" do not.
void RequireQName(std::string_view name) {
  RequireUtf8(name, "The name");
  std::string s(name);
  if (s.empty() || xmlValidateQName(X(s), 0) != 0)
    throw EXmlError("\"" + s + "\" is not a valid XML name");
}

// Example: prefix "xs" and name "element" give "xs:element"; a node in a default namespace (no
// prefix) or in no namespace gives just the local name.
AnsiString QualifiedName(const xmlChar* name, xmlNsPtr ns) {
  AnsiString out;
  if (ns && ns->prefix) {
    out = C(ns->prefix);
    out += ':';
  }
  if (name) out += C(name);
  return out;
}

// Text content with internal entities expanded, bounded in size and entity nesting.
class TextCollector {
 public:
  // top is true only for the node Text was called on, so a comment or PI reports its own content
  // but adds nothing when met inside an element. Element, attribute, document and fragment nodes
  // concatenate their descendants' text in document order; an attribute's children are the text of
  // its value.
  void Node(xmlNodePtr n, int entityDepth, bool top) {
    switch (n->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        Append(n->content);
        break;
      case XML_COMMENT_NODE:
      case XML_PI_NODE:
        // Part of their own text, not of their parent's.
        if (top) Append(n->content);
        break;
      case XML_ENTITY_REF_NODE:
        Entity(n, entityDepth);
        break;
      case XML_ELEMENT_NODE:
      case XML_ATTRIBUTE_NODE:
      case XML_DOCUMENT_NODE:
      case XML_DOCUMENT_FRAG_NODE:
        for (xmlNodePtr c = n->children; c; c = c->next) Node(c, entityDepth, false);
        break;
      default:
        break;
    }
  }
  std::string out;

 private:
  // Counts nested internal general entities; an entity whose expansion goes 40 levels deep throws.
  static constexpr int kMaxEntityDepth = 40;

  void Append(const xmlChar* s) {
    if (!s) return;
    std::size_t len = static_cast<std::size_t>(xmlStrlen(s));
    // The limit is checked before appending, so out never grows beyond kMaxTextSize.
    if (out.size() + len > TXmlDocument::kMaxTextSize)
      throw EXmlError("The text of the XML node is too large");
    out.append(C(s), len);
  }
  void Entity(xmlNodePtr ref, int entityDepth) {
    // The reference's name is looked up in the document's entity declarations; an undeclared name
    // contributes nothing.
    xmlEntityPtr ent = xmlGetDocEntity(ref->doc, ref->name);
    if (!ent) return;
    if (ent->etype == XML_INTERNAL_PREDEFINED_ENTITY) {
      Append(ent->content);
      return;
    }
    // External entities are never loaded, so they contribute nothing.
    if (ent->etype != XML_INTERNAL_GENERAL_ENTITY) return;
    if (entityDepth >= kMaxEntityDepth) throw EXmlError("XML entities are nested too deeply");
    // The text comes from the declaration's parsed children, not from the reference node, one
    // level deeper each time.
    for (xmlNodePtr c = ent->children; c; c = c->next) Node(c, entityDepth + 1, false);
  }
};

// Null buffer or null content gives ""; the bytes are copied as they are, in whatever encoding
// they were written in.
std::string Utf8Buffer(xmlBufferPtr buffer) {
  std::string out;
  if (buffer && xmlBufferContent(buffer))
    out.assign(C(xmlBufferContent(buffer)), static_cast<std::size_t>(xmlBufferLength(buffer)));
  return out;
}

// Serialises a node or a whole document in `encoding`; "" when the encoding is unknown.
std::string Serialise(xmlNodePtr node, const char* encoding, int options) {
  // xmlSaveToBuffer returns null for an encoding it has no converter for, leaving out empty; the
  // buffer is freed on both paths.
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) throw EXmlError("Out of memory while writing XML");
  std::string out;
  xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buffer, encoding, options);
  if (ctxt) {
    // Documents go through xmlSaveDoc so the output carries the XML declaration; other nodes are
    // written as a subtree.
    if (node->type == XML_DOCUMENT_NODE)
      xmlSaveDoc(ctxt, reinterpret_cast<xmlDocPtr>(node));
    else
      xmlSaveTree(ctxt, node);
    // Closing the save context flushes pending output into the buffer, so the buffer is read only
    // afterwards.
    xmlSaveClose(ctxt);
    out = Utf8Buffer(buffer);
  }
  xmlBufferFree(buffer);
  return out;
}

}  // namespace

// Builds node objects; the only place that knows how the public classes hold libxml2 data.
struct XmlAccess {
  static xmlNodePtr Node(const TXmlNode& n) { return static_cast<xmlNodePtr>(n.node_); }
  static XmlTree* Tree(const TXmlNode& n) { return TreeOf(n.tree_); }

  // Each call makes a fresh TXmlNode, so two wrappers of one node are different objects; SameNode
  // compares them. Null gives nullptr.
  static XmlNodePtr Wrap(const XmlDocumentPtr& document, const std::shared_ptr<void>& tree,
                         xmlNodePtr node) {
    // Namespace nodes of XPath results are not tree nodes (a different structure).
    if (!node || node->type == XML_NAMESPACE_DECL) return nullptr;
    return XmlNodePtr(new TXmlNode(document, tree, node));
  }
  static XmlNodePtr Wrap(const TXmlNode& from, xmlNodePtr node) {
    return Wrap(from.document_, from.tree_, node);
  }

  static XmlNodeList Select(const XmlDocumentPtr& document, const std::shared_ptr<void>& tree,
                            xmlNodePtr context, std::string_view xpath, bool firstOnly) {
    // The expression is checked for embedded NULs and bad UTF-8 before libxml2 sees it, with the
    // same test as RequireUtf8.
    InitLibrary();
    std::string expr(xpath);
    if (expr.find('\0') != std::string::npos || !xmlCheckUTF8(X(expr)))
      throw EXmlError("Invalid XPath expression \"" + expr + "\"");
    ErrorCollector errors;
    ScopedErrors guard(&errors);
    xmlXPathContextPtr ctx = xmlXPathNewContext(TreeOf(tree)->doc);
    if (!ctx) throw EXmlError("Out of memory while evaluating XPath");
    // ctx->node is the context node for relative paths, e.g. "item" evaluated on an element finds
    // its item children.
    ctx->node = context;
    // XPath errors arrive through the context's own callback as well as the global guard; both
    // feed the same collector, which keeps only the first.
    ctx->error = &ErrorCollector::Structured;
    ctx->userData = &errors;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(expr), ctx);
    // The result object does not need the context, so the context is freed before the result is
    // checked.
    xmlXPathFreeContext(ctx);
    if (!result) {
      AnsiString reason = errors.haveError ? errors.error.Reason : AnsiString("cannot evaluate");
      throw EXmlError("Invalid XPath expression \"" + expr + "\": " + reason);
    }
    XmlNodeList nodes;
    // An expression such as "count(//a)" yields a number, not nodes, and is rejected.
    if (result->type != XPATH_NODESET) {
      xmlXPathFreeObject(result);
      throw EXmlError("Invalid XPath expression \"" + expr + "\": it does not select nodes");
    }
    if (xmlNodeSetPtr set = result->nodesetval) {
      // Sorting puts the nodes in document order, so firstOnly returns the earliest match.
      // Namespace nodes are skipped by Wrap, so firstOnly takes the first node that can be
      // wrapped; a null or empty node set gives an empty list.
      xmlXPathNodeSetSort(set);
      for (int i = 0; i < set->nodeNr; ++i) {
        if (XmlNodePtr n = Wrap(document, tree, set->nodeTab[i])) {
          nodes.push_back(std::move(n));
          if (firstOnly) break;
        }
      }
    }
    xmlXPathFreeObject(result);
    return nodes;
  }
};

// ---------------------------------------------------------------------------------------
// TXmlNode

TXmlNodeType TXmlNode::NodeType() const {
  switch (XmlAccess::Node(*this)->type) {
    case XML_ELEMENT_NODE:
      return TXmlNodeType::ntElement;
    case XML_ATTRIBUTE_NODE:
      return TXmlNodeType::ntAttribute;
    case XML_TEXT_NODE:
      return TXmlNodeType::ntText;
    case XML_CDATA_SECTION_NODE:
      return TXmlNodeType::ntCData;
    case XML_ENTITY_REF_NODE:
      return TXmlNodeType::ntEntityReference;
    case XML_PI_NODE:
      return TXmlNodeType::ntProcessingInstruction;
    case XML_COMMENT_NODE:
      return TXmlNodeType::ntComment;
    case XML_DOCUMENT_NODE:
      return TXmlNodeType::ntDocument;
    // Both libxml2 kinds for document types map to the same public type.
    case XML_DTD_NODE:
    case XML_DOCUMENT_TYPE_NODE:
      return TXmlNodeType::ntDocumentType;
    default:
      return TXmlNodeType::ntOther;
  }
}

AnsiString TXmlNode::NodeName() const {
  xmlNodePtr n = XmlAccess::Node(*this);
  switch (n->type) {
    case XML_ELEMENT_NODE:
      return QualifiedName(n->name, n->ns);
    case XML_ATTRIBUTE_NODE: {
      auto* a = reinterpret_cast<xmlAttrPtr>(n);
      return QualifiedName(a->name, a->ns);
    }
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
      return "#document";
    default:
      // Processing instructions report their target and entity references the entity's name; a
      // node without a name gives "".
      return n->name ? AnsiString(C(n->name)) : AnsiString();
  }
}

AnsiString TXmlNode::Text() const {
  TextCollector text;
  text.Node(XmlAccess::Node(*this), 0, true);
  return std::move(text.out);
}

void TXmlNode::SetText(std::string_view text) {
  // Validation comes before any change, so text that is not valid UTF-8 leaves the node untouched.
  RequireUtf8(text, "The text");
  xmlNodePtr n = XmlAccess::Node(*this);
  std::string value(text);
  switch (n->type) {
    case XML_ELEMENT_NODE: {
      XmlTree* tree = XmlAccess::Tree(*this);
      // The old children leave the tree but stay alive for nodes that still refer to them.
      while (xmlNodePtr c = n->children) {
        xmlUnlinkNode(c);
        tree->loose.insert(c);
      }
      // Empty text leaves the element with no children at all: SetText("") on <a><b/>x</a> gives
      // <a/>.
      if (!value.empty()) {
        xmlNodePtr t = xmlNewDocTextLen(n->doc, X(value), static_cast<int>(value.size()));
        if (!t || !xmlAddChild(n, t)) {
          if (t) xmlFreeNode(t);
          throw EXmlError("Out of memory while setting XML text");
        }
      }
      return;
    }
    case XML_ATTRIBUTE_NODE: {
      auto* a = reinterpret_cast<xmlAttrPtr>(n);
      if (!a->parent) throw EXmlError("The attribute belongs to no element");
      // Replaces the value's text nodes, which are never handed out, and keeps the attribute.
      xmlSetNsProp(a->parent, a->ns, a->name, X(value));
      return;
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      // These kinds keep their text directly in the node, so the content is replaced in place.
      xmlNodeSetContentLen(n, X(value), static_cast<int>(value.size()));
      return;
    default:
      throw EXmlError("The text of a " + NodeName() + " node cannot be set");
  }
}

AnsiString TXmlNode::XML() const {
  xmlNodePtr n = XmlAccess::Node(*this);
  // A document without a root element gives "" rather than a bare XML declaration.
  if (n->type == XML_DOCUMENT_NODE)
    return xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(n)) ? Serialise(n, "UTF-8", 0)
                                                                : AnsiString();
  AnsiString out = Serialise(n, "UTF-8", XML_SAVE_NO_DECL);
  // Trimming strips the whitespace written around an attribute, leaving only name="value".
  if (n->type == XML_ATTRIBUTE_NODE) out = Trim(out);
  return out;
}

XmlNodePtr TXmlNode::ParentNode() const {
  xmlNodePtr n = XmlAccess::Node(*this);
  // The document node has no parent. A root element's parent is the document node, and a loose
  // node's null parent gives nullptr.
  if (n->type == XML_DOCUMENT_NODE) return nullptr;
  return XmlAccess::Wrap(*this, n->parent);
}

XmlNodeList TXmlNode::ChildNodes() const {
  XmlNodeList out;
  xmlNodePtr n = XmlAccess::Node(*this);
  // An attribute's children are the text of its value and an entity reference's children are the
  // entity's content; neither is reported as child nodes.
  if (n->type == XML_ATTRIBUTE_NODE || n->type == XML_ENTITY_REF_NODE) return out;
  for (xmlNodePtr c = n->children; c; c = c->next) out.push_back(XmlAccess::Wrap(*this, c));
  return out;
}

int TXmlNode::AttributeCount() const {
  xmlNodePtr n = XmlAccess::Node(*this);
  if (n->type != XML_ELEMENT_NODE) return 0;
  int count = 0;
  for (xmlAttrPtr a = n->properties; a; a = a->next) ++count;
  return count;
}

XmlNodePtr TXmlNode::Attribute(int index) const {
  xmlNodePtr n = XmlAccess::Node(*this);
  // A negative index, or one at or past the number of attributes (the walk reaches null), gives
  // nullptr.
  if (n->type != XML_ELEMENT_NODE || index < 0) return nullptr;
  xmlAttrPtr a = n->properties;
  for (int i = 0; a && i < index; ++i) a = a->next;
  return XmlAccess::Wrap(*this, reinterpret_cast<xmlNodePtr>(a));
}

XmlNodePtr TXmlNode::Attribute(std::string_view name) const {
  xmlNodePtr n = XmlAccess::Node(*this);
  if (n->type != XML_ELEMENT_NODE) return nullptr;
  // Matches the prefixed name exactly and case-sensitively; the first matching attribute wins.
  for (xmlAttrPtr a = n->properties; a; a = a->next)
    if (QualifiedName(a->name, a->ns) == name)
      return XmlAccess::Wrap(*this, reinterpret_cast<xmlNodePtr>(a));
  return nullptr;
}

AnsiString TXmlNode::GetAttribute(std::string_view name) const {
  XmlNodePtr a = Attribute(name);
  // A missing attribute and an empty value both give "", so HasAttribute is the way to tell them
  // apart.
  return a ? a->Text() : AnsiString();
}

bool TXmlNode::HasAttribute(std::string_view name) const {
  return Attribute(name) != nullptr;
}

void TXmlNode::SetAttribute(std::string_view name, std::string_view value) {
  xmlNodePtr n = XmlAccess::Node(*this);
  if (n->type != XML_ELEMENT_NODE) throw EXmlError("Only elements have attributes");
  RequireQName(name);
  RequireUtf8(value, "The attribute value");
  // An existing attribute is updated through SetText, which keeps its namespace.
  if (XmlNodePtr existing = Attribute(name)) {
    existing->SetText(value);
    return;
  }
  if (!xmlSetProp(n, X(std::string(name)), X(std::string(value))))
    throw EXmlError("Cannot set the attribute \"" + std::string(name) + "\"");
}

XmlNodePtr TXmlNode::AppendChild(const XmlNodePtr& child) {
  if (!child) throw EXmlError("No node to append");
  // Nodes from different trees cannot be mixed, since each tree frees only its own nodes.
  if (child->tree_ != tree_) throw EXmlError("The node belongs to another XML document");
  xmlNodePtr parent = XmlAccess::Node(*this);
  xmlNodePtr c = XmlAccess::Node(*child);
  if (parent->type != XML_ELEMENT_NODE && parent->type != XML_DOCUMENT_NODE)
    throw EXmlError("Only elements and documents have child elements");
  if (c->type != XML_ELEMENT_NODE) throw EXmlError("Only elements can be appended");
  // Walking up from the new parent stops a node from being appended under itself or one of its
  // descendants, which would make a cycle.
  for (xmlNodePtr p = parent; p; p = p->parent)
    if (p == c) throw EXmlError("A node cannot be appended below itself");
  if (parent->type == XML_DOCUMENT_NODE) {
    xmlDocPtr doc = reinterpret_cast<xmlDocPtr>(parent);
    // A document holds at most one element child; SetDocumentElement replaces the root instead.
    if (xmlDocGetRootElement(doc)) throw EXmlError("The document already has a document element");
  }
  // Unlinking first moves an element that already has a parent. The node may still be in loose;
  // the tree destructor skips it because it now has a parent.
  xmlUnlinkNode(c);
  xmlAddChild(parent, c);
  return child;
}

XmlNodePtr TXmlNode::SelectSingleNode(std::string_view xpath) const {
  XmlNodeList nodes = XmlAccess::Select(document_, tree_, XmlAccess::Node(*this), xpath, true);
  return nodes.empty() ? nullptr : nodes.front();
}

XmlNodeList TXmlNode::SelectNodes(std::string_view xpath) const {
  return XmlAccess::Select(document_, tree_, XmlAccess::Node(*this), xpath, false);
}

bool TXmlNode::SameNode(const TXmlNode& other) const {
  // Wrappers are fresh objects, so identity is the shared tree plus the raw node pointer.
  return tree_ == other.tree_ && node_ == other.node_;
}

// ---------------------------------------------------------------------------------------
// TXmlDocument

TXmlDocument::TXmlDocument() {
  InitLibrary();
  // Starts as an empty version 1.0 document with no root element.
  tree_ = NewTree(xmlNewDoc(BAD_CAST "1.0"));
}

XmlDocumentPtr TXmlDocument::Create() {
  // DocumentElement and CreateElement call shared_from_this, so a document must be owned by a
  // shared_ptr, which Create provides.
  return XmlDocumentPtr(new TXmlDocument());
}

bool TXmlDocument::Load(std::string_view fileName) {
  // The old tree is replaced first, so a failed load leaves an empty document; nodes handed out
  // earlier still hold the old tree and stay usable.
  tree_ = NewTree(xmlNewDoc(BAD_CAST "1.0"));
  parseError_ = {};
  // Only regular files: a pipe or device could block or never end.
  if (!FileExists(fileName)) {
    parseError_.ErrorCode = XML_IO_ENOENT;
    parseError_.Reason = "Cannot find file \"" + AnsiString(fileName) + "\"";
    return false;
  }
  // The size is checked before reading so an oversized file is never loaded into memory; Parse
  // checks the bytes again.
  if (FileSize(fileName) > static_cast<std::int64_t>(kMaxDocumentSize)) {
    parseError_.ErrorCode = XML_IO_LOAD_ERROR;
    parseError_.Reason = "The file \"" + AnsiString(fileName) + "\" is larger than " +
                         IntToStr(static_cast<std::int64_t>(kMaxDocumentSize)) + " bytes";
    return false;
  }
  std::string bytes;
  // A read failure is reported through parseError_ and false instead of an exception.
  try {
    bytes = ReadFileBytes(fileName);
  } catch (const Exception& e) {
    parseError_.ErrorCode = XML_IO_LOAD_ERROR;
    parseError_.Reason = e.Message();
    return false;
  }
  return Parse(bytes);
}

bool TXmlDocument::LoadXML(std::string_view text) {
  tree_ = NewTree(xmlNewDoc(BAD_CAST "1.0"));
  parseError_ = {};
  // The text is parsed as bytes, so its encoding is taken from the XML declaration or byte order
  // mark like a file's.
  return Parse(text);
}

bool TXmlDocument::Parse(std::string_view bytes) {
  if (bytes.size() > kMaxDocumentSize) {
    parseError_.ErrorCode = XML_IO_LOAD_ERROR;
    parseError_.Reason = "The XML text is larger than " +
                         IntToStr(static_cast<std::int64_t>(kMaxDocumentSize)) + " bytes";
    return false;
  }
  ErrorCollector errors;
  xmlDocPtr doc = nullptr;
  bool wellFormed = false;
  {
    ScopedErrors guard(&errors);
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) throw EXmlError("Out of memory while parsing XML");
    // No entity substitution, no DTD loading, no network: external references stay unread.
    const int options = XML_PARSE_NONET | XML_PARSE_BIG_LINES;
    // The size check above keeps bytes within kMaxDocumentSize before the length is cast to int.
    doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                            options);
    // Success needs both a returned document and the context's well-formedness flag.
    wellFormed = doc && ctxt->wellFormed;
    xmlFreeParserCtxt(ctxt);
  }
  if (!wellFormed) {
    if (doc) xmlFreeDoc(doc);
    // The first error is preferred over the first warning, and the defaults below make sure a
    // failure never reports code 0 or an empty reason.
    if (errors.haveError)
      parseError_ = errors.error;
    else if (errors.haveWarning)
      parseError_ = errors.warning;
    if (parseError_.ErrorCode == 0) parseError_.ErrorCode = XML_ERR_INTERNAL_ERROR;
    if (parseError_.Reason.empty()) parseError_.Reason = "The XML text cannot be parsed";
    return false;
  }
  // Only a well-formed result replaces the empty tree set up by Load or LoadXML.
  tree_ = NewTree(doc);
  return true;
}

XmlNodePtr TXmlDocument::DocumentElement() const {
  // shared_from_this on a const document gives a pointer to const, hence the cast. A document with
  // no root gives nullptr.
  return XmlAccess::Wrap(std::const_pointer_cast<TXmlDocument>(shared_from_this()), tree_,
                         xmlDocGetRootElement(TreeOf(tree_)->doc));
}

void TXmlDocument::SetDocumentElement(const XmlNodePtr& element) {
  if (!element) throw EXmlError("No element to make the document element");
  if (element->tree_ != tree_) throw EXmlError("The node belongs to another XML document");
  xmlNodePtr n = XmlAccess::Node(*element);
  if (n->type != XML_ELEMENT_NODE) throw EXmlError("Only an element can be the document element");
  XmlTree* tree = TreeOf(tree_);
  // Making the current root the root again is a no-op.
  if (xmlDocGetRootElement(tree->doc) == n) return;
  xmlUnlinkNode(n);
  // The unlink also lifts an element out from under the current root. Example: root R holding E;
  // SetDocumentElement(E) makes E the root and puts R into loose, so wrappers of R stay valid.
  if (xmlNodePtr old = xmlDocSetRootElement(tree->doc, n)) tree->loose.insert(old);
}

XmlNodePtr TXmlDocument::DocumentNode() const {
  // An xmlDoc begins with the same fields as an xmlNode, which lets the document be wrapped like
  // any node.
  return XmlAccess::Wrap(std::const_pointer_cast<TXmlDocument>(shared_from_this()), tree_,
                         reinterpret_cast<xmlNodePtr>(TreeOf(tree_)->doc));
}

XmlNodePtr TXmlDocument::CreateElement(std::string_view name) {
  RequireQName(name);
  XmlTree* tree = TreeOf(tree_);
  // The element has no namespace and stays in loose until it is appended.
  xmlNodePtr n = xmlNewDocNode(tree->doc, nullptr, X(std::string(name)), nullptr);
  if (!n) throw EXmlError("Out of memory while creating an XML element");
  tree->loose.insert(n);
  return XmlAccess::Wrap(shared_from_this(), tree_, n);
}

XmlNodePtr TXmlDocument::SelectSingleNode(std::string_view xpath) const {
  return DocumentNode()->SelectSingleNode(xpath);
}

XmlNodeList TXmlDocument::SelectNodes(std::string_view xpath) const {
  return DocumentNode()->SelectNodes(xpath);
}

AnsiString TXmlDocument::XML() const {
  return DocumentNode()->XML();
}

void TXmlDocument::Save(std::string_view fileName) const {
  xmlDocPtr doc = TreeOf(tree_)->doc;
  std::string bytes;
  // A loaded document is written back in the encoding it declared; an encoding the writer has no
  // converter for gives "" and falls back to UTF-8 below.
  if (doc->encoding) bytes = Serialise(reinterpret_cast<xmlNodePtr>(doc), C(doc->encoding), 0);
  if (bytes.empty()) bytes = Serialise(reinterpret_cast<xmlNodePtr>(doc), "UTF-8", 0);
  WriteFileBytes(fileName, bytes);
}

}  // namespace vcl
