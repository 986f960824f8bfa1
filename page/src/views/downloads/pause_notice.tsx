// The batch page's notice while YouTube's hold keeps the batch waiting: why,
// until when, "Resume now", and for a bot check the browser whose cookies
// the engine may use.

import { CookiesPicker } from "../../components/cookies_picker";
import { Icon } from "../../components/icon";
import { useStore } from "../../changes/use_follow";
import { uiText } from "../../strings";
import type { HoldingPause } from "./batch_figures";
import { pauseEnd, pauseReason } from "./pause_texts";
import type { CookiesChoice, DownloadsServices } from "./services";

function CookiesOffer({ cookies }: { cookies: CookiesChoice }) {
  useStore(cookies);
  return (
    <div class="pause-cookies">
      <span>{uiText("pauseCookies")}</span>
      <span class="pause-cookies-choice">
        <span class="pause-cookies-label">{uiText("cookiesFrom")}</span>
        <CookiesPicker value={cookies.value} onChange={(browser) => cookies.choose(browser)} align="start" />
      </span>
    </div>
  );
}

export function PauseNotice({ pause, services }: { pause: HoldingPause; services: DownloadsServices }) {
  return (
    <div class={`pause-notice ${pause.reason}`} role="status">
      <Icon name="alert" size={20} class="pause-icon" />
      <div class="pause-text">
        <p class="pause-reason">{pauseReason(pause)}</p>
        <p class="pause-end">{pauseEnd(pause, services.now())}</p>
        {pause.reason === "bot_block" && <CookiesOffer cookies={services.cookies} />}
      </div>
      <button type="button" class="pause-resume" onClick={() => services.resumeQueue()}>
        {uiText("resumeNow")}
      </button>
    </div>
  );
}
