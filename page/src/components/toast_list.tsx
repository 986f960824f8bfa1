// The notices on screen, newest last.

import type { Toasts } from "../state/window/toasts";
import { useStore } from "../changes/use_follow";
import "./toast_list.css";

export function ToastList({ toasts }: { toasts: Toasts }) {
  useStore(toasts);
  return (
    <div class="toasts" role="status" aria-live="polite">
      {toasts.list.map((toast) => (
        <div class="toast" key={toast.id}>
          <span class="toast-message">{toast.message}</span>
          {toast.action && (
            <button type="button" class="link-button" onClick={() => toasts.runAction(toast.id)}>
              {toast.action.label}
            </button>
          )}
        </div>
      ))}
    </div>
  );
}
