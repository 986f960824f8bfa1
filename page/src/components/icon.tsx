// The one icon set: line icons from Lucide and the two services' marks from
// Simple Icons, all on a 24-unit grid and drawn in the current text colour.

import {
  ArrowLeft,
  ArrowRight,
  BadgeCheck,
  Ban,
  Check,
  ChevronDown,
  ChevronUp,
  Download,
  EighthNotes,
  Ellipsis,
  Folder,
  Maximize2,
  Mic,
  Minimize2,
  PanelLeft,
  Pause,
  Play,
  RotateCw,
  Search,
  Settings,
  SkipBack,
  SkipForward,
  Trash,
  TriangleAlert,
  Volume2,
  VolumeX,
  X,
  type IconNode,
} from "lucide";
import { h } from "preact";
import { siApplemusic, siSpotify } from "simple-icons";

const lines = {
  back: ArrowLeft,
  forward: ArrowRight,
  search: Search,
  download: Download,
  settings: Settings,
  folder: Folder,
  retry: RotateCw,
  close: X,
  check: Check,
  alert: TriangleAlert,
  trash: Trash,
  verified: BadgeCheck,
  note: EighthNotes,
  play: Play,
  pause: Pause,
  next: SkipForward,
  prev: SkipBack,
  volume: Volume2,
  muted: VolumeX,
  more: Ellipsis,
  sidebar: PanelLeft,
  chevronUp: ChevronUp,
  chevronDown: ChevronDown,
  expand: Maximize2,
  shrink: Minimize2,
  lyrics: Mic,
  block: Ban,
} satisfies Record<string, IconNode>;

const marks = {
  spotify: siSpotify.path,
  apple: siApplemusic.path,
};

export type IconName = keyof typeof lines | keyof typeof marks;

export const iconNames = [...Object.keys(lines), ...Object.keys(marks)] as IconName[];

interface IconProps {
  name: IconName;
  size?: number;
  class?: string;
}

export function Icon({ name, size = 20, class: className }: IconProps) {
  const common = {
    class: className ? `icon ${className}` : "icon",
    width: size,
    height: size,
    viewBox: "0 0 24 24",
    "aria-hidden": "true" as const,
    focusable: "false" as const,
  };
  if (name in marks)
    return (
      <svg {...common} fill="currentColor">
        <path d={marks[name as keyof typeof marks]} />
      </svg>
    );
  const node: IconNode = lines[name as keyof typeof lines];
  return (
    <svg
      {...common}
      fill="none"
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
      stroke-linejoin="round"
    >
      {node.map(([tag, attrs], i) => h(tag, { key: i, ...attrs }))}
    </svg>
  );
}
