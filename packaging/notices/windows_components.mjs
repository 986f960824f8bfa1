// The libraries a Windows build ships beside its executables, as the Windows
// build describes them in its components file (README.md beside this file
// gives the format). Every DLL in the folder must belong to a component, and
// every component must name its source and either ship it or be covered by
// the written offer.

import { readFileSync, readdirSync } from "node:fs";
import { basename, dirname, isAbsolute, join } from "node:path";

const failure = (message) => new Error(`${message} (Windows components)`);

function requiredText(value, what) {
  if (typeof value !== "string" || value.trim() === "") throw failure(`${what} is missing`);
  return value;
}

export function windowsComponents(componentsFile, dllFolder) {
  const described = JSON.parse(readFileSync(componentsFile, "utf8"));
  const relativeTo = dirname(componentsFile);
  const beside = readdirSync(dllFolder).filter((file) => /\.dll$/i.test(file));
  const owners = new Map();
  const components = (described.components ?? []).map((component, at) => {
    const name = requiredText(component.name, `the name of component ${at + 1}`);
    const files = component.files ?? [];
    if (files.length === 0) throw failure(`${name} names no DLL`);
    for (const file of files) {
      if (owners.has(file.toLowerCase())) throw failure(`${file} is named by two components`);
      owners.set(file.toLowerCase(), name);
      if (!beside.some((dll) => dll.toLowerCase() === file.toLowerCase()))
        throw failure(`${name} names ${file}, which is not beside the programs`);
    }
    const source = component.source ?? {};
    const shipped = source.shipped ?? null;
    if (!shipped && !described.offerContact)
      throw failure(`${name} ships no source and there is no offerContact for the written offer`);
    const licenceFiles = component.licenceFiles ?? [];
    if (licenceFiles.length === 0) throw failure(`${name} names no licence file`);
    return {
      name,
      version: requiredText(component.version, `the version of ${name}`),
      licence: requiredText(component.licence, `the licence of ${name}`),
      files,
      source: {
        package: requiredText(source.package, `the source package of ${name}`),
        version: requiredText(source.version, `the source version of ${name}`),
        url: source.url ?? null,
        shipped,
      },
      buildOptions: component.buildOptions ?? [],
      texts: licenceFiles.map((file) => ({
        file: basename(file),
        text: readFileSync(isAbsolute(file) ? file : join(relativeTo, file), "utf8"),
      })),
    };
  });
  const unowned = beside.filter((dll) => !owners.has(dll.toLowerCase()));
  if (unowned.length) throw failure(`no component names ${unowned.join(", ")}`);
  return { components, offerContact: described.offerContact ?? null };
}
