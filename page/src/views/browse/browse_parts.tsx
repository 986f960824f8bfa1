// Pieces both browse views use: the compact format picker and the note of
// how many rows are ticked.

import { FormatPicker } from "../../components/format_picker";
import { useStore } from "../../changes/use_follow";
import { uiText } from "../../strings";
import { formatSetting } from "./browse_services";

export function CompactFormatPicker() {
  useStore(formatSetting.store);
  return <FormatPicker compact value={formatSetting.value()} onChange={formatSetting.choose} />;
}

export function SelectionNote({ count, onClear }: { count: number; onClear: () => void }) {
  if (count === 0) return null;
  return (
    <span class="selection-note">
      {uiText("selectedN", { n: count })}
      <button type="button" class="link-button" onClick={onClear}>
        {uiText("clearSelection")}
      </button>
    </span>
  );
}
