// The application mark: an accent rounded square holding a black download arrow.

export function AppMark({ size = 64 }: { size?: number }) {
  return (
    <svg class="app-mark" width={size} height={size} viewBox="0 0 64 64" role="img" aria-label="Sondrel">
      <rect width="64" height="64" rx="15" ry="15" fill="var(--accent)" />
      <g fill="none" stroke="#000" stroke-width="5.5" stroke-linecap="round" stroke-linejoin="round">
        <path d="M32 16V36" />
        <path d="M22 28L32 38L42 28" />
        <path d="M19 47H45" />
      </g>
    </svg>
  );
}
