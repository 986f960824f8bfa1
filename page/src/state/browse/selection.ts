// The ticked rows of a track list: a set of track ids and the row clicked
// last, which anchors Shift ranges. A value: every change makes a new one, so
// a view can tell at a glance whether anything moved.

export class Selection {
  static readonly empty = new Selection(new Set(), null);

  private constructor(
    readonly ids: ReadonlySet<string>,
    // Index into the rows as they were shown when it was clicked.
    readonly lastClicked: number | null,
  ) {}

  static of(ids: Iterable<string>): Selection {
    return new Selection(new Set(ids), null);
  }

  get size(): number {
    return this.ids.size;
  }

  has(id: string): boolean {
    return this.ids.has(id);
  }

  // A plain click toggles its row. A Shift click after an earlier click sets
  // every row between the two, both included, to the opposite of what the
  // clicked row was.
  click(rows: ReadonlyArray<{ id: string }>, index: number, shift: boolean): Selection {
    const row = rows[index];
    if (!row) return this;
    const ids = new Set(this.ids);
    const wasSelected = ids.has(row.id);
    if (shift && this.lastClicked !== null) {
      const from = Math.max(0, Math.min(this.lastClicked, index));
      const to = Math.min(rows.length - 1, Math.max(this.lastClicked, index));
      for (let at = from; at <= to; at++) {
        if (wasSelected) ids.delete(rows[at].id);
        else ids.add(rows[at].id);
      }
    } else if (wasSelected) ids.delete(row.id);
    else ids.add(row.id);
    return new Selection(ids, index);
  }

  // The selected ones among `tracks`, in list order.
  chosen<T extends { id: string }>(tracks: readonly T[]): T[] {
    return tracks.filter((track) => this.ids.has(track.id));
  }
}
