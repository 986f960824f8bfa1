// The search box: a pasted link or typed search opens on Enter. It shows a
// spinner in place of its icon while the newest request runs.

import { useLayoutEffect, useRef } from "preact/hooks";
import { Icon } from "../components/icon";
import { Spinner } from "../components/spinner";
import { uiText } from "../strings";
import { searchBox } from "./app";
import { useStore } from "../changes/use_follow";
import "./search_field.css";

export function SearchField({ large = false, focus = false }: { large?: boolean; focus?: boolean }) {
  useStore(searchBox);
  const input = useRef<HTMLInputElement>(null);
  // Before the first paint: the box is never drawn unfocused, and the style
  // worked out for the focus is the one the paint uses.
  useLayoutEffect(() => {
    if (focus) input.current?.focus();
  }, []);
  return (
    <form
      class={large ? "search-field large" : "search-field"}
      role="search"
      onSubmit={(event) => {
        event.preventDefault();
        void searchBox.openText(searchBox.text);
      }}
    >
      {searchBox.busy ? <Spinner size={large ? 18 : 16} /> : <Icon name="search" size={large ? 20 : 18} />}
      <input
        ref={input}
        type="text"
        value={searchBox.text}
        spellcheck={false}
        autocomplete="off"
        placeholder={uiText("placeholder")}
        aria-label={uiText("placeholder")}
        aria-busy={searchBox.busy}
        onInput={(event) => searchBox.type(event.currentTarget.value)}
      />
    </form>
  );
}

export function SearchError() {
  useStore(searchBox);
  return (
    <div role="alert">
      <p class="search-error">{searchBox.error}</p>
      {searchBox.errorDetails && <p class="error-details mono">{searchBox.errorDetails}</p>}
    </div>
  );
}
