// The start screen: the application mark, the large search box and its error.

import { AppMark } from "../../components/app_mark";
import { SearchError, SearchField } from "../../shell/search_field";
import "./home.css";

export function Home() {
  return (
    <div class="home">
      <AppMark size={64} />
      <SearchField large focus />
      <SearchError />
    </div>
  );
}
