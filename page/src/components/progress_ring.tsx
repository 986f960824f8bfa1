// How far a download has come, as a ring filling clockwise from the top.

const radius = 7;
const circumference = 2 * Math.PI * radius;

export function ProgressRing({ progress, size = 18 }: { progress: number; size?: number }) {
  const done = Math.min(100, Math.max(0, progress));
  return (
    <svg
      class="progress-ring"
      width={size}
      height={size}
      viewBox="0 0 18 18"
      role="progressbar"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(done)}
    >
      <circle cx="9" cy="9" r={radius} fill="none" stroke="currentColor" stroke-opacity="0.25" stroke-width="2" />
      <circle
        cx="9"
        cy="9"
        r={radius}
        fill="none"
        stroke="currentColor"
        stroke-width="2"
        stroke-linecap="round"
        stroke-dasharray={circumference}
        stroke-dashoffset={circumference * (1 - done / 100)}
        transform="rotate(-90 9 9)"
      />
    </svg>
  );
}
