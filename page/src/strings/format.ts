// Counts, durations and sizes as every view writes them.

// 1,234,567. Grouped by hand: a page's first use of Intl loads the locale
// data, tens of milliseconds before the window can be drawn.
export function formatCount(n: number): string {
  return String(Math.round(n)).replace(/\B(?=(\d{3})+$)/g, ",");
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

// 3:07, 0:45, 1:02:03; nothing for an unknown or empty length.
export function formatDuration(ms: number | null | undefined): string {
  if (!ms || !(ms > 0)) return "";
  const seconds = Math.round(ms / 1000);
  const s = seconds % 60;
  const m = Math.floor(seconds / 60) % 60;
  const h = Math.floor(seconds / 3600);
  return h > 0 ? `${h}:${twoDigits(m)}:${twoDigits(s)}` : `${m}:${twoDigits(s)}`;
}

// "1 h 1 min", "45 min"; nothing when no track has a length.
export function formatTotalDuration(tracks: ReadonlyArray<{ durationMs?: number | null }>): string {
  const total = tracks.reduce((sum, track) => sum + (track.durationMs || 0), 0);
  if (total <= 0) return "";
  const minutes = Math.round(total / 60000);
  return minutes >= 60 ? `${Math.floor(minutes / 60)} h ${minutes % 60} min` : `${minutes} min`;
}

export function formatMegabytes(bytes: number): string {
  return (bytes / 1048576).toFixed(1);
}
