/*
 * Checks a job request from the condition forms and turns it into the TJobRecord the job table
 * keeps. ReadJobRequest checks the outer array, the environment and the two condition arrays, then
 * reads the stored environment texts, the optional run mode, start moment and schedule, and
 * finally encodes the whole request. Each failed check goes through Refuse, which throws
 * EJobRequestError with a reason constant and a detail naming the item.
 */
#include "suite/appserver/JobRequest.h"

#include <cmath>

#include "platform/db/Wire.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/VarArrayItems.h"
#include "suite/appserver/ServerTexts.h"

namespace suite {

namespace {

using vcl::Variant;

[[noreturn]] void Refuse(std::u8string_view reason, const std::string& detail = {}) {
  throw EJobRequestError(Refusal(reason, detail));
}

// Empty and Null both count as an item that was not sent.
bool Absent(const Variant& v) {
  return v.IsEmpty() || v.IsNull();
}

// Environment item `item` (1-based) as text: required items must be non-blank texts, the
// others texts or absent.
std::string EnvText(const Variant& env, int item, const char* what, bool required) {
  // `item` is 1-based as in the header, while VarArrayItem is 0-based. The caller has already made
  // sure the environment has at least 9 items.
  const Variant& v = vcl::VarArrayItem(env, item - 1);
  // For example, item 5 gives the detail "5 (user)".
  const std::string detail = std::to_string(item) + " (" + what + ")";
  if (Absent(v)) {
    if (required) Refuse(reason::kEnvironment, detail);
    return {};
  }
  if (!vcl::VarIsStr(v)) Refuse(reason::kEnvironment, detail);
  std::string text = DbText(v);
  // Only the trimmed copy is tested for blankness; the text is returned untrimmed.
  if (required && vcl::Trim(text).empty()) Refuse(reason::kEnvironment, detail);
  return text;
}

// A count item (2: E, 3: N) must agree with the array it counts when it is a number.
void CheckCount(const Variant& env, int item, int expected) {
  const Variant& v = vcl::VarArrayItem(env, item - 1);
  if (Absent(v)) return;
  // A count that is not a number, or that differs from the real size, is refused. For example, an
  // 11-item environment whose item 2 is 9 gives the detail "2 = 9 (11)".
  if (!vcl::VarIsNumeric(v) || v.AsDouble() != expected)
    Refuse(reason::kEnvironment,
           std::to_string(item) + " = " + vcl::VarToStr(v) + " (" + std::to_string(expected) + ")");
}

std::string Encode(const Variant& v) {
  try {
    return vcl::EncodeVariant(v);
  } catch (const vcl::Exception& e) {
    // A value the wire encoding cannot hold is refused as unstorable, with the encoder's message
    // as the detail.
    Refuse(reason::kUnstorable, e.Message());
  }
}

}  // namespace

std::string JobMomentText(vcl::TDateTime moment) {
  // The quoted separators print as written. Because the fields have a fixed width, these texts
  // sort in time order as plain strings, and the runner's `<=` comparison on due moments depends
  // on that.
  return vcl::FormatDateTime("yyyy'-'mm'-'dd hh':'nn':'ss", moment);
}

TJobRecord ReadJobRequest(const Variant& request) {
  const Variant& r = request.Deref();
  const int items = vcl::VarArrayCount(r);
  // VarArrayCount is negative for a value that is not an array.
  if (items < 0) Refuse(reason::kNotArray, vcl::VarTypeAsText(r.VarType()));
  if (items < 3) Refuse(reason::kTooFewItems, std::to_string(items) + " < 3");
  for (int i = 0; i < 3; ++i)
    if (vcl::VarArrayCount(vcl::VarArrayItem(r, i)) < 0)
      Refuse(reason::kItemNotArray, std::to_string(i));
  const Variant& env = vcl::VarArrayItem(r, 0);
  const int envCount = vcl::VarArrayCount(env),
            textCount = vcl::VarArrayCount(vcl::VarArrayItem(r, 1));
  // Items 1 to 9 are read below without further size checks.
  if (envCount < 9) Refuse(reason::kEnvironment, std::to_string(envCount) + " < 9");
  // Each condition text must pair with exactly one condition value.
  if (textCount != vcl::VarArrayCount(vcl::VarArrayItem(r, 2)))
    Refuse(reason::kConditionCount,
           std::to_string(textCount) + " / " +
               std::to_string(vcl::VarArrayCount(vcl::VarArrayItem(r, 2))));
  CheckCount(env, 2, envCount);
  CheckCount(env, 3, textCount);

  TJobRecord job;
  job.program = EnvText(env, 1, "program", true);
  job.company = EnvText(env, 4, "company", false);
  job.user = EnvText(env, 5, "user", true);
  job.database = EnvText(env, 6, "database", false);
  job.jobKind = EnvText(env, 9, "job kind", false);
  // A request with no job kind is stored as kind "R".
  if (job.jobKind.empty()) job.jobKind = "R";

  if (envCount >= 10) {
    const Variant& mode = vcl::VarArrayItem(env, 9);
    if (!Absent(mode)) {
      // A value that is not a number becomes -1 so the check below refuses it. A number such as
      // 1.5 is refused as well.
      const double m = vcl::VarIsNumeric(mode) ? mode.AsDouble() : -1;
      if (m != 0 && m != 1 && m != 2) Refuse(reason::kRunMode, vcl::VarToStr(mode));
      job.runMode = static_cast<int>(m);
    }
  }
  if (envCount >= 11) {
    const Variant& start = vcl::VarArrayItem(env, 10);
    if (!Absent(start)) {
      // Both date variants and plain numbers are accepted. Non-finite values, or values outside
      // the accepted range, are refused before conversion.
      const bool moment = start.VarType() == vcl::varDate || vcl::VarIsNumeric(start);
      if (!moment || !std::isfinite(start.AsDouble()) || start.AsDouble() < -657434.0 ||
          start.AsDouble() > 2958466.0)
        Refuse(reason::kStartMoment, vcl::VarToStr(start));
      job.startAt = JobMomentText(start.AsDateTime());
    }
  }
  if (items >= 4) {
    const Variant& schedule = vcl::VarArrayItem(r, 3);
    if (!Absent(schedule)) {
      // Only the schedule's type is checked here. Its contents are read later, by ReadJobSchedule
      // in the runner.
      if (vcl::VarArrayCount(schedule) < 0)
        Refuse(reason::kSchedule, vcl::VarTypeAsText(schedule.VarType()));
      job.schedule = Encode(schedule);
    }
  }
  job.request = Encode(r);
  job.status = "queued";
  return job;
}

}  // namespace suite
