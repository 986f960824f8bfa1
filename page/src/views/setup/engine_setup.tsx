// The engine setup screen as the shell shows it, following the app's engine state.

import { engine, updateEngine } from "../../shell/app";
import { EngineSetupView } from "./engine_setup_view";

export function EngineSetup() {
  return <EngineSetupView engine={engine} tryAgain={updateEngine} />;
}
