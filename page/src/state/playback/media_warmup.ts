// The web view starts its media stack on the first source it loads, which
// kept the first press of play in a window waiting most of a second. Loading
// a tenth of a second of silence at start pays that while nobody waits.

export interface WarmupElement {
  preload: string;
  muted: boolean;
  src: string;
  addEventListener(type: "loadedmetadata" | "error", listener: () => void): void;
  removeAttribute(name: "src"): void;
  load(): void;
}

export interface ObjectUrls {
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
}

// Mono 8-bit PCM at 8 kHz: the smallest WAV every media stack reads.
function silentWav(seconds = 0.1): Uint8Array<ArrayBuffer> {
  const rate = 8000;
  const samples = Math.round(rate * seconds);
  const bytes = new Uint8Array(44 + samples).fill(128, 44);
  const view = new DataView(bytes.buffer);
  const text = (at: number, value: string) => {
    for (let i = 0; i < value.length; i++) bytes[at + i] = value.charCodeAt(i);
  };
  text(0, "RIFF");
  view.setUint32(4, 36 + samples, true);
  text(8, "WAVEfmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true); // PCM
  view.setUint16(22, 1, true); // channels
  view.setUint32(24, rate, true);
  view.setUint32(28, rate, true); // bytes per second
  view.setUint16(32, 1, true); // block align
  view.setUint16(34, 8, true); // bits per sample
  text(36, "data");
  view.setUint32(40, samples, true);
  return bytes;
}

// Resolves once the element has read the silence or given up on it, with the
// element emptied and the address released; it never plays.
export function warmMediaPipeline(audio: WarmupElement, urls: ObjectUrls): Promise<void> {
  const url = urls.createObjectURL(new Blob([silentWav()], { type: "audio/wav" }));
  return new Promise((resolve) => {
    let settled = false;
    const release = () => {
      if (settled) return;
      settled = true;
      audio.removeAttribute("src");
      audio.load();
      urls.revokeObjectURL(url);
      resolve();
    };
    audio.addEventListener("loadedmetadata", release);
    audio.addEventListener("error", release);
    audio.muted = true;
    audio.preload = "auto";
    audio.src = url;
  });
}
