// @vitest-environment jsdom
// Where WebGL2 is at hand the stage draws the 3D robot as soon as its chunk
// has come, on no timer of its own or of React's (here no timer runs at all).
import { createRoot } from "react-dom/client";
import { afterAll, expect, it, vi } from "vitest";

let arrive: () => void = () => undefined;
const chunk = new Promise<void>((resolve) => (arrive = resolve));
vi.mock("./Robot3D", async () => {
  await chunk;
  return { default: () => <canvas className="robot-canvas" /> };
});

vi.stubGlobal("WebGL2RenderingContext", class {});
// As on the page: React's own scheduling, not a test's act().
vi.stubGlobal("IS_REACT_ACT_ENVIRONMENT", false);
afterAll(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const turn = () => new Promise((r) => setImmediate(r));

it("draws the 3D robot the moment its chunk is there", async () => {
  const { CharacterStage, prefetchRobot } = await import("./CharacterStage");
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  prefetchRobot();
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  root.render(<CharacterStage size={96} pose="stand" activity="none" facing="front" expression="happy" glow="#b0c2c3" reducedMotion alive={false} />);
  for (let i = 0; i < 20 && !host.querySelector(".character-stage"); i++) await turn();
  expect(host.querySelector(".character-stage")?.getAttribute("data-drawing")).toBe("3d");
  expect(host.querySelector(".robot-canvas")).toBeNull();
  arrive();
  for (let i = 0; i < 200 && !host.querySelector(".robot-canvas"); i++) await turn();
  expect(host.querySelector(".robot-canvas")).not.toBeNull();
  root.unmount();
});
