// The notices on screen, newest last.

import type { Toasts } from "../state/toasts";
import { useVersion } from "../shell/use_version";
import "./toast_list.css";

export function ToastList({ toasts }: { toasts: Toasts }) {
  useVersion(toasts);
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
