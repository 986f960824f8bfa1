// The self-test run: when SONDREL_SELFTEST names a request, the page decodes
// the files it lists, encodes one through the real encoding pipeline, runs
// one scenario and writes a report, instead of drawing anything. Each test
// catches its own failure, so that one failing test never stops the others.

import type {
  DecodedAudio,
  EncodedFile,
  SelfTestRequest,
  TagFields,
} from "../api/records";

// The tags the encode test writes, so that a reader can check them in the file.
export const fixedTags: TagFields = {
  title: "Self test",
  artist: "Sondrel",
  album: "Formats",
  track: "3/12",
  year: "2026",
};

export type Failure = { ok: false; error: string };

export type Report = Record<string, unknown> & { userAgent: string };

export interface SelfTestDeps {
  // The request, or null when no self-test was asked for; fails when the
  // request cannot be used.
  request(): Promise<SelfTestRequest | null>;
  // Called once a requested run begins, before its first test.
  begins(): void;
  decode(path: string): Promise<DecodedAudio>;
  encode(source: string, dest: string, tags: TagFields): Promise<EncodedFile>;
  runScenario(text: string): Promise<unknown>;
  writeReport(report: Report): Promise<void>;
  userAgent: string;
  now(): number; // milliseconds, monotonic
}

export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function failure(error: unknown): Failure {
  return { ok: false, error: errorText(error) };
}

const tenths = (value: number) => Math.round(value * 10) / 10;

async function decodeEntry(deps: SelfTestDeps, path: string): Promise<unknown> {
  const started = deps.now();
  try {
    const audio = await deps.decode(path);
    return {
      ok: true,
      seconds: tenths(audio.seconds),
      channels: audio.channels,
      rate: audio.rate,
      ms: Math.round(deps.now() - started),
    };
  } catch (error) {
    return failure(error);
  }
}

async function encodeEntry(
  deps: SelfTestDeps,
  encode: NonNullable<SelfTestRequest["encode"]>,
): Promise<unknown> {
  const started = deps.now();
  try {
    const result = await deps.encode(encode.source, encode.dest, fixedTags);
    return { ok: true, ext: result.ext, bytes: result.bytes, ms: Math.round(deps.now() - started) };
  } catch (error) {
    return failure(error);
  }
}

// False when no self-test was asked for; true once the report is written.
// Fails when the request cannot be used or the report cannot be written:
// the page then starts as usual.
export async function selfTest(deps: SelfTestDeps): Promise<boolean> {
  const request = await deps.request();
  if (!request) return false;
  deps.begins();
  const report: Report = { userAgent: deps.userAgent };
  for (const path of Array.isArray(request.decode) ? request.decode : []) {
    report[String(path)] = await decodeEntry(deps, String(path));
  }
  if (request.encode) report.encode = await encodeEntry(deps, request.encode);
  if (typeof request.run === "string") {
    try {
      report.scenario = await deps.runScenario(request.run);
    } catch (error) {
      report.scenario = failure(error);
    }
  }
  await deps.writeReport(report);
  return true;
}
