import "@fontsource/manrope/latin-400.css";
import "@fontsource/manrope/latin-500.css";
import "@fontsource/manrope/latin-600.css";
import "@fontsource/manrope/latin-700.css";
import "@fontsource/manrope/latin-800.css";
import "@fontsource/ibm-plex-mono/latin-400.css";
import "./styles.css";

import { render } from "preact";
import { Home } from "./ui/home";

render(<Home />, document.getElementById("app")!);
