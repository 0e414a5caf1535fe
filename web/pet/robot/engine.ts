// The 3D robot's frame loop: springs, life signs, lip-sync and the face
// texture, drawn on an animation frame at most every 33 ms (asked for by a
// timer shortly before it is due) and only while something moves. At rest it
// sleeps until the next life sign or countdown second, or until the page
// changes something.
import { activityDuration } from "../activities";
import { activityDone, activityTime, atRest, blinkApplies, FaceTracker, followGaze, frameDue, gazeSettled, lifeStrength, nextFrameDelay, wakeDelay } from "./budget";
import { countdownFrame } from "./faces";
import { robotDraws, type Prop } from "./draws";
import { lifeSigns } from "./lifeSigns";
import { paintFace } from "./paintFace";
import { poseFor, springsAt, springsSettled, stepSprings, unwrapYaw, type SpringState } from "./pose";
import { FACE_TEXTURE_H, FACE_TEXTURE_W, RobotRenderer, STAGE_H, STAGE_W } from "./renderer";
import type { StageProps } from "./stage";

const FACE_FADE_MS = 160;
const PROP_FADE_MS = 420;
const PX_PER_UNIT = 0.53;
const walking = new Set(["walk", "sneak", "moonwalk"]);

function sameStage(a: StageProps, b: StageProps): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)] as (keyof StageProps)[]);
  for (const k of keys) {
    const x = a[k];
    const y = b[k];
    if (x === y) continue;
    if (x && y && typeof x === "object" && typeof y === "object" && JSON.stringify(x) === JSON.stringify(y)) continue;
    return false;
  }
  return true;
}

export class RobotEngine {
  private renderer: RobotRenderer;
  private props: StageProps;
  private raf: number | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private lastFrame: number | null = null;
  private disposed = false;
  private failed = false;
  private springs: SpringState | null = null;
  private activityStart = performance.now();
  private stageStart = performance.now();
  private seed = Math.random() * 100;
  private sized = "";
  private faceCanvas: HTMLCanvasElement;
  private faceCtx: CanvasRenderingContext2D;
  private faces = new FaceTracker();
  private faceChangedAt = -Infinity;
  private prop: Prop | null = null;
  private outgoingProp: Prop | null = null;
  private propChangedAt = -Infinity;
  private coolerSide = 1;
  private gaze = { x: 0, y: 0, vx: 0, vy: 0 };
  /** Frames drawn so far (for the page's own diagnostics). */
  frames = 0;

  constructor(private canvas: HTMLCanvasElement, props: StageProps, private onFail: (reason: string) => void) {
    this.props = props;
    this.renderer = new RobotRenderer(canvas);
    this.faceCanvas = document.createElement("canvas");
    this.faceCanvas.width = FACE_TEXTURE_W;
    this.faceCanvas.height = FACE_TEXTURE_H;
    const ctx = this.faceCanvas.getContext("2d");
    if (!ctx) throw new Error("WebGL2 unavailable");
    this.faceCtx = ctx;
    this.prop = props.prop ?? null;
    canvas.addEventListener("webglcontextlost", this.onContextLost);
    document.addEventListener("visibilitychange", this.onVisibility);
    window.addEventListener("resize", this.wake);
    this.wake();
  }

  private onContextLost = (e: Event) => {
    // A restore may never come: go flat at once instead of leaving an empty window.
    e.preventDefault();
    this.fail("WebGL context lost");
  };

  private onVisibility = () => {
    if (!document.hidden) this.wake();
  };

  setProps(next: StageProps): void {
    const prev = this.props;
    // The page re-renders often; only a real change costs a frame.
    if (sameStage(prev, next)) return;
    this.props = next;
    const now = performance.now();
    if (next.activity !== prev.activity || next.restartKey !== prev.restartKey) {
      this.activityStart = now;
      if (this.springs) {
        const target = this.target(now);
        unwrapYaw(this.springs, target.yaw);
      }
    }
    const nextProp = next.prop ?? null;
    if (nextProp !== this.prop) {
      const continues = this.prop === "cooler" && nextProp === "bottle";
      if (!continues) {
        this.outgoingProp = this.prop;
        this.propChangedAt = next.reducedMotion ? -Infinity : now;
      }
      this.prop = nextProp;
    }
    this.wake();
  }

  /** Starts the loop if it sleeps. */
  wake = (): void => {
    if (this.disposed || this.failed) return;
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    if (this.raf === null) this.raf = requestAnimationFrame(this.tick);
  };

  /**
   * Asks for the animation frame of the next drawing once it is nearly due:
   * asking at every display frame and skipping the early ones would wake the
   * page (and the compositor behind it) twice as often as it draws.
   */
  private nextFrame(): void {
    const delay = nextFrameDelay(performance.now(), this.lastFrame);
    if (delay === 0) {
      this.raf = requestAnimationFrame(this.tick);
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      if (!this.disposed && !this.failed && this.raf === null) this.raf = requestAnimationFrame(this.tick);
    }, delay);
  }

  private durationMs(): number {
    return this.props.duration ?? activityDuration(this.props.activity);
  }

  private target(now: number) {
    const p = this.props;
    const pace = walking.has(p.activity) ? (p.pace ?? 1) : 1;
    const durMs = this.durationMs();
    const t = activityTime(now, this.activityStart, durMs, p.reducedMotion);
    return poseFor(p.activity, p.pose, p.facing, t * pace, (durMs / 1000) * pace, this.coolerSide);
  }

  private tick = (now: number): void => {
    this.raf = null;
    if (this.disposed || this.failed) return;
    if (document.hidden) return;
    if (!frameDue(now, this.lastFrame)) {
      this.nextFrame();
      return;
    }
    let rest: boolean;
    try {
      rest = this.frame(now);
    } catch (e) {
      // A frame that throws (a prop mesh built on first use, say) must not silently stop the robot.
      this.fail(e instanceof Error ? e.message : String(e));
      return;
    }
    if (!rest) {
      this.nextFrame();
      return;
    }
    this.lastFrame = null;
    const p = this.props;
    const life = p.alive && !p.reducedMotion ? lifeSigns((performance.now() - this.stageStart) / 1000, this.seed) : null;
    const cd = p.countdown ? countdownFrame(p.countdown, Date.now(), p.reducedMotion) : null;
    const delay = wakeDelay(life ? life.nextIn : null, cd ? cd.nextInMs : null);
    if (delay !== null) this.timer = setTimeout(this.wake, delay);
  };

  /** Draws one frame; true when everything is at rest. */
  private frame(now: number): boolean {
    const p = this.props;
    const reduced = p.reducedMotion;
    const wall = Date.now();

    // 1. size
    const ratio = window.devicePixelRatio || 1;
    const key = `${p.size}|${ratio}`;
    if (key !== this.sized) {
      this.sized = key;
      this.renderer.resize(STAGE_W * PX_PER_UNIT * p.size, STAGE_H * PX_PER_UNIT * p.size, ratio);
    }

    // 2. activity clock
    const durMs = this.durationMs();
    const t = activityTime(now, this.activityStart, durMs, reduced);

    // 3. props
    if (this.prop === "cooler" && !walking.has(p.activity)) this.coolerSide = p.facing === "left" ? -1 : 1;
    const propMix = reduced ? 1 : Math.min(1, (now - this.propChangedAt) / PROP_FADE_MS);
    if (propMix >= 1) this.outgoingProp = null;

    // 4. target pose
    const target = this.target(now);

    // 5. lip-sync
    const voice = p.voice;
    const clipPlaying = !!voice && !reduced && wall - voice.startedAt < voice.lengthMs && wall >= voice.startedAt;
    const mouth = clipPlaying && voice ? Math.max(0, Math.min(1, voice.mouthAt(wall))) : 0;
    target.nod += 1.6 * mouth;

    // 6. life signs
    const life = p.alive && !reduced ? lifeSigns((now - this.stageStart) / 1000, this.seed) : null;
    const lookSet = !!p.look && (p.look.x !== 0 || p.look.y !== 0);
    if (life) {
      const s = lifeStrength(p.activity);
      target.bob += life.breath * s;
      target.squash += 0.3 * life.breath * s;
      target.sway += life.sway * s;
      if (p.activity === "none") {
        if (lookSet && p.look) {
          target.turn += 18 * p.look.x;
          target.nod += 10 * p.look.y;
        } else {
          target.turn += 9 * life.lookX;
          target.nod += 5 * life.lookY;
        }
      }
    }

    // 7. springs
    if (!this.springs || reduced) this.springs = springsAt(target);
    else stepSprings(this.springs, target, this.lastFrame === null ? 1 / 60 : (now - this.lastFrame) / 1000);
    const dt = this.lastFrame === null ? 1 / 60 : (now - this.lastFrame) / 1000;
    this.lastFrame = now;

    // 8. gaze of the pupils
    const glance = life && !lookSet && ["none", "read", "study", "sit"].includes(p.activity);
    const goal = glance && life ? { x: life.lookX, y: life.lookY } : (p.look ?? { x: 0, y: 0 });
    if (reduced) this.gaze = { x: goal.x, y: goal.y, vx: 0, vy: 0 };
    else {
      const [x, vx] = followGaze(this.gaze.x, this.gaze.vx, goal.x, dt);
      const [y, vy] = followGaze(this.gaze.y, this.gaze.vy, goal.y, dt);
      this.gaze = { x, y, vx, vy };
    }

    // 9. face texture
    const cd = p.countdown ? countdownFrame(p.countdown, wall, reduced) : null;
    const icon = p.icon ?? null;
    const blink = life && blinkApplies(p.expression, icon, !!cd) ? life.blink : 0;
    const face = {
      expression: p.expression,
      icon,
      glow: p.glow,
      countdown: cd ? { left: cd.left, ring: cd.ring, pop: cd.pop } : null,
      lookX: this.gaze.x,
      lookY: this.gaze.y,
      blink,
      mouth,
    };
    const first = this.faces.first;
    const change = this.faces.change(face);
    if (change !== "none") {
      paintFace(this.faceCtx, { expression: p.expression, icon, look: { x: face.lookX, y: face.lookY }, glow: p.glow, blink, mouth, countdown: face.countdown });
      if (change === "new-face") {
        this.renderer.setFace(this.faceCanvas);
        this.faceChangedAt = first || reduced ? -Infinity : now;
      } else this.renderer.updateFace(this.faceCanvas);
    }

    // 10. draw
    const faceMix = Math.min(1, Math.max(0, (now - this.faceChangedAt) / FACE_FADE_MS));
    const list = robotDraws({
      pose: this.springs.pose,
      activity: p.activity,
      t,
      duration: durMs / 1000,
      prop: this.prop,
      headphones: !!p.headphones,
      propMix,
      outgoingProp: this.outgoingProp,
      coolerSide: this.coolerSide,
      travel: (p.travel ?? 0) / (PX_PER_UNIT * p.size),
    });
    this.renderer.draw(list, faceMix);
    this.frames++;

    // 11. rest?
    return atRest({
      clipPlaying,
      lifeActive: !!life?.active,
      activityDone: reduced || activityDone(p.activity, t, durMs),
      springsSettled: springsSettled(this.springs, target),
      faceFading: faceMix < 1,
      propFading: propMix < 1,
      gazeSettled: gazeSettled(this.gaze.x, this.gaze.vx, goal.x) && gazeSettled(this.gaze.y, this.gaze.vy, goal.y),
      countdownMoving: !!cd?.moving,
    });
  }

  private fail(reason: string) {
    if (this.failed) return;
    this.failed = true;
    this.stop();
    this.onFail(reason);
  }

  private stop() {
    if (this.raf !== null) cancelAnimationFrame(this.raf);
    if (this.timer !== null) clearTimeout(this.timer);
    this.raf = null;
    this.timer = null;
  }

  dispose(): void {
    this.disposed = true;
    this.stop();
    this.canvas.removeEventListener("webglcontextlost", this.onContextLost);
    document.removeEventListener("visibilitychange", this.onVisibility);
    window.removeEventListener("resize", this.wake);
    this.renderer.dispose();
  }
}
