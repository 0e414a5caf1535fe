// @vitest-environment jsdom
// The pet page's still picture of Nilo: in the document from the start, the
// flat robot at rest as the robot drawing itself draws it, and gone once the
// stage has drawn the robot (its first 3D frame, or the flat robot), not before.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it, vi } from "vitest";
import { RobotFallback } from "./robot/RobotFallback";
import { stageDefaults } from "./robot/stage";
import { replaceStillPictureWhenDrawn } from "./stillPicture";

// A 3D engine that draws its first frame on the first animation frame, as the real one does.
vi.mock("./robot/engine", () => ({
  RobotEngine: class {
    frames = 0;
    constructor() {
      requestAnimationFrame(() => this.frames++);
    }
    setProps() {}
    dispose() {}
  },
}));

const page = readFileSync(resolve(import.meta.dirname, "../pet.html"), "utf8");
const body = page.slice(page.indexOf("<body>") + 6, page.indexOf("</body>"));
const stage = { ...stageDefaults, size: 96 };
const frame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));
vi.stubGlobal("IS_REACT_ACT_ENVIRONMENT", true);

describe("the still picture of Nilo", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.stubGlobal("IS_REACT_ACT_ENVIRONMENT", true);
  });

  it("is the flat robot at rest, as the robot drawing draws it", () => {
    document.body.innerHTML = body;
    const still = document.querySelector("#nilo-still svg")?.outerHTML;
    const flat = new DOMParser().parseFromString(renderToStaticMarkup(<RobotFallback {...stage} />), "text/html");
    const svg = flat.querySelector("svg");
    const id = svg?.querySelector("linearGradient")?.id.replace(/-shell$/, "") ?? "";
    expect(id).not.toBe("");
    expect(still).toBe(svg?.outerHTML.replaceAll(id, "nilo-still"));
  });

  // The 3D case first: once a stage has gone flat, every later stage of the page does.
  it.each([
    ["3D", true],
    ["flat", false],
  ])("stays until the %s robot is drawn", async (_, webgl) => {
    if (webgl) vi.stubGlobal("WebGL2RenderingContext", class {});
    document.body.innerHTML = body;
    replaceStillPictureWhenDrawn(document);
    const { CharacterStage } = await import("./robot/CharacterStage");
    const root = createRoot(document.getElementById("root")!);
    expect(document.getElementById("nilo-still")).not.toBeNull();
    await act(async () => root.render(<CharacterStage {...stage} />));
    if (webgl) {
      for (let i = 0; i < 200 && !document.querySelector(".robot-3d"); i++) await act(() => new Promise((r) => setTimeout(r)));
      expect(document.querySelector(".robot-3d")).not.toBeNull();
      // The view is there, the robot not yet drawn: the picture stays.
      expect(document.getElementById("nilo-still")).not.toBeNull();
      await frame();
      await frame();
    }
    expect(document.querySelector(".character-stage")?.getAttribute("data-drawing")).toBe(webgl ? "3d" : "flat");
    expect(document.getElementById("nilo-still")).toBeNull();
    act(() => root.unmount());
  });
});
