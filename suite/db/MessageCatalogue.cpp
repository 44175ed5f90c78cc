/*
 * Holds the message catalogue as one static array and writes it into MESSAGES. CatalogueMessages
 * hands out a span over that array, so its entries live for the whole program.
 * FillMessageCatalogue inserts each entry, passing its Chinese text through vcl::DesignText and
 * binding its English text as it is.
 */
#include "suite/db/MessageCatalogue.h"

#include <string>

#include "platform/rtl/CodePages.h"
#include "suite/db/SuiteDb.h"

namespace suite {

namespace {

// (kind, number) is the MESSAGES key, so a number may recur under another kind, as "000005" does
// under "E" and "I", but never twice under the same kind. In every entry both texts carry the same
// count of "%s" marks.
constexpr TCatalogueMessage kMessages[] = {
    // Errors. The argument of "E;000001" is the text of information "000008".
    {"E", "000001", u8"输入的代号不存在, 请重新输入! %s", "The code does not exist. %s"},
    {"E", "000005", u8"日期不正确, 请重新输入! %s%s", "The date is not valid. %s%s"},
    {"E", "000006", u8"无法连接应用服务器, 请检查客户端设定。",
     "Cannot connect to the application server; check the client settings."},
    {"E", "000013", u8"工作提交失败: %s", "The job could not be submitted: %s"},
    {"E", "000015", u8"读取系统注册信息失败, 请检查安装是否完整。",
     "The installation's registry settings cannot be read; check the installation."},
    {"E", "000016", u8"客户端设定中没有指定应用服务器的电脑名称。",
     "The client settings name no application server computer."},
    {"E", "000030", u8"%s", "%s"},
    {"E", "000036", u8"程序代号与窗体不符, 不能执行。",
     "The program id does not match the form; it cannot run."},
    {"E", "000037", u8"必须输入的条件尚未输入。", "A required condition has not been entered."},
    {"E", "000038", u8"主程序传入的参数不完整。", "The launcher passed incomplete parameters."},
    {"E", "100082", u8"%s不能早于%s!", "%s cannot be earlier than %s."},
    // Information. "000008", "000009", "000010" and "000011" are texts other messages carry.
    {"I", "000003", u8"没有可以提交的条件。%s", "There is nothing to submit.%s"},
    {"I", "000004", u8"工作已放入工作队列, 工作编号: %s",
     "The job has been put into the job queue; job number: %s"},
    {"I", "000005", u8"请至少选择一种报表产生方式。%s",
     "Choose at least one way of producing the report.%s"},
    {"I", "000008", u8"(资料不存在或已停用)", "(no such record, or it is no longer in use)"},
    {"I", "000009", u8"指定时间的日期或时间无法识别,",
     "The date or time of the run cannot be read,"},
    {"I", "000010", u8"请检查执行日期与时间。", "check the run date and time."},
    {"I", "000011", u8"条件项目建立失败。", "The condition items could not be built."},
    // Warnings.
    {"W", "000002", u8"%s 的项数不正确: 应为 %s 项, 实际上限为 %s。",
     "%s has the wrong size: %s items expected, upper bound %s."},
    {"W", "000003", u8"%s (共 %s 项) 的第 %s 项没有内容。", "%s (%s items): item %s is empty."},
    {"W", "000004", u8"代号不存在! %s", "The code does not exist. %s"},
    {"W", "000014", u8"方案中的部分条件在本窗体中不存在, 已略过。",
     "Some conditions of the scheme do not exist on this form and were skipped."},
    // Texts passed as arguments of other messages.
    {"R", "100235", u8"(页脚代号)", "(footer id)"},
    {"R", "100236", u8"(签核代号)", "(sign-off id)"},
    {"R", "200235", u8"方案内容无法读取, 部分条件可能未载入。",
     "The scheme cannot be read completely; some conditions may not have been loaded."},
};

}  // namespace

std::span<const TCatalogueMessage> CatalogueMessages() {
  return kMessages;
}

// Rows go in array order. One prepared statement is reset after each row so it can run again.
void FillMessageCatalogue(const TSuiteDb& db) {
  TStatement insert = db.Prepare("INSERT INTO MESSAGES VALUES (?, ?, ?, ?)");
  for (const TCatalogueMessage& m : kMessages) {
    insert.BindAll(m.kind, m.number, vcl::DesignText(m.chinese), m.english);
    insert.Run();
    insert.Reset();
  }
}

}  // namespace suite
