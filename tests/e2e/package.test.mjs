// The .deb from `make package`: its control data and contents, installed and
// removed with dpkg in an empty root, and lintian's verdict.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";
import { binDir } from "./harness.mjs";

const run = promisify(execFile);
const root = join(import.meta.dirname, "..", "..");
const big = { maxBuffer: 64 * 1024 * 1024 };

describe("the .deb", () => {
  let out, deb, info, contents, version;

  before(async () => {
    out = mkdtempSync(join(tmpdir(), "sondrel-deb-"));
    deb = (await run("bash", [join(root, "scripts", "package"), out], big)).stdout.trim();
    info = (await run("dpkg-deb", ["--info", deb])).stdout;
    contents = (await run("dpkg-deb", ["--contents", deb], big)).stdout;
    version = (await run(join(binDir, "sondrel-cli"), ["--version"])).stdout.trim();
  });
  after(() => rmSync(out, { recursive: true, force: true }));

  const field = (name) => info.match(new RegExp(`^ ${name}: (.*)$`, "m"))?.[1];

  it("names the package, its version and its architecture", async () => {
    const arch = (await run("dpkg", ["--print-architecture"])).stdout.trim();
    assert.equal(field("Package"), "sondrel");
    assert.equal(field("Version"), version);
    assert.equal(field("Architecture"), arch);
    assert.ok(deb.endsWith(`sondrel_${version}_${arch}.deb`), deb);
  });

  it("depends on the shared libraries the programs link, with versions", () => {
    const depends = field("Depends").split(", ").map((entry) => entry.split(" ")[0]);
    for (const library of ["libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libcurl4", "libavcodec59"]) {
      assert.ok(depends.includes(library), `${library} in ${depends}`);
    }
    assert.match(field("Depends"), /libc6 \(>= [\d.]+\)/);
  });

  it("lays out the install tree under /usr, owned by root", () => {
    const lines = contents.trim().split("\n");
    for (const line of lines) {
      assert.match(line, /^[-dl]\S+ root\/root /, line);
      assert.match(line, / \.\/(usr\/.*)?$| \.\/usr\/\S+ -> \S+$/, line);
    }
    const paths = lines.map((line) => line.slice(line.indexOf(" ./") + 1));
    for (const path of [
      "./usr/lib/sondrel/sondrel",
      "./usr/lib/sondrel/sondrel-server",
      "./usr/lib/sondrel/sondrel-cli",
      "./usr/bin/sondrel -> ../lib/sondrel/sondrel",
      "./usr/share/applications/app.sondrel.Sondrel.desktop",
      "./usr/share/metainfo/app.sondrel.Sondrel.metainfo.xml",
      "./usr/share/icons/hicolor/scalable/apps/app.sondrel.Sondrel.svg",
      "./usr/share/icons/hicolor/256x256/apps/app.sondrel.Sondrel.png",
      "./usr/share/man/man1/sondrel.1.gz",
      "./usr/share/doc/sondrel/copyright",
      "./usr/share/doc/sondrel/changelog.gz",
      "./usr/lib/sondrel/THIRD-PARTY-NOTICES.txt",
      // Debian's own copy of the GPL, from base-files.
      "./usr/lib/sondrel/LICENSE -> ../../share/common-licenses/GPL-3",
    ]) {
      assert.ok(paths.includes(path), path);
    }
  });

  it("names the licences of our files and of every package the page embeds", async () => {
    const script = 'dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/doc/sondrel/copyright';
    const copyright = (await run("bash", ["-c", script, "copyright", deb], big)).stdout;
    assert.match(copyright, /^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\/$/m);
    assert.match(copyright, /^Files: \*\nCopyright: .*\nLicense: GPL-3\+$/m);
    const held = JSON.parse(readFileSync(join(binDir, "..", "page-packages.json"), "utf8"));
    for (const { name } of held) {
      assert.match(copyright, new RegExp(`^Files: page/node_modules/${name}/\\*$`, "m"), name);
    }
  });

  it("installs into an empty root, runs from there and is removed without a trace", async () => {
    const target = mkdtempSync(join(tmpdir(), "sondrel-root-"));
    try {
      const admin = join(target, "var", "lib", "dpkg");
      for (const folder of ["info", "updates", "triggers"]) {
        mkdirSync(join(admin, folder), { recursive: true });
      }
      writeFileSync(join(admin, "status"), "");
      // The empty root has none of the libraries; this machine's serve.
      const dpkg = (...args) => run("dpkg", [`--root=${target}`, "--force-depends", ...args]);
      await dpkg("--install", deb);
      const cli = join(target, "usr", "lib", "sondrel", "sondrel-cli");
      assert.equal((await run(cli, ["--version"], { cwd: "/" })).stdout.trim(), version);
      const viaLink = join(target, "usr", "bin", "sondrel");
      assert.equal((await run(viaLink, ["--version"], { cwd: "/" })).stdout.trim(), version);
      const entry = readFileSync(
        join(target, "usr", "share", "applications", "app.sondrel.Sondrel.desktop"),
        "utf8",
      );
      assert.match(entry, /^Exec=\/usr\/bin\/sondrel %u$/m);
      await dpkg("--purge", "sondrel");
      const left = await run("find", [target, "-not", "-type", "d", "-not", "-path", `${admin}/*`]);
      assert.equal(left.stdout.trim(), "");
    } finally {
      rmSync(target, { recursive: true, force: true });
    }
  });

  it("has no errors by lintian", async () => {
    const { stdout } = await run("lintian", ["--fail-on", "error", "--tag-display-limit", "0", deb], big)
      .catch((failure) => assert.fail(`lintian:\n${failure.stdout}${failure.stderr}`));
    // Warnings stay visible in the test's output.
    for (const line of stdout.trim().split("\n").filter(Boolean)) console.log(`# ${line}`);
  });
});
