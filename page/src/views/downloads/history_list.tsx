// The sidebar's history: one row per download batch, newest first. The list
// redraws when batches come, go or move; each row follows its own batch, the
// page on show and the player, so a progress tick redraws one row.

import type { RefObject } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { Cover } from "../../components/cover";
import { Icon } from "../../components/icon";
import { IconButton } from "../../components/icon_button";
import { pure } from "../../changes/pure";
import { useStore } from "../../changes/use_follow";
import { historyFirstRows, historyRowHeight } from "../../state/core/queue";
import { uiText } from "../../strings";
import { joiner, barWidth, historyStatus, kindName, serviceName } from "./batch_texts";
import { pauseEnd, pausedStatus, pauseReason } from "./pause_texts";
import { shownBatch, type DownloadsServices } from "./services";
import { useFollow } from "../../changes/use_follow";
import "./history_list.css";

// How far below the list's visible part rows are drawn before they show.
const reach = "800px";

function scroller(element: HTMLElement): HTMLElement | null {
  for (let at = element.parentElement; at; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY === "auto" || overflowY === "scroll") return at;
  }
  return null;
}

// A long history draws a window's height of rows at once and a window's
// height more each time the list is scrolled toward its end: the rows far
// below would otherwise cost every frame (their lazy covers and their place
// are checked on each one), and the first paint would wait for rows nobody
// sees yet. The rows not drawn yet keep their room, so the scroll bar is
// true to the whole list.
function useRowsInReach(total: number): [number, RefObject<HTMLLIElement>] {
  const [count, setCount] = useState(historyFirstRows);
  const rest = useRef<HTMLLIElement>(null);
  useEffect(() => {
    const element = rest.current;
    if (!element || count >= total) return;
    // Observed anew after each step, so a list still short of the visible
    // part grows again at once.
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) setCount(count + historyFirstRows());
      },
      { root: scroller(element), rootMargin: `0px 0px ${reach} 0px` },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [count, total]);
  return [Math.min(count, total), rest];
}

export function HistoryListView({ services }: { services: DownloadsServices }) {
  const { rows } = services;
  useStore(rows);
  const total = rows.order.length;
  const [shown, rest] = useRowsInReach(total);
  if (!rows.loaded) return null;
  if (!total) return <p class="history-empty">{uiText("historyEmpty")}</p>;
  return (
    <ul class="history-list">
      {rows.order.slice(0, shown).map((id) => (
        <HistoryRow key={id} batchId={id} services={services} />
      ))}
      {shown < total && (
        <li
          class="history-rest"
          ref={rest}
          aria-hidden="true"
          style={{ height: `${(total - shown) * historyRowHeight}px` }}
        />
      )}
    </ul>
  );
}

const HistoryRow = pure(function HistoryRow({ batchId, services }: { batchId: string; services: DownloadsServices }) {
  const { rows, navigation } = services;
  const row = useFollow(
    (listener) => rows.subscribeRow(batchId, listener),
    () => rows.row(batchId),
    [batchId],
  );
  const shown = useFollow(navigation.subscribe.bind(navigation), () => shownBatch(navigation) === batchId, [batchId]);
  if (!row) return null;
  const { batch, label, counts, progress, playing, held } = row;
  const status = historyStatus(batch.done, counts, batch.newCount);
  const openMenu = (event: MouseEvent) => {
    // Leaving the history returns home only when this batch's page is on show.
    const removed = () => {
      if (shownBatch(navigation) === batchId) navigation.navigate({ kind: "home" });
    };
    services.openMenuAt(event, services.menuFor(batch, removed));
  };
  return (
    <li
      class={`history-row${shown ? " shown" : ""}${playing ? " playing" : ""}${held ? " held" : ""}`}
      onContextMenu={openMenu}
    >
      <button
        type="button"
        class="history-open"
        data-tip={batch.title}
        aria-current={shown ? "page" : undefined}
        onClick={() => navigation.navigate({ kind: "batch", batchId })}
      >
        <span class="history-cover">
          <Cover src={batch.cover} class="history-image" lazy />
          {label && (
            <span class={`service-badge ${label.service}`} data-tip={serviceName(label)}>
              <Icon name={label.service} size={10} />
            </span>
          )}
        </span>
        <span class="history-text">
          <span class="history-title">
            {playing && <Icon name="note" size={14} class="history-note" />}
            <span class="history-title-text">{batch.title}</span>
          </span>
          <span class="history-status">
            {/* A held row gives its room to when the hold ends. */}
            {label && !held && (
              <>
                {kindName(label)}
                {joiner}
              </>
            )}
            {held ? (
              <span class="paused" data-tip={`${pauseReason(held)} ${pauseEnd(held, services.now())}`}>
                {pausedStatus(held, services.now())}
              </span>
            ) : (
              <span class={status.error ? "error" : undefined}>{status.text}</span>
            )}
          </span>
          {!batch.done && (
            <span class="history-bar" aria-hidden="true">
              <span style={{ width: barWidth(progress) }} />
            </span>
          )}
        </span>
      </button>
      {held && (
        <IconButton icon="play" size={16} class="history-resume" label={uiText("resumeNow")} onClick={() => services.resumeQueue()} />
      )}
      <IconButton icon="more" size={18} class="history-more" label={uiText("moreActions")} onClick={openMenu} />
    </li>
  );
});
