import { render } from "preact";
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { Cover } from "./cover";

const host = document.createElement("div");
afterEach(() => render(null, host));

describe("Cover", () => {
  it.each([
    ["no address", undefined],
    ["an empty address", ""],
  ])("shows the empty square for %s", (_, src) => {
    render(<Cover src={src} class="row-cover" />, host);
    expect(host.innerHTML).toBe('<span class="row-cover blank"></span>');
  });

  it("shows the empty square once the picture fails, and tries a new address again", () => {
    render(<Cover src="http://127.0.0.1:9/a.jpg" class="hero-cover" />, host);
    const image = host.querySelector("img")!;
    expect(image.getAttribute("alt")).toBe("");
    act(() => void image.dispatchEvent(new Event("error")));
    expect(host.querySelector("img")).toBeNull();
    expect(host.querySelector(".hero-cover.blank")).not.toBeNull();
    act(() => render(<Cover src="http://127.0.0.1:9/b.jpg" class="hero-cover" />, host));
    expect(host.querySelector("img")?.getAttribute("src")).toBe("http://127.0.0.1:9/b.jpg");
  });
});
