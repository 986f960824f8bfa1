// The third-party notices as one plain text: Sondrel's own licence, a table of
// contents, then one entry per library or package with its licence texts.
// Each entry's head is a few "Field: value" lines; the checks read the
// "File:" and "Package:" lines.

const rule = "=".repeat(72);

const block = (text) => `${text.replace(/\s+$/, "")}\n`;

function linuxEntry(entry) {
  const head = [`Library: ${entry.source} ${entry.version} (Debian source package)`];
  for (const library of entry.libraries) {
    head.push(`File: ${library.soname} (${library.package}), linked by ${library.programs.join(", ")}`);
  }
  const texts = entry.copyrights.map(({ packages, text }) =>
    [`Copyright file of ${packages.join(", ")}:`, "", block(text)].join("\n"),
  );
  return [...head, "", texts.join("\n")].join("\n");
}

function windowsEntry(component) {
  const { source } = component;
  const head = [`Library: ${component.name} ${component.version}`];
  for (const file of component.files) head.push(`File: ${file}, beside the programs`);
  head.push(`Licence: ${component.licence}`);
  head.push(
    `Source: Debian source package ${source.package} ${source.version}` +
      (source.url ? `, ${source.url}` : ""),
  );
  head.push(
    source.shipped
      ? `Source in this folder: ${source.shipped}`
      : "Source: on request, under the written offer at the end of this file",
  );
  if (component.buildOptions.length) head.push(`Build options: ${component.buildOptions.join(" ")}`);
  return [...head, "", licenceTexts(component.texts)].join("\n");
}

function packageEntry(found) {
  const head = [`Package: ${found.name} ${found.version} (npm), built into the page`, `Licence: ${found.licence}`];
  return [...head, "", licenceTexts(found.texts)].join("\n");
}

function licenceTexts(texts) {
  return texts.map(({ file, text }) => [`${file}:`, "", block(text)].join("\n")).join("\n");
}

function writtenOffer(components, contact) {
  const listed = components
    .filter((component) => !component.source.shipped)
    .map(({ name, version, source }) => `  ${name} ${version}, from ${source.package} ${source.version}`);
  return [
    "Written offer",
    "",
    "For at least three years from the day you received this copy of Sondrel, the",
    "Sondrel developers will give anyone who asks, for no more than the cost of",
    "physically performing the distribution, a complete machine-readable copy of the",
    "source code of the libraries below, in the versions and with the build options",
    "named above, on a medium customarily used for software interchange. Ask at:",
    `  ${contact}`,
    "",
    ...listed,
    "",
  ].join("\n");
}

export function noticesText({ version, linux = [], windows = null, page = [] }) {
  const entries = [
    ...linux.map((entry) => ({ title: `${entry.source} ${entry.version}`, text: linuxEntry(entry) })),
    ...(windows?.components ?? []).map((component) => ({
      title: `${component.name} ${component.version}`,
      text: windowsEntry(component),
    })),
    ...page.map((found) => ({ title: `${found.name} ${found.version} (page)`, text: packageEntry(found) })),
  ];
  const needsOffer = windows?.components.some((component) => !component.source.shipped);
  const parts = [
    [
      `Sondrel ${version}: licence and third-party notices`,
      "",
      "Sondrel is free software: you can redistribute it and/or modify it under the",
      "terms of the GNU General Public License as published by the Free Software",
      "Foundation, either version 3 of the License, or (at your option) any later",
      "version (GPL-3.0-or-later). It comes with no warranty. The licence's text is",
      "in LICENSE beside this file.",
      "",
      "Sondrel's programs use the libraries and its window's page holds the packages",
      "listed below, each under its own licence, given in full in its entry.",
      "",
      ...entries.map((entry) => `  ${entry.title}`),
      "",
    ].join("\n"),
    ...entries.map((entry) => entry.text),
  ];
  if (needsOffer) parts.push(writtenOffer(windows.components, windows.offerContact));
  return parts.join(`\n${rule}\n\n`);
}
