// The Windows installer, built from a stand-in program folder and run under
// Wine in a fresh prefix of its own: a silent per-user install with its
// Start-menu entry and its entry under Settings > Apps, the installed program
// running from the install folder, a passive install that asks nothing, and
// an uninstall that takes the program and leaves the user's settings,
// history, music and own files where they were.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";
import { startDesktopSession } from "./desktop_session.mjs";

const run = promisify(execFile);
const root = join(import.meta.dirname, "..", "..");
const version = readFileSync(join(root, "CMakeLists.txt"), "utf8").match(/project\(sondrel VERSION ([\d.]+)/)[1];
const uninstallKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\app.sondrel.Sondrel";

let work, prefix, setup, session, env;

// Runs a Windows program and waits for every Wine process it left, as the
// uninstaller copies itself away and goes on after its first process ended.
async function wine(args, { display = false } = {}) {
  const options = { env: display ? { ...env, ...session.env, ...wineOnly() } : env, timeout: 180000 };
  const done = await run("wine", args, options);
  await run("wineserver", ["-w"], options);
  return done.stdout.replaceAll("\r", "");
}
const wineOnly = () => ({ WINEPREFIX: prefix, WINEDEBUG: "-all", WINEDLLOVERRIDES: "mscoree,mshtml=" });

// The prefix's one user folder.
function profile() {
  const users = join(prefix, "drive_c", "users");
  const name = readdirSync(users).find((entry) => entry !== "Public");
  return join(users, name);
}
const programFolder = () => join(profile(), "AppData", "Local", "Programs", "Sondrel");
const shortcut = () =>
  join(profile(), "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs", "Sondrel.lnk");

async function registered() {
  try {
    return await wine(["reg", "query", uninstallKey]);
  } catch {
    return null;
  }
}

// Every file below `folder` with its contents.
function snapshot(folder) {
  const files = {};
  for (const entry of readdirSync(folder, { recursive: true, withFileTypes: true })) {
    if (entry.isFile()) {
      const path = join(entry.parentPath, entry.name);
      files[path.slice(folder.length)] = readFileSync(path, "utf8");
    }
  }
  return files;
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), "sondrel-installer-"));
  prefix = join(work, "prefix");
  env = { ...process.env, ...wineOnly() };
  delete env.DISPLAY;
  const payload = join(work, "bin");
  mkdirSync(join(payload, "licenses"), { recursive: true });
  await run("x86_64-w64-mingw32-gcc", [
    "-O2", "-s", `-DSTAND_IN_VERSION="${version}"`,
    "-o", join(payload, "sondrel-cli.exe"),
    join(root, "tests", "support", "windows", "stand_in_program.c"),
  ]);
  cpSync(join(payload, "sondrel-cli.exe"), join(payload, "sondrel.exe"));
  writeFileSync(join(payload, "licenses", "THIRD-PARTY-NOTICES.txt"), "notices\n");
  setup = join(work, `sondrel-${version}-windows-x86_64-setup.exe`);
  await run(join(root, "scripts", "windows-installer"), [payload, setup]);
});

after(async () => {
  await run("wineserver", ["-k"], { env }).catch(() => {});
  await session?.stop();
  rmSync(work, { recursive: true, force: true });
});

describe("the Windows installer under Wine", () => {
  it("installs silently for the user, with a Start-menu entry and an uninstaller listed", async () => {
    await wine([setup, "/S"]);
    for (const name of ["sondrel.exe", "sondrel-cli.exe", "licenses/THIRD-PARTY-NOTICES.txt", "sondrel.ico", "uninstall.exe"]) {
      assert.ok(existsSync(join(programFolder(), name)), name);
    }
    assert.ok(existsSync(shortcut()), "Start-menu shortcut");
    const key = await registered();
    assert.match(key, /DisplayName\s+REG_SZ\s+Sondrel\n/);
    assert.match(key, new RegExp(`DisplayVersion\\s+REG_SZ\\s+${version.replaceAll(".", "\\.")}\\n`));
    assert.match(key, /UninstallString\s+REG_SZ\s+"C:\\users\\[^\\]+\\AppData\\Local\\Programs\\Sondrel\\uninstall\.exe"\n/);
    assert.match(key, /QuietUninstallString\s+REG_SZ\s+".*\\uninstall\.exe" \/S\n/);
  });

  it("leaves a program that runs from the install folder", async () => {
    assert.equal((await wine([join(programFolder(), "sondrel-cli.exe"), "--version"])).trim(), version);
  });

  it("uninstalls the program and its entries, and nothing of the user's", async () => {
    const roaming = join(profile(), "AppData", "Roaming", "app.sondrel.Sondrel");
    const local = join(profile(), "AppData", "Local", "app.sondrel.Sondrel");
    const music = join(profile(), "Music", "Night Songs");
    for (const [folder, file, text] of [
      [roaming, "settings.json", '{"format":"flac"}\n'],
      [roaming, "queue.json", '{"batches":[]}\n'],
      [local, "Browser/Local State", "{}\n"],
      [music, "01 - Night Songs.mp3", "audio\n"],
    ]) {
      mkdirSync(join(folder, file, ".."), { recursive: true });
      writeFileSync(join(folder, file), text);
    }
    const kept = [roaming, local, music].map(snapshot);
    // A file of the user's own in the program folder stays too.
    writeFileSync(join(programFolder(), "my notes.txt"), "mine\n");

    await wine([join(programFolder(), "uninstall.exe"), "/S"]);

    assert.deepEqual(readdirSync(programFolder()), ["my notes.txt"]);
    assert.ok(!existsSync(shortcut()), "Start-menu shortcut removed");
    assert.equal(await registered(), null);
    assert.deepEqual([roaming, local, music].map(snapshot), kept);
  });

  it("installs in passive mode without a question, and again over an installed copy", async () => {
    rmSync(join(programFolder(), "my notes.txt"));
    session = await startDesktopSession();
    await wine([setup, "/passive"], { display: true });
    assert.equal((await wine([join(programFolder(), "sondrel-cli.exe"), "--version"])).trim(), version);
    await wine([setup, "/passive"], { display: true });
    assert.ok(existsSync(shortcut()), "Start-menu shortcut");
    await wine([join(programFolder(), "uninstall.exe"), "/S"]);
    assert.ok(!existsSync(programFolder()), "program folder removed once empty");
  });
});
