// What a key does on a focused row of a list: the arrows, Home, End and the
// page keys move between rows, Space and Enter tick the row. The list is one
// tab stop, so these keys are the way along it.

export type RowKey = { kind: "move"; to: number } | { kind: "tick" } | null;

const pageStep = 10;

export function rowKey(key: string, index: number, count: number): RowKey {
  if (count === 0) return null;
  const last = count - 1;
  const move = (to: number): RowKey => ({ kind: "move", to: Math.min(last, Math.max(0, to)) });
  switch (key) {
    case "ArrowDown":
      return move(index + 1);
    case "ArrowUp":
      return move(index - 1);
    case "PageDown":
      return move(index + pageStep);
    case "PageUp":
      return move(index - pageStep);
    case "Home":
      return move(0);
    case "End":
      return move(last);
    case " ":
    case "Enter":
      return { kind: "tick" };
  }
  return null;
}
