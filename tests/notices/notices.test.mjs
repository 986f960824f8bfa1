// The third-party notices: the built file names every library the programs
// link (read here with objdump, apart from the generator's own reading) and
// every package the built page holds; the generator refuses what it cannot
// give a licence for, and carries a Windows build's sources and offer.

import assert from "node:assert/strict";
import { execFile, execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";

const buildDir = process.env.SONDREL_BUILD_DIR ?? join(import.meta.dirname, "..", "..", "build");
const generator = join(import.meta.dirname, "..", "..", "packaging", "notices", "make_notices.mjs");
const rule = `\n${"=".repeat(72)}\n\n`;

// The entries of a notices text, each with its head lines and its whole text.
function entries(text) {
  return text
    .split(rule)
    .slice(1)
    .map((entry) => ({ head: entry.trim().split("\n\n")[0].split("\n"), text: entry }));
}

describe("the built notices", () => {
  const notices = readFileSync(join(buildDir, "bin", "THIRD-PARTY-NOTICES.txt"), "utf8");
  const files = new Set(
    entries(notices).flatMap(({ head }) =>
      head.filter((line) => line.startsWith("File: ")).map((line) => line.slice(6).split(/[ ,]/)[0]),
    ),
  );

  for (const program of ["sondrel", "sondrel-server", "sondrel-cli"]) {
    it(`name every library ${program} links`, () => {
      const headers = execFileSync("objdump", ["--private-headers", join(buildDir, "bin", program)], {
        encoding: "utf8",
        maxBuffer: 16 << 20,
      });
      const needed = [...headers.matchAll(/^\s+NEEDED\s+(\S+)$/gm)].map((match) => match[1]);
      assert.ok(needed.includes("libc.so.6"), `read ${program}'s dynamic section`);
      assert.deepEqual(needed.filter((name) => !files.has(name)), []);
    });
  }

  it("give each package the page holds with its licence text", () => {
    const held = JSON.parse(readFileSync(join(buildDir, "page-packages.json"), "utf8"));
    // Code, style sheets and fonts all count as held.
    for (const name of ["preact", "lucide", "simple-icons", "@fontsource/manrope", "@fontsource/ibm-plex-mono"]) {
      assert.ok(held.some((found) => found.name === name), `${name} is held`);
    }
    const byHead = new Map(entries(notices).map((entry) => [entry.head[0], entry]));
    for (const { name, version } of held) {
      const entry = byHead.get(`Package: ${name} ${version} (npm), built into the page`);
      assert.ok(entry, `${name} ${version} has an entry`);
      assert.match(entry.text, /Permission|LICENSE|Open Font License|CC0/, `${name}'s licence text`);
    }
  });

  it("start with Sondrel's own licence", () => {
    assert.match(notices.split(rule)[0], /GNU General Public License[\s\S]*version 3[\s\S]*later\s+version/);
  });
});

describe("the notices generator", () => {
  let work;
  before(() => (work = mkdtempSync(join(tmpdir(), "sondrel-notices-"))));
  after(() => rmSync(work, { recursive: true, force: true }));

  const write = (path, text) => {
    mkdirSync(join(work, path, ".."), { recursive: true });
    writeFileSync(join(work, path), text);
    return join(work, path);
  };
  const generate = (args) =>
    new Promise((resolve) =>
      execFile(
        "node",
        [generator, "--out", join(work, "NOTICES.txt"), "--version", "9.9.9", ...args],
        (error, _, stderr) => resolve({ code: error ? error.code : 0, stderr }),
      ),
    );

  // A page of one package with a licence file.
  const pageList = () => {
    write("node_modules/tiny/package.json", JSON.stringify({ name: "tiny", version: "1.0.0", license: "MIT" }));
    write("node_modules/tiny/LICENSE", "Permission is hereby granted, to tiny.");
    const listed = [{ name: "tiny", version: "1.0.0", folder: join(work, "node_modules/tiny") }];
    return write("page-packages.json", JSON.stringify(listed));
  };

  it("refuses a page package without a licence file", async () => {
    write("node_modules/bare/package.json", JSON.stringify({ name: "bare", version: "2.0.0", license: "MIT" }));
    const listed = [{ name: "bare", version: "2.0.0", folder: join(work, "node_modules/bare") }];
    const list = write("bare.json", JSON.stringify(listed));
    const { code, stderr } = await generate(["--page-packages", list]);
    assert.equal(code, 1);
    assert.match(stderr, /bare 2\.0\.0 has no licence file/);
  });

  describe("with a Windows build's components", () => {
    const ffmpeg = {
      name: "FFmpeg",
      version: "5.1.6",
      licence: "LGPL-2.1-or-later",
      files: ["avcodec-59.dll", "avutil-57.dll"],
      source: {
        package: "ffmpeg",
        version: "7:5.1.6-0+deb12u1",
        url: "https://deb.debian.org/debian/pool/main/f/ffmpeg/",
      },
      buildOptions: ["--disable-programs", "--enable-decoder=aac"],
      licenceFiles: ["COPYING.LGPLv2.1"],
    };
    const lame = {
      name: "LAME",
      version: "3.100",
      licence: "LGPL-2.0-or-later",
      files: ["libmp3lame-0.dll"],
      source: { package: "lame", version: "3.100-6", shipped: "source/lame_3.100.orig.tar.gz" },
      licenceFiles: ["COPYING.lame"],
    };
    const folder = (...dlls) => {
      const bin = join(work, `bin-${dlls.join("-")}`);
      mkdirSync(bin, { recursive: true });
      for (const dll of ["sondrel.exe", ...dlls]) writeFileSync(join(bin, dll), "");
      return bin;
    };
    const components = (described) => {
      write("COPYING.LGPLv2.1", "GNU LESSER GENERAL PUBLIC LICENSE, Version 2.1");
      write("COPYING.lame", "GNU LIBRARY GENERAL PUBLIC LICENSE, Version 2");
      return write("components.json", JSON.stringify(described));
    };
    const windows = (described, bin) => [
      ...["--page-packages", pageList()],
      ...["--windows-components", components(described), "--dlls-beside", bin],
    ];

    const withOffer = (...components) => ({ offerContact: "x", components });
    const lameWithoutVersion = { ...lame, source: { package: "lame", shipped: "s.tar" } };
    for (const [fault, described, dlls, message] of [
      ["a DLL no component names", withOffer(lame), ["libmp3lame-0.dll", "zlib1.dll"], /no component names zlib1\.dll/],
      ["a component whose DLL is not there", withOffer(ffmpeg), ["avcodec-59.dll"], /FFmpeg names avutil-57\.dll, which/],
      ["unshipped source without a contact", { components: [ffmpeg] }, ["avcodec-59.dll", "avutil-57.dll"], /FFmpeg ships no/],
      ["a component without its source version", withOffer(lameWithoutVersion), ["libmp3lame-0.dll"], /version of LAME/],
    ]) {
      it(`refuses ${fault}`, async () => {
        const { code, stderr } = await generate(windows(described, folder(...dlls)));
        assert.equal(code, 1);
        assert.match(stderr, message);
      });
    }

    it("gives each DLL with its source, build options and licence, and offers unshipped sources", async () => {
      const described = { offerContact: "Sondrel developers, packages@sondrel.app", components: [ffmpeg, lame] };
      const bin = folder("AVCODEC-59.DLL", "avutil-57.dll", "libmp3lame-0.dll");
      const { code, stderr } = await generate(windows(described, bin));
      assert.equal(code, 0, stderr);
      const text = readFileSync(join(work, "NOTICES.txt"), "utf8");
      const [head, ffmpegEntry, lameEntry, tinyEntry, offer] = text.split(rule);
      assert.match(head, /^Sondrel 9\.9\.9: licence and third-party notices\n/);
      assert.deepEqual(ffmpegEntry.trim().split("\n\n")[0].split("\n"), [
        "Library: FFmpeg 5.1.6",
        "File: avcodec-59.dll, beside the programs",
        "File: avutil-57.dll, beside the programs",
        "Licence: LGPL-2.1-or-later",
        "Source: Debian source package ffmpeg 7:5.1.6-0+deb12u1, https://deb.debian.org/debian/pool/main/f/ffmpeg/",
        "Source: on request, under the written offer at the end of this file",
        "Build options: --disable-programs --enable-decoder=aac",
      ]);
      assert.match(ffmpegEntry, /COPYING\.LGPLv2\.1:\n\nGNU LESSER GENERAL PUBLIC LICENSE, Version 2\.1\n/);
      assert.match(lameEntry, /^Source in this folder: source\/lame_3\.100\.orig\.tar\.gz$/m);
      assert.match(tinyEntry, /^Package: tiny 1\.0\.0 \(npm\), built into the page\nLicence: MIT\n/);
      assert.match(offer, /^Written offer\n/);
      assert.match(offer, /packages@sondrel\.app/);
      assert.match(offer, /FFmpeg 5\.1\.6, from ffmpeg 7:5\.1\.6-0\+deb12u1/);
      assert.doesNotMatch(offer, /LAME/);
    });
  });
});
