// A picture of a track, release or batch, or the empty square that stands for
// one: also when the picture does not load (an unreachable image host), so
// the web view's broken-image glyph never shows.

import { useState } from "preact/hooks";

interface CoverProps {
  src?: string | null;
  class: string;
  // Rows far down a list load their pictures once scrolled to.
  lazy?: boolean;
}

export function Cover({ src, class: className, lazy = false }: CoverProps) {
  const [failed, setFailed] = useState<string | null>(null);
  if (!src || failed === src) return <span class={`${className} blank`} />;
  return (
    <img
      class={className}
      src={src}
      alt=""
      loading={lazy ? "lazy" : undefined}
      decoding="async"
      onError={() => setFailed(src)}
    />
  );
}
