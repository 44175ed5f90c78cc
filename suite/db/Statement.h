// Prepared statements over one SQLite connection: values are bound by position, never pasted
// into the SQL text, and rows are read column by column while stepping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"

struct sqlite3;
struct sqlite3_stmt;

namespace suite {

// A failure of the suite database: its message names the database file or the statement.
class ESuiteDbError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  VCL_EXCEPTION_CLASS_BODY(ESuiteDbError, vcl::Exception)
};

// A null value to bind.
struct TSqlNull {};

class TStatement {
 public:
  // Prepares exactly one statement; anything after it in `sql` is an error.
  TStatement(sqlite3* db, std::string_view sql);
  ~TStatement();
  TStatement(TStatement&& other) noexcept;
  TStatement& operator=(TStatement&& other) noexcept;
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // Binds the parameter at `index` (1-based). Texts are bytes as they are stored (GB2312).
  TStatement& Bind(int index, std::string_view text);
  TStatement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  TStatement& Bind(int index, const std::string& text) {
    return Bind(index, std::string_view(text));
  }
  TStatement& Bind(int index, std::int64_t value);
  TStatement& Bind(int index, int value) { return Bind(index, std::int64_t{value}); }
  TStatement& Bind(int index, double value);
  TStatement& Bind(int index, TSqlNull);
  TStatement& BindBlob(int index, std::string_view bytes);
  // Binds the values to the parameters 1, 2, ... in order.
  template <class... Values>
  TStatement& BindAll(const Values&... values) {
    int index = 0;
    (Bind(++index, values), ...);
    return *this;
  }

  // Advances to the next row: true while a row is ready, false when the statement is done.
  bool Step();
  // Runs the statement to its end (for statements that write).
  void Run();
  // Makes the statement ready to run again; with `clearBindings` its parameters become null.
  void Reset(bool clearBindings = true);

  // The current row's columns (0-based).
  int ColumnCount() const;
  std::string ColumnName(int column) const;
  bool IsNull(int column) const;
  std::string Text(int column) const;  // null reads as an empty text
  std::int64_t Int(int column) const;
  double Real(int column) const;
  std::string Blob(int column) const;
  // Whether the statement only reads (SQLite's own judgement of the compiled statement).
  bool ReadOnly() const;

  sqlite3_stmt* Handle() const { return stmt_; }

 private:
  void Check(int rc, const char* what) const;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace suite
