// The codes a command's failure may carry, for the page to branch on.

import type { Commands } from "./commands";
import { BridgeError } from "./transport";

export type ErrorCode = Commands[keyof Commands]["code"];

// Whether the failure of `command` carries `code`.
export function hasCode<K extends keyof Commands>(
  error: unknown,
  _command: K,
  code: Commands[K]["code"],
): boolean {
  return error instanceof BridgeError && error.code === code;
}

// The failure's message for the user, or `fallback` when it has none.
export function errorText(error: unknown, fallback: string): string {
  const message = error instanceof Error ? error.message : "";
  return message || fallback;
}
