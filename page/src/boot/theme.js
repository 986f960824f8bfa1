try {
  document.documentElement.dataset.theme =
    localStorage.getItem("theme") === "light" ? "light" : "dark";
} catch (e) {
  document.documentElement.dataset.theme = "dark";
}
