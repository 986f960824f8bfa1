// A user's desktop session in miniature for the desktop app: a virtual
// display (Xvfb) and a private D-Bus session bus, both ended by stop().

import { execFile, spawn } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const at = seen.indexOf("\n");
      if (at >= 0) resolve(seen.slice(0, at).trim());
    });
    child.once("exit", (code) => reject(new Error(`${what} ended with ${code}`)));
  });
}

async function end(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGTERM");
  await ended;
}

export async function waitFor(check, what, timeoutMs = 20000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

export async function startDesktopSession() {
  const xvfb = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1280x900x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const stop = async () => {
    await end(bus);
    await end(xvfb);
  };
  try {
    const display = `:${await firstLine(xvfb, "Xvfb")}`;
    const address = await firstLine(bus, "dbus-daemon");
    const env = { ...process.env, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: address };
    delete env.WAYLAND_DISPLAY;
    const tool = (file, args) => run(file, args, { env }).then((done) => done.stdout);
    return {
      env,
      display,
      stop,
      // Top-level windows titled `title`, as X window ids.
      windows: async (title) => {
        const tree = await tool("xwininfo", ["-root", "-tree"]);
        return [...tree.matchAll(/^\s+(0x[0-9a-f]+) "([^"]*)"/gm)]
          .filter((match) => match[2] === title)
          .map((match) => match[1]);
      },
      windowClass: async (id) => {
        const line = await tool("xprop", ["-id", id, "WM_CLASS"]);
        return [...line.matchAll(/"([^"]*)"/g)].map((match) => match[1]);
      },
      busNameOwned: async (name) => {
        const answer = await tool("gdbus", [
          "call", "--session", "--dest", "org.freedesktop.DBus",
          "--object-path", "/org/freedesktop/DBus",
          "--method", "org.freedesktop.DBus.NameHasOwner", name,
        ]);
        return answer.includes("true");
      },
      screenshot: (file) =>
        tool("ffmpeg", [
          "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x900",
          "-i", display, "-frames:v", "1", file,
        ]),
    };
  } catch (error) {
    await stop();
    throw error;
  }
}
