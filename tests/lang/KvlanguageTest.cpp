// The conversion library, loaded by name through the translator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lang/TranslatorU.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exception.h"
#include "tests/support/TestSupport.h"

namespace {

using kv::TTranslator;
using vcl::AnsiString;

// Design text (UTF-8 source) as GB2312 bytes and as Big5 bytes.
AnsiString GB(std::u8string_view text) {
  return vcl::DesignText(text);
}
using testsupport::Big5;

// Loads the library built for the plug-in.
class Kvlanguage : public ::testing::Test {
 protected:
  testsupport::ScopedEnv path_{"STEWARD_LIBRARY_PATH", KVLANGUAGE_DIR};
};

TEST_F(Kvlanguage, LoadsAndFindsEveryEntryPoint) {
  // Construction alone loads the library from the folder the fixture set. No call to Load comes
  // before Loaded() is checked.
  TTranslator translator;
  EXPECT_TRUE(translator.Loaded());
  EXPECT_NE(translator.GBtoBIG5, nullptr);
  EXPECT_NE(translator.BIG5toGB, nullptr);
  EXPECT_NE(translator.GetBIG5Data, nullptr);
  EXPECT_NE(translator.GetGBData, nullptr);
  // ASSERT rather than EXPECT, because the next line calls through this pointer and would crash on
  // null. A loaded library is expected to report 0 from it.
  ASSERT_NE(translator.SaveOrder, nullptr);
  EXPECT_EQ(translator.SaveOrder(), 0);
  // Loading again keeps the library; unloading forgets the entry points, so the texts come
  // back unchanged until the next load.
  translator.Load();
  EXPECT_TRUE(translator.Loaded());
  translator.Unload();
  EXPECT_FALSE(translator.Loaded());
  // With no entry points the conversion gives back its input. The GB bytes of 简体 come back as the
  // same GB bytes, not as an error.
  EXPECT_EQ(translator.GBToBig5(GB(u8"简体")), GB(u8"简体"));
  EXPECT_EQ(translator.GBtoBIG5, nullptr);
  translator.Load();
  // A second Load after Unload restores the conversion, so 简体 becomes the Big5 bytes of 簡體 again.
  EXPECT_EQ(translator.GBToBig5(GB(u8"简体")), Big5(u8"簡體"));
}

TEST_F(Kvlanguage, GBToBig5) {
  struct Case {
    const char* name;
    AnsiString gb;
    AnsiString big5;
  };
  // Each position that cannot be converted becomes one '?', and conversion goes on after it. Two
  // examples: 钚 turns into "?" between 元素 and A, and a lone lead byte at the end turns into a
  // trailing "?". The NUL case shows that lengths, not terminators, bound the text.
  const Case cases[] = {
      {"simplified text", GB(u8"简体中文"), Big5(u8"簡體中文")},
      {"ASCII unchanged", "Hello, World 0123 ~!@#$%^&*()\r\n\t",
       "Hello, World 0123 ~!@#$%^&*()\r\n\t"},
      {"mixed", GB(u8"ZKPR42 考勤报表（部门）"), Big5(u8"ZKPR42 考勤報表（部門）")},
      {"Taiwanese forms", GB(u8"为群众着想"), Big5(u8"為群眾著想")},
      {"same in both scripts", GB(u8"中文日期"), Big5(u8"中文日期")},
      {"empty", "", ""},
      {"no Big5 counterpart", GB(u8"元素钚A"), Big5(u8"元素?A")},
      {"byte that starts no character",
       "A\xFF"
       "B",
       "A?B"},
      {"broken character inside", GB(u8"中") + "\xFF" + GB(u8"文"), Big5(u8"中?文")},
      {"character cut off at the end", GB(u8"中") + "\xD6", Big5(u8"中?")},
      {"invalid trail byte keeps the byte after it",
       "\x81\x7F"
       "x",
       "?\x7Fx"},
      {"NUL kept in place", GB(u8"中") + std::string(1, '\0') + GB(u8"简"),
       Big5(u8"中") + std::string(1, '\0') + Big5(u8"簡")},
  };
  TTranslator translator;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOPED_TRACE tags any failure with the case name, so one failing row does not hide which
    // input it was.
    EXPECT_EQ(translator.GBToBig5(c.gb), c.big5);
  }
}

TEST_F(Kvlanguage, Big5ToGB) {
  struct Case {
    const char* name;
    AnsiString big5;
    AnsiString gb;
  };
  const Case cases[] = {
      {"traditional text", Big5(u8"簡體中文"), GB(u8"简体中文")},
      {"ASCII unchanged", "SELECT * FROM TAXMA;", "SELECT * FROM TAXMA;"},
      {"empty", "", ""},
      {"no GB counterpart", Big5(u8"A訢B"), "A?B"},
      {"lone lead byte", "x\xA4", "x?"},
  };
  TTranslator translator;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Mirrors the GB table: ASCII passes through, empty stays empty, and unmappable or truncated
    // Big5 becomes '?'.
    EXPECT_EQ(translator.Big5ToGB(c.big5), c.gb);
  }
}

TEST_F(Kvlanguage, RoundTripGivesTheTextBack) {
  TTranslator translator;
  // These texts hold only characters that exist in both scripts. A character such as 钚 would come
  // back as '?' and break the equality.
  for (const AnsiString& text : {GB(u8"考勤报表"), GB(u8"部门从 A01 到 B99，员工：张三、李四"),
                                 GB(u8"每个部门另起一页"), AnsiString("plain ASCII")}) {
    SCOPED_TRACE(text);
    const AnsiString big5 = translator.GBToBig5(text);
    EXPECT_EQ(translator.Big5ToGB(big5), text);
  }
}

// The whole-buffer entry points convert like the text ones and count what they replaced.
TEST_F(Kvlanguage, DataEntryPointsCountReplacements) {
  TTranslator translator;
  struct Case {
    const char* name;
    // A pointer to member picks which whole-buffer entry point a case calls; it is invoked through
    // .* further down.
    KvlDataProc TTranslator::*proc;
    AnsiString in;
    AnsiString out;
    int replaced;
  };
  const Case cases[] = {
      {"GB lines", &TTranslator::GetBIG5Data, GB(u8"第一行\r\n第二行"), Big5(u8"第一行\r\n第二行"),
       0},
      {"GB with gaps", &TTranslator::GetBIG5Data, GB(u8"钚") + "\xFF" + "a", "??a", 2},
      {"Big5 records", &TTranslator::GetGBData,
       Big5(u8"記錄") + std::string(1, '\0') + Big5(u8"資料"),
       GB(u8"记录") + std::string(1, '\0') + GB(u8"资料"), 0},
      {"empty", &TTranslator::GetGBData, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as "stale" so that the empty case, which expects "", proves the callback really
    // assigned the result.
    AnsiString out = "stale";
    // The result holds a context pointer and a callback. The callback replaces the whole string
    // with exactly `length` bytes, so embedded NULs survive.
    KvlResult result{&out, [](void* context, const char* bytes, size_t length) {
                       static_cast<AnsiString*>(context)->assign(bytes, length);
                     }};
    EXPECT_EQ((translator.*c.proc)(c.in.data(), c.in.size(), &result), c.replaced);
    EXPECT_EQ(out, c.out);
  }
}

// Several threads converting at once each get their own, correct result.
TEST_F(Kvlanguage, ConvertsFromSeveralThreadsAtOnce) {
  TTranslator translator;
  const AnsiString gb = GB(u8"简体中文考勤报表"), big5 = Big5(u8"簡體中文考勤報表");
  std::vector<std::thread> threads;
  // Each thread writes only its own slot, so the counters need no lock. Join happens before they
  // are read.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (t % 2 == 0 && translator.GBToBig5(gb) != big5) ++wrong[t];
        if (t % 2 == 1 && translator.Big5ToGB(big5) != gb) ++wrong[t];
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// Where the search finds no library, or one without the conversions, the translator cannot be
// made.
TEST(KvlanguageMissing, RaisesTheLoadErrors) {
  testsupport::TempDir dir;
  // A file with the library's name that cannot be loaded as code. It must fail the same way as a
  // folder with no file at all.
  dir.Write("junk/Kvlanguage.so", "not a shared library");
  std::filesystem::create_directories(dir.path() / "empty");
  const std::string partial = KVLANGUAGE_PARTIAL_DIR;
  struct Case {
    std::string folder;
    const char* message;
  };
  const Case cases[] = {
      {dir.File("empty"), "Load Library Kvlanguage.dll Error!"},
      {dir.File("junk"), "Load Library Kvlanguage.dll Error!"},
      {partial + "/without-GBtoBIG5", "Get Library Procedure Address Error!"},
      {partial + "/without-BIG5toGB", "Get Library Procedure Address Error!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // Points the library search at this case's folder only while the case runs. The construction
    // below performs the search.
    testsupport::ScopedEnv path("STEWARD_LIBRARY_PATH", c.folder);
    try {
      TTranslator translator;
      // Reached only when the constructor did not throw.
      ADD_FAILURE() << "no error";
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

}  // namespace
