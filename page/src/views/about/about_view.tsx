// The About view: Sondrel's licence and the third-party notices, as the core
// reads them from beside the programs.

import { useEffect } from "preact/hooks";
import { Spinner } from "../../components/spinner";
import { useStore } from "../../changes/use_follow";
import type { AboutNotices } from "../../state/app/about_notices";
import { uiText } from "../../strings";
import "./about_view.css";

export function AboutView({ notices }: { notices: AboutNotices }) {
  useStore(notices);
  useEffect(() => void notices.load(), [notices]);
  const { state } = notices;
  return (
    <div class="about-page">
      <h1 class="about-title">{uiText("about")}</h1>
      {state.kind === "loading" && <Spinner size={20} />}
      {state.kind === "failed" && <p class="about-error">{uiText("noticesFailed", { message: state.message })}</p>}
      {state.kind === "shown" && <pre class="about-notices mono">{state.text}</pre>}
    </div>
  );
}
