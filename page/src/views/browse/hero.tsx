// The head of a catalogue page, tinted with the page's colour: an artist's
// photo with name and listeners, or a collection's cover, label, title and
// summary line.

import { Cover } from "../../components/cover";
import { Icon } from "../../components/icon";
import { formatCount, uiText } from "../../strings";
import { heroLabel, heroLine, isLongTitle, tintOf } from "./page_texts";
import type { CataloguePage } from "../../api/records";

function ArtistHero({ page }: { page: CataloguePage }) {
  return (
    <header class="hero artist-hero" style={{ "--tint": tintOf(page) }}>
      {page.image && <img class="hero-photo" src={page.image} alt="" />}
      <div class="hero-shade" />
      <div class="hero-text">
        {page.verified ? (
          <span class="hero-label verified">
            <Icon name="verified" size={20} />
            {uiText("verified")}
          </span>
        ) : (
          <span class="hero-label">{uiText("artist")}</span>
        )}
        <h1 class={isLongTitle(page.title) ? "hero-title long" : "hero-title"}>{page.title}</h1>
        {(page.monthlyListeners ?? 0) > 0 && (
          <span class="hero-line">{uiText("listeners", { n: formatCount(page.monthlyListeners!) })}</span>
        )}
      </div>
    </header>
  );
}

function CollectionHero({ page }: { page: CataloguePage }) {
  return (
    <header class="hero collection-hero" style={{ "--tint": tintOf(page) }}>
      <Cover src={page.image} class="hero-cover" />
      <div class="hero-text">
        <span class="hero-label">{heroLabel(page)}</span>
        <h1 class={isLongTitle(page.title) ? "hero-title long" : "hero-title"}>{page.title}</h1>
        <span class="hero-line">{heroLine(page)}</span>
      </div>
    </header>
  );
}

export function Hero({ page }: { page: CataloguePage }) {
  return page.kind === "artist" ? <ArtistHero page={page} /> : <CollectionHero page={page} />;
}
