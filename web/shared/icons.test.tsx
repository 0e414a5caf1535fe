import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { Icon, iconPaths } from "./icons";

const svg = (element: React.ReactElement) => renderToStaticMarkup(element);
const attr = (markup: string, name: string) => new RegExp(`<svg[^>]* ${name}="([^"]*)"`).exec(markup)?.[1];

describe("Icon", () => {
  it("has the 48 icons in their order", () => {
    expect(Object.keys(iconPaths)).toHaveLength(48);
    expect(Object.keys(iconPaths).slice(0, 6)).toEqual(["sun", "arrow", "spark", "gear", "pause", "play"]);
    expect(Object.keys(iconPaths).at(-1)).toBe("grip");
  });

  it.each([
    [<Icon name="play" />, "currentColor"],
    [<Icon name="star" filled />, "currentColor"],
    [<Icon name="star" />, "none"],
  ])("fills %#", (element, fill) => {
    expect(attr(svg(element), "fill")).toBe(fill);
  });

  it("draws 18 pixels by default, stroked and hidden from assistive technology", () => {
    const markup = svg(<Icon name="bell" className="x" />);
    expect([attr(markup, "width"), attr(markup, "height"), attr(markup, "stroke-width"), attr(markup, "aria-hidden")]).toEqual([
      "18",
      "18",
      "1.8",
      "true",
    ]);
    expect(attr(svg(<Icon name="bell" size={24} />), "width")).toBe("24");
  });

  it.each(["no-such-icon", "constructor"])("draws an empty outline for the unknown name %j", (name) => {
    expect(svg(<Icon name={name} />)).toContain('<path d=""');
  });
});
