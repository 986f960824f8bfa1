// The npm packages the built page holds (the list its build writes), each
// with the licence its package.json names and the text of its licence files.

import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

const licenceFile = /^(licen[cs]e|copying|notice)([.-].*)?$/i;

export function pagePackages(listFile) {
  const listed = JSON.parse(readFileSync(listFile, "utf8"));
  return listed.map(({ name, version, folder }) => {
    const manifest = JSON.parse(readFileSync(join(folder, "package.json"), "utf8"));
    const files = readdirSync(folder).filter((file) => licenceFile.test(file)).sort();
    if (files.length === 0) throw new Error(`${name} ${version} has no licence file in ${folder}`);
    return {
      name,
      version,
      licence: typeof manifest.license === "string" ? manifest.license : "see below",
      texts: files.map((file) => ({ file, text: readFileSync(join(folder, file), "utf8") })),
    };
  });
}
