// The application mark: an accent rounded square with a download arrow.
export function AppMark({ size = 64 }: { size?: number }) {
  return (
    <svg class="app-mark" width={size} height={size} viewBox="0 0 64 64" aria-label="Sondrel">
      <rect width="64" height="64" rx="15" fill="var(--accent)" />
      <g stroke="#000" stroke-width="5.5" stroke-linecap="round" stroke-linejoin="round" fill="none">
        <path d="M32 16V36" />
        <path d="M22 28L32 38L42 28" />
        <path d="M19 47H45" />
      </g>
    </svg>
  );
}

export function SearchIcon({ size = 20 }: { size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" aria-hidden="true">
      <g stroke="currentColor" stroke-width="2" stroke-linecap="round" fill="none">
        <circle cx="11" cy="11" r="7" />
        <path d="M20 20L16 16" />
      </g>
    </svg>
  );
}
