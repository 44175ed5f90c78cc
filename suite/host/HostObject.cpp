/*
 * Implements the host's automation objects over one THostServices record that holds the database
 * connection, the current company, the log and the queues of scripted answers. THost keeps the
 * only lasting strong pointer to that record and builds four automation objects (host, counter,
 * validator, lookup), each holding a weak pointer back to it. Every call therefore locks the
 * services first and fails with an OLE error once THost is gone. Lookups and date pickers take a
 * queued scripted answer before they show any window. Help requests are logged and then passed on
 * through a pointer to THost's OnHelp member.
 */
#include "suite/host/HostObject.h"

#include <algorithm>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"
#include "suite/db/CodeTables.h"
#include "suite/db/ReadOnlyQuery.h"
#include "suite/db/SuiteDb.h"
#include "suite/host/DatePicker.h"
#include "suite/host/LookupWindow.h"

namespace suite {

using vcl::DesignText;
using vcl::VarArrayOf;

// State shared by THost and its four automation objects; the automation objects reach it only
// through weak pointers.
class THostServices : public std::enable_shared_from_this<THostServices> {
 public:
  // Opens the database in Existing mode, as THost requires the file to be there already; an
  // exception from TSuiteDb's constructor escapes to whoever creates THost.
  THostServices(const std::string& path, AnsiString c)
      : db(path, TOpenMode::Existing), company(std::move(c)) {}
  TSuiteDb db;
  AnsiString company;
  // When set, this replaces the database parameter as the answer to the host's ProductID property
  // (see THost::SetProductId).
  std::optional<int> productId;
  THostLog log;
  // Scripted answers, consumed front first: one per F2GetData or ShowInputDay call, before any
  // window is shown.
  std::deque<Variant> lookupAnswers;
  std::deque<AnsiString> dateAnswers;
  // Points at THost::OnHelp instead of copying it, so a handler assigned after construction is
  // still seen; THost's destructor sets it to null.
  std::function<void(const AnsiString&, const AnsiString&)>* onHelp = nullptr;
  // The four automation objects: host is what THost::Object hands out, and the other three are
  // reached through its Com_ properties.
  vcl::DispatchPtr host, counter, validator, lookup;

  // A parameter of the suite (table KVLINTMA), or `fallback`.
  int IntParameter(const char* name, int fallback) {
    // Reads column MA003 of the row whose MA001 is the name; no row, or a trimmed text StrToIntDef
    // cannot read, gives fallback, so " 3 " gives 3 and "x" gives fallback.
    TStatement s = db.Prepare("SELECT MA003 FROM KVLINTMA WHERE MA001 = ?");
    s.Bind(1, name);
    return s.Step() ? vcl::StrToIntDef(vcl::Trim(s.Text(0)), fallback) : fallback;
  }

  // Normalises the id before the lookup: kind is trimmed and upper-cased; number is trimmed and
  // loses one leading minus, and an all-digit number shorter than six is zero-padded, so ("err",
  // "-42") looks up ERR / 000042.
  AnsiString Message(const AnsiString& kindIn, const AnsiString& numberIn) {
    const AnsiString kind = vcl::UpperCase(vcl::Trim(kindIn));
    AnsiString number = vcl::Trim(numberIn);
    if (!number.empty() && number[0] == '-') number.erase(0, 1);
    if (!number.empty() && number.size() < 6 &&
        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      number.insert(0, 6 - number.size(), '0');
    TStatement s = db.Prepare("SELECT TEXT FROM MESSAGES WHERE KIND = ? AND NUMBER = ?");
    s.BindAll(kind, number);
    if (s.Step()) return s.Text(0);
    // Never an empty dialog: a message missing from the catalogue names its id.
    return DesignText(u8"消息 ") + kind + ";" + number + DesignText(u8" 不在消息目录中。");
  }

  // An empty company id falls back to the host's current company; the data limitation is parsed
  // from the text form of the dereferenced baseLimited.
  TCodeScope Scope(const AnsiString& companyId, const Variant& baseLimited) const {
    return {companyId.empty() ? company : companyId,
            ParseDataLimitation(vcl::VarToStr(baseLimited.Deref()))};
  }
};

namespace {

// Reaches the services while the launcher's host lives; a plug-in that keeps a service past
// that gets the error an automation client gets from a server that has gone.
std::shared_ptr<THostServices> Lock(const std::weak_ptr<THostServices>& weak) {
  auto s = weak.lock();
  if (!s) throw vcl::EOleError("The host is no longer available");
  return s;
}

// The element `index` of an array argument, or the argument itself when it is not an array.
Variant Element(const Variant& v, int index) {
  // Dereferences first, so a by-reference argument is read through to its target. Only the first
  // dimension is used and the index counts from its lower bound: with bounds 1..3, index 1 reads
  // element 2, and an index past the high bound gives an empty variant.
  const Variant& d = v.Deref();
  if (!d.IsArray()) return index == 0 ? d : Variant();
  const int low = vcl::VarArrayLowBound(d, 1), high = vcl::VarArrayHighBound(d, 1);
  return low + index <= high ? d[low + index] : Variant();
}

// An argument as texts: each element of an array, a single text, or none when it is empty.
std::vector<std::string> Texts(const Variant& v) {
  // Every array element becomes a text, empty ones included; only a scalar that is empty or null
  // yields none.
  const Variant& d = v.Deref();
  std::vector<std::string> texts;
  if (d.IsArray()) {
    for (int i = vcl::VarArrayLowBound(d, 1); i <= vcl::VarArrayHighBound(d, 1); ++i)
      texts.push_back(vcl::VarToStr(d[i]));
  } else if (!d.IsEmpty() && !d.IsNull()) {
    texts.push_back(vcl::VarToStr(d));
  }
  return texts;
}

// One variant array element per column, in the row's order.
Variant RowVariant(const std::vector<std::string>& row) {
  std::vector<Variant> columns;
  for (const std::string& c : row) columns.emplace_back(c);
  return VarArrayOf(columns);
}

// The object handed to the plug-in as its host: each property and method is a lambda registered by
// name, which captures this and locks the services on every call.
class THostAuto : public vcl::TAutoObject {
 public:
  explicit THostAuto(std::weak_ptr<THostServices> s) : s_(std::move(s)) {
    DefineProperty("VersionType",
                   [this](auto&) { return Variant(Lock(s_)->IntParameter("VersionType", 1)); });
    DefineProperty("ProductID", [this](auto&) {
      auto s = Lock(s_);
      // The value set through THost::SetProductId wins over the database parameter.
      return Variant(s->productId ? *s->productId : s->IntParameter("ProductID", 1));
    });
    DefineMethod("GetMessage", [this](std::vector<Variant>& a) {
      CheckArgCount(a, 2);
      return Variant(Lock(s_)->Message(vcl::VarToStr(a[0].Deref()), vcl::VarToStr(a[1].Deref())));
    });
    DefineMethod("CallHelp", [this](std::vector<Variant>& a) {
      CheckArgCount(a, 1);
      auto s = Lock(s_);
      // The argument is [system, code]; a scalar gives the system with an empty code, because
      // Element returns an empty variant for index 1.
      const AnsiString system = vcl::VarToStr(Element(a[0], 0)),
                       code = vcl::VarToStr(Element(a[0], 1));
      // The request is logged before the callback, so it is recorded even when no handler is set.
      // The second test skips both a cleared pointer and an empty std::function.
      s->log.helpRequests.emplace_back(system, code);
      if (s->onHelp && *s->onHelp) (*s->onHelp)(system, code);
      return Variant();
    });
    // Each service property returns the same shared dispatch object on every read.
    DefineProperty("Com_Counter", [this](auto&) { return Variant(Lock(s_)->counter); });
    DefineProperty("Com_Validator", [this](auto&) { return Variant(Lock(s_)->validator); });
    DefineProperty("Com_F2Window", [this](auto&) { return Variant(Lock(s_)->lookup); });
    // The published module file in element form: its modification stamp and its path on
    // the server; empty when the file is not published.
    DefineMethod("GetFileList", [this](std::vector<Variant>& a) {
      CheckArgCount(a, 1);
      TStatement s =
          Lock(s_)->db.Prepare("SELECT NAME, MODIFY, PATH FROM MODULEFILES WHERE NAME = ?");
      // The name is trimmed and lower-cased before the match, so " Foo.SO " finds the row named
      // "foo.so".
      s.Bind(1, vcl::LowerCase(vcl::Trim(vcl::VarToStr(Element(a[0], 0)))));
      // An unpublished file answers an empty text, not an empty variant.
      if (!s.Step()) return Variant(AnsiString());
      return Variant("<File><Name>" + s.Text(0) + "</Name><Modify>" + s.Text(1) +
                     "</Modify><Path>" + s.Text(2) + "</Path></File>");
    });
  }

 private:
  std::weak_ptr<THostServices> s_;
};

// The counter service: the system items of a company, and single-row answers from read-only
// statements.
class TCounterAuto : public vcl::TAutoObject {
 public:
  explicit TCounterAuto(std::weak_ptr<THostServices> s) : s_(std::move(s)) {
    // Row 0 the item names, row 1 their values, one column per item.
    DefineMethod("GetSysInfo", [this](std::vector<Variant>& a) {
      CheckArgCount(a, 1);
      TStatement s = Lock(s_)->db.Prepare(
          "SELECT NAME, VALUE FROM SYSITEMS WHERE COMPANY = ? ORDER BY SEQ, NAME");
      s.Bind(1, vcl::VarToStr(a[0].Deref()));
      std::vector<std::pair<std::string, std::string>> items;
      while (s.Step()) items.emplace_back(s.Text(0), s.Text(1));
      // A company without items gets an empty variant, not a table with no columns.
      if (items.empty()) return Variant();
      const int n = static_cast<int>(items.size());
      // Bounds {0,1,0,n-1} give two rows by n columns; with items A=1 and B=2, row 0 holds A,B and
      // row 1 holds 1,2.
      Variant table = vcl::VarArrayCreate({0, 1, 0, n - 1}, vcl::varVariant);
      for (int i = 0; i < n; ++i) {
        table.At({0, i}) = items[size_t(i)].first;
        table.At({1, i}) = items[size_t(i)].second;
      }
      return table;
    });
    DefineMethod("GetCounter", [this](std::vector<Variant>& a) {
      CheckArgCount(a, 3);
      // Only the kind SIMPLESQL is served, compared without regard to case; any other kind answers
      // empty. The third argument is counted but not read.
      if (!vcl::SameText(vcl::VarToStr(a[0].Deref()), "SIMPLESQL")) return Variant();
      return SimpleSql(vcl::VarToStr(Element(a[1], 0)), Element(a[1], 1));
    });
  }

 private:
  // One row: the named columns of the statement's first row, or all of them.
  Variant SimpleSql(const AnsiString& sql, const Variant& columnList) {
    auto s = Lock(s_);
    std::optional<TQueryRow> row;
    try {
      // The statement runs through a separate read-only helper on the database file's path, not on
      // the shared connection; refusals and database errors are both logged and answer empty.
      row = QueryFirstRowReadOnly(s->db.Path(), sql);
    } catch (const ESqlRefused& e) {
      s->log.refusedStatements.push_back(e.Message());
      return Variant();
    } catch (const ESuiteDbError& e) {
      s->log.refusedStatements.push_back(e.Message());
      return Variant();
    }
    if (!row) return Variant();
    std::vector<std::string> names = Texts(columnList);
    // A single text holding commas is split into names, so "A, B,,C" gives "A", " B", "" and "C".
    // Because the loop runs while start <= size, a trailing comma yields a final empty piece:
    // "A,B," gives "A", "B", "".
    if (names.size() == 1 && names[0].find(',') != std::string::npos) {
      const std::string list = names[0];
      names.clear();
      for (size_t start = 0, end; start <= list.size(); start = end + 1) {
        end = std::min(list.find(',', start), list.size());
        names.push_back(list.substr(start, end - start));
      }
    }
    // Names blank after trimming are dropped, so a list of only blanks asks for every column.
    std::erase_if(names, [](const std::string& n) { return vcl::Trim(n).empty(); });
    std::vector<std::string> values;
    // No names: the whole row, in result order.
    if (names.empty()) values = row->values;
    for (const std::string& name : names) {
      const std::string wanted = vcl::Trim(name);
      // Column names are matched after trimming and without regard to case; one missing name makes
      // the whole answer empty.
      auto it = std::find_if(row->names.begin(), row->names.end(),
                             [&](const std::string& n) { return vcl::SameText(n, wanted); });
      if (it == row->names.end()) return Variant();  // no such column in the result
      values.push_back(row->values[size_t(it - row->names.begin())]);
    }
    // An array holding one row array, the shape the header describes.
    return VarArrayOf({RowVariant(values)});
  }

  std::weak_ptr<THostServices> s_;
};

// The validator: ProductID and BaseLimited are plain stored properties, and QueryData and
// CheckValue are the same lambda registered under two names.
class TValidatorAuto : public vcl::TAutoObject {
 public:
  explicit TValidatorAuto(std::weak_ptr<THostServices> s) : s_(std::move(s)) {
    // The value is stored and given back unchanged; nothing else reads it.
    DefineProperty(
        "ProductID", [this](auto&) { return productId_; },
        [this](auto&, const Variant& v) { productId_ = v; });
    // Each check reads this value through Scope.
    DefineProperty(
        "BaseLimited", [this](auto&) { return baseLimited_; },
        [this](auto&, const Variant& v) { baseLimited_ = v; });
    // (table, key, database, values, row): found when the code table of (table, key) holds
    // the record; the row receives its columns, and is cleared otherwise.
    auto check = [this](std::vector<Variant>& a) {
      CheckArgCount(a, 5);
      auto s = Lock(s_);
      std::optional<std::vector<std::string>> found;
      try {
        const auto def =
            FindCodeDefinition(s->db, vcl::VarToStr(a[0].Deref()), vcl::VarToStr(a[1].Deref()));
        if (def) {
          const std::vector<std::string> values = Texts(a[3]);
          // The element right after the match columns names the company: with two match columns,
          // values ["A","B","02"] search company 02, while ["A","B"] leave the company empty so
          // that Scope uses the host's.
          const size_t n = def->matchColumns.size();
          const AnsiString company = values.size() > n ? values[n] : AnsiString();
          found = FindCodeRecord(s->db, *def, values, s->Scope(company, baseLimited_));
        }
      } catch (const std::exception&) {
        found.reset();  // a broken definition or values that are no texts: not found
      }
      // The row argument (index 4) is set in both cases: to the record's columns, or to an empty
      // variant.
      SetArg(a, 4, found ? RowVariant(*found) : Variant());
      return Variant(found.has_value());
    };
    DefineMethod("QueryData", check);
    DefineMethod("CheckValue", check);
  }

 private:
  std::weak_ptr<THostServices> s_;
  // Both start as empty variants; for BaseLimited that means no limitation.
  Variant productId_, baseLimited_;
};

// What the lookup window shows of a code table: its rows ([code] + columns) under the
// definition's captions, titled "选择" and the code's caption without its "代号".
TLookupData LookupDataOf(const TCodeDefinition& def,
                         const std::vector<std::vector<std::string>>& rows) {
  // Each caption becomes one column. The subject is the first caption, or the table name when
  // there are no captions. The code suffix is cut only when text would remain, so a caption that
  // is just the suffix is kept whole.
  TLookupData data;
  const std::vector<std::string>& captions = def.captions;
  for (const AnsiString& caption : captions) data.columns.push_back({caption, 0});
  AnsiString subject = captions.empty() ? AnsiString(def.table) : captions.front();
  const AnsiString code = DesignText(u8"代号");
  if (subject.size() > code.size() && subject.ends_with(code))
    subject.resize(subject.size() - code.size());
  data.caption = DesignText(u8"选择") + subject;
  for (const auto& row : rows) data.rows.emplace_back(row.begin(), row.end());
  return data;
}

// The lookup service: F2GetData shows the lookup window over a code table, ShowInputDay the date
// picker, and GetPhrase always answers an empty text.
class TLookupAuto : public vcl::TAutoObject {
 public:
  explicit TLookupAuto(std::weak_ptr<THostServices> s) : s_(std::move(s)) {
    DefineMethod("F2GetData", [this](std::vector<Variant>& a) {
      CheckArgCount(a, 1);
      auto s = Lock(s_);
      const Variant& request = a[0];
      const AnsiString table = vcl::VarToStr(Element(request, 0));
      // The table is logged before the queue is checked, so scripted answers also show up in the
      // log.
      s->log.lookups.push_back(table);
      // A queued answer is returned as given, without reading the rest of the request.
      if (!s->lookupAnswers.empty()) {
        Variant answer = s->lookupAnswers.front();
        s->lookupAnswers.pop_front();
        return answer;
      }
      const Variant multiFlag = Element(request, 3);
      // A missing or null flag means a single pick.
      const bool multi = !multiFlag.IsEmpty() && !multiFlag.IsNull() && multiFlag.AsBoolean();
      // The window shows every row the user may see; the current text is its first filter.
      TLookupData data;
      try {
        const auto def = FindCodeDefinition(s->db, table, vcl::VarToStr(Element(request, 1)));
        if (!def) return Variant();
        // The query filters only by the extra values and the scope; the current text (request[4])
        // goes to the window as its starting filter.
        data = LookupDataOf(*def, FindLookupRows(s->db, *def, Texts(Element(request, 2)), "",
                                                 s->Scope(vcl::VarToStr(Element(request, 5)),
                                                          Element(request, 14))));
      } catch (const std::exception&) {
        return Variant();  // a broken definition or a request that holds no texts
      }
      return ShowLookupWindow(data, vcl::VarToStr(Element(request, 4)), multi);
    });
    DefineMethod("ShowInputDay", [this](std::vector<Variant>& a) {
      CheckArgCount(a, 1);
      auto s = Lock(s_);
      // A queued date is returned as given, and no picker is shown.
      if (!s->dateAnswers.empty()) {
        AnsiString answer = s->dateAnswers.front();
        s->dateAnswers.pop_front();
        return Variant(answer);
      }
      // The argument is [year flag, date]; a missing or null flag shows Gregorian years.
      const Variant rocFlag = Element(a[0], 0);
      const bool roc = !rocFlag.IsEmpty() && !rocFlag.IsNull() && rocFlag.AsBoolean();
      // ShowDatePicker starts at today when the text is not a real day and answers "" on Cancel.
      return Variant(ShowDatePicker(vcl::VarToStr(Element(a[0], 1)), roc));
    });
    // There is no phrase list to pick from without a window: no phrase.
    DefineMethod("GetPhrase", [](std::vector<Variant>& a) {
      CheckArgCount(a, 3);
      return Variant(AnsiString());
    });
  }

 private:
  std::weak_ptr<THostServices> s_;
};

}  // namespace

// The services are made first so that each object can be given a weak pointer to them; only THost
// keeps a strong pointer, so once THost is destroyed each object's Lock fails.
THost::THost(const std::string& databasePath, AnsiString company)
    : services_(std::make_shared<THostServices>(databasePath, std::move(company))) {
  std::weak_ptr<THostServices> weak = services_;
  services_->host = std::make_shared<THostAuto>(weak);
  services_->counter = std::make_shared<TCounterAuto>(weak);
  services_->validator = std::make_shared<TValidatorAuto>(weak);
  services_->lookup = std::make_shared<TLookupAuto>(weak);
  // Points at this THost's own member, so whatever is assigned to OnHelp later is called.
  services_->onHelp = &OnHelp;
}

THost::~THost() {
  // Cleared first, so a help request from a call that still holds the services cannot reach the
  // OnHelp member being destroyed.
  services_->onHelp = nullptr;
}

Variant THost::Object() const {
  return Variant(services_->host);
}

const THostLog& THost::Log() const {
  return services_->log;
}

void THost::SetCompany(const AnsiString& company) {
  services_->company = company;
}

void THost::SetProductId(std::optional<int> productId) {
  services_->productId = productId;
}

AnsiString THost::MessageText(const AnsiString& kind, const AnsiString& number) const {
  // The same normalisation of kind and number that GetMessage applies.
  return services_->Message(kind, number);
}

void THost::QueueLookupAnswer(const Variant& rows) {
  // Answers queue at the back and are taken from the front, so they are used in the order they
  // were queued.
  services_->lookupAnswers.push_back(rows);
}

void THost::QueueDateAnswer(const AnsiString& date) {
  services_->dateAnswers.push_back(date);
}

}  // namespace suite
