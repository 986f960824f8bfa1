// The shared libraries a Linux program links, read from its dynamic section,
// each traced to the Debian package that installed it and that package's
// copyright file. The loader's own search (ldd) finds each library's path, so
// the package is the one the program really loads.

import { execFileSync, spawnSync } from "node:child_process";
import { readFileSync, realpathSync } from "node:fs";

const run = (file, args) => execFileSync(file, args, { encoding: "utf8", maxBuffer: 16 << 20 });

// The NEEDED entries of the program's dynamic section, in their order.
export function neededLibraries(program) {
  const section = run("readelf", ["--dynamic", "--wide", program]);
  return [...section.matchAll(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/g)].map((match) => match[1]);
}

// Where the loader finds each of the program's libraries, by name.
function loadedPaths(program) {
  const paths = new Map();
  for (const line of run("ldd", [program]).split("\n")) {
    const found = line.match(/^\s*(\S+) => (\/\S+) \(/);
    if (found) paths.set(found[1], found[2]);
  }
  return paths;
}

// With merged /usr, dpkg knows a library under one of its two names only.
function pathForms(path) {
  const forms = new Set([path]);
  try {
    forms.add(realpathSync(path));
  } catch {
    // The path itself may still be known to dpkg.
  }
  for (const form of [...forms]) {
    forms.add(form.startsWith("/usr/") ? form.slice(4) : `/usr${form}`);
  }
  return [...forms];
}

// The package that installed each path, asked of dpkg at once: it answers
// for the forms it knows and fails on the others, which is expected.
function owningPackages(paths) {
  const forms = paths.flatMap(pathForms);
  const answer = spawnSync("dpkg-query", ["--search", ...forms], { encoding: "utf8", maxBuffer: 16 << 20 });
  const owners = new Map();
  // "libfoo1:amd64: /usr/lib/…/libfoo.so.1"
  for (const line of answer.stdout.split("\n")) {
    const at = line.lastIndexOf(": /");
    if (at > 0) owners.set(line.slice(at + 2), line.slice(0, at).split(", ")[0].split(":")[0]);
  }
  return new Map(
    paths.map((path) => {
      const owner = pathForms(path).map((form) => owners.get(form)).find(Boolean);
      if (!owner) throw new Error(`no Debian package installed ${path}`);
      return [path, owner];
    }),
  );
}

function packageRecords(names) {
  const shown = run("dpkg-query", [
    "--show",
    "--showformat=${Package}\t${source:Package}\t${source:Version}\n",
    ...names,
  ]);
  const records = new Map();
  for (const line of shown.trim().split("\n")) {
    const [name, source, version] = line.split("\t");
    const copyrightFile = `/usr/share/doc/${name}/copyright`;
    let copyright;
    try {
      copyright = readFileSync(copyrightFile, "utf8");
    } catch {
      throw new Error(`${name} has no ${copyrightFile}`);
    }
    records.set(name, { name, source, version, copyright });
  }
  return records;
}

// One entry per source package: its version, the libraries that come from it
// (with their binary packages and the programs linking them) and each
// distinct copyright text among its binary packages.
export function linkedLibraries(programs) {
  const libraries = new Map();
  for (const program of programs) {
    const paths = loadedPaths(program);
    const programName = program.split("/").at(-1);
    for (const soname of neededLibraries(program)) {
      const path = paths.get(soname);
      if (!path) throw new Error(`${programName} links ${soname}, which the loader does not find`);
      const library = libraries.get(soname) ?? { soname, path, programs: [] };
      library.programs.push(programName);
      libraries.set(soname, library);
    }
  }
  const owners = owningPackages([...libraries.values()].map((library) => library.path));
  const records = packageRecords([...new Set(owners.values())]);
  const sources = new Map();
  for (const library of libraries.values()) {
    const name = owners.get(library.path);
    const record = records.get(name);
    const entry = sources.get(record.source) ?? {
      source: record.source,
      version: record.version,
      libraries: [],
      copyrights: new Map(),
    };
    entry.libraries.push({ soname: library.soname, package: name, programs: library.programs });
    const sharing = entry.copyrights.get(record.copyright) ?? [];
    if (!sharing.includes(name)) sharing.push(name);
    entry.copyrights.set(record.copyright, sharing);
    sources.set(record.source, entry);
  }
  return [...sources.values()]
    .map((entry) => ({
      ...entry,
      copyrights: [...entry.copyrights].map(([text, packages]) => ({ packages, text })),
    }))
    .sort((a, b) => a.source.localeCompare(b.source));
}
