// The self-test's scenarios, chosen by the prefix of their text: open a link,
// match, download, play, reveal a folder, fetch a page, check for updates,
// switch the theme. Each runs against the page's real player, queue and core;
// `ms` counts from the scenario's start unless a result says otherwise.

import type {
  Batch,
  CataloguePage,
  EngineState,
  EnqueueCounts,
  FetchProbe,
  QueueItem,
  SourceMatch,
  Track,
} from "../api/records";
import type { FoundUpdate } from "../state/app/update";
import type { PlayerEntry } from "../state/playback/player";
import type { RevealBatch } from "../state/window/reveal";
import { errorText } from "./self_test";

// The player as the scenarios drive and read it.
export interface ScenarioPlayer {
  readonly playing: boolean;
  readonly time: number;
  readonly duration: number;
  readonly error: string | null;
  readonly preview: boolean;
  readonly current: PlayerEntry | undefined;
  play(entries: PlayerEntry[], startIndex: number): Promise<void>;
  playTracks(tracks: readonly Track[], start?: number): Promise<void>;
  seek(seconds: number): void;
  toggle(want?: boolean): void;
}

export interface ScenarioDeps {
  openLink(text: string): Promise<CataloguePage>;
  player: ScenarioPlayer;
  onNotice(listener: (message: string) => void): () => void;
  revealBatch(batch: RevealBatch & { title: string; createdAt: number; done: boolean }): Promise<void>;
  fetchProbe(url: string, headers: Record<string, string>): Promise<FetchProbe>;
  updates: {
    check(): Promise<FoundUpdate | null>;
    // Calls `onChunk` with each chunk's size as the download goes.
    download(onChunk: (bytes: number) => void): Promise<void>;
    install(): Promise<void>;
  };
  setWindowTheme(theme: string): Promise<void>;
  windowTheme(): Promise<string>;
  findSource(track: Track): Promise<SourceMatch>;
  enqueue(request: {
    source: string;
    title: string;
    tracks: Track[];
    sources?: Record<string, string>;
    force: boolean;
  }): Promise<EnqueueCounts>;
  queue: {
    refresh(): Promise<void>;
    batches(): Batch[];
    batchItems(batchId: string): QueueItem[];
  };
  engineState(): Promise<EngineState>;
  sleep(ms: number): Promise<void>;
  now(): number; // milliseconds, monotonic
}

const defaultHeaders = '{"Accept":"text/html"}';
const downloadCheckMs = 1000;
const downloadLimitMs = 480_000;
const playLookMs = 250;
const playLimitMs = 20_000;

function tracksOf(page: CataloguePage): Track[] {
  return (page.kind === "artist" ? page.topTracks : page.tracks) ?? [];
}

// A positive whole count, else the fallback.
function countOf(text: string | undefined, fallback: number): number {
  const n = Number.parseInt(text ?? "", 10);
  return Number.isFinite(n) && n > 0 ? n : fallback;
}

type Scenario = (argument: string, deps: ScenarioDeps, started: number) => Promise<unknown>;

const since = (deps: ScenarioDeps, started: number) => Math.round(deps.now() - started);

async function openEach(argument: string, deps: ScenarioDeps): Promise<unknown> {
  const results = [];
  for (const link of argument.split("|")) {
    const started = deps.now();
    let title: string;
    try {
      title = (await deps.openLink(link)).title;
    } catch (error) {
      title = `FAIL ${errorText(error)}`;
    }
    results.push({ title, ms: since(deps, started) });
  }
  return results;
}

async function openOne(argument: string, deps: ScenarioDeps, started: number): Promise<unknown> {
  const page = await deps.openLink(argument);
  return { kind: page.kind, title: page.title, tracks: tracksOf(page).length, ms: since(deps, started) };
}

async function play(argument: string, deps: ScenarioDeps): Promise<unknown> {
  const { player } = deps;
  await player.play([{ id: "x", title: "test", artists: "test", path: argument }], 0);
  await deps.sleep(2500);
  const timeAfter2s = player.time;
  player.seek(30);
  await deps.sleep(1200);
  const result = {
    playing: player.playing,
    timeAfter2s,
    duration: player.duration,
    afterSeek: player.time,
    error: player.error,
  };
  // The test page stays open until it is ended from outside; it stays quiet.
  player.toggle(false);
  return result;
}

async function reveal(argument: string, deps: ScenarioDeps): Promise<unknown> {
  const notices: string[] = [];
  const stop = deps.onNotice((message) => notices.push(message));
  try {
    await deps.revealBatch({
      id: "scenario",
      title: "scenario",
      createdAt: 0,
      done: true,
      folder: argument,
    });
  } finally {
    stop();
  }
  return { notices };
}

async function playLink(argument: string, deps: ScenarioDeps, started: number): Promise<unknown> {
  const { player } = deps;
  const page = await deps.openLink(argument);
  void player.playTracks(tracksOf(page), 0).catch(() => {});
  let startedAfter: number | null = null;
  const lookStarted = deps.now();
  for (;;) {
    if (player.playing) {
      startedAfter = since(deps, started);
      break;
    }
    if (deps.now() - lookStarted >= playLimitMs) break;
    await deps.sleep(playLookMs);
  }
  const result = {
    title: player.current?.title ?? null,
    playing: player.playing,
    preview: player.preview,
    time: Math.round(player.time),
    duration: Math.round(player.duration),
    error: player.error,
    startedAfter,
  };
  player.toggle(false);
  return result;
}

async function fetchPage(argument: string, deps: ScenarioDeps): Promise<unknown> {
  const [address, ...headerTexts] = argument.split("|");
  const results = [];
  for (const text of headerTexts.length ? headerTexts : [defaultHeaders]) {
    const probe = await deps.fetchProbe(address, JSON.parse(text) as Record<string, string>);
    results.push({ headers: text, ...probe });
  }
  return results;
}

async function update(install: boolean, deps: ScenarioDeps, started: number): Promise<unknown> {
  const found = await deps.updates.check();
  if (!found) return { available: false, ms: since(deps, started) };
  const result: Record<string, unknown> = {
    available: true,
    current: found.current,
    version: found.version,
  };
  if (install) {
    let downloaded = 0;
    await deps.updates.download((bytes) => (downloaded += bytes));
    await deps.updates.install();
    Object.assign(result, { downloaded, installed: true });
  }
  return { ...result, ms: since(deps, started) };
}

async function theme(argument: string, deps: ScenarioDeps): Promise<unknown> {
  try {
    await deps.setWindowTheme(argument);
    return { ok: true, now: await deps.windowTheme() };
  } catch (error) {
    return { ok: false, error: errorText(error) };
  }
}

async function match(argument: string, deps: ScenarioDeps): Promise<unknown> {
  const [link, n] = argument.split("|");
  const page = await deps.openLink(link);
  const results = [];
  for (const track of tracksOf(page).slice(0, countOf(n, 3))) {
    const started = deps.now();
    const found = await deps.findSource(track);
    results.push({
      title: track.title,
      ok: found.ok,
      by: found.ok ? found.matchedBy : found.failureClass,
      url: found.ok ? found.url : found.message,
      ms: since(deps, started),
    });
  }
  return results;
}

function itemReport(item: QueueItem) {
  return {
    title: item.track.title,
    state: item.state,
    error: item.error ?? null,
    failureClass: item.failureClass ?? null,
    matchedBy: item.matchedBy ?? null,
    source: item.sourceUrl ?? null,
    path: item.path ?? null,
    album: item.track.album ?? null,
    number: item.track.trackNumber ?? null,
    year: item.track.year ?? null,
  };
}


async function download(argument: string, deps: ScenarioDeps, started: number): Promise<unknown> {
  const [link, n, address] = argument.split("|");
  const page = await deps.openLink(link);
  const tracks = tracksOf(page).slice(0, countOf(n, 1));
  if (!tracks.length) throw new Error(`${page.title} has no tracks`);
  await deps.enqueue({
    source: page.key,
    title: page.title,
    tracks,
    ...(address ? { sources: { [tracks[0].id]: address } } : {}),
    force: true,
  });
  let batch: Batch | undefined;
  for (;;) {
    await deps.queue.refresh();
    batch = deps.queue.batches().find((candidate) => candidate.source === page.key);
    if (batch?.done) break;
    if (deps.now() - started >= downloadLimitMs) break;
    await deps.sleep(downloadCheckMs);
  }
  if (!batch) throw new Error(`no batch of ${page.key} in the queue`);
  return {
    items: deps.queue.batchItems(batch.id).map(itemReport),
    batches: deps.queue.batches().length,
    folder: batch.folder,
    source: batch.source,
    tools: await deps.engineState(),
    ms: since(deps, started),
  };
}

// Longer prefixes first: "open2:" is not an "open:".
const scenarios: [string, Scenario][] = [
  ["open2:", (argument, deps) => openEach(argument, deps)],
  ["open:", openOne],
  ["play:", (argument, deps) => play(argument, deps)],
  ["reveal:", (argument, deps) => reveal(argument, deps)],
  ["playlink:", playLink],
  ["fetch:", (argument, deps) => fetchPage(argument, deps)],
  ["theme:", (argument, deps) => theme(argument, deps)],
  ["match:", (argument, deps) => match(argument, deps)],
  ["download:", download],
];

export async function runScenarioWith(text: string, deps: ScenarioDeps): Promise<unknown> {
  const started = deps.now();
  if (text === "update") return update(true, deps, started);
  if (text === "update:check") return update(false, deps, started);
  for (const [prefix, scenario] of scenarios) {
    if (text.startsWith(prefix)) return scenario(text.slice(prefix.length), deps, started);
  }
  return { ok: false, error: `unknown scenario ${text}` };
}
