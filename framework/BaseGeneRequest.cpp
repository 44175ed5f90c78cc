// The job request of the condition form: the environment, condition-text and condition-value
// arrays that each layer of forms fills, their completeness checks, and the packing of
// selection panels and date ranges into condition values.
#include <algorithm>
#include <utility>

#include "framework/BaseGene.h"
#include "lib/LibStrs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

namespace kv {

using vcl::AnsiString;

namespace {

// An array with bounds 1..count, every element Null.
Variant NullArray(int count) {
  Variant array = vcl::VarArrayCreate({1, count}, vcl::varVariant);
  for (int i = 1; i <= count; ++i) array[i] = vcl::Null;
  return array;
}

}  // namespace

Variant TfrmBaseGene::RangeMark() {
  return AnsiString(1, '\x04');
}

Variant TfrmBaseGene::ListMark() {
  return AnsiString(1, '\x05');
}

// ---------------------------------------------------------------------------------------
// Building and checking the request

bool TfrmBaseGene::BuildRequest() {
  if (EnvCount < 1 || (OptionCount < 1 && !AutoRun)) {
    ShowMessageKind("I", "000003", 0, {AnsiString()});
    return false;
  }
  const int conditions = std::max(OptionCount, 0);
  Variant environment = NullArray(EnvCount);
  Variant texts = NullArray(conditions), values = NullArray(conditions);

  // Each array must have exactly `expected` slots, none of them left empty; a warning names
  // the array by its caption.
  auto complete = [this](const Variant& array, int expected, const char* key,
                         const char8_t* caption) {
    AnsiString name;
    GetLangText(kBaseGeneSection, key, name, true, vcl::DesignText(caption));
    const Variant& a = array.Deref();
    const bool isArray = a.IsArray() && vcl::VarArrayDimCount(a) == 1;
    const int low = isArray ? vcl::VarArrayLowBound(a, 1) : 1;
    const int high = isArray ? vcl::VarArrayHighBound(a, 1) : 0;
    if (high != expected) {
      ShowMessageKind("W", "000002", 0, {name, vcl::IntToStr(expected), vcl::IntToStr(high)});
      return false;
    }
    for (int i = 1; i <= expected; ++i) {
      if (i >= low && !VarIsEmptyOrNull(a[i])) continue;
      ShowMessageKind("W", "000003", 0, {name, vcl::IntToStr(expected), vcl::IntToStr(i)});
      return false;
    }
    return true;
  };

  const int count = OptionCount - OwnOptionCount;
  if (!BuildConditionTexts(texts, count)) return false;
  if (!complete(texts, OptionCount, "sOption", u8"选择条件文字")) return false;
  if (!BuildConditionValues(values, count)) return false;
  if (!complete(values, OptionCount, "sOptionInf", u8"选择条件信息")) return false;
  if (!BuildEnvironment(environment, EnvCount)) return false;
  if (!complete(environment, EnvCount, "sEnvSetting", u8"环境设置")) return false;

  Request = vcl::VarArrayOf({environment, RevertDBText(texts), RevertDBText(values)});
  return true;
}

bool TfrmBaseGene::BuildEnvironment(Variant& environment, int) {
  AnsiString message;
  bool result = true;
  try {
    environment[1] = vcl::UpperCase(ProgramID);
    environment[2] = EnvCount;
    environment[3] = OptionCount;
    environment[4] = CompanyID;
    environment[5] = UserID;
    environment[6] = DbName;
    environment[7] = Variant::FromDate(vcl::Now());
    environment[8] = ServerClassName;
    environment[9] = vcl::UpperCase(JobKind);
  } catch (const std::exception&) {
    // An array too small for the base items.
    message = "E;000030;" + GetMessageText("I", "000011");
    result = false;
  }
  if (!result) ShowMessageId(message);
  return result;
}

bool TfrmBaseGene::BuildConditionTexts(Variant& texts, int count) {
  DirectRunFlag = 1;
  AnsiString message;
  bool result = true;
  try {
    texts[count + OwnOptionCount] = vcl::VarArrayOf({lblToday->Caption(), "edPrintDate"});
  } catch (const std::exception&) {
    message = "E;000030;" + GetMessageText("I", "000011");
    result = false;
  }
  // After a success the empty id clears the messages recorded so far.
  ShowMessageId(message);
  return result;
}

bool TfrmBaseGene::BuildConditionValues(Variant& values, int count) {
  AnsiString message;
  bool result = true;
  try {
    const AnsiString text = vcl::Trim(edPrintDate->GetText());
    const AnsiString separator = GetDateSeparator();
    // A date the user left unfinished at either end counts as no date.
    AnsiString date;
    if (!text.empty() && !text.starts_with(separator) && !text.ends_with(separator))
      date = NormaliseDate(edPrintDate->GetText());
    if (!date.empty() && (date.size() != 8 || !IsValidDateText(date))) {
      // A print date that is no real date is refused rather than sent.
      message = "E;000005";
      result = false;
    } else {
      values[count + OwnOptionCount] = date;
    }
  } catch (const std::exception&) {
    message = "E;000030";
    result = false;
  }
  ShowMessageId(message);
  return result;
}

// ---------------------------------------------------------------------------------------
// Packing

void TfrmBaseGene::PackPanel(TSelectPanel* panel, Variant& array, int index) {
  if (panel->IsRangeInput()) {
    array[index] =
        vcl::VarArrayOf({RangeMark(), panel->edBegin()->GetText(), panel->edFinal()->GetText()});
    return;
  }
  PackPanelList(panel, array, index, ListMark());
}

void TfrmBaseGene::PackPanelList(TSelectPanel* panel, Variant& array, int index,
                                 const Variant& mark) {
  vcl::TListItems* rows = panel->ListBox()->Items();
  Variant list = vcl::VarArrayCreate({0, rows->Count()}, vcl::varVariant);
  list[0] = mark;
  for (int i = 0; i < rows->Count(); ++i) {
    const vcl::TListItem* row = rows->Item(i);
    const vcl::TStrings* subItems = row->SubItems();
    Variant item = vcl::VarArrayCreate({0, subItems->Count()}, vcl::varVariant);
    item[0] = row->Caption();
    for (int s = 0; s < subItems->Count(); ++s) item[s + 1] = subItems->Get(s);
    list[i + 1] = std::move(item);
  }
  if (index < 0)
    array = std::move(list);
  else
    array[index] = std::move(list);
}

void TfrmBaseGene::PackDateRange(const AnsiString& begin, const AnsiString& final, int index,
                                 Variant& array) {
  AnsiString b = NormaliseDate(begin), f = NormaliseDate(final);
  if (!b.empty() && !f.empty() && vcl::CompareText(b, f) > 0) std::swap(b, f);
  array[index] = vcl::VarArrayOf({RangeMark(), b, f});
}

}  // namespace kv
