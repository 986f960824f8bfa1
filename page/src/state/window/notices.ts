// Messages for the user from anywhere in the page; the shell shows each one
// as a toast.

export type NoticeListener = (message: string) => void;

export class Notices {
  private readonly listeners = new Set<NoticeListener>();

  onNotice(listener: NoticeListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  notify(message: string): void {
    for (const listener of [...this.listeners]) listener(message);
  }
}
