#!/usr/bin/env node
// Writes THIRD-PARTY-NOTICES.txt from what the build really links and embeds:
//   make_notices.mjs --out FILE --version V --page-packages LIST.json
//     [--linked PROGRAM]...                                   (Linux)
//     [--windows-components FILE.json --dlls-beside FOLDER]   (Windows)
// A library or package whose licence cannot be found fails the build rather
// than leave a notice out.

import { renameSync, writeFileSync } from "node:fs";
import { parseArgs } from "node:util";
import { linkedLibraries } from "./linked_libraries.mjs";
import { noticesText } from "./notices_text.mjs";
import { pagePackages } from "./page_packages.mjs";
import { windowsComponents } from "./windows_components.mjs";

const { values } = parseArgs({
  options: {
    out: { type: "string" },
    version: { type: "string" },
    "page-packages": { type: "string" },
    linked: { type: "string", multiple: true, default: [] },
    "windows-components": { type: "string" },
    "dlls-beside": { type: "string" },
  },
});

try {
  for (const required of ["out", "version", "page-packages"]) {
    if (!values[required]) throw new Error(`--${required} is missing`);
  }
  if (!values["windows-components"] !== !values["dlls-beside"])
    throw new Error("--windows-components and --dlls-beside go together");
  const text = noticesText({
    version: values.version,
    linux: linkedLibraries(values.linked),
    windows: values["windows-components"]
      ? windowsComponents(values["windows-components"], values["dlls-beside"])
      : null,
    page: pagePackages(values["page-packages"]),
  });
  writeFileSync(`${values.out}.tmp`, text);
  renameSync(`${values.out}.tmp`, values.out);
} catch (error) {
  console.error(`make_notices: ${error.message}`);
  process.exit(1);
}
