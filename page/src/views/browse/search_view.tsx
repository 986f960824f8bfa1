// The results of a search: the top artist, the songs to tick and download,
// and cards for artists and albums that open their pages.

import { useRef, useState } from "preact/hooks";
import { Cover } from "../../components/cover";
import { Icon } from "../../components/icon";
import { TrackTable } from "../../components/track_table";
import type { PageViewProps } from "./page_view_props";
import { Selection } from "../../state/browse/selection";
import { webPlayerLink } from "../../state/browse/spotify_link";
import { uiText } from "../../strings";
import { tableServices } from "./browse_services";
import { CompactFormatPicker, SelectionNote } from "./browse_parts";
import type { CataloguePage, SearchArtist } from "../../api/records";
import { searchSections } from "./search_sections";
import { useStickyBarHeight } from "./sticky_bar";

type SearchViewProps = Pick<PageViewProps, "open" | "download"> & { page: CataloguePage };

function ArtistImage({ artist, size }: { artist: SearchArtist; size: "large" | "small" }) {
  return <Cover src={artist.image} class={`artist-image ${size}`} lazy />;
}

export function SearchView({ page, open, download }: SearchViewProps) {
  const [selection, setSelection] = useState(Selection.empty);
  const bar = useRef<HTMLDivElement>(null);
  useStickyBarHeight(bar);
  const { top, songs, artists, albums } = searchSections(page);
  const count = selection.size;
  const openLink = (text: string) => void open(text);
  const downloadChosen = () => {
    const chosen = selection.chosen(songs);
    setSelection(Selection.empty);
    void download(page, chosen);
  };
  return (
    <div class="browse-page search-page">
      <div class="browse-body">
        {top && (
          <button type="button" class="top-result" onClick={() => openLink(webPlayerLink("artist", top.id))}>
            <ArtistImage artist={top} size="large" />
            <span class="top-result-text">
              <span class="top-result-label">{uiText("topResult")}</span>
              <span class="top-result-name">{top.name}</span>
              <span class="top-result-kind">{uiText("artist")}</span>
            </span>
          </button>
        )}
        {songs.length > 0 && (
          <section>
            <div class="section-head sticky-bar" ref={bar}>
              <h2>{uiText("songs")}</h2>
              <SelectionNote count={count} onClear={() => setSelection(Selection.empty)} />
              <span class="section-tools">
                {/* A disabled button takes no pointer, so its wrapper carries the hint. */}
                <span class="tip-holder" data-tip={count === 0 ? uiText("tickToDownload") : undefined}>
                  <button type="button" class="primary-button" disabled={count === 0} onClick={downloadChosen}>
                    <Icon name="download" size={18} />
                    {count > 0 ? uiText("downloadN", { n: count }) : uiText("download")}
                  </button>
                </span>
                <CompactFormatPicker />
              </span>
            </div>
            <TrackTable
              tracks={songs}
              selection={selection}
              onSelectionChange={setSelection}
              onDownload={(track) => void download(page, [track])}
              showAlbum
              services={tableServices}
            />
          </section>
        )}
        {artists.length > 0 && (
          <section>
            <div class="section-head">
              <h2>{uiText("artists")}</h2>
            </div>
            <div class="card-grid">
              {artists.map((artist) => (
                <button
                  type="button"
                  key={artist.id}
                  class="card artist-card"
                  onClick={() => openLink(webPlayerLink("artist", artist.id))}
                >
                  <ArtistImage artist={artist} size="small" />
                  <span class="card-name">{artist.name}</span>
                </button>
              ))}
            </div>
          </section>
        )}
        {albums.length > 0 && (
          <section>
            <div class="section-head">
              <h2>{uiText("albums")}</h2>
            </div>
            <div class="card-grid">
              {albums.map((album) => (
                <button
                  type="button"
                  key={album.id}
                  class="card"
                  onClick={() => openLink(webPlayerLink("album", album.id))}
                >
                  <Cover src={album.image} class="card-image" lazy />
                  <span class="card-name">{album.name}</span>
                  <span class="card-line">{album.subtitle}</span>
                </button>
              ))}
            </div>
          </section>
        )}
      </div>
    </div>
  );
}
