// The shown view, with the search box's error above every view but home.

import { useEffect, useRef } from "preact/hooks";
import { Home } from "../views/home/home";
import { downloadTracks, navigation, openText, searchBox, setViewScroller, toast } from "./app";
import { AboutView, BatchView, PageView } from "./window_views";
import { SearchError } from "./search_field";
import { useStore } from "../changes/use_follow";

export function ViewArea() {
  useStore(navigation);
  useStore(searchBox);
  const area = useRef<HTMLElement>(null);
  useEffect(() => setViewScroller(() => area.current?.scrollTo({ top: 0 })), []);
  const view = navigation.current;
  return (
    <main class="view-area" ref={area}>
      {view.kind !== "home" && searchBox.error && (
        <div class="view-error">
          <SearchError />
        </div>
      )}
      {view.kind === "home" ? (
        <Home />
      ) : view.kind === "page" ? (
        <PageView key={navigation.index} page={view.page} open={openText} download={downloadTracks} toast={toast} />
      ) : view.kind === "batch" ? (
        <BatchView key={navigation.index} batchId={view.batchId} />
      ) : (
        <AboutView key={navigation.index} />
      )}
    </main>
  );
}
