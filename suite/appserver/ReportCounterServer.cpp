/*
 * Turns the server object's named calls into work on one suite database connection. Each member
 * registered in the constructor unpacks its variant arguments, checks their shape and hands plain
 * values to the job, rights and scheme stores. Job submissions never answer with an exception from
 * the store: they answer kRefusedJob and leave the reason in errorDescript_, which "ErrorDescript"
 * returns. Scheme calls answer a refusal text through SchemeCall, while "GetPower",
 * "UpdateStatus1" and "LoadTable" raise an OLE error on bad arguments. "LoadTable" has to run
 * before the provider yields any rows, because SchemeRows reads the user and program it stores.
 */
#include "suite/appserver/ReportCounterServer.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"
#include "suite/appserver/JobStore.h"
#include "suite/appserver/Rights.h"
#include "suite/appserver/ServerTexts.h"

namespace suite {

namespace {

using vcl::Variant;

// A scheme call's argument of the wrong shape; the message is the answer.
struct TShapeError {
  // Holds a text already built by Refusal, so SchemeCall can return it unchanged as the call's
  // answer.
  std::string reason;
};

// The elements of a one-dimensional array argument, at least `minCount` of them.
std::vector<Variant> Elements(const Variant& arg, std::size_t minCount, const char* what) {
  // Deref follows a by-reference argument to its value, so arrays sent by reference and by value
  // are read alike. The array's own bounds are walked, so an array from 1 to 7 gives seven
  // elements.
  const Variant& v = arg.Deref();
  if (!v.IsArray() || vcl::VarArrayDimCount(v) != 1)
    throw TShapeError{Refusal(reason::kSchemeShape, std::string(what) + " is not an array")};
  std::vector<Variant> out;
  for (int i = vcl::VarArrayLowBound(v, 1); i <= vcl::VarArrayHighBound(v, 1); ++i)
    out.push_back(v[i].Deref());
  // The count is checked after copying, so the refusal names the real size: a key of two texts
  // gives "has 2 items, 3 needed".
  if (out.size() < minCount)
    throw TShapeError{Refusal(reason::kSchemeShape, std::string(what) + " has " +
                                                        std::to_string(out.size()) + " items, " +
                                                        std::to_string(minCount) + " needed")};
  return out;
}

// A text element: texts (or absent values when `optional`); anything else is refused.
std::string TextOf(const Variant& v, const char* what, bool optional = false) {
  // Empty and Null become "" only for optional elements. For required ones they fall through to
  // the text check and are refused.
  if ((v.IsEmpty() || v.IsNull()) && optional) return {};
  if (!vcl::VarIsStr(v))
    throw TShapeError{Refusal(reason::kSchemeShape, std::string(what) + " is not a text")};
  return DbText(v);
}

// Reads a key array as name, user, program; elements after the third are ignored.
TSchemeKey KeyOf(const Variant& arg, const char* what) {
  std::vector<Variant> e = Elements(arg, 3, what);
  return {TextOf(e[0], "name"), TextOf(e[1], "user"), TextOf(e[2], "program")};
}

// Runs a scheme call: shape errors and database failures become its answer.
template <class Fn>
Variant SchemeCall(Fn&& fn) {
  // The lambda's result, "" or a refusal text from the scheme stores, becomes the answer. Only
  // TShapeError and vcl::Exception are caught here; other exception types leave this function.
  try {
    return Variant(fn());
  } catch (const TShapeError& e) {
    return Variant(e.reason);
  } catch (const vcl::Exception& e) {
    return Variant(Refusal(reason::kDatabase, e.Message()));
  }
}

// The message texts of "UpdateStatus1": a text, or an array of texts, one line each.
std::string MessagesOf(const Variant& value) {
  // Recurses into nested arrays, so [["a","b"],"c"] becomes "a", "b", "c" joined by CRLF. A
  // separator is added only after non-empty text, so ["", "x"] gives just "x".
  const Variant& v = value.Deref();
  if (!v.IsArray()) return DbText(v);
  std::string out;
  for (int i = vcl::VarArrayLowBound(v, 1); i <= vcl::VarArrayHighBound(v, 1); ++i) {
    if (!out.empty()) out += "\r\n";
    out += MessagesOf(v[i]);
  }
  return out;
}

}  // namespace

TReportCounterServer::TReportCounterServer(const std::string& databasePath, TOpenMode mode)
    : db_(databasePath, mode) {
  // Concurrent job submissions from many clients contend for the same table, so writes wait up to
  // kWriteWaitMs for other connections' locks instead of failing at once.
  sqlite3_busy_timeout(db_.Handle(), kWriteWaitMs);

  // The two forms differ only in the registered flag, which adds the computer argument and the
  // "registered" status.
  DefineMethod("Request", [this](std::vector<Variant>& a) { return Submit(a, false); });
  DefineMethod("Request1", [this](std::vector<Variant>& a) { return Submit(a, true); });
  // errorDescript_ is set only by a refused Submit and never cleared, so a later successful
  // submission leaves the old reason in place.
  DefineMethod("ErrorDescript", [this](std::vector<Variant>& a) {
    CheckArgCount(a, 0);
    return Variant(errorDescript_);
  });
  DefineMethod("SQLType", [](std::vector<Variant>& a) {
    CheckArgCount(a, 0);
    return Variant("SQLITE");
  });
  DefineMethod("GetPower", [this](std::vector<Variant>& a) { return GetPower(a); });
  DefineMethod("UpdateStatus1", [this](std::vector<Variant>& a) { return UpdateStatus(a); });

  // The bound check refuses arrays of fewer than two elements. emplace replaces any earlier owner,
  // so later provider requests serve the new user's and program's schemes.
  DefineMethod("LoadTable", [this](std::vector<Variant>& a) {
    CheckArgCount(a, 1);
    const Variant& v = a[0].Deref();
    if (vcl::VarArrayDimCount(v) != 1 ||
        vcl::VarArrayHighBound(v, 1) - vcl::VarArrayLowBound(v, 1) < 1 ||
        !vcl::VarIsStr(v[vcl::VarArrayLowBound(v, 1)].Deref()) ||
        !vcl::VarIsStr(v[vcl::VarArrayLowBound(v, 1) + 1].Deref()))
      throw vcl::EOleError(Refusal(reason::kSchemeShape, "LoadTable needs [user, program]"));
    const int low = vcl::VarArrayLowBound(v, 1);
    schemeOwner_.emplace(DbText(v[low]), DbText(v[low + 1]));
    return Variant();
  });
  DefineMethod("InsertConTable", [this](std::vector<Variant>& a) {
    CheckArgCount(a, 1);
    return SchemeCall([&] {
      // The record puts the date at index 2 and the program at 3, unlike the key arrays, which is
      // why the key takes e[0], e[1] and e[3].
      std::vector<Variant> e = Elements(a[0], 7, "scheme record");
      TSchemeRow row;
      row.key = {TextOf(e[0], "name"), TextOf(e[1], "user"), TextOf(e[3], "program")};
      row.createDate = TextOf(e[2], "date", true);
      // An absent or empty date becomes the current day as yyyymmdd.
      if (row.createDate.empty()) row.createDate = vcl::FormatDateTime("yyyymmdd", vcl::Now());
      row.properties = TextOf(e[4], "property list", true);
      row.values = TextOf(e[5], "values", true);
      bool replace = false;
      try {
        // Empty or Null means no replace. A value AsBoolean cannot convert becomes a shape
        // refusal, where SchemeCall would otherwise report it as a database error.
        replace = !e[6].IsEmpty() && !e[6].IsNull() && e[6].AsBoolean();
      } catch (const vcl::Exception&) {
        throw TShapeError{Refusal(reason::kSchemeShape, "replace flag is not a boolean")};
      }
      return InsertScheme(db_, row, replace);
    });
  });
  DefineMethod("DeleteConTable", [this](std::vector<Variant>& a) {
    CheckArgCount(a, 1);
    return SchemeCall([&] { return DeleteScheme(db_, KeyOf(a[0], "scheme key")); });
  });
  DefineMethod("ChangeConName", [this](std::vector<Variant>& a) {
    // Both keys must be full three-element arrays; RenameScheme then refuses keys that differ in
    // user or program.
    CheckArgCount(a, 2);
    return SchemeCall(
        [&] { return RenameScheme(db_, KeyOf(a[0], "old key"), KeyOf(a[1], "new key")); });
  });

  // The provider's rows come from SchemeRows at request time, so they follow the latest
  // "LoadTable".
  AddProvider(std::make_shared<vcl::TProvider>(
      kSchemeProviderName, [this](int maxRecords) { return SchemeRows(maxRecords); }));
}

Variant TReportCounterServer::Submit(std::vector<Variant>& a, bool registered) {
  // CheckArgCount runs outside the try block, so what it raises is not turned into the "ERROR"
  // answer.
  CheckArgCount(a, registered ? 2 : 1);
  try {
    TJobRecord job = ReadJobRequest(a[0]);
    if (registered) {
      // The computer name may be a text or Empty, which DbText stores as "". Any other type is
      // refused, with the type's name as the detail.
      if (!vcl::VarIsStr(a[1].Deref()) && !a[1].Deref().IsEmpty())
        throw EJobRequestError(
            Refusal(reason::kComputer, vcl::VarTypeAsText(a[1].Deref().VarType())));
      job.computer = DbText(a[1]);
      job.status = "registered";
    }
    // InsertJob takes the sequence and stores the job together and returns the number. Any failure
    // drops to the catch clauses, which record the reason and fall through to answer kRefusedJob.
    return Variant(InsertJob(db_, job, vcl::Now()));
  } catch (const EJobRequestError& e) {
    // The request's own reason is kept as it is; other failures get the database reason as a
    // prefix.
    errorDescript_ = e.Message();
  } catch (const vcl::Exception& e) {
    errorDescript_ = Refusal(reason::kDatabase, e.Message());
  } catch (const std::exception& e) {
    errorDescript_ = Refusal(reason::kDatabase, e.what());
  }
  return Variant(kRefusedJob);
}

Variant TReportCounterServer::GetPower(std::vector<Variant>& a) {
  CheckArgCount(a, 1);
  const Variant& v = a[0].Deref();
  // At least three elements are required (high minus low of 2 or more). The element at low, the
  // database, is never read, and neither is a fourth.
  if (vcl::VarArrayDimCount(v) != 1 ||
      vcl::VarArrayHighBound(v, 1) - vcl::VarArrayLowBound(v, 1) < 2)
    throw vcl::EOleError(Refusal(reason::kRights, "[database, user, program, \"\"]"));
  const int low = vcl::VarArrayLowBound(v, 1);
  const Variant &user = v[low + 1].Deref(), &program = v[low + 2].Deref();
  if (!vcl::VarIsStr(user) || !vcl::VarIsStr(program))
    throw vcl::EOleError(Refusal(reason::kRights, "user and program must be texts"));
  // Only the program is upper-cased, so "rpt01" and "RPT01" find the same RIGHTS row, while the
  // user is matched as sent.
  return RightsRecord(ReadRights(db_, DbText(user), vcl::UpperCase(DbText(program))));
}

Variant TReportCounterServer::UpdateStatus(std::vector<Variant>& a) {
  CheckArgCount(a, 2, 3);
  const Variant& number = a[0].Deref();
  if (!vcl::VarIsStr(number)) throw vcl::EOleError(Refusal(reason::kStatus, "job number"));
  const std::string messages = MessagesOf(a[1]);
  // Semicolons are removed only to decide the status: ";;" or " ; " count as blank and give
  // "finished", while "x;" gives "failed". The stored messages keep the original text.
  std::string blank = messages;
  blank.erase(std::remove(blank.begin(), blank.end(), ';'), blank.end());
  const std::string status = vcl::Trim(blank).empty() ? "finished" : "failed";
  vcl::TDateTime when = vcl::Now();
  if (a.size() > 2) {
    const Variant& w = a[2].Deref();
    // A third argument that is neither a date nor a number is ignored and the current time stays.
    // A number is read as a date-time value.
    if (w.VarType() == vcl::varDate || vcl::VarIsNumeric(w)) when = w.AsDateTime();
  }
  if (!UpdateJobStatus(db_, DbText(number), status, messages, JobMomentText(when)))
    throw vcl::EOleError(Refusal(reason::kJobNotFound, DbText(number)));
  return Variant();
}

Variant TReportCounterServer::SchemeRows(int maxRecords) const {
  // Built once. The order must match the six values pushed per row below, and the name width
  // follows kSchemeNameMax.
  static const std::vector<vcl::TPacketField> fields = {
      {"NCONDITION", vcl::TFieldType::ftString, int(kSchemeNameMax), ""},
      {"CREATOR", vcl::TFieldType::ftString, 20, ""},
      {"PROGRAMME", vcl::TFieldType::ftString, 20, ""},
      {"CREATE_DATE", vcl::TFieldType::ftString, 8, ""},
      {"SCONDITION", vcl::TFieldType::ftMemo, 0, ""},
      {"VCONDITION", vcl::TFieldType::ftMemo, 0, ""},
  };
  std::vector<std::vector<Variant>> rows;
  // Before any "LoadTable" there is no owner, so the packet carries these fields and no rows.
  if (schemeOwner_) {
    for (TSchemeRow& r : LoadSchemes(db_, schemeOwner_->first, schemeOwner_->second)) {
      // A negative maxRecords means no limit. 0 gives no rows, and 2 stops after the first two
      // schemes in name order.
      if (maxRecords >= 0 && rows.size() >= static_cast<std::size_t>(maxRecords)) break;
      rows.push_back({Variant(r.key.name), Variant(r.key.user), Variant(r.key.program),
                      Variant(r.createDate), Variant(r.properties), Variant(r.values)});
    }
  }
  return vcl::MakeDataPacket(fields, rows);
}

}  // namespace suite
