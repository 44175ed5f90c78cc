// The message catalogue of the suite: every message the client framework and its modules
// report, with a Chinese text (stored in GB2312) and an English text. "%s" marks take the
// caller's arguments by position.
#pragma once

#include <span>
#include <string_view>

namespace suite {

class TSuiteDb;

struct TCatalogueMessage {
  std::string_view kind;    // "E", "W", "I", "R", ...
  std::string_view number;  // six digits
  std::u8string_view chinese;
  std::string_view english;
};

std::span<const TCatalogueMessage> CatalogueMessages();

// Writes the catalogue into the MESSAGES table.
void FillMessageCatalogue(const TSuiteDb& db);

}  // namespace suite
