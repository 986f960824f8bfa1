// The engine setup screen: over the whole window while the download engine
// (or the script runtime it needs) is first fetched, or failed to be. The
// whole screen drags the window.

import { useRef } from "preact/hooks";
import { AppMark } from "../../components/app_mark";
import { useFocusTrap } from "../../components/focus_trap";
import { useStore } from "../../changes/use_follow";
import { uiText } from "../../strings";
import type { EngineState } from "../../api/records";
import { setupScreen, type ProgressLine } from "../../state/app/engine_setup";
import "./engine_setup.css";

interface EngineSource {
  value: EngineState | null;
  subscribe(listener: () => void): () => void;
  getVersion(): number;
}

export interface EngineSetupViewProps {
  engine: EngineSource;
  tryAgain: () => void;
}

export function EngineSetupView({ engine, tryAgain }: EngineSetupViewProps) {
  useStore(engine);
  const screen = setupScreen(engine.value);
  if (!screen) return null;
  return <SetupCard screen={screen} tryAgain={tryAgain} />;
}

// Holds the keyboard while it covers the window.
function SetupCard({ screen, tryAgain }: { screen: NonNullable<ReturnType<typeof setupScreen>>; tryAgain: () => void }) {
  const card = useRef<HTMLDivElement>(null);
  useFocusTrap(card);
  return (
    <div class="engine-setup drag-area">
      <div
        class="engine-setup-card"
        ref={card}
        tabIndex={-1}
        role="dialog"
        aria-modal="true"
        aria-labelledby="engine-setup-title"
      >
        <AppMark size={72} />
        <h1 id="engine-setup-title">{uiText("setupTitle")}</h1>
        <p class="engine-setup-body">{uiText("setupBody")}</p>
        {screen.failures.length > 0 ? (
          <div class="engine-setup-failure">
            {screen.failures.map(({ headline, details }) => (
              <div role="alert">
                <p class="engine-setup-error">{headline}</p>
                {details && <p class="error-details mono">{details}</p>}
              </div>
            ))}
            {screen.lines.map((line) => (
              <Progress line={line} />
            ))}
            <button type="button" class="primary-button" disabled={!screen.canRetry} onClick={tryAgain}>
              {uiText("tryAgain")}
            </button>
          </div>
        ) : (
          screen.lines.map((line) => <Progress line={line} />)
        )}
      </div>
    </div>
  );
}

function Progress({ line }: { line: ProgressLine }) {
  const caption = line.caption ? uiText(line.caption) : undefined;
  return (
    <div class={line.caption ? "engine-setup-progress secondary" : "engine-setup-progress"}>
      {caption && <p class="engine-setup-caption">{caption}</p>}
      <div
        class="engine-setup-bar"
        role="progressbar"
        aria-label={caption ?? uiText("setupTitle")}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={line.percent}
      >
        <div class="engine-setup-fill" style={{ width: `${line.percent}%` }} />
      </div>
      <p class="engine-setup-figures mono">{line.text}</p>
    </div>
  );
}
