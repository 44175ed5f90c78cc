// Texts in Windows code pages and the strings inside variant values.
#include <gtest/gtest.h>

#include <string>

#include "lib/LibStrs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Variant.h"
#include "tests/support/TestSupport.h"

namespace {

using vcl::AnsiString;
using vcl::Variant;
using vcl::WideString;

AnsiString GB(std::u8string_view text) {
  return vcl::DesignText(text);
}
WideString Wide(std::u8string_view text) {
  return vcl::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}
using testsupport::Big5;

// A machine whose ANSI code page is 936, the fallback for code pages the platform lacks.
class VarCodePage : public ::testing::Test {
 protected:
  testsupport::ScopedCodePage chinese_{936};
};

TEST_F(VarCodePage, WideTextToAndFromCodePages) {
  struct Case {
    const char* name;
    WideString wide;
    vcl::UINT codePage;
    AnsiString bytes;
  };
  const Case cases[] = {
      {"GB2312", Wide(u8"简体中文"), 936, GB(u8"简体中文")},
      {"Big5", Wide(u8"簡體中文"), 950, Big5(u8"簡體中文")},
      {"English", u"Report 42", 437, "Report 42"},
      {"empty", u"", 950, ""},
      {"unknown code page: the ANSI one", Wide(u8"部门"), 12345, GB(u8"部门")},
      {"the ANSI code page by number 0", Wide(u8"员工"), 0, GB(u8"员工")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kv::WideToCodePage(c.wide, c.codePage), c.bytes);
    EXPECT_EQ(kv::CodePageToWide(c.bytes, c.codePage), c.wide);
  }
  // What a code page cannot hold, or bytes it cannot read, are marked, never dropped.
  EXPECT_EQ(kv::WideToCodePage(Wide(u8"A中B"), 437), "A?B");
  EXPECT_EQ(kv::CodePageToWide("A\xFF"
                               "B",
                               936),
            u"A\uFFFDB");
}

TEST_F(VarCodePage, ScalarsToCodePage) {
  struct Case {
    const char* name;
    Variant in;
    Variant out;
  };
  const Case cases[] = {
      {"wide text", Wide(u8"簡體"), Big5(u8"簡體")},
      // Byte text is read in the ANSI code page (936) first.
      {"byte text", GB(u8"中文"), Big5(u8"中文")},
      {"empty", vcl::Unassigned, vcl::Unassigned},
      {"null", vcl::Null, vcl::Null},
      {"number", 42, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Variant out = kv::VarWideToCodePage(c.in, 950);
    EXPECT_EQ(vcl::VarType(out), vcl::VarType(c.out));
    EXPECT_TRUE(out == c.out);
  }
}

TEST_F(VarCodePage, ScalarsToWide) {
  struct Case {
    const char* name;
    Variant in;
    Variant out;
  };
  const Case cases[] = {
      {"byte text", Big5(u8"簡體"), Wide(u8"簡體")},
      // Wide text is first taken to bytes in the ANSI code page (936), then read in 950.
      {"wide text", Wide(u8"中文"), vcl::CodePageToWide(GB(u8"中文"), vcl::CP_BIG5)},
      {"null", vcl::Null, vcl::Null},
      {"date stays a date", Variant::FromDate(45000.5), Variant::FromDate(45000.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Variant out = kv::VarCodePageToWide(c.in, 950);
    EXPECT_EQ(vcl::VarType(out), vcl::VarType(c.out));
    EXPECT_TRUE(out == c.out);
  }
}

// Inside arrays only strings of the source kind change; nested arrays are walked, arrays of
// more than two dimensions are left alone, and the original value is never touched.
TEST_F(VarCodePage, ArraysToCodePageAndBack) {
  Variant outside = Wide(u8"外部");
  Variant list =
      vcl::VarArrayOf({Wide(u8"部门"), GB(u8"员工"), 7,
                       vcl::VarArrayOf({Wide(u8"嵌套"), vcl::Null}), vcl::VarRef(outside)});
  Variant grid = vcl::VarArrayCreate({1, 2, 0, 1}, vcl::varVariant);
  grid.At({1, 0}) = Wide(u8"甲");
  grid.At({1, 1}) = 3.5;
  grid.At({2, 0}) = vcl::VarArrayOf({Wide(u8"乙")});
  grid.At({2, 1}) = GB(u8"丙");
  Variant cube = vcl::VarArrayCreate({0, 1, 0, 0, 0, 0}, vcl::varVariant);
  cube.At({0, 0, 0}) = Wide(u8"丁");
  const Variant listBefore = list, gridBefore = grid;

  const Variant bytes = kv::VarWideToCodePage(list, 936);
  ASSERT_EQ(vcl::VarArrayHighBound(bytes, 1), 4);
  EXPECT_TRUE(bytes[0] == Variant(GB(u8"部门")));
  EXPECT_EQ(vcl::VarType(bytes[0]), vcl::varString);
  EXPECT_TRUE(bytes[1] == Variant(GB(u8"员工")));
  EXPECT_EQ(vcl::VarType(bytes[2]), vcl::varInteger);
  EXPECT_TRUE(bytes[3][0] == Variant(GB(u8"嵌套")));
  EXPECT_TRUE(vcl::VarIsNull(bytes[3][1]));
  EXPECT_TRUE(bytes[4] == Variant(GB(u8"外部")));
  EXPECT_TRUE(list == listBefore);
  EXPECT_EQ(vcl::VarType(outside), vcl::varOleStr);

  const Variant back = kv::VarCodePageToWide(bytes, 936);
  for (int i : {0, 1, 4}) EXPECT_EQ(vcl::VarType(back[i]), vcl::varOleStr) << i;
  EXPECT_TRUE(back[0] == Variant(Wide(u8"部门")));
  EXPECT_TRUE(back[3][0] == Variant(Wide(u8"嵌套")));
  EXPECT_EQ(vcl::VarType(back[2]), vcl::varInteger);

  const Variant gridBytes = kv::VarWideToCodePage(grid, 950);
  EXPECT_TRUE(gridBytes.At({1, 0}) == Variant(Big5(u8"甲")));
  EXPECT_EQ(vcl::VarType(gridBytes.At({1, 1})), vcl::varDouble);
  EXPECT_TRUE(gridBytes.At({2, 0})[0] == Variant(Big5(u8"乙")));
  EXPECT_EQ(vcl::VarType(gridBytes.At({2, 1})), vcl::varString);
  EXPECT_TRUE(gridBytes.At({2, 1}) == Variant(GB(u8"丙")));  // byte text stays as it is
  EXPECT_TRUE(grid == gridBefore);
  const Variant gridWide = kv::VarCodePageToWide(gridBytes, 950);
  EXPECT_TRUE(gridWide.At({1, 0}) == Variant(Wide(u8"甲")));

  EXPECT_TRUE(kv::VarWideToCodePage(cube, 936) == cube);
  EXPECT_EQ(vcl::VarType(kv::VarWideToCodePage(cube, 936).At({0, 0, 0})), vcl::varOleStr);
}

}  // namespace
