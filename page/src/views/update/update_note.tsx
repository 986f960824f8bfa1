// The sidebar's update note: the version waiting to be installed and the
// button that restarts into it once no download runs.

import { useStore } from "../../changes/use_follow";
import { uiText } from "../../strings";
import { restartButton, type UpdateState } from "../../state/app/update";
import "./update_note.css";

interface Followed {
  subscribe(listener: () => void): () => void;
  getVersion(): number;
}

export interface UpdateNoteProps {
  updates: Followed & { state: UpdateState; installUpdate(): Promise<void> };
  // The download queue, which the restart waits for.
  queue: Followed & { busy(): boolean };
}

export function UpdateNoteView({ updates, queue }: UpdateNoteProps) {
  useStore(updates);
  useStore(queue);
  const { ready } = updates.state;
  if (ready === null) return null;
  const button = restartButton(updates.state, queue.busy());
  return (
    <div class="update-note">
      <p class="sidebar-note">{uiText("updateReady", { version: ready })}</p>
      <button
        type="button"
        class="primary-button update-restart"
        disabled={!button.enabled}
        onClick={() => void updates.installUpdate()}
      >
        {uiText(button.key)}
      </button>
    </div>
  );
}
