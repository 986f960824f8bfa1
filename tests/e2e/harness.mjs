// What every end-to-end test starts from: sondrel-server on a fresh data
// folder whose endpoints.json sends Spotify to a loopback fixture server, and
// Debian's Chromium driven by playwright-core (no browser download).

import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "..", "..");
const require = createRequire(join(root, "page", "package.json"));
const { chromium } = require("playwright-core");

export const binDir = process.env.SONDREL_BIN_DIR ?? join(root, "build", "bin");

const spotifyFixtures = join(root, "tests", "fixtures", "spotify");
const fixtureJson = (name) => JSON.parse(readFileSync(join(spotifyFixtures, name), "utf8"));

function embedHtml(document) {
  return (
    '<!DOCTYPE html><html><body><script id="__NEXT_DATA__" type="application/json">' +
    JSON.stringify(document) +
    "</script></body></html>"
  );
}

// Spotify's embed pages and persisted queries, answered from the fixtures;
// `delays` holds an answer back by path (milliseconds); `requests` lists the
// paths asked for, in order.
export async function startSpotifyFixture({ embeds = {}, queries = {}, delays = {} } = {}) {
  const requests = [];
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    requests.push(url.pathname);
    const delay = delays[url.pathname];
    if (delay) await new Promise((resolve) => setTimeout(resolve, delay));
    const embed = embeds[url.pathname];
    if (embed) {
      response.writeHead(200, { "content-type": "text/html" });
      return response.end(embedHtml(fixtureJson(embed)));
    }
    if (url.pathname === "/pathfinder/v1/query") {
      const answer = queries[url.searchParams.get("operationName")];
      if (answer) {
        response.writeHead(200, { "content-type": "application/json" });
        return response.end(JSON.stringify(fixtureJson(answer)));
      }
    }
    response.writeHead(404, { "content-type": "text/plain" });
    response.end("no fixture");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return { base, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

// Every outside service the app talks to. Those a test does not stand in for
// are sent to a closed port, so that no test reaches the internet even when
// it starts work (a download, the engine's install) it does not look at.
export const outsideHosts = [
  "open.spotify.com", "api-partner.spotify.com", "open.spotifycdn.com", "spotify.link",
  "music.apple.com", "geo.music.apple.com", "itunes.apple.com", "embed.music.apple.com", "apple.co",
  "music.youtube.com", "www.youtube.com", "api.github.com", "github.com", "lrclib.net",
  // The update manifest's host as built by default.
  "sondrel.app",
];
const refused = "http://127.0.0.1:9";

// The endpoints.json of a test: `hosts` to their fixtures, the rest refused.
export function routedHosts(hosts = {}) {
  return { ...Object.fromEntries(outsideHosts.map((host) => [host, refused])), ...hosts };
}

// The environment of the app's executables on a data folder.
export function appEnv(data, env = {}) {
  return {
    ...process.env,
    SONDREL_DATA_DIR: data,
    SONDREL_DOWNLOAD_DIR: join(data, "Music"),
    ...env,
  };
}

// Starts sondrel-server (or `program`, a copy of it); `hosts` maps outside
// host names to fixture bases, `prepare` may lay files into the data folder
// before the start and `env` adds variables. output() is what the process has
// printed so far. stop() ends the server and removes the folder unless told
// to keep it. With `movableClock`, the server is the test build whose clock
// advance(ms) puts forward.
export async function startApp({ hosts = {}, prepare, env = {}, program, movableClock = false } = {}) {
  const data = mkdtempSync(join(tmpdir(), "sondrel-e2e-"));
  writeFileSync(join(data, "endpoints.json"), JSON.stringify(routedHosts(hosts)));
  await prepare?.(data);
  const server = movableClock ? "sondrel-server-clock-test" : "sondrel-server";
  const child = spawn(program ?? join(binDir, server), [], {
    env: appEnv(data, env),
    stdio: [movableClock ? "pipe" : "ignore", "pipe", "inherit"],
  });
  let seen = "";
  const url = await new Promise((resolve, reject) => {
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const line = seen.split("\n");
      if (line.length > 1) resolve(line[0].trim());
    });
    child.once("exit", (code) => reject(new Error(`sondrel-server ended with ${code}`)));
  });
  const stop = async ({ keepData = false } = {}) => {
    if (child.exitCode === null) {
      const ended = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await ended;
    }
    if (!keepData) rmSync(data, { recursive: true, force: true });
  };
  const advance = (ms) => child.stdin.write(`advance ${ms}\n`);
  return { url, data, stop, output: () => seen, advance };
}

export async function launchBrowser({ args = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), "sondrel-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    // A fixed platform preference, so that the "system" theme is dark.
    colorScheme: "dark",
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      ...args,
    ],
  });
  const close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// A loopback server that knows nothing: every outside host sent to it gets a
// 404, so a test that needs none of them cannot reach past this machine.
export async function startNowhere(extraHosts = []) {
  const server = createServer((request, response) => {
    request.resume();
    response.writeHead(404, { "content-type": "text/plain" });
    response.end("nothing here");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  const hosts = Object.fromEntries([...outsideHosts, ...extraHosts].map((host) => [host, base]));
  return { hosts, close: () => new Promise((resolve) => server.close(resolve)) };
}
