// The start screen: the mark, the large search box and its error line. What
// an opened link shows (its title) stands below until the browse views come.

import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { AppMark } from "../components/app_mark";
import { Icon } from "../components/icon";
import { Spinner } from "../components/spinner";
import { Opener, type OpenState } from "./open_text";
import { uiText } from "../strings";

export function Home() {
  const [state, setState] = useState<OpenState>({ busy: false, error: "", page: null });
  const opener = useMemo(() => new Opener(setState), []);
  const [text, setText] = useState("");
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), []);

  return (
    <main class="home">
      <AppMark />
      <form
        class="search-box large"
        role="search"
        onSubmit={(event) => {
          event.preventDefault();
          void opener.openText(text);
        }}
      >
        {state.busy ? <Spinner /> : <Icon name="search" />}
        <input
          ref={input}
          type="text"
          value={text}
          spellcheck={false}
          placeholder={uiText("placeholder")}
          onInput={(event) => {
            setText(event.currentTarget.value);
            opener.clearError();
          }}
        />
      </form>
      <p class="search-error" role="alert">
        {state.error}
      </p>
      {state.page && (
        <section class="opened">
          <h1 class="page-title">{state.page.title}</h1>
          {state.page.subtitle && <p class="page-subtitle">{state.page.subtitle}</p>}
        </section>
      )}
    </main>
  );
}
