import { render } from "preact";
import { describe, expect, it } from "vitest";
import { Icon, iconNames } from "./icon";

describe("Icon", () => {
  it.each(iconNames)("draws %s on the 24-unit grid in the text colour, 20 units by default", (name) => {
    const host = document.createElement("div");
    render(<Icon name={name} />, host);
    const svg = host.querySelector("svg")!;
    expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(svg.getAttribute("width")).toBe("20");
    expect(svg.children.length).toBeGreaterThan(0);
    const paint = svg.getAttribute("stroke") === "currentColor" || svg.getAttribute("fill") === "currentColor";
    expect(paint).toBe(true);
  });

  it("takes another size", () => {
    const host = document.createElement("div");
    render(<Icon name="check" size={16} />, host);
    expect(host.querySelector("svg")!.getAttribute("height")).toBe("16");
  });
});
