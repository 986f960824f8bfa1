import "./styles/fonts";
import "./styles/tokens.css";
import "./styles/base.css";

import { render } from "preact";
import { runSelfTest } from "./selftest/run_self_test";
import { followCore } from "./state/core_state";
import { Shell } from "./shell/shell";
import { startShell } from "./shell/start";
import { startUpdateChecks } from "./shell/places";

// A self-test run shows nothing; otherwise the update checks are armed and
// the shell drawn once the first states are in. The core's states are asked
// for while the self-test question is out, so that the history is not one
// more round trip away.
async function start(): Promise<void> {
  const firstStatesIn = followCore();
  let selfTest = false;
  try {
    selfTest = await runSelfTest();
  } catch {
    selfTest = false;
  }
  if (selfTest) return;
  startUpdateChecks();
  startShell(firstStatesIn);
  await firstStatesIn;
  render(<Shell />, document.getElementById("app")!);
}

void start();
