// The batch page: one download batch with a row per track. It redraws when
// its batch or items change, or when the player takes up or lets go of one
// of its tracks; nothing is shown once the batch has gone.

import { useCallback, useState } from "preact/hooks";
import { Cover } from "../../components/cover";
import { Icon } from "../../components/icon";
import { IconButton } from "../../components/icon_button";
import { uiText } from "../../strings";
import { canReveal } from "./batch_menu";
import { playButton } from "./batch_marks";
import { BatchRow } from "./batch_row";
import type { BatchRow as RowFigures } from "./batch_rows";
import { batchSummary, batchWhen, joiner, kindName, serviceName } from "./batch_texts";
import { PauseNotice } from "./pause_notice";
import type { Batch, QueueItem, SourceCandidate } from "../../api/records";
import type { DownloadsServices } from "./services";
import { useFollow } from "../../changes/use_follow";
import "./batch_view.css";

function Header({ row }: { row: RowFigures<Batch, QueueItem> }) {
  const { batch, label, counts } = row;
  return (
    <header class="batch-header">
      <Cover src={batch.cover} class="batch-cover" />
      <div class="batch-heading">
        <p class="batch-source">
          {label && (
            <>
              <Icon name={label.service} size={16} class={`service-mark ${label.service}`} />
              <span>
                {serviceName(label)}
                {joiner}
                {kindName(label)}
                {joiner}
              </span>
            </>
          )}
          <span>{row.held ? uiText("paused") : batchWhen(batch)}</span>
        </p>
        <h1 class="batch-title" data-tip={batch.title}>
          {batch.title}
        </h1>
        <p class="batch-summary">{batchSummary(counts, batch.newCount)}</p>
        {batch.checkError && (
          <p class="batch-check-error">{uiText("checkFailed", { message: batch.checkError })}</p>
        )}
      </div>
    </header>
  );
}

function Actions({ row, services }: { row: RowFigures<Batch, QueueItem>; services: DownloadsServices }) {
  const { player, navigation } = services;
  const trackIds = row.items.map((item) => item.track.id);
  const currentId = useFollow(player.subscribe.bind(player), () => player.current?.id ?? null, []);
  const playing = useFollow(player.subscribe.bind(player), () => player.playing, []);
  const button = playButton(trackIds, { currentId, playing });
  const { batch } = row;
  return (
    <div class="batch-actions">
      <button
        type="button"
        class="batch-play"
        aria-label={uiText(button.label)}
        data-tip={uiText(button.label)}
        disabled={button.disabled}
        onClick={() => (button.toggles ? player.toggle() : player.playBatch(batch.id))}
      >
        <Icon name={button.icon} size={22} />
      </button>
      <IconButton
        icon="more"
        label={uiText("moreActions")}
        onClick={(event) =>
          services.openMenuAt(
            event,
            services.menuFor(batch, () => navigation.navigate({ kind: "home" })),
          )
        }
      />
    </div>
  );
}

function SectionHead({ row, services }: { row: RowFigures<Batch, QueueItem>; services: DownloadsServices }) {
  const { batch, items, counts } = row;
  return (
    <div class="batch-section-head">
      <h2>{uiText("tracksHeading")}</h2>
      <div class="batch-section-actions">
        {counts.failed + counts.cancelled > 0 && (
          <button type="button" class="text-button" onClick={() => services.retryFailed(batch.id)}>
            <Icon name="retry" size={16} />
            <span>{uiText("retryFailed")}</span>
          </button>
        )}
        <button
          type="button"
          class="text-button"
          disabled={!canReveal(batch, items)}
          onClick={() => services.revealBatch(batch)}
        >
          <Icon name="folder" size={16} />
          <span>{services.showInFolderLabel()}</span>
        </button>
      </div>
    </div>
  );
}

function Table({ items, services }: { items: readonly QueueItem[]; services: DownloadsServices }) {
  const { player } = services;
  const currentId = useFollow(player.subscribe.bind(player), () => player.current?.id ?? null, []);
  const playing = useFollow(player.subscribe.bind(player), () => player.playing, []);
  const [picker, setPicker] = useState<string | null>(null);
  const togglePicker = useCallback((key: string) => setPicker((open) => (open === key ? null : key)), []);
  const choose = useCallback(
    (key: string, candidate: SourceCandidate) => {
      setPicker(null);
      services.pick(key, candidate);
    },
    [services],
  );
  return (
    <div class="batch-table" role="table">
      <div class="batch-row batch-head" role="row">
        <div class="cell item-mark" role="columnheader">
          #
        </div>
        <div class="cell" role="columnheader" />
        <div class="cell" role="columnheader">
          {uiText("colTitle")}
        </div>
        <div class="cell" role="columnheader">
          {uiText("colStatus")}
        </div>
        <div class="cell item-time" role="columnheader">
          {uiText("colTime")}
        </div>
        <div class="cell" role="columnheader" />
      </div>
      {items.map((item) => {
        const current = item.track.id === currentId;
        return (
          <BatchRow
            key={item.key}
            item={item}
            current={current}
            playing={current && playing}
            pickerOpen={picker === item.key}
            togglePicker={togglePicker}
            choose={choose}
            services={services}
          />
        );
      })}
    </div>
  );
}

export function BatchPage({ batchId, services }: { batchId: string; services: DownloadsServices }) {
  const { rows } = services;
  const row = useFollow(
    (listener) => rows.subscribeRow(batchId, listener),
    () => rows.row(batchId),
    [batchId],
  );
  if (!row) return null;
  const listed = row.items.filter((item) => !item.removed);
  const dropped = row.items.filter((item) => item.removed);
  return (
    <section class="batch-page">
      <Header row={row} />
      <Actions row={row} services={services} />
      {row.held && <PauseNotice pause={row.held} services={services} />}
      <SectionHead row={row} services={services} />
      <Table items={listed} services={services} />
      {dropped.length > 0 && (
        <>
          <div class="batch-section-head">
            <h2>{uiText("removedHeading")}</h2>
          </div>
          <Table items={dropped} services={services} />
        </>
      )}
    </section>
  );
}
