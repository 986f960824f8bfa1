// The busy mark, drawn in the current text colour.
export function Spinner({ size = 16, label }: { size?: number; label?: string }) {
  return (
    <span
      class="spinner"
      style={{ width: `${size}px`, height: `${size}px` }}
      role={label ? "status" : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : "true"}
    />
  );
}
