// A catalogue page: album, playlist, track, artist or podcast; a search page
// goes to the search view. The page's state lives in a BrowsePage, made
// afresh for every page key and dropped when the view goes.

import { useEffect, useMemo, useRef } from "preact/hooks";
import { Icon } from "../../components/icon";
import { Spinner } from "../../components/spinner";
import { TrackTable } from "../../components/track_table";
import type { PageViewProps } from "./page_view_props";
import { useStore } from "../../changes/use_follow";
import { BrowsePage } from "../../state/browse/browse_page";
import { uiText } from "../../strings";
import { catalogue, playTracks, tableServices } from "./browse_services";
import { CompactFormatPicker, SelectionNote } from "./browse_parts";
import { Discography } from "./discography";
import { Hero } from "./hero";
import { moreLabel } from "./page_texts";
import type { CataloguePage, Placement, Track } from "../../api/records";
import { SearchView } from "./search_view";
import { useStickyBarHeight } from "./sticky_bar";
import "./browse.css";

function ActionRow({ state }: { state: BrowsePage }) {
  const play = () => {
    const chosen = state.selection.size > 0 ? state.selection.chosen(state.loaded) : state.loaded;
    playTracks(chosen, 0);
  };
  return (
    <div class="action-row">
      <button
        type="button"
        class="round-play"
        aria-label={uiText("play")}
        data-tip={uiText("play")}
        disabled={state.loaded.length === 0}
        onClick={play}
      >
        <Icon name="play" size={24} />
      </button>
      {state.page.kind === "artist" && (
        <button
          type="button"
          class="ghost-button"
          aria-disabled={state.gathering}
          onClick={() => !state.gathering && void state.downloadDiscography()}
        >
          {state.gathering ? <Spinner size={16} /> : <Icon name="download" size={18} />}
          {uiText(state.gathering ? "gathering" : "downloadDiscography")}
        </button>
      )}
      <SelectionNote count={state.selection.size} onClear={() => state.clearSelection()} />
    </div>
  );
}

function SectionHead({ state }: { state: BrowsePage }) {
  const kind = state.page.kind;
  const heading = kind === "artist" ? "popular" : kind === "podcast" ? "episodesHeading" : "tracksHeading";
  const count = state.selection.size;
  return (
    <div class="section-head">
      <h2>{uiText(heading)}</h2>
      {state.canFold && (
        <button type="button" class="link-button" onClick={() => state.toggleExpanded()}>
          {uiText(state.expanded ? "showLess" : "seeAll")}
        </button>
      )}
      <span class="section-tools">
        <button
          type="button"
          class="primary-button"
          disabled={state.loaded.length === 0}
          // Busy, it stays focusable (a disabled button drops the focus) but does nothing.
          aria-disabled={state.busy}
          onClick={() => !state.busy && void state.downloadAll()}
        >
          {state.busy ? <Spinner size={16} /> : <Icon name="download" size={18} />}
          {count > 0 ? uiText("downloadN", { n: count }) : uiText("downloadAll")}
        </button>
        {kind !== "podcast" && <CompactFormatPicker />}
      </span>
    </div>
  );
}

function CollectionView({ page, open, download, toast }: PageViewProps & { page: CataloguePage }) {
  const state = useMemo(
    () =>
      new BrowsePage(page, catalogue, {
        download: (shown, tracks, placement?: Placement[]) => download(shown, tracks, placement),
        report: (message) => toast(message),
      }),
    [page.key],
  );
  useEffect(() => {
    state.start();
    return () => state.dispose();
  }, [state]);
  useStore(state);
  const bar = useRef<HTMLDivElement>(null);
  useStickyBarHeight(bar);
  const kind = page.kind;
  const total = page.total ?? state.loaded.length;
  return (
    <div class="browse-page">
      <Hero page={page} />
      <div class="browse-body">
        {/* The ticks' note and the download button stay in view down a long list. */}
        <div class="sticky-bar" ref={bar}>
          <ActionRow state={state} />
          <SectionHead state={state} />
        </div>
        <TrackTable
          tracks={state.shownTracks}
          selection={state.selection}
          onSelectionChange={(selection) => state.select(selection)}
          onDownload={(track: Track) => void state.downloadTrack(track)}
          showAlbum={kind === "playlist" || kind === "artist"}
          albumNames={kind === "artist" ? state.albumNames : undefined}
          services={tableServices}
        />
        {state.nextOffset !== null && (
          <button
            type="button"
            class="more-button"
            aria-disabled={state.busy}
            onClick={() => !state.busy && void state.loadMore()}
          >
            {moreLabel(state.loaded.length, total)}
          </button>
        )}
        {state.moreEpisodes && (
          <button type="button" class="more-button" onClick={() => state.showMoreEpisodes()}>
            {moreLabel(state.shownTracks.length, state.loaded.length)}
          </button>
        )}
        {kind === "artist" && <Discography state={state} open={(text) => void open(text)} />}
      </div>
    </div>
  );
}

export function PageView(props: PageViewProps) {
  const { page } = props;
  if (page.kind === "search") return <SearchView page={page} open={props.open} download={props.download} />;
  return <CollectionView {...props} page={page} />;
}
