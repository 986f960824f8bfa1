// The About view as the shell shows it, reading through the core.

import * as core from "../../shell/core_calls";
import { AboutNotices } from "../../state/app/about_notices";
import { AboutView } from "./about_view";

const notices = new AboutNotices(core.thirdPartyNotices);

export function About() {
  return <AboutView notices={notices} />;
}
