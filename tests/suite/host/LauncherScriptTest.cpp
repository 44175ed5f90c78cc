// The launcher's script lines and key names, parsed.
#include "suite/host/LauncherScript.h"

#include <gtest/gtest.h>

#include "platform/vcl/Controls.h"

namespace suite {
namespace {

using K = TScriptLine::TKind;

// Each row gives the expected kind and, for an action, its verb and single name. For errors only a
// fragment of the message must appear. The rows show the quoting rules: a quoted argument keeps
// its inner blanks ("type \"  padded \"" gives "  padded "). A quote that does not open the text
// stays literal ("type \"a\" b" gives "\"a\" b"). After "type" the rest of the line is text, so a
// "#" there starts no comment.
TEST(LauncherScript, ParsesActionsAndReportsBadLines) {
  struct Case {
    std::string text;
    K kind;
    // Verb and name default here because Empty and Error rows never have them checked.
    TScriptVerb verb = TScriptVerb::Close;
    std::string name = "";
    std::string error = "";  // part of the error text
  };
  const std::vector<Case> cases = {
      {"", K::Empty},
      {"   \t", K::Empty},
      {"# a comment", K::Empty},
      {"   # indented comment", K::Empty},
      {"focus edJob", K::Action, TScriptVerb::Focus, "edJob"},
      {"  FOCUS   edJob  ", K::Action, TScriptVerb::Focus, "edJob"},
      {"click btnOk", K::Action, TScriptVerb::Click, "btnOk"},
      {"answer Yes", K::Action, TScriptVerb::Answer, "Yes"},
      {"screenshot \"/tmp/a b.png\"", K::Action, TScriptVerb::Screenshot, "/tmp/a b.png"},
      {"type J00001", K::Action, TScriptVerb::Type, "J00001"},
      {"type two  words # not a comment", K::Action, TScriptVerb::Type,
       "two  words # not a comment"},
      {"type \"  padded \"", K::Action, TScriptVerb::Type, "  padded "},
      {"type \"a\" b", K::Action, TScriptVerb::Type, "\"a\" b"},
      {"type say \"hi\"", K::Action, TScriptVerb::Type, "say \"hi\""},
      {"type 部门", K::Action, TScriptVerb::Type, "部门"},
      {"close", K::Action, TScriptVerb::Close},
      {"prompt \"月报 A\"", K::Action, TScriptVerb::Prompt, "月报 A"},
      {"print lstCondition", K::Action, TScriptVerb::Print, "lstCondition"},
      {"prompt", K::Error, TScriptVerb::Close, "", "prompt takes one text"},
      {"prompt a b", K::Error, TScriptVerb::Close, "", "prompt takes one text"},
      {"print", K::Error, TScriptVerb::Close, "", "print takes one control name"},
      {"jump edJob", K::Error, TScriptVerb::Close, "", "unknown action \"jump\""},
      {"focus", K::Error, TScriptVerb::Close, "", "focus takes one control name"},
      {"click a b", K::Error, TScriptVerb::Close, "", "click takes one control name"},
      {"answer", K::Error, TScriptVerb::Close, "", "one button name"},
      {"type", K::Error, TScriptVerb::Close, "", "type needs a text"},
      {"type   ", K::Error, TScriptVerb::Close, "", "type needs a text"},
      {"key", K::Error, TScriptVerb::Close, "", "at least one key"},
      {"key Enter Ctrl+Foo", K::Error, TScriptVerb::Close, "", "unknown key \"Ctrl+Foo\""},
      {"execute", K::Error, TScriptVerb::Close, "", "the mode is missing"},
      {"execute one", K::Error, TScriptVerb::Close, "", "\"one\" is not a number"},
      {"execute 1 maybe x", K::Error, TScriptVerb::Close, "", "scheme flag \"maybe\""},
      {"message", K::Error, TScriptVerb::Close, "", "message type and a mode"},
      {"message five 1", K::Error, TScriptVerb::Close, "", "message type \"five\""},
      {"message 5", K::Error, TScriptVerb::Close, "", "the mode is missing"},
      {"wait", K::Error, TScriptVerb::Close, "", "milliseconds"},
      {"wait -5", K::Error, TScriptVerb::Close, "", "milliseconds"},
      {"close now", K::Error, TScriptVerb::Close, "", "close takes no arguments"},
      {"click \"btn", K::Error, TScriptVerb::Close, "", "unterminated quote"},
      {"click \"a\"b", K::Error, TScriptVerb::Close, "", "followed by a blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The line number 7 is passed in so that the check below shows the parser copies it unchanged
    // into the action.
    const TScriptLine line = ParseScriptLine(c.text, 7);
    // ASSERT ends this case on a wrong kind, so action fields are never read from an empty or
    // error line. The parser's message is printed to show why the kind differed.
    ASSERT_EQ(line.kind, c.kind) << line.error;
    if (c.kind == K::Action) {
      EXPECT_EQ(line.action.line, 7);
      EXPECT_EQ(line.action.verb, c.verb);
      EXPECT_EQ(line.action.name, c.name);
    } else if (c.kind == K::Error) {
      // A substring search rather than equality, so the message may carry more text around the
      // fragment.
      EXPECT_NE(line.error.find(c.error), std::string::npos) << line.error;
    }
  }
}

// For execute the first number goes to number, for message the first goes to number and the second
// to mode, and wait has only number. An optional flag follows: "yes", "TRUE", "1" give true and
// "0", "false", "no" give false. A flag sets hasScheme, and every argument after it becomes a
// value.
TEST(LauncherScript, HostCommandsCarryModeSchemeAndValues) {
  struct Case {
    std::string text;
    TScriptVerb verb;
    int number, mode;
    bool hasScheme, scheme;
    std::vector<TScriptValue> values;
  };
  // Trace "message 9 1 false v": number 9, mode 1, a flag present and false, values {"v"}. Execute
  // accepts a negative number (-1); wait does not (see "wait -5" above).
  const std::vector<Case> cases = {
      {"execute 0", TScriptVerb::Execute, 0, 0, false, false, {}},
      {"execute 2 yes", TScriptVerb::Execute, 2, 0, true, true, {}},
      {"execute 1 0 J1 \"a b\"", TScriptVerb::Execute, 1, 0, true, false, {"J1", "a b"}},
      {"execute -1 TRUE x", TScriptVerb::Execute, -1, 0, true, true, {"x"}},
      {"message 9 1 false v", TScriptVerb::Message, 9, 1, true, false, {"v"}},
      {"message 5 0", TScriptVerb::Message, 5, 0, false, false, {}},
      {"wait 250", TScriptVerb::Wait, 250, 0, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TScriptLine line = ParseScriptLine(c.text, 1);
    ASSERT_EQ(line.kind, K::Action) << line.error;
    EXPECT_EQ(line.action.verb, c.verb);
    EXPECT_EQ(line.action.number, c.number);
    EXPECT_EQ(line.action.mode, c.mode);
    EXPECT_EQ(line.action.hasScheme, c.hasScheme);
    EXPECT_EQ(line.action.scheme, c.scheme);
    EXPECT_EQ(line.action.values, c.values);
  }

  // [mode] alone, or [mode, [flag, [values]]] with the flag a boolean.
  const vcl::Variant bare = HostCommand(3, false, false, {});
  ASSERT_TRUE(bare.IsArray());
  EXPECT_EQ(vcl::VarArrayHighBound(bare, 1), 0);
  EXPECT_EQ(bare[0].AsInteger(), 3);
  const vcl::Variant full = HostCommand(1, true, true, {"J1", "K2"});
  ASSERT_EQ(vcl::VarArrayHighBound(full, 1), 1);
  EXPECT_EQ(full[0].AsInteger(), 1);
  // The flag must arrive as a boolean variant, not as a number or text.
  EXPECT_EQ(vcl::VarType(full[1][0]), vcl::varBoolean);
  EXPECT_TRUE(full[1][0].AsBoolean());
  ASSERT_EQ(vcl::VarArrayHighBound(full[1][1], 1), 1);
  EXPECT_EQ(full[1][1][0].AsString(), "J1");
  EXPECT_EQ(full[1][1][1].AsString(), "K2");
}

// An unquoted "cancel" in any letter case sets cancel. Quoting it makes it an ordinary name with
// cancel false. For lookup the first argument is the name and the rest are codes, so "lookup \"\"
// 01 02" has an empty name and two codes.
TEST(LauncherScript, LookupAndDateLinesAnswerTheirWindows) {
  struct Case {
    const char* text;
    TScriptVerb verb;
    std::string name;
    std::vector<std::string> codes;
    bool cancel;
  };
  const Case cases[] = {
      {"lookup \"\" 01 02", TScriptVerb::Lookup, "", {"01", "02"}, false},
      {"lookup E001", TScriptVerb::Lookup, "E001", {}, false},
      {"lookup cancel", TScriptVerb::Lookup, "cancel", {}, true},
      {"lookup \"cancel\"", TScriptVerb::Lookup, "cancel", {}, false},
      {"date 20240229", TScriptVerb::Date, "20240229", {}, false},
      {"date Cancel", TScriptVerb::Date, "Cancel", {}, true},
      {"prompt cancel", TScriptVerb::Prompt, "cancel", {}, true},
      {"prompt \"cancel\"", TScriptVerb::Prompt, "cancel", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TScriptLine line = ParseScriptLine(c.text, 1);
    ASSERT_EQ(line.kind, K::Action) << line.error;
    EXPECT_EQ(line.action.verb, c.verb);
    EXPECT_EQ(line.action.name, c.name);
    EXPECT_EQ(line.action.codes, c.codes);
    EXPECT_EQ(line.action.cancel, c.cancel);
  }
  // Lookup and date both need an argument, and date takes exactly one. The dashed form of a date
  // is refused.
  for (const char* bad : {"lookup", "date", "date 2024-02-29", "date 1 2"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseScriptLine(bad, 1).kind, K::Error);
  }
}

// Square brackets build nested arrays, and a bracket inside quotes is plain text. An empty pair
// gives an empty array, and blanks inside the brackets are ignored.
TEST(LauncherScript, BracketsMakeNestedArraysOfValues) {
  using V = TScriptValue;
  struct Case {
    std::string text;
    std::vector<V> values;
  };
  const std::vector<Case> cases = {
      {"execute 1 1 [[Date edPrintDate] [Emp sp03]] [20240101 [A B]]",
       {V::Array({V::Array({"Date", "edPrintDate"}), V::Array({"Emp", "sp03"})}),
        V::Array({"20240101", V::Array({"A", "B"})})}},
      {"execute 0 1 [ a ] []", {V::Array({"a"}), V::Array({})}},
      {"execute 0 1 [\"x y\" \"[z]\"]", {V::Array({"x y", "[z]"})}},
      {"message 5 0 true [[1]]", {V::Array({V::Array({"1"})})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TScriptLine line = ParseScriptLine(c.text, 1);
    ASSERT_EQ(line.kind, K::Action) << line.error;
    EXPECT_EQ(line.action.values, c.values);
  }
  // An unclosed bracket, a stray closing bracket, and an inner array closed while the outer one
  // stays open are all errors.
  for (const char* bad : {"execute 0 1 [a", "execute 0 1 a]", "execute 0 1 [[a] b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(ParseScriptLine(bad, 3).kind, K::Error);
  }

  // [[Date edPrintDate]] as a host command: nested variant arrays, texts in the ANSI code page.
  const vcl::Variant command = HostCommand(
      1, true, true, ParseScriptLine("execute 1 1 [[Date edPrintDate]] [x]", 1).action.values);
  const vcl::Variant& scheme = command[1][1];
  ASSERT_TRUE(scheme[0].IsArray());
  EXPECT_EQ(scheme[0][0][1].AsString(), "edPrintDate");
  EXPECT_EQ(scheme[1][0].AsString(), "x");
}

// Key names ignore letter case, and modifiers are joined to the key by "+". Function keys run only
// from F1 to F12. A single letter or digit becomes its upper-case code, and any longer unknown
// word is refused.
TEST(LauncherScript, KeyNames) {
  struct Case {
    std::string name;
    bool known;
    TKeyStroke stroke = {};
  };
  const std::vector<Case> cases = {
      {"Enter", true, {vcl::VK_RETURN, 0}},
      {"esc", true, {vcl::VK_ESCAPE, 0}},
      {"Tab", true, {vcl::VK_TAB, 0}},
      {"F1", true, {vcl::VK_F1, 0}},
      {"F2", true, {vcl::VK_F2, 0}},
      {"f12", true, {vcl::VK_F12, 0}},
      {"Ctrl+Tab", true, {vcl::VK_TAB, vcl::ssCtrl}},
      {"Ctrl+Shift+Tab", true, {vcl::VK_TAB, vcl::ssCtrl | vcl::ssShift}},
      {"Ctrl+PgDn", true, {vcl::VK_NEXT, vcl::ssCtrl}},
      {"ctrl+pgup", true, {vcl::VK_PRIOR, vcl::ssCtrl}},
      {"Ctrl+Alt+V", true, {'V', vcl::ssCtrl | vcl::ssAlt}},
      {"a", true, {'A', 0}},
      {"7", true, {'7', 0}},
      {"Shift+Down", true, {vcl::VK_DOWN, vcl::ssShift}},
      {"F0", false},
      {"F13", false},
      {"F", true, {'F', 0}},
      {"F+1", false},
      {"Ctrl+", false},
      {"+", false},
      {"Hyper+A", false},
      {"Ctrl+Foo", false},
      {"ab", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stroke starts with values no case expects, so a known name must overwrite both fields to
    // pass. For unknown names the stroke is not checked.
    TKeyStroke stroke{0xFFFF, 0xFF};
    EXPECT_EQ(ParseKeyName(c.name, stroke), c.known);
    if (c.known) {
      EXPECT_EQ(stroke, c.stroke);
    }
  }
}

}  // namespace
}  // namespace suite
