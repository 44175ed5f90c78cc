// Texts of the application server: the reasons it gives for refusing a call, and the reading
// of the texts callers send. Callers send texts as wide text read in code page 936 or as
// code-page bytes; the suite database keeps GB2312 bytes, and so do the answers.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/Variant.h"

namespace suite {

// The database code page of the suite.
inline constexpr unsigned kDbCodePage = 936;

// The bytes to store for a text the caller sent: wide text converted to code page 936,
// code-page text as it is, numbers as their text, empty and Null as "".
std::string DbText(const vcl::Variant& value);

// A refusal's reason in the database code page: `utf8` (the suite's wording) followed, when
// given, by ": " and `detail` (bytes as they are).
std::string Refusal(std::u8string_view utf8, std::string_view detail = {});

// The reasons, as UTF-8 source text; Refusal() turns them into database bytes.
namespace reason {
inline constexpr std::u8string_view kNotArray = u8"作业请求格式错误, 不是数组";
inline constexpr std::u8string_view kTooFewItems = u8"作业请求项目不足";
inline constexpr std::u8string_view kItemNotArray = u8"作业请求项目不是数组";
inline constexpr std::u8string_view kEnvironment = u8"环境设置错误";
inline constexpr std::u8string_view kConditionCount = u8"条件文字与条件信息的项数不符";
inline constexpr std::u8string_view kRunMode = u8"运行方式错误";
inline constexpr std::u8string_view kStartMoment = u8"开始时间错误";
inline constexpr std::u8string_view kSchedule = u8"周期设置错误";
inline constexpr std::u8string_view kComputer = u8"计算机名称错误";
inline constexpr std::u8string_view kUnstorable = u8"作业请求含有无法保存的值";
inline constexpr std::u8string_view kDatabase = u8"数据库错误";
inline constexpr std::u8string_view kRights = u8"权限查询参数错误";
inline constexpr std::u8string_view kJobNotFound = u8"作业不存在";
inline constexpr std::u8string_view kStatus = u8"作业状态参数错误";

inline constexpr std::u8string_view kSchemeShape = u8"方案资料格式错误";
inline constexpr std::u8string_view kSchemeNameEmpty = u8"方案名不可空白!";
inline constexpr std::u8string_view kSchemeNameLong = u8"方案名长度不可大于20!";
inline constexpr std::u8string_view kSchemeExists = u8"此方案名称已经存在！";
inline constexpr std::u8string_view kSchemeMissing = u8"方案不存在";
inline constexpr std::u8string_view kSchemeOwner = u8"新旧方案的用户或程序不同";
}  // namespace reason

}  // namespace suite
