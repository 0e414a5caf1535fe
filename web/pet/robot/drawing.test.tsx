// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { render } from "@testing-library/react";
import { activities } from "../activities";
import { MAX_VERTICES, meshBuilders, meshData, parametric } from "./geometry";
import { props, robotDraws } from "./draws";
import { materials, RobotRenderer } from "./renderer";
import { poseFor } from "./pose";
import { CharacterStage } from "./CharacterStage";
import { RobotSvg } from "./RobotSvg";

describe("meshes", () => {
  it("every mesh builds within the vertex limit with unit normals and valid indices", () => {
    for (const name of Object.keys(meshBuilders)) {
      const m = meshData(name);
      const count = m.positions.length / 3;
      expect(count, name).toBeLessThanOrEqual(MAX_VERTICES);
      for (let i = 0; i < m.normals.length; i += 3) expect(Math.hypot(m.normals[i], m.normals[i + 1], m.normals[i + 2])).toBeCloseTo(1, 3);
      expect(Math.max(...m.indices), name).toBeLessThan(count);
    }
    expect(meshData("head")).toBe(meshData("head"));
  });

  it("refuses a mesh over 65535 vertices", () => {
    expect(() => parametric(() => [0, 0, 0], 300, 300)).toThrow("mesh too large");
  });
});

describe("robotDraws", () => {
  const base = { activity: "none", t: 0, duration: 0, prop: null, headphones: false, propMix: 1, outgoingProp: null, coolerSide: 1, travel: 0 };

  it("draws every activity and prop with known meshes and materials", () => {
    const faults: string[] = [];
    for (const activity of activities) {
      for (const prop of [null, ...props]) {
        const { draws, occluders } = robotDraws({ ...base, activity, prop, t: 0.5, duration: 2, pose: poseFor(activity, "stand", "front", 0.5, 2) });
        if (occluders.length !== 4) faults.push(`${activity} ${prop}: ${occluders.length} occluders`);
        for (const d of draws) {
          if (!meshBuilders[d.mesh] || !materials[d.material] || !d.matrix.every(Number.isFinite)) faults.push(`${activity} ${prop} ${d.mesh} ${d.material}`);
        }
      }
    }
    expect(faults).toEqual([]);
  });

  it("fades the outgoing prop while the new one comes in, and adds headphones", () => {
    const pose = poseFor("none", "stand", "front", 0, 0);
    const plain = robotDraws({ ...base, pose });
    const fading = robotDraws({ ...base, pose, prop: "ball", outgoingProp: "mug", propMix: 0.25 });
    expect(fading.draws.find((d) => d.mesh === "ball")?.opacity).toBeCloseTo(0.25);
    expect(fading.draws.find((d) => d.mesh === "mug")?.opacity).toBeCloseTo(0.75);
    expect(robotDraws({ ...base, pose, headphones: true }).draws.length - plain.draws.length).toBe(9);
    const heads = plain.draws.filter((d) => d.self === 0).map((d) => d.mesh);
    expect(heads).toEqual(expect.arrayContaining(["head", "screen", "screenRim", "earPod", "nub", "backPanel"]));
  });
});

describe("falling back to the flat robot", () => {
  it("a canvas without WebGL2 fails with the sentence the stage reports", () => {
    const canvas = { getContext: () => null } as unknown as HTMLCanvasElement;
    expect(() => new RobotRenderer(canvas)).toThrow("WebGL2 unavailable");
  });

  it("a page without WebGL2 draws the flat robot from the start", () => {
    const { container } = render(
      <CharacterStage size={96} pose="sit" activity="type" facing="left" expression="focused" glow="#b0c2c3" reducedMotion alive={false} prop="desk" />,
    );
    const stage = container.querySelector(".character-stage") as HTMLElement;
    expect(stage.dataset.drawing).toBe("flat");
    expect(stage.dataset.activity).toBe("type");
    expect(stage.className).toContain("pet-motion-off");
    expect(stage.style.getPropertyValue("--face-glow")).toBe("#b0c2c3");
    const svg = container.querySelector(".robot-svg");
    expect(svg?.getAttribute("class")).toBe("robot-svg act-type pose-sit lean-left");
    expect(svg?.getAttribute("width")).toBe(String(96 * 0.9));
    expect(container.querySelector(".robot-face")?.getAttribute("data-expression")).toBe("focused");
  });

  it("shows a countdown that has ended as 0", () => {
    const { container } = render(
      <CharacterStage size={96} pose="stand" activity="none" facing="front" expression="happy" glow="#b0c2c3" reducedMotion alive={false} countdown={{ endsAt: Date.now() - 5000, seconds: 30 }} />,
    );
    expect(container.querySelector(".face-countdown text")?.textContent).toBe("0");
  });
});

describe("the flat robot's water cooler", () => {
  it("keeps the bottle in the hand on the cooler's side from the tap to the offer", () => {
    const base = { size: 128, pose: "stand", expression: "happy", reducedMotion: true, lifeSigns: false } as const;
    const { container, rerender } = render(<RobotSvg {...base} activity="fill" prop="cooler" facing="left" />);
    // [step, the hand holding the bottle, cooler drawn, cooler mirrored to the left]
    const seen = () => [
      container.querySelector(".svg-holding")?.getAttribute("class")?.match(/svg-arm-([lr])/)?.[1] ?? null,
      container.querySelector(".svg-cooler") !== null,
      container.querySelector(".svg-cooler")?.getAttribute("transform") != null,
    ];
    const steps: Array<[string, Parameters<typeof RobotSvg>[0]["prop"], "left" | "right" | "front"]> = [
      ["capBottle", "bottle", "left"],
      ["walk", "bottle", "right"],
      ["offer", "bottle", "front"],
    ];
    const out = [["fill", ...seen()]];
    for (const [activity, prop, facing] of steps) {
      rerender(<RobotSvg {...base} activity={activity} prop={prop} facing={facing} />);
      out.push([activity, ...seen()]);
    }
    rerender(<RobotSvg {...base} activity="drink" prop={null} facing="front" />);
    out.push(["drink", ...seen()]);
    expect(out).toEqual([
      ["fill", "l", true, true],
      ["capBottle", "l", true, true],
      ["walk", "l", false, false],
      ["offer", "l", true, true],
      // The drinking arm is the right one, whatever side the cooler was on.
      ["drink", "r", false, false],
    ]);
    expect(container.querySelector(".svg-bottle-cap")).not.toBeNull();
  });
});
