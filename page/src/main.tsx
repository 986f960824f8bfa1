import "./styles/fonts";
import "./styles/tokens.css";
import "./styles/base.css";
import "./ui/home.css";

import { render } from "preact";
import { Home } from "./ui/home";

render(<Home />, document.getElementById("app")!);
