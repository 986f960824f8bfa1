import "./styles/fonts";
import "./styles/tokens.css";
import "./styles/base.css";

import { render } from "preact";
import { runSelfTest } from "./selftest/run_self_test";
import { afterPaint } from "./state/window/after_paint";
import { followCore } from "./state/core/core_state";
import { Shell } from "./shell/shell";
import { startShell } from "./shell/start";
import { startUpdateChecks } from "./shell/window_views";

// A self-test run shows nothing; otherwise the update checks are armed and
// the shell drawn once the first states are in. The core's states are asked
// for while the self-test question is out, so that the history is not one
// more round trip away. What the first frame does not need waits until the
// window has been painted, or a self-test run has begun.
async function start(): Promise<void> {
  let drawn!: () => void;
  const painted = new Promise<void>((resolve) => (drawn = resolve)).then(afterPaint);
  const firstStatesIn = followCore(painted);
  let selfTest = false;
  try {
    selfTest = await runSelfTest(drawn);
  } catch {
    selfTest = false;
  }
  if (selfTest) return;
  startUpdateChecks();
  startShell(painted);
  await firstStatesIn;
  render(<Shell />, document.getElementById("app")!);
  drawn();
}

void start();
