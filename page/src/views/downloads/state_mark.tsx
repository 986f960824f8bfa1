// The first cell of a batch row: the playing note, or how far the item's
// download has come.

import { Icon } from "../../components/icon";
import { Spinner } from "../../components/spinner";
import { ringDash, ringLength, type RowMark } from "./batch_marks";

function ProgressRing({ progress }: { progress: number }) {
  return (
    <svg
      class="batch-ring"
      width="20"
      height="20"
      viewBox="0 0 20 20"
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(progress)}
    >
      <circle class="ring-track" cx="10" cy="10" r="8" />
      <circle
        class="ring-fill"
        cx="10"
        cy="10"
        r="8"
        stroke-dasharray={`${ringDash(progress)} ${ringLength}`}
        transform="rotate(-90 10 10)"
      />
    </svg>
  );
}

export function StateMark({ mark }: { mark: RowMark }) {
  switch (mark.kind) {
    case "note":
      return <Icon name="note" size={18} class={mark.paused ? "mark-note paused" : "mark-note"} />;
    case "ring":
      return <ProgressRing progress={mark.progress} />;
    case "waiting":
      return <Spinner size={16} />;
    case "failed":
      return <Icon name="alert" size={18} class="mark-failed" />;
    case "cancelled":
      return <Icon name="block" size={18} class="mark-cancelled" />;
    case "done":
      return <Icon name="check" size={18} class="mark-finished" />;
  }
}
