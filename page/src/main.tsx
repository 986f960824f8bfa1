import "./styles/fonts";
import "./styles/tokens.css";
import "./styles/base.css";

import { render } from "preact";
import { runSelfTest } from "./selftest/run_self_test";
import { Shell } from "./shell/shell";
import { startShell } from "./shell/start";
import { startUpdateChecks } from "./shell/places";

// A self-test run shows nothing; otherwise the update checks are armed and
// the shell drawn.
async function start(): Promise<void> {
  let selfTest = false;
  try {
    selfTest = await runSelfTest();
  } catch {
    selfTest = false;
  }
  if (selfTest) return;
  startUpdateChecks();
  startShell();
  render(<Shell />, document.getElementById("app")!);
}

void start();
