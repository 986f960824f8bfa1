#pragma once
// The records the page API carries, declared once: each record's fields with
// their types written as TypeScript. The page's record types
// (page/src/api/records.ts) are generated from this table, the command
// table's type checks resolve its aliases, and a core test holds the core's
// JSON of each record to it.

#include <string>
#include <string_view>
#include <vector>

namespace sondrel::app {

struct FieldDecl {
  std::string name;
  std::string type;       // TypeScript
  bool optional = false;  // left out when the core has no value
  std::string note{};     // a line for the reader of the page's file
};

// An interface (fields) or, with `alias` set, a type alias.
struct RecordDecl {
  std::string name;
  std::string note{};
  std::vector<FieldDecl> fields{};
  std::string alias{};       // TypeScript
  std::string parameters{};  // "<T>" for a generic record
  bool open = false;         // keys beyond the fields stay in the record
};

// In the order the page's file lists them.
const std::vector<RecordDecl>& pageRecords();
// The declaration of a record or alias; none for any other name.
const RecordDecl* findPageRecord(std::string_view name);

}  // namespace sondrel::app
