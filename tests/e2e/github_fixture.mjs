// GitHub's release lookup and release files, as the engine manager reads
// them: yt-dlp's latest release with its checksum list and the stand-in
// engine as the asset, and QuickJS-ng's pinned release with the stand-in
// runtime and the digest GitHub publishes for it. The test decides when the
// lookup answers and how far the engine's download gets.

import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { arch } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const support = join(dirname(fileURLToPath(import.meta.url)), "..", "support");
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

export const engineTag = "2026.11.01";
export const runtimeTag = "v0.17.0";
const linuxRuntimeAsset = `qjs-linux-${arch() === "arm64" ? "aarch64" : "x86_64"}`;

// The stand-in engine, grown by a trailing comment to a size whose progress
// shows in megabytes; the shell stops reading before it.
export function paddedEngine(megabytes) {
  const script = readFileSync(join(support, "fake-yt-dlp"));
  const size = Math.round(megabytes * 1048576);
  const padding = Buffer.alloc(Math.max(0, size - script.length - 2), "#");
  return Buffer.concat([script, Buffer.from("\n#"), padding]);
}

// A promise the test resolves when it wants the fixture to go on.
function gate() {
  let open;
  const opened = new Promise((resolve) => (open = resolve));
  return { opened, open };
}

// `engine` is the asset's bytes, published as `engineAsset`, and `runtime`
// the runtime's, as `runtimeAsset` (Linux's by default). `failing` answers the
// checksum list with 404 until `heal()`. `holdLookup` keeps the latest-release answer back until
// `answerLookup()`; `holdAsset` sends the asset's first half (slowly) and the
// rest only after `finishAsset()`.
export async function startGitHubFixture({
  engine = paddedEngine(3.5),
  engineAsset = "yt-dlp_linux",
  runtime = readFileSync(join(support, "fake-qjs")),
  runtimeAsset = linuxRuntimeAsset,
  failing = false,
} = {}) {
  // Another system's asset is listed too, and must not be taken.
  const otherAsset = engineAsset === "yt-dlp.exe" ? "yt-dlp_linux" : "yt-dlp.exe";
  const requests = [];
  let lookup = gate();
  let asset = gate();
  let held = { lookup: false, asset: false };
  const engineFiles = `/yt-dlp/yt-dlp/releases/download/${engineTag}/`;

  const answers = {
    [`/repos/yt-dlp/yt-dlp/releases/latest`]: async (response) => {
      if (held.lookup) await lookup.opened;
      json(response, { tag_name: engineTag });
    },
    [`${engineFiles}SHA2-256SUMS`]: (response) => {
      if (failing) return notFound(response);
      response.writeHead(200, { "content-type": "text/plain" });
      response.end(`${sha256(Buffer.from("other"))}  ${otherAsset}\n${sha256(engine)}  ${engineAsset}\n`);
    },
    [`${engineFiles}${engineAsset}`]: async (response) => {
      response.writeHead(200, {
        "content-type": "application/octet-stream",
        "content-length": String(engine.length),
      });
      // The host reports progress as data comes, at most every 200 ms: the
      // last bytes of the first half come late enough to be reported.
      const half = Math.floor(engine.length / 2);
      response.write(engine.subarray(0, half - 100));
      await new Promise((resolve) => setTimeout(resolve, 400));
      response.write(engine.subarray(half - 100, half));
      if (held.asset) await asset.opened;
      response.end(engine.subarray(half));
    },
    [`/repos/quickjs-ng/quickjs/releases/tags/${runtimeTag}`]: (response) =>
      json(response, {
        tag_name: runtimeTag,
        assets: [{ name: runtimeAsset, digest: `sha256:${sha256(runtime)}` }],
      }),
    [`/quickjs-ng/quickjs/releases/download/${runtimeTag}/${runtimeAsset}`]: (response) => {
      response.writeHead(200, { "content-type": "application/octet-stream" });
      response.end(runtime);
    },
  };

  const server = createServer(async (request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    requests.push(path);
    const answer = answers[path];
    if (!answer) return notFound(response);
    await answer(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return {
    hosts: { "api.github.com": base, "github.com": base },
    requests,
    hold({ lookup: holdLookup = false, asset: holdAsset = false } = {}) {
      held = { lookup: holdLookup, asset: holdAsset };
      lookup = gate();
      asset = gate();
    },
    answerLookup: () => lookup.open(),
    finishAsset: () => asset.open(),
    heal: () => (failing = false),
    close() {
      lookup.open();
      asset.open();
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

function json(response, value) {
  response.writeHead(200, { "content-type": "application/json" });
  response.end(JSON.stringify(value));
}

function notFound(response) {
  response.writeHead(404, { "content-type": "text/plain" });
  response.end("Not Found");
}
