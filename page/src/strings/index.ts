export { texts, uiText, type TextKey, type TextParams } from "./texts";
export { formatCount, formatDuration, formatMegabytes, formatTotalDuration } from "./format";
