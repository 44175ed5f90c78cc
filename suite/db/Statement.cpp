/*
 * Wraps one SQLite prepared statement: the constructor compiles exactly one statement and refuses
 * any trailing SQL, the Bind calls fill its parameters, Step walks the result rows and the column
 * readers copy values out of the current row. Every SQLite code other than OK, ROW or DONE becomes
 * an ESuiteDbError carrying the statement text and the connection's error message. The object owns
 * the compiled statement and finalizes it on destruction or move-assignment; a moved-from object
 * holds null handles.
 */
#include "suite/db/Statement.h"

#include <sqlite3.h>

#include <utility>

namespace suite {

namespace {

// True when nothing but blanks and statement separators are left.
bool OnlySeparators(const char* tail) {
  // A null tail counts as nothing left; "; \r\n" passes, while text with any other character
  // returns false.
  for (; tail && *tail; ++tail)
    if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n')
      return false;
  return true;
}

}  // namespace

TStatement::TStatement(sqlite3* db, std::string_view sql) : db_(db) {
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
  if (rc != SQLITE_OK)
    throw ESuiteDbError("Cannot prepare \"" + std::string(sql) + "\": " + sqlite3_errmsg(db));
  const char* end = sql.data() + sql.size();
  // The tail points into `sql`, which need not end in a NUL, so the bytes up to the view's end are
  // copied into a terminated string. For "SELECT 1; SELECT 2" the rest is " SELECT 2" and the
  // constructor throws.
  const std::string rest = tail ? std::string(tail, static_cast<size_t>(end - tail)) : "";
  // A null statement means the text held no statement at all, only blanks or comments, and that is
  // refused as well.
  if (!stmt_ || !OnlySeparators(rest.c_str())) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw ESuiteDbError("Not exactly one statement: \"" + std::string(sql) + "\"");
  }
}

TStatement::~TStatement() {
  sqlite3_finalize(stmt_);
}

// The source is left with null handles, and finalizing a null statement does nothing, so its
// destructor does no harm.
TStatement::TStatement(TStatement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

TStatement& TStatement::operator=(TStatement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

// Only OK, ROW and DONE count as success; the message quotes the statement text read back from the
// compiled statement.
void TStatement::Check(int rc, const char* what) const {
  if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
    throw ESuiteDbError(std::string(what) + " \"" + sqlite3_sql(stmt_) +
                        "\": " + sqlite3_errmsg(db_));
}

TStatement& TStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view may end right after the
  // call; BindBlob does the same.
  Check(
      sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT),
      "Cannot bind");
  return *this;
}

TStatement& TStatement::Bind(int index, std::int64_t value) {
  Check(sqlite3_bind_int64(stmt_, index, value), "Cannot bind");
  return *this;
}

TStatement& TStatement::Bind(int index, double value) {
  Check(sqlite3_bind_double(stmt_, index, value), "Cannot bind");
  return *this;
}

TStatement& TStatement::Bind(int index, TSqlNull) {
  Check(sqlite3_bind_null(stmt_, index), "Cannot bind");
  return *this;
}

TStatement& TStatement::BindBlob(int index, std::string_view bytes) {
  Check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT),
        "Cannot bind");
  return *this;
}

bool TStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The message is read before the reset so it is the step's own, and the reset leaves the
  // statement ready to run again after the throw.
  const std::string message = sqlite3_errmsg(db_);
  sqlite3_reset(stmt_);
  throw ESuiteDbError("Cannot run \"" + std::string(sqlite3_sql(stmt_)) + "\": " + message);
}

void TStatement::Run() {
  // Any rows the statement returns are stepped over and dropped.
  while (Step()) {
  }
}

void TStatement::Reset(bool clearBindings) {
  sqlite3_reset(stmt_);
  if (clearBindings) sqlite3_clear_bindings(stmt_);
}

int TStatement::ColumnCount() const {
  return sqlite3_column_count(stmt_);
}

std::string TStatement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

bool TStatement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::string TStatement::Text(int column) const {
  // sqlite3_column_text is called before sqlite3_column_bytes so the count is that of the text
  // form; the count, not the NUL, sets the length, so embedded NULs are kept.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
              : std::string();
}

// A null column reads as 0 here and in Real, by SQLite's conversion.
std::int64_t TStatement::Int(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

double TStatement::Real(int column) const {
  return sqlite3_column_double(stmt_, column);
}

std::string TStatement::Blob(int column) const {
  // A zero-length blob also comes back as a null pointer, so it reads like null: an empty string.
  const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
  return data ? std::string(data, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
              : std::string();
}

bool TStatement::ReadOnly() const {
  return sqlite3_stmt_readonly(stmt_) != 0;
}

}  // namespace suite
