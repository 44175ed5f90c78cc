/*
 * GoogleTest checks for the XML DOM: each test parses or builds its own document through
 * TXmlDocument, then reads it back through DocumentElement, ChildNodes, attributes and XPath
 * selection, checking values, node types and the ParseError fields. The helpers at the top turn
 * UTF-8 literals into plain byte strings or code-page bytes, and parse text while recording any
 * failure. Later tests use an inotify watch and a loopback socket to show that entity and DTD
 * references cause no file reads and no network contact, and they time each load to bound entity
 * expansion. Tests share no state.
 */
#include "platform/xml/XmlDom.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "tests/support/TestSupport.h"

namespace {

using vcl::EXmlError;
using vcl::TXmlDocument;
using vcl::TXmlNodeType;
using vcl::XmlDocumentPtr;
using vcl::XmlNodePtr;

// Copies the char8_t bytes unchanged into a std::string, because the DOM API takes std::string; no
// transcoding happens.
std::string U8(std::u8string_view s) {
  return std::string(s.begin(), s.end());
}

// UTF-8 text as the bytes of a code page.
std::string InCodePage(std::u8string_view s, vcl::UINT codePage) {
  // Goes through wide text so that the same UTF-8 literal can be written out as bytes of code page
  // 936 or 950 for the encoding cases below.
  return vcl::WideToCodePage(vcl::Utf8ToWide(U8(s)), codePage);
}

// A failed load is recorded as a non-fatal failure with the parser's reason, but the document is
// still returned, so callers continue and their own assertions on DocumentElement stop the test.
XmlDocumentPtr Parsed(const std::string& text) {
  XmlDocumentPtr doc = TXmlDocument::Create();
  EXPECT_TRUE(doc->LoadXML(text)) << doc->ParseError().Reason;
  return doc;
}

std::vector<std::string> Names(const vcl::XmlNodeList& nodes) {
  std::vector<std::string> out;
  for (const XmlNodePtr& n : nodes) out.push_back(n->NodeName());
  return out;
}

// Covers both quote styles, entity references inside an attribute, a comment, a nested element
// with a dotted attribute name, an element without Msg, and text mixed with CDATA; three tests
// share it.
const char* kMessages =
    "<?xml version=\"1.0\"?>\n"
    "<TfrmBaseGene Caption=\"Form\" Hint='h &amp; &lt;i&gt;'>\n"
    "  <!-- messages -->\n"
    "  <sDeleteProj Msg=\"Delete the scheme?\"/>\n"
    "  <Panel><edName Text=\"a\" Font.Name=\"Arial\"/></Panel>\n"
    "  <sNoMsg Other=\"x\"/>\n"
    "  <Notes>one<![CDATA[ <two> ]]>three</Notes>\n"
    "</TfrmBaseGene>";

TEST(XmlDom, ReadsElementsAttributesAndChildren) {
  XmlDocumentPtr doc = Parsed(kMessages);
  XmlNodePtr root = doc->DocumentElement();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->NodeType(), TXmlNodeType::ntElement);
  EXPECT_EQ(root->NodeName(), "TfrmBaseGene");
  EXPECT_EQ(root->ParentNode()->NodeType(), TXmlNodeType::ntDocument);

  ASSERT_EQ(root->AttributeCount(), 2);
  EXPECT_EQ(root->Attribute(0)->NodeName(), "Caption");
  EXPECT_EQ(root->Attribute(0)->NodeType(), TXmlNodeType::ntAttribute);
  // The Hint value 'h &amp; &lt;i&gt;' decodes to "h & <i>".
  EXPECT_EQ(root->Attribute(1)->Text(), "h & <i>");
  // Out-of-range indexes, both past the count and negative, give nullptr rather than throwing.
  EXPECT_EQ(root->Attribute(2), nullptr);
  EXPECT_EQ(root->Attribute(-1), nullptr);
  EXPECT_EQ(root->GetAttribute("Caption"), "Form");
  EXPECT_EQ(root->GetAttribute("caption"), "") << "attribute names are case-sensitive";
  EXPECT_FALSE(root->HasAttribute("Missing"));
  EXPECT_TRUE(root->Attribute("Caption")->ParentNode()->SameNode(*root));

  vcl::XmlNodeList children = root->ChildNodes();
  std::vector<std::string> elements;
  for (const XmlNodePtr& c : children)
    if (c->NodeType() == TXmlNodeType::ntElement) elements.push_back(c->NodeName());
  EXPECT_EQ(elements, (std::vector<std::string>{"sDeleteProj", "Panel", "sNoMsg", "Notes"}));
  // Index 0 is the whitespace text "\n  " before the comment, so whitespace-only text nodes are
  // kept as children and the comment sits at index 1.
  EXPECT_EQ(children[1]->NodeType(), TXmlNodeType::ntComment);
  EXPECT_EQ(children[1]->Text(), " messages ");
  EXPECT_EQ(children[0]->NodeName(), "#text");

  XmlNodePtr notes = root->SelectSingleNode("Notes");
  // Text joins the text and CDATA children in order: "one" + " <two> " + "three"; the CDATA
  // markup-like content comes through literally.
  EXPECT_EQ(notes->Text(), "one <two> three");
  EXPECT_EQ(notes->ChildNodes()[1]->NodeType(), TXmlNodeType::ntCData);
  // Comments are not part of their parent's text.
  EXPECT_EQ(Parsed("<a>x<!--c-->y<?pi z?></a>")->DocumentElement()->Text(), "xy");
}

TEST(XmlDom, SelectsNodesByXPath) {
  XmlDocumentPtr doc = Parsed(kMessages);
  XmlNodePtr msg = doc->SelectSingleNode("//sDeleteProj/@Msg");
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->NodeType(), TXmlNodeType::ntAttribute);
  EXPECT_EQ(msg->Text(), "Delete the scheme?");
  // sNoMsg exists but has no Msg, so the attribute step selects nothing and the result is nullptr,
  // not an error.
  EXPECT_EQ(doc->SelectSingleNode("//sNoMsg/@Msg"), nullptr);
  EXPECT_EQ(doc->SelectSingleNode("//Absent"), nullptr);

  // Any depth; the first in document order; relative to a node.
  EXPECT_EQ(doc->SelectSingleNode("//edName")->GetAttribute("Font.Name"), "Arial");
  // The three x elements sit at depths 1, 2 and 1, with n = 1, 2, 3 in document order.
  XmlDocumentPtr twice = Parsed("<r><x n='1'/><g><x n='2'/></g><x n='3'/></r>");
  EXPECT_EQ(twice->SelectSingleNode("//x")->GetAttribute("n"), "1");
  ASSERT_EQ(twice->SelectNodes("//x").size(), 3u);
  EXPECT_EQ(twice->SelectNodes("//x")[2]->GetAttribute("n"), "3");
  XmlNodePtr g = twice->SelectSingleNode("/r/g");
  // A relative path from g searches only g's children, so it finds n=2 rather than the first //x.
  EXPECT_EQ(g->SelectSingleNode("x")->GetAttribute("n"), "2");
  EXPECT_EQ(g->SelectSingleNode("..")->NodeName(), "r");
  EXPECT_EQ(Names(twice->SelectNodes("//@n")), (std::vector<std::string>{"n", "n", "n"}));
  EXPECT_EQ(twice->SelectSingleNode("/")->NodeType(), TXmlNodeType::ntDocument);
  // Namespace nodes are not tree nodes and are left out.
  EXPECT_TRUE(Parsed("<r xmlns:p='urn:p'/>")->SelectNodes("//namespace::*").empty());
}

TEST(XmlDom, RejectsBadXPath) {
  XmlDocumentPtr doc = Parsed(kMessages);
  // Each is rejected: a bare //, an unclosed predicate, two expressions that yield a number or a
  // string instead of nodes, and an attribute step without a name.
  for (const char* bad : {"//", "//a[", "count(//a)", "concat('a','b')", "//a/@"}) {
    SCOPED_TRACE(bad);
    try {
      doc->SelectSingleNode(bad);
      // Reached only when SelectSingleNode returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const EXmlError& e) {
      EXPECT_NE(std::string(e.Message()).find("Invalid XPath expression"), std::string::npos);
    }
  }
  // The explicit length 5 keeps the embedded NUL; without it the string would end at "//a" and be
  // valid.
  EXPECT_THROW(doc->SelectNodes(std::string("//a\0b", 5)), EXmlError);
}

TEST(XmlDom, ReportsParseErrorsWithReasons) {
  struct Case {
    const char* name;
    std::string text;
    const char* reasonPart;
  };
  const std::vector<Case> cases = {
      {"unclosed tag", "<a><b></a>", "mismatch"},
      {"unterminated document", "<a Caption='x'>", "Premature end"},
      {"empty text", "", "empty"},
      {"text only", "just text", "Start tag expected"},
      {"two roots", "<a/><b/>", "Extra content"},
      {"unknown encoding", "<?xml version='1.0' encoding='X-NO-SUCH'?><a/>", "encoding"},
      {"bytes not in the declared encoding",
       "<?xml version='1.0' encoding='UTF-8'?><a>\xFF\xFE\xFD</a>", "UTF-8"},
      {"undefined entity", "<a>&nope;</a>", "nope"},
      {"bad attribute", "<a b=c/>", "AttValue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a document already holding <old/>, so the checks below show that a
    // failed load also discards the earlier content.
    XmlDocumentPtr doc = Parsed("<old/>");
    EXPECT_FALSE(doc->LoadXML(c.text));
    EXPECT_NE(doc->ParseError().ErrorCode, 0);
    EXPECT_NE(doc->ParseError().Reason.find(c.reasonPart), std::string::npos)
        << doc->ParseError().Reason;
    EXPECT_EQ(doc->DocumentElement(), nullptr) << "a failed load leaves the document empty";
    EXPECT_EQ(doc->XML(), "");
  }
  // A successful load clears the error.
  XmlDocumentPtr doc = TXmlDocument::Create();
  EXPECT_FALSE(doc->LoadXML("<a>"));
  // "<a>" ends early, and the error carries a line number of at least 1.
  EXPECT_GT(doc->ParseError().Line, 0);
  EXPECT_TRUE(doc->LoadXML("<a/>"));
  EXPECT_EQ(doc->ParseError().ErrorCode, 0);
  EXPECT_EQ(doc->ParseError().Reason, "");
}

TEST(XmlDom, LoadsFilesWithPlatformPaths) {
  testsupport::TempDir dir;
  std::string path = dir.Write("Lang/CHS/TfrmX.Lng", "<TfrmX Caption='c'/>");
  XmlDocumentPtr doc = TXmlDocument::Create();
  // "\" separators are accepted.
  std::string windowsPath = dir.path().string() + "\\Lang\\CHS\\TfrmX.Lng";
  ASSERT_TRUE(doc->Load(windowsPath)) << doc->ParseError().Reason;
  EXPECT_EQ(doc->DocumentElement()->GetAttribute("Caption"), "c");

  struct Case {
    const char* name;
    std::string file;
  };
  for (const Case& c : std::vector<Case>{
           {"missing", dir.File("none.Lng")}, {"a folder", dir.File("Lang")}, {"empty name", ""}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(doc->Load(c.file));
    EXPECT_NE(doc->ParseError().ErrorCode, 0);
    EXPECT_FALSE(doc->ParseError().Reason.empty());
    EXPECT_EQ(doc->DocumentElement(), nullptr);
  }
  dir.Write("bad.Lng", "<a><b></a>");
  EXPECT_FALSE(doc->Load(dir.File("bad.Lng")));
  EXPECT_NE(doc->ParseError().Reason.find("mismatch"), std::string::npos);
}

TEST(XmlDom, DecodesDeclaredEncodings) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u8string expected;
  };
  // 镕 is outside strict GB2312 but in code page 936, which is what files declared GB2312
  // are written in.
  const std::u8string chs = u8"删除方案镕";
  const std::u8string cht = u8"刪除方案€";
  // Every case puts the same text in an attribute and in element content, so both are decoded and
  // compared.
  const std::vector<Case> cases = {
      {"GB2312",
       "<?xml version=\"1.0\" encoding=\"GB2312\"?><m Msg=\"" + InCodePage(chs, 936) + "\">" +
           InCodePage(chs, 936) + "</m>",
       chs},
      {"gb2312 lower case",
       "<?xml version='1.0' encoding='gb2312'?><m Msg='" + InCodePage(chs, 936) + "'>" +
           InCodePage(chs, 936) + "</m>",
       chs},
      {"GBK",
       "<?xml version='1.0' encoding='GBK'?><m Msg='" + InCodePage(chs, 936) + "'>" +
           InCodePage(chs, 936) + "</m>",
       chs},
      {"Big5",
       "<?xml version=\"1.0\" encoding=\"Big5\"?><m Msg=\"" + InCodePage(cht, 950) + "\">" +
           InCodePage(cht, 950) + "</m>",
       cht},
      {"UTF-8 without declaration", "<m Msg='" + U8(chs) + "'>" + U8(chs) + "</m>", chs},
      {"UTF-8 with byte order mark", "\xEF\xBB\xBF<m Msg='" + U8(cht) + "'>" + U8(cht) + "</m>",
       cht},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDocumentPtr doc = Parsed(c.bytes);
    ASSERT_TRUE(doc->DocumentElement());
    EXPECT_EQ(doc->SelectSingleNode("//m/@Msg")->Text(), U8(c.expected));
    EXPECT_EQ(doc->DocumentElement()->Text(), U8(c.expected));
  }

  // The same GB2312 bytes read as UTF-8 (no declaration) are not text.
  XmlDocumentPtr doc = TXmlDocument::Create();
  // With no declaration the bytes are taken as UTF-8, and the code-page 936 bytes are not valid
  // UTF-8, so the load fails.
  EXPECT_FALSE(doc->LoadXML("<m>" + InCodePage(chs, 936) + "</m>"));
  EXPECT_NE(doc->ParseError().ErrorCode, 0);
}

TEST(XmlDom, ExpandsInternalEntitiesOnly) {
  // stdd's value "&amp;stdd;" expands once to the literal "&stdd;" and is not expanded again; co
  // gives "K&V".
  XmlDocumentPtr doc = Parsed(
      "<?xml version='1.0' encoding='GB2312'?>"
      "<!DOCTYPE SC[<!ENTITY stdd \"&amp;stdd;\"><!ENTITY co \"K&amp;V\">]>"
      "<r a='x&co;y'>a&stdd;b<c>&co;</c></r>");
  XmlNodePtr root = doc->DocumentElement();
  // The root text is "a" + "&stdd;" + "b" from the root plus "K&V" from c, giving "a&stdd;bK&V".
  EXPECT_EQ(root->Text(), "a&stdd;bK&V");
  EXPECT_EQ(root->GetAttribute("a"), "xK&Vy");
}

// Watches a file for being opened or read.
class FileWatch {
 public:
  // IN_NONBLOCK makes the read in Touched return -1 at once when no event is queued instead of
  // blocking the test.
  explicit FileWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS), 0);
  }
  ~FileWatch() { close(fd_); }
  // Any IN_OPEN or IN_ACCESS event queued since construction makes read return a positive count;
  // the read consumes those events.
  bool Touched() const {
    char buffer[4096];
    return read(fd_, buffer, sizeof buffer) > 0;
  }

 private:
  int fd_;
};

// A listening socket on the loopback interface that nobody should connect to.
class Listener {
 public:
  // The zeroed address leaves port 0, so the kernel picks a free port, which getsockname reads
  // back.
  Listener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(fd_, 8), 0);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~Listener() { close(fd_); }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The socket is non-blocking, so accept returns -1 when no connection is pending and a client
  // descriptor when the parser has connected.
  bool Contacted() const {
    int client = accept(fd_, nullptr, nullptr);
    if (client < 0) return false;
    close(client);
    return true;
  }

 private:
  int fd_;
  int port_ = 0;
};

TEST(XmlDom, NeverLoadsExternalEntitiesOrDtds) {
  testsupport::TempDir dir;
  const std::string secretFile = dir.Write("secret.txt", "TOP-SECRET-CONTENT");
  const std::string secretDtd =
      dir.Write("evil.dtd", "<!ENTITY leak \"TOP-SECRET-DTD\"><!ATTLIST r Caption CDATA 'DTD'>");
  Listener server;
  // The watches are added after both files are written, so the writes themselves leave no events.
  FileWatch watchSecret(secretFile);
  FileWatch watchDtd(secretDtd);

  struct Case {
    const char* name;
    std::string text;
  };
  const std::string fileUrl = "file://" + secretFile;
  const std::vector<Case> cases = {
      {"external entity from a file",
       "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"" + fileUrl + "\">]><r Caption='c'>&xxe;</r>"},
      {"external entity by plain path",
       "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"" + secretFile + "\">]><r Caption='c'>&xxe;</r>"},
      {"external entity of /etc/passwd",
       "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]><r Caption='c'>&xxe;</r>"},
      {"remote entity",
       "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"" + server.Url("/e") + "\">]><r Caption='c'>&xxe;</r>"},
      {"remote DTD", "<!DOCTYPE r SYSTEM \"" + server.Url("/evil.dtd") + "\"><r Caption='c'/>"},
      {"local DTD with defaults", "<!DOCTYPE r SYSTEM \"" + secretDtd + "\"><r>&leak;</r>"},
      {"external parameter entity",
       "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + server.Url("/p") + "\"> %p;]><r Caption='c'/>"},
      {"public identifier",
       "<!DOCTYPE r PUBLIC \"-//X//DTD X//EN\" \"" + server.Url("/x.dtd") + "\"><r Caption='c'/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XmlDocumentPtr doc = TXmlDocument::Create();
    const auto start = std::chrono::steady_clock::now();
    // Refusing to load is acceptable; a loaded document passes only if no entity or DTD content
    // reached the text, the attribute or the serialised output.
    if (doc->LoadXML(c.text)) {
      XmlNodePtr root = doc->DocumentElement();
      EXPECT_EQ(root->Text().find("SECRET"), std::string::npos);
      EXPECT_EQ(root->Text().find("root:"), std::string::npos);
      EXPECT_NE(root->GetAttribute("Caption"), "DTD") << "no default from an external DTD";
      EXPECT_EQ(doc->XML().find("SECRET"), std::string::npos);
    }
    // The two-second limit catches a parser that blocks waiting on a network fetch.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
  EXPECT_FALSE(server.Contacted()) << "the parser reached the network";
  EXPECT_FALSE(watchSecret.Touched()) << "the parser opened the entity's file";
  EXPECT_FALSE(watchDtd.Touched()) << "the parser opened the external DTD";
}

TEST(XmlDom, BoundsEntityExpansion) {
  // Entity a is 40 characters and each of b through k refers to the one before it ten times, so k
  // would expand to 40 × 10^10 characters.
  std::string lol = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  char prev = 'a';
  for (char e = 'b'; e <= 'k'; ++e) {
    lol += std::string("<!ENTITY ") + e + " \"";
    for (int i = 0; i < 10; ++i) lol += std::string("&") + prev + ";";
    lol += "\">";
    prev = e;
  }
  lol += "]>";
  // The same payload is tried once in element content and once in an attribute value.
  for (const std::string& text : {lol + "<r>&k;</r>", lol + "<r v='&k;'/>"}) {
    const auto start = std::chrono::steady_clock::now();
    XmlDocumentPtr doc = TXmlDocument::Create();
    if (doc->LoadXML(text)) {
      // Parsed without expanding: reading the text is still bounded.
      XmlNodePtr root = doc->DocumentElement();
      // Text or GetAttribute may throw EXmlError instead of returning capped text; either outcome
      // passes.
      try {
        EXPECT_LE(root->Text().size(), TXmlDocument::kMaxTextSize);
        EXPECT_LE(root->GetAttribute("v").size(), TXmlDocument::kMaxTextSize);
      } catch (const EXmlError&) {
      }
    } else {
      EXPECT_NE(doc->ParseError().ErrorCode, 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
  // Oversized input is refused before parsing.
  XmlDocumentPtr doc = TXmlDocument::Create();
  // The content alone is kMaxDocumentSize bytes, so with the tags the input is over the limit.
  std::string huge = "<r>" + std::string(TXmlDocument::kMaxDocumentSize, 'x') + "</r>";
  EXPECT_FALSE(doc->LoadXML(huge));
  EXPECT_NE(doc->ParseError().Reason.find("larger than"), std::string::npos);
}

TEST(XmlDom, NodesKeepTheirTreeAlive) {
  XmlNodePtr msg;
  XmlNodePtr text;
  {
    XmlDocumentPtr doc = Parsed("<r><m Msg='kept'>body</m></r>");
    msg = doc->SelectSingleNode("//m/@Msg");
    text = doc->SelectSingleNode("//m/text()");
    // Loading another text into the same document does not invalidate earlier nodes.
    ASSERT_TRUE(doc->LoadXML("<other/>"));
    EXPECT_EQ(doc->DocumentElement()->NodeName(), "other");
  }
  // msg and text were taken from the scope above, so reading them here shows that node pointers
  // keep their tree alive after doc goes out of scope and is reloaded.
  EXPECT_EQ(msg->Text(), "kept");
  EXPECT_EQ(msg->ParentNode()->NodeName(), "m");
  // OwnerDocument is the same document that was reloaded, so its element is now "other".
  EXPECT_EQ(msg->OwnerDocument()->DocumentElement()->NodeName(), "other");
  // Replacing the element's content leaves the old text node readable.
  XmlNodePtr m = msg->ParentNode();
  // SetText replaces every child with a single text node and stores the string as given; the
  // characters are not parsed as markup.
  m->SetText("new & <literal>");
  EXPECT_EQ(text->Text(), "body");
  // The replaced text node is detached, so it has no parent but keeps its value.
  EXPECT_EQ(text->ParentNode(), nullptr);
  EXPECT_EQ(m->Text(), "new & <literal>");
  EXPECT_EQ(m->ChildNodes().size(), 1u);
}

TEST(XmlDom, BuildsAndSavesDocuments) {
  XmlDocumentPtr doc = TXmlDocument::Create();
  EXPECT_EQ(doc->DocumentElement(), nullptr);
  XmlNodePtr root = doc->CreateElement("Request");
  doc->SetDocumentElement(root);
  XmlNodePtr user = doc->CreateElement("User");
  EXPECT_EQ(user->ParentNode(), nullptr);
  root->AppendChild(user);
  user->SetAttribute("Name", U8(u8"张三 & \"李四\" <x>"));
  // Setting an existing name replaces the value in place, so the count stays at 2.
  user->SetAttribute("Name", U8(u8"张三 & <x>"));  // replaces
  user->SetAttribute("Id", "7");
  EXPECT_EQ(user->AttributeCount(), 2);
  user->Attribute("Id")->SetText("8");
  // Created and given a child but never attached, so it must not appear in the serialised output.
  XmlNodePtr unused = doc->CreateElement("NeverAppended");
  unused->AppendChild(doc->CreateElement("Child"));

  // The serialised text parses back to the same values.
  XmlDocumentPtr copy = Parsed(doc->XML());
  EXPECT_EQ(copy->SelectSingleNode("/Request/User/@Name")->Text(), U8(u8"张三 & <x>"));
  EXPECT_EQ(copy->SelectSingleNode("/Request/User/@Id")->Text(), "8");
  EXPECT_EQ(copy->SelectSingleNode("//NeverAppended"), nullptr);

  // Saving keeps the declared encoding.
  testsupport::TempDir dir;
  XmlDocumentPtr gb = Parsed("<?xml version='1.0' encoding='GB2312'?><r/>");
  gb->DocumentElement()->SetAttribute("Caption", U8(u8"查询"));
  // Save writes in the declared encoding, so the file holds the code-page 936 bytes of the value
  // and keeps the GB2312 declaration.
  gb->Save(dir.File("out.xml"));
  std::string bytes = vcl::ReadFileBytes(dir.File("out.xml"));
  EXPECT_NE(bytes.find(InCodePage(u8"查询", 936)), std::string::npos);
  EXPECT_NE(bytes.find("GB2312"), std::string::npos);
  XmlDocumentPtr back = TXmlDocument::Create();
  ASSERT_TRUE(back->Load(dir.File("out.xml")));
  EXPECT_EQ(back->DocumentElement()->GetAttribute("Caption"), U8(u8"查询"));
}

TEST(XmlDom, RefusesMisuse) {
  XmlDocumentPtr doc = Parsed("<r><a><b/></a></r>");
  XmlDocumentPtr other = Parsed("<o/>");
  XmlNodePtr a = doc->SelectSingleNode("//a");
  XmlNodePtr b = doc->SelectSingleNode("//b");
  // A node cannot be appended to a document other than its own.
  EXPECT_THROW(a->AppendChild(other->DocumentElement()), EXmlError);
  // b is a descendant of a, so appending a under b would make a cycle.
  EXPECT_THROW(b->AppendChild(a), EXmlError);
  EXPECT_THROW(a->AppendChild(a), EXmlError);
  // An attribute node cannot be appended as a child.
  EXPECT_THROW(a->AppendChild(a->Attribute(0)), EXmlError);
  // The document node already has a root element and cannot take a second one.
  EXPECT_THROW(doc->DocumentNode()->AppendChild(doc->CreateElement("second")), EXmlError);
  EXPECT_THROW(doc->CreateElement("1bad"), EXmlError);
  EXPECT_THROW(doc->CreateElement(""), EXmlError);
  EXPECT_THROW(a->SetAttribute("has space", "v"), EXmlError);
  // The value "\xFF\xFE" is not valid UTF-8, so it is refused.
  EXPECT_THROW(a->SetAttribute("v", "\xFF\xFE"), EXmlError);
  EXPECT_THROW(other->SetDocumentElement(a), EXmlError);
  // Moving within one document is fine.
  a->ParentNode()->AppendChild(b);
  EXPECT_EQ(Names(doc->SelectNodes("/r/*")), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
