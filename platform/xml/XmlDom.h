// XML documents: a small DOM with XPath selection.
//
// Texts. Every text that goes in or out of a node (names, values, text content, serialised
// XML) is UTF-8, whatever encoding the document declares; callers convert to the code page
// they work in (platform/rtl/CodePages.h). Raw input bytes (a file, or LoadXML's text) are
// decoded by the document's own encoding declaration: UTF-8 when it has none, and any
// encoding iconv knows otherwise. "GB2312" and "Big5" are read as the Windows code pages 936
// and 950, the supersets that files written under those names really use.
//
// Safety. Parsing never reaches the network or loads anything besides the one file asked
// for: external entities and external DTD subsets are never fetched (references to them
// stay empty), entity expansion is bounded, and documents larger than kMaxDocumentSize are
// refused. Documents are checked for being well-formed, never validated against a DTD.
//
// Lifetime. Documents and nodes are shared objects; a node keeps its document's tree alive,
// so nodes stay valid after the document loads another file or is released.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Types.h"

namespace vcl {

// Misuse of the DOM: an invalid XPath expression or name, a node moved between documents,
// a node appended below itself, a text beyond the size limits.
VCL_DECLARE_EXCEPTION(EXmlError, Exception)

enum class TXmlNodeType {
  ntOther,
  ntElement,
  ntAttribute,
  ntText,
  ntCData,
  ntEntityReference,
  ntProcessingInstruction,
  ntComment,
  ntDocument,
  ntDocumentType,
};

// The outcome of the last load: ErrorCode 0 means success; otherwise the parser's error
// number (libxml2's numbering), its reason text and where in the input it stopped (1-based;
// 0 when unknown).
struct TXmlParseError {
  int ErrorCode = 0;
  AnsiString Reason;
  int Line = 0;
  int LinePos = 0;
};

class TXmlDocument;
class TXmlNode;
using XmlDocumentPtr = std::shared_ptr<TXmlDocument>;
using XmlNodePtr = std::shared_ptr<TXmlNode>;
using XmlNodeList = std::vector<XmlNodePtr>;

class TXmlNode {
 public:
  TXmlNodeType NodeType() const;
  // The qualified name of elements, attributes and processing instructions; "#text",
  // "#cdata-section", "#comment", "#document" for the others, an entity reference's name.
  AnsiString NodeName() const;
  // The text of the node: an attribute's value, the concatenated text of an element's
  // descendants (internal entities expanded, external ones empty), a text or comment's
  // content. EXmlError when the expansion grows beyond kMaxTextSize.
  AnsiString Text() const;
  // Replaces the node's content with one literal text (no markup is parsed); for an
  // attribute, its value.
  void SetText(std::string_view text);
  // The node serialised as XML.
  AnsiString XML() const;

  XmlDocumentPtr OwnerDocument() const { return document_; }
  // The parent: the element of an attribute, the document for the document element; nullptr
  // for the document and for nodes not (or no longer) in the tree.
  XmlNodePtr ParentNode() const;
  // Children in document order (elements, texts, comments ...); empty for attributes and
  // entity references.
  XmlNodeList ChildNodes() const;

  // Attributes of an element in document order (namespace declarations are not attributes);
  // none for other nodes.
  int AttributeCount() const;
  // The attribute node at `index`, nullptr when out of range.
  XmlNodePtr Attribute(int index) const;
  // The attribute node of that qualified name (exact case), nullptr when absent.
  XmlNodePtr Attribute(std::string_view name) const;
  // The attribute's value, "" when absent.
  AnsiString GetAttribute(std::string_view name) const;
  bool HasAttribute(std::string_view name) const;
  // Sets or adds the attribute of an element (EXmlError for other nodes or invalid names).
  void SetAttribute(std::string_view name, std::string_view value);

  // Moves `child` (an element of the same document) to the end of this element's or this
  // document's children and returns it. EXmlError for a node of another document, a node
  // that is not an element, or this node or one of its ancestors.
  XmlNodePtr AppendChild(const XmlNodePtr& child);

  // XPath 1.0 with this node as the context node. The first selected node in document order
  // (nullptr for none), or all of them. EXmlError "Invalid XPath expression ..." for an
  // expression that does not compile, and for one whose value is not a node set.
  XmlNodePtr SelectSingleNode(std::string_view xpath) const;
  XmlNodeList SelectNodes(std::string_view xpath) const;

  // True when both wrap the same node of the same tree.
  bool SameNode(const TXmlNode& other) const;

 private:
  friend class TXmlDocument;
  friend struct XmlAccess;
  TXmlNode(XmlDocumentPtr document, std::shared_ptr<void> tree, void* node)
      : document_(std::move(document)), tree_(std::move(tree)), node_(node) {}

  XmlDocumentPtr document_;
  std::shared_ptr<void> tree_;  // the parsed tree this node lives in
  void* node_;                  // libxml2 node (or the tree's document node)
};

class TXmlDocument : public std::enable_shared_from_this<TXmlDocument> {
 public:
  // Inputs beyond this size are refused with a parse error.
  static constexpr std::size_t kMaxDocumentSize = std::size_t{64} << 20;
  // Node texts beyond this size (after entity expansion) raise EXmlError.
  static constexpr std::size_t kMaxTextSize = std::size_t{64} << 20;

  // A new, empty document.
  static XmlDocumentPtr Create();

  // Reads and parses a file; "\" separators and drive letters are accepted. On failure the
  // document is left empty, ParseError tells why and the result is false.
  bool Load(std::string_view fileName);
  // Parses raw bytes: UTF-8 unless the text declares another encoding (or starts with a
  // byte order mark). Same results as Load.
  bool LoadXML(std::string_view text);
  const TXmlParseError& ParseError() const { return parseError_; }

  // The root element, nullptr when the document is empty.
  XmlNodePtr DocumentElement() const;
  // Makes `element` (created by this document) the root element.
  void SetDocumentElement(const XmlNodePtr& element);
  // The document itself as a node (for XPath from the top and child lists).
  XmlNodePtr DocumentNode() const;
  // A new element, not yet in the tree. EXmlError for a name that is not an XML name.
  XmlNodePtr CreateElement(std::string_view name);

  // XPath from the document node; see TXmlNode.
  XmlNodePtr SelectSingleNode(std::string_view xpath) const;
  XmlNodeList SelectNodes(std::string_view xpath) const;

  // The document serialised as UTF-8 text with an XML declaration; "" when empty.
  AnsiString XML() const;
  // Writes the document to a file in the encoding it declares (UTF-8 when none);
  // characters that encoding cannot hold become character references. EInOutError when the
  // file cannot be written.
  void Save(std::string_view fileName) const;

  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

 private:
  TXmlDocument();
  bool Parse(std::string_view bytes);

  std::shared_ptr<void> tree_;
  TXmlParseError parseError_;
};

}  // namespace vcl
