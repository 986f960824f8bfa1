#include "core/app/page_records_typescript.h"

#include "core/app/page_records.h"

namespace sondrel::app {
namespace {

// A note as comment lines, each at `indent`.
std::string commentLines(const std::string& note, const std::string& indent) {
  if (note.empty()) return "";
  std::string text = indent + "// ";
  for (char c : note) text += c == '\n' ? "\n" + indent + "// " : std::string(1, c);
  return text + "\n";
}

std::string recordText(const RecordDecl& record) {
  std::string text = commentLines(record.note, "");
  if (!record.alias.empty())
    return text + "export type " + record.name + " = " + record.alias + ";\n";
  text += "export interface " + record.name + record.parameters + " {\n";
  for (const FieldDecl& field : record.fields) {
    text += commentLines(field.note, "  ");
    text += "  " + field.name + (field.optional ? "?: " : ": ") + field.type + ";\n";
  }
  if (record.open) text += "  [key: string]: unknown;\n";
  return text + "}\n";
}

}  // namespace

std::string pageRecordsTypeScript() {
  std::string text =
      "// Generated from the core's declarations in src/core/app/page_records.cpp by\n"
      "// `make page-api`; do not edit. A core test fails while the two differ.\n"
      "//\n"
      "// The records the core hands to the page, with the JSON field names of\n"
      "// queue.json and the catalogue. Optional fields are left out when the core\n"
      "// has no value for them.\n";
  for (const RecordDecl& record : pageRecords()) text += "\n" + recordText(record);
  return text;
}

}  // namespace sondrel::app
