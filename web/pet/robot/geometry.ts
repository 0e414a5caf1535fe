// Our own mesh generators for the robot and its props: superellipsoids,
// lathes and tapered capsules, each built once by name and kept. Plain typed
// arrays, no WebGL here, so they are cheap to test.

export interface MeshData {
  positions: Float32Array;
  normals: Float32Array;
  indices: Uint16Array;
}

export const MAX_VERTICES = 65535;

type Vec3 = [number, number, number];
type Surface = (u: number, v: number) => Vec3;

const spow = (x: number, p: number) => Math.sign(x) * Math.abs(x) ** p;

function sub(a: Vec3, b: Vec3): Vec3 {
  return [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
}
function cross(a: Vec3, b: Vec3): Vec3 {
  return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
}
function norm(a: Vec3): Vec3 {
  const l = Math.hypot(a[0], a[1], a[2]) || 1;
  return [a[0] / l, a[1] / l, a[2] / l];
}

/**
 * A closed parametric surface: u runs around (wrapping), v from one pole to the
 * other. Normals come from the surface's own derivatives and point away from
 * `centre`, so every generator can be written without caring for orientation.
 */
export function parametric(fn: Surface, nu: number, nv: number, centre: Vec3 = [0, 0, 0]): MeshData {
  const count = (nu + 1) * (nv + 1);
  if (count > MAX_VERTICES) throw new Error("mesh too large");
  const positions = new Float32Array(count * 3);
  const normals = new Float32Array(count * 3);
  const eps = 1e-4;
  for (let j = 0; j <= nv; j++) {
    // Keep off the exact poles so the derivatives stay defined.
    const v = Math.min(1 - 1e-3, Math.max(1e-3, j / nv));
    for (let i = 0; i <= nu; i++) {
      const u = (i % nu) / nu;
      const p = fn(u, v);
      const du = sub(fn(u + eps, v), fn(u - eps, v));
      const dv = sub(fn(u, v + eps), fn(u, v - eps));
      let n = norm(cross(du, dv));
      const out = sub(p, centre);
      if (n[0] * out[0] + n[1] * out[1] + n[2] * out[2] < 0) n = [-n[0], -n[1], -n[2]];
      const k = (j * (nu + 1) + i) * 3;
      const pole = j === 0 ? fn(u, 0) : j === nv ? fn(u, 1) : p;
      positions.set(pole, k);
      normals.set(n, k);
    }
  }
  const indices = new Uint16Array(nu * nv * 6);
  let w = 0;
  for (let j = 0; j < nv; j++) {
    for (let i = 0; i < nu; i++) {
      const a = j * (nu + 1) + i;
      const b = a + 1;
      const c = a + nu + 1;
      const d = c + 1;
      for (const tri of [[a, c, b], [b, c, d]]) {
        // Wind every triangle counter-clockwise seen from outside.
        const pa = [...positions.subarray(tri[0] * 3, tri[0] * 3 + 3)] as Vec3;
        const pb = [...positions.subarray(tri[1] * 3, tri[1] * 3 + 3)] as Vec3;
        const pc = [...positions.subarray(tri[2] * 3, tri[2] * 3 + 3)] as Vec3;
        const fnrm = cross(sub(pb, pa), sub(pc, pa));
        const nn = normals.subarray(tri[0] * 3, tri[0] * 3 + 3);
        const flip = fnrm[0] * nn[0] + fnrm[1] * nn[1] + fnrm[2] * nn[2] < 0;
        indices[w++] = tri[0];
        indices[w++] = flip ? tri[2] : tri[1];
        indices[w++] = flip ? tri[1] : tri[2];
      }
    }
  }
  return { positions, normals, indices };
}

/**
 * A superellipsoid with half-sizes (rx, ry, rz): `ex` shapes the outline seen
 * from the front, `ez` the profile from front to back (2 = round, higher = boxier).
 */
export function superellipsoid(rx: number, ry: number, rz: number, ex: number, ez: number, nu = 48, nv = 24): MeshData {
  return parametric(
    (u, v) => {
      const th = u * Math.PI * 2;
      const ph = (v - 0.5) * Math.PI;
      const c = spow(Math.cos(ph), 2 / ez);
      return [rx * c * spow(Math.cos(th), 2 / ex), ry * c * spow(Math.sin(th), 2 / ex), rz * spow(Math.sin(ph), 2 / ez)];
    },
    nu,
    nv,
  );
}

/** The head: a superellipse outline with a flat front and a rounder back. */
export function headShell(): MeshData {
  const w = 0.73, h = 0.625;
  return parametric(
    (u, v) => {
      const th = u * Math.PI * 2;
      const ph = (v - 0.5) * Math.PI;
      const front = ph > 0;
      const e = front ? 12 : 3;
      const depth = front ? 0.39 : 0.6;
      const c = spow(Math.cos(ph), 2 / e);
      return [w * c * spow(Math.cos(th), 2 / 3.5), h * c * spow(Math.sin(th), 2 / 3.5), depth * spow(Math.sin(ph), 2 / e)];
    },
    64,
    40,
  );
}

/** A lathe around y from (radius, y) pairs, stretched to an oval of depth/width `oval`. */
export function lathe(profile: [number, number][], oval = 1, nu = 40): MeshData {
  const n = profile.length - 1;
  const centreY = (profile[0][1] + profile[n][1]) / 2;
  const at = (v: number): [number, number] => {
    const f = v * n;
    const i = Math.min(n - 1, Math.floor(f));
    const t = f - i;
    return [profile[i][0] + (profile[i + 1][0] - profile[i][0]) * t, profile[i][1] + (profile[i + 1][1] - profile[i][1]) * t];
  };
  return parametric(
    (u, v) => {
      const [r, y] = at(v);
      const th = u * Math.PI * 2;
      return [r * Math.cos(th), y, r * oval * Math.sin(th)];
    },
    nu,
    Math.max(8, n * 2),
    [0, centreY, 0],
  );
}

/** Profile of a capsule from radius r0 at the bottom to r1 at the top, total half-length hh. */
export function capsuleProfile(r0: number, r1: number, hh: number, steps = 10): [number, number][] {
  const out: [number, number][] = [];
  const bottom = -hh + r0;
  const top = hh - r1;
  for (let i = 0; i <= steps; i++) {
    const a = -Math.PI / 2 + (i / steps) * (Math.PI / 2);
    out.push([Math.max(1e-4, r0 * Math.cos(a)), bottom + r0 * Math.sin(a)]);
  }
  for (let i = 0; i <= steps; i++) {
    const a = (i / steps) * (Math.PI / 2);
    out.push([Math.max(1e-4, r1 * Math.cos(a)), top + r1 * Math.sin(a)]);
  }
  return out;
}

/** Cuts a profile at height y: the part above (true) or below, closed with a rounded cap. */
export function cutProfile(profile: [number, number][], y: number, above: boolean): [number, number][] {
  const kept = profile.filter(([, py]) => (above ? py >= y : py <= y));
  const rAt = (() => {
    for (let i = 0; i < profile.length - 1; i++) {
      const [r0, y0] = profile[i];
      const [r1, y1] = profile[i + 1];
      if ((y0 - y) * (y1 - y) <= 0 && y1 !== y0) return r0 + ((y - y0) / (y1 - y0)) * (r1 - r0);
    }
    return profile[0][0];
  })();
  const cap: [number, number][] = [[rAt, y], [rAt * 0.6, y + (above ? -0.006 : 0.006)], [1e-4, y + (above ? -0.008 : 0.008)]];
  return above ? [...cap.reverse(), ...kept] : [...kept, ...cap];
}

/** A flat square in the xz plane (−1..1), for the shadow blob and the floor catcher. */
export function floorQuad(): MeshData {
  return {
    positions: new Float32Array([-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, 1]),
    normals: new Float32Array([0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0]),
    indices: new Uint16Array([0, 2, 1, 0, 3, 2]),
  };
}

/** A cloth-like grid (x across, y down), both sides drawn through its material. */
export function grid(w: number, h: number, nx: number, ny: number, bend: (x: number, y: number) => number): MeshData {
  const positions = new Float32Array((nx + 1) * (ny + 1) * 3);
  const normals = new Float32Array(positions.length);
  for (let j = 0; j <= ny; j++) {
    for (let i = 0; i <= nx; i++) {
      const x = (i / nx - 0.5) * w;
      const y = -(j / ny) * h;
      const k = (j * (nx + 1) + i) * 3;
      positions.set([x, y, bend(i / nx, j / ny)], k);
      normals.set([0, 0, -1], k);
    }
  }
  const indices = new Uint16Array(nx * ny * 6);
  let w2 = 0;
  for (let j = 0; j < ny; j++) {
    for (let i = 0; i < nx; i++) {
      const a = j * (nx + 1) + i;
      indices.set([a, a + 1, a + nx + 1, a + 1, a + nx + 2, a + nx + 1], w2);
      w2 += 6;
    }
  }
  return { positions, normals, indices };
}

const armProfile = () => capsuleProfile(0.13 * 1.1, 0.13 * 0.9, 0.27);
const legProfile = () => capsuleProfile(0.175, 0.15, 0.23);

/** Every mesh by name. */
export const meshBuilders: Record<string, () => MeshData> = {
  head: headShell,
  screen: () => superellipsoid(0.653, 0.548, 0.105, 3.15, 3.15),
  screenRim: () => superellipsoid(0.672, 0.566, 0.104, 3.15, 3.15),
  headSeam: () => superellipsoid(0.742, 0.637, 0.016, 3.5, 2.5, 64, 8),
  earPod: () => superellipsoid(0.203, 0.203, 0.09, 2, 5, 32, 12),
  earRing: () => superellipsoid(0.156, 0.156, 0.1, 2, 5, 32, 12),
  nub: () => superellipsoid(0.07, 0.07, 0.06, 2, 3, 20, 10),
  nubBase: () => superellipsoid(0.09, 0.09, 0.035, 2, 5, 20, 8),
  neck: () => superellipsoid(0.19, 0.19, 0.065, 2, 6, 32, 10),
  torso: () =>
    lathe(
      [[0.001, 0.0], [0.25, 0.005], [0.38, 0.05], [0.43, 0.15], [0.445, 0.3], [0.44, 0.5], [0.42, 0.7], [0.37, 0.83], [0.22, 0.875], [0.001, 0.88]],
      0.72 / 0.89,
      48,
    ),
  shoulder: () => superellipsoid(0.115, 0.115, 0.07, 2, 4, 24, 10),
  shoulderRim: () => superellipsoid(0.13, 0.13, 0.04, 2, 4, 24, 8),
  arm: () => lathe(cutProfile(armProfile(), -0.1, true), 1, 24),
  hand: () => lathe(cutProfile(armProfile(), -0.11, false), 1, 24),
  handSeam: () => superellipsoid(0.142, 0.142, 0.012, 2, 3, 24, 6),
  leg: () => lathe(cutProfile(legProfile(), -0.12, true), 1, 24),
  foot: () => lathe(cutProfile(legProfile(), -0.13, false), 1.15, 24),
  footSeam: () => superellipsoid(0.172, 0.172, 0.012, 2, 3, 24, 6),
  backPanel: () => superellipsoid(0.42, 0.32, 0.05, 3, 3, 32, 10),
  blob: floorQuad,
  floor: floorQuad,
  headphoneCup: () => superellipsoid(0.13, 0.2, 0.09, 2.4, 4, 28, 10),
  bandSegment: () => superellipsoid(0.07, 0.045, 0.06, 3, 3, 12, 8),
  // props
  tableTop: () => superellipsoid(0.95, 0.4, 0.04, 6, 5, 32, 8),
  tableLeg: () => lathe([[0.001, -0.25], [0.03, -0.25], [0.03, 0.25], [0.001, 0.25]], 1, 12),
  laptopBase: () => superellipsoid(0.34, 0.23, 0.018, 8, 4, 24, 6),
  laptopLid: () => superellipsoid(0.34, 0.23, 0.014, 8, 4, 24, 6),
  laptopLogo: () => superellipsoid(0.035, 0.035, 0.004, 2, 2, 16, 4),
  bookCover: () => superellipsoid(0.22, 0.29, 0.03, 10, 5, 24, 6),
  bookPages: () => superellipsoid(0.205, 0.275, 0.028, 12, 10, 24, 6),
  plane: planeMesh,
  wand: () => lathe([[0.001, -0.2], [0.012, -0.2], [0.012, 0.2], [0.001, 0.2]], 1, 10),
  wandRing: () => superellipsoid(0.07, 0.07, 0.012, 2, 4, 24, 6),
  bubble: () => superellipsoid(0.1, 0.1, 0.1, 2, 2, 24, 14),
  paper: () => superellipsoid(0.3, 0.22, 0.004, 12, 4, 16, 4),
  heart: () => superellipsoid(0.06, 0.06, 0.01, 2, 4, 16, 4),
  pencil: () => lathe([[0.001, -0.16], [0.016, -0.12], [0.016, 0.16], [0.001, 0.16]], 1, 10),
  mug: () => lathe([[0.001, -0.09], [0.075, -0.09], [0.08, -0.05], [0.08, 0.09], [0.07, 0.09], [0.07, -0.07], [0.001, -0.07]], 1, 28),
  mugHandle: () => superellipsoid(0.045, 0.055, 0.015, 2, 3, 16, 6),
  coffee: () => superellipsoid(0.07, 0.07, 0.004, 2, 3, 20, 4),
  block: () => superellipsoid(0.09, 0.09, 0.09, 8, 8, 20, 12),
  cape: () => grid(0.8, 0.95, 6, 4, (x, y) => -0.04 - 0.18 * y - 0.08 * Math.sin(x * Math.PI) * y),
  ball: () => superellipsoid(0.16, 0.16, 0.16, 2, 2, 32, 18),
  ballBand: () => superellipsoid(0.163, 0.163, 0.025, 2, 2.6, 32, 6),
  bottle: () => lathe([[0.001, -0.16], [0.06, -0.16], [0.065, -0.13], [0.065, 0.08], [0.04, 0.13], [0.03, 0.16], [0.001, 0.16]], 1, 24),
  bottleCap: () => lathe([[0.001, -0.025], [0.034, -0.025], [0.034, 0.025], [0.001, 0.025]], 1, 16),
  flaskWater: () => lathe([[0.001, -0.5], [0.058, -0.5], [0.058, 0.5], [0.001, 0.5]], 1, 20),
  coolerCabinet: () => superellipsoid(0.3, 0.37, 0.26, 10, 10, 32, 14),
  coolerPanel: () => superellipsoid(0.2, 0.12, 0.02, 6, 4, 20, 6),
  coolerTray: () => superellipsoid(0.16, 0.02, 0.08, 8, 4, 20, 6),
  coolerTap: () => superellipsoid(0.035, 0.05, 0.04, 3, 3, 12, 8),
  coolerCollar: () => lathe([[0.001, -0.04], [0.17, -0.04], [0.17, 0.04], [0.001, 0.04]], 1, 28),
  jug: () => lathe([[0.001, -0.32], [0.2, -0.32], [0.22, -0.2], [0.22, 0.15], [0.12, 0.28], [0.07, 0.32], [0.001, 0.32]], 1, 32),
  jugWater: () => lathe([[0.001, -0.5], [0.2, -0.5], [0.2, 0.5], [0.001, 0.5]], 1, 28),
  jugRib: () => lathe([[0.001, -0.012], [0.225, -0.012], [0.225, 0.012], [0.001, 0.012]], 1, 32),
  label: () => superellipsoid(0.066, 0.04, 0.002, 8, 2, 16, 4),
  stream: () => lathe([[0.001, -0.5], [0.012, -0.5], [0.012, 0.5], [0.001, 0.5]], 1, 10),
};

/** A folded paper plane pointing along +z: two wings and a keel. */
function planeMesh(): MeshData {
  const p = [0, 0, 0.22, -0.16, 0.02, -0.14, 0, 0.02, -0.14, 0.16, 0.02, -0.14, 0, -0.06, -0.12];
  const positions = new Float32Array(p);
  const normals = new Float32Array([0, 1, 0, -0.0995, 0.995, 0, 0, 1, 0, 0.0995, 0.995, 0, 0, -1, 0]);
  return { positions, normals, indices: new Uint16Array([0, 2, 1, 0, 3, 2, 0, 4, 2, 0, 2, 4]) };
}

const built = new Map<string, MeshData>();
export function meshData(name: string): MeshData {
  let m = built.get(name);
  if (!m) {
    const make = meshBuilders[name];
    if (!make) throw new Error(`no mesh named ${name}`);
    m = make();
    if (m.positions.length / 3 > MAX_VERTICES) throw new Error("mesh too large");
    built.set(name, m);
  }
  return m;
}
