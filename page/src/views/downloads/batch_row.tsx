// One track of the batch page, with its source picker under it while open.
// Rows redraw only when their item, the player's hold on them or their
// picker changes.

import { Cover } from "../../components/cover";
import { Icon } from "../../components/icon";
import { IconButton } from "../../components/icon_button";
import { pure } from "../../changes/pure";
import { formatDuration, uiText } from "../../strings";
import { rowMark } from "./batch_marks";
import { candidateParts, itemDetail, itemStatus, joiner } from "./batch_texts";
import { qualityLabel } from "./quality_label";
import type { QueueItem, SourceCandidate } from "../../api/records";
import type { DownloadsServices } from "./services";
import { StateMark } from "./state_mark";

export interface BatchRowProps {
  item: QueueItem;
  current: boolean;
  playing: boolean;
  pickerOpen: boolean;
  togglePicker: (key: string) => void;
  choose: (key: string, candidate: SourceCandidate) => void;
  services: DownloadsServices;
}

// Clicks on a row's own buttons are not clicks on the row.
const own = (event: Event) => event.stopPropagation();

interface SourcePickerProps {
  candidates: SourceCandidate[];
  trackMs: number | null | undefined;
  choose: (candidate: SourceCandidate) => void;
}

function SourcePicker({ candidates, trackMs, choose }: SourcePickerProps) {
  return (
    <div class="source-picker" role="list">
      {candidates.map((candidate) => {
        const { title, detail, offset, far } = candidateParts(candidate, trackMs);
        return (
          <button key={candidate.url} type="button" role="listitem" class="source-choice" onClick={() => choose(candidate)}>
            <span class="source-line">
              <span class="source-title">{title}</span>
              {title && detail && joiner}
              {detail && <span class="source-detail">{detail}</span>}
            </span>
            {offset && (
              <span class={far ? "source-offset far" : "source-offset"}>
                {joiner}
                {far && <Icon name="alert" size={14} />}
                {offset}
              </span>
            )}
          </button>
        );
      })}
    </div>
  );
}

function RowAction({ item, services }: { item: QueueItem; services: DownloadsServices }) {
  if (item.path) {
    const path = item.path;
    const label = services.showInFolderLabel();
    return <IconButton icon="folder" size={18} label={label} onClick={() => services.revealFile(path)} onDblClick={own} />;
  }
  if (item.state === "failed" || item.state === "cancelled")
    return (
      <IconButton icon="retry" size={18} label={uiText("retry")} onClick={() => services.retry(item.key)} onDblClick={own} />
    );
  return null;
}

export const BatchRow = pure(function BatchRow(props: BatchRowProps) {
  const { item, current, playing, pickerOpen, togglePicker, choose, services } = props;
  const { track } = item;
  const image = track.thumbnail || track.cover;
  const failed = item.state === "failed";
  const candidates = failed ? (item.candidates ?? []) : [];
  const play = () => services.player.playBatch(item.batchId, item.key);
  const quality = qualityLabel(item);
  return (
    <>
      <div
        class={`batch-row${current ? " current" : ""}`}
        role="row"
        data-state={item.state}
        data-tip={failed && item.error ? item.error : undefined}
        onDblClick={play}
      >
        <div class="cell item-mark" role="cell">
          <StateMark mark={rowMark(item, current, playing)} />
          {!current && (
            <IconButton
              icon="play"
              size={18}
              class="item-play"
              label={uiText("play")}
              onClick={(event) => {
                own(event);
                play();
              }}
              onDblClick={own}
            />
          )}
        </div>
        <div class="cell item-cover" role="cell">
          <Cover src={image} class="item-image" lazy />
        </div>
        <div class="cell item-text" role="cell">
          <span class="item-title">{track.title}</span>
          <span class={failed && item.error ? "item-detail error" : "item-detail"}>{itemDetail(item)}</span>
        </div>
        <div class="cell item-status" role="cell">
          <span class="item-state">{itemStatus(item)}</span>
          {quality && (
            <span class="item-quality" data-tip={qualityLabel(item, true)}>
              {quality}
            </span>
          )}
          {candidates.length > 0 && (
            <button
              type="button"
              class="link-button"
              aria-expanded={pickerOpen}
              onClick={(event) => {
                own(event);
                togglePicker(item.key);
              }}
              onDblClick={own}
            >
              {uiText("pick")}
            </button>
          )}
        </div>
        <div class="cell item-time mono" role="cell">
          {formatDuration(track.durationMs)}
        </div>
        <div class="cell item-action" role="cell">
          <RowAction item={item} services={services} />
        </div>
      </div>
      {pickerOpen && candidates.length > 0 && (
        <SourcePicker
          candidates={candidates}
          trackMs={track.durationMs}
          choose={(candidate) => choose(item.key, candidate)}
        />
      )}
    </>
  );
});
