// The page's queue mirror against sondrel-server: it follows a real download
// of a three-track album from the queue's events alone and ends equal to the
// core's snapshot; one that loses an event catches up through a snapshot.
// The queue the server left behind is the one sondrel-cli get finds.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createServer } from "node:http";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { promisify } from "node:util";
import { albumPage, albumPath, albumUrl, titles } from "./apple_album_fixture.mjs";
import { placeEngine } from "./fake_engine.mjs";
import { appEnv, binDir, startApp } from "./harness.mjs";
import { loadPageModules } from "./page_modules.mjs";
import { makeTone } from "./tone.mjs";

// Every outside service answers here: the album page, and 404 for the rest.
async function startFixture() {
  const server = createServer((request, response) => {
    if (request.url === albumPath) {
      response.writeHead(200, { "content-type": "text/html" });
      return response.end(albumPage());
    }
    response.writeHead(404, { "content-type": "text/plain" });
    response.end("no fixture");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${server.address().port}`;
  return { base, close: () => new Promise((resolve) => server.close(resolve)) };
}

// The stand-in engine, handing out a one-second tone.
function installFakeEngine(data) {
  const audio = join(data, "tone.m4a");
  makeTone(audio, 1, ["-c:a", "aac", "-b:a", "64k"]);
  // Progress lines further apart than the core gathers changes, so that
  // each comes as its own event and one of them can be lost.
  placeEngine(data, { conf: `source=${audio}\nticks=6\nevery=0.4\n` });
}

// Reads the server-sent events of `url`, calling onEvent(name, payload);
// answers once the stream is open, with the function that ends it.
async function followEvents(url, onEvent) {
  const stop = new AbortController();
  const response = await fetch(`${url}events`, { signal: stop.signal });
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  (async () => {
    let buffered = "";
    try {
      for (;;) {
        const { value, done } = await reader.read();
        if (done) return;
        buffered += decoder.decode(value, { stream: true });
        let end;
        while ((end = buffered.indexOf("\n\n")) >= 0) {
          const block = buffered.slice(0, end);
          buffered = buffered.slice(end + 2);
          const field = (name) =>
            block.split("\n").find((line) => line.startsWith(`${name}: `))?.slice(name.length + 2);
          const name = field("event");
          if (name) onEvent(name, JSON.parse(field("data")));
        }
      }
    } catch {
      // Ended by stop().
    }
  })();
  return () => stop.abort();
}

async function waitFor(condition, what, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

describe("queue events", () => {
  let fixture, app, page, stopEvents;
  const hosts = {};

  before(async () => {
    fixture = await startFixture();
    for (const host of ["music.apple.com", "music.youtube.com", "www.youtube.com", "lrclib.net",
      "api.github.com", "github.com", "open.spotify.com", "api-partner.spotify.com"])
      hosts[host] = fixture.base;
    page = await loadPageModules({
      "api/transport": ["useBridgeAt"],
      "api/commands": ["openLink", "enqueue", "queueSnapshot"],
      "state/core/queue": ["QueueMirror"],
    });
    app = await startApp({ hosts, prepare: installFakeEngine });
    page.useBridgeAt(app.url);
  });

  after(async () => {
    stopEvents?.();
    await app?.stop();
    await fixture?.close();
  });

  it("rebuild the queue from the changes alone, or catch up after losing one", async () => {
    const snapshots = { whole: 0, lossy: 0 };
    const counted = (name) => () => {
      snapshots[name] += 1;
      return page.queueSnapshot();
    };
    const whole = new page.QueueMirror(counted("whole"));
    const lossy = new page.QueueMirror(counted("lossy"));
    let queueEvents = 0;
    stopEvents = await followEvents(app.url, (name, payload) => {
      if (name !== "queue") return;
      queueEvents += 1;
      whole.receive(payload);
      // The fourth change never reaches this one.
      if (queueEvents !== 4) lossy.receive(payload);
    });
    await Promise.all([whole.refresh(), lossy.refresh()]);

    const opened = await page.openLink({ text: albumUrl });
    assert.equal(opened.tracks.length, 3);
    const sources = Object.fromEntries(
      opened.tracks.map((track) => [track.id, `https://www.youtube.com/watch?v=${track.id}`]),
    );
    const counts = await page.enqueue({
      source: opened.key,
      title: opened.title,
      tracks: opened.tracks,
      sources,
    });
    assert.deepEqual(counts, { queued: 3, skipped: 0 });

    const settled = (mirror) =>
      mirror.batches().length === 1 &&
      mirror.batches()[0].done &&
      mirror.items().every((item) => item.state === "done");
    await waitFor(() => settled(whole) && settled(lossy), "the downloads");
    const final = await page.queueSnapshot();
    await waitFor(
      () => whole.coreVersion === final.version && lossy.coreVersion === final.version,
      "the last change",
    );

    for (const [name, mirror] of [["whole", whole], ["lossy", lossy]]) {
      assert.equal(mirror.coreVersion, final.version, name);
      assert.deepEqual(mirror.batches(), final.value.batches, name);
      assert.deepEqual(mirror.items(), final.value.items, name);
      assert.deepEqual(Object.fromEntries(mirror.library), final.value.library, name);
    }
    assert.ok(queueEvents > 6, `only ${queueEvents} changes`);
    assert.equal(snapshots.whole, 1);
    assert.equal(snapshots.lossy, 2);
    assert.deepEqual(
      final.value.items.map((item) => [item.track.title, item.state, item.matchedBy]),
      titles.map((title) => [title, "done", "given"]),
    );
  });

  it("leaves its queue to sondrel-cli get on the same data folder", async () => {
    stopEvents?.();
    await app.stop({ keepData: true });
    const { stdout } = await promisify(execFile)(join(binDir, "sondrel-cli"), ["get", albumUrl], {
      env: appEnv(app.data),
    });
    const lines = stdout.trim().split("\n");
    assert.equal(lines.length, 3, stdout);
    lines.forEach((line, i) => {
      assert.match(line, /^skipped {2}/);
      // The saved file, then what it was made from.
      assert.ok(line.includes(`Old Band - ${titles[i]}.mp3  from `), line);
    });
  });
});
