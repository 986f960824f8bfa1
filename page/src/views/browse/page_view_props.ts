// What the shell hands the "page" view: what openLink returned, with the
// shell's actions.

import type { CataloguePage, Placement, Track } from "../../api/records";
import type { ToastAction } from "../../state/window/toasts";

export interface PageViewProps {
  page: CataloguePage;
  open: (text: string) => Promise<void>;
  download: (page: CataloguePage, tracks: Track[], placement?: Placement[]) => Promise<void>;
  toast: (message: string, action?: ToastAction) => void;
}
