// The robot's GPU side: three.js is used only as the WebGL2 layer (renderer,
// buffers, textures, render targets); the camera, the shadow pass, the
// materials and the lighting model are our own.
import {
  BufferAttribute,
  BufferGeometry,
  CanvasTexture,
  CustomBlending,
  DepthTexture,
  DoubleSide,
  FrontSide,
  LinearFilter,
  LinearMipmapLinearFilter,
  Matrix4,
  Mesh,
  NearestFilter,
  OneFactor,
  OneMinusSrcAlphaFactor,
  OrthographicCamera,
  PerspectiveCamera,
  Scene,
  ShaderMaterial,
  UnsignedIntType,
  Vector3,
  Vector4,
  WebGLRenderer,
  WebGLRenderTarget,
  type IUniform,
} from "three";
import { meshData } from "./geometry";
import type { Draw, DrawList } from "./draws";

export const FACE_TEXTURE_W = 768;
export const FACE_TEXTURE_H = 576;
const SHADOW_SIZE = 1024;
export const STAGE_W = 3.6;
export const STAGE_H = 3;
export const FLOOR = 0.16;

interface MaterialDef { color: string; spec: number; shine: number; gloss?: number; mode?: number; opacity?: number }
export const materials: Record<string, MaterialDef> = {
  shell: { color: "#f0ede7", spec: 0.14, shine: 18 },
  joint: { color: "#8fa99d", spec: 0.1, shine: 28 },
  mint: { color: "#cce0d6", spec: 0.16, shine: 32 },
  sole: { color: "#8bb4a4", spec: 0.12, shine: 32 },
  mintLight: { color: "#d0e4da", spec: 0.18, shine: 36 },
  seam: { color: "#aaa9a0", spec: 0.05, shine: 20 },
  rim: { color: "#1b2327", spec: 0.22, shine: 60 },
  screen: { color: "#1c2830", spec: 0.32, shine: 85, gloss: 0.6, mode: 1 },
  dark: { color: "#2b3644", spec: 0.4, shine: 40 },
  wood: { color: "#dcc19a", spec: 0.12, shine: 16 },
  woodDark: { color: "#b8946c", spec: 0.1, shine: 16 },
  silver: { color: "#d9dde0", spec: 0.6, shine: 50 },
  lilac: { color: "#b7a6d6", spec: 0.15, shine: 20 },
  page: { color: "#fff8e8", spec: 0.05, shine: 10 },
  paper: { color: "#fdfbf6", spec: 0.05, shine: 10 },
  pink: { color: "#ef9fb0", spec: 0.1, shine: 10 },
  blue: { color: "#9fc7f0", spec: 0.1, shine: 10 },
  coffee: { color: "#7a4f36", spec: 0.5, shine: 60 },
  red: { color: "#d9584f", spec: 0.18, shine: 20 },
  bottle: { color: "#bfe3f5", spec: 0.7, shine: 70, gloss: 0.2 },
  bubble: { color: "#e8f6ff", spec: 1, shine: 80, gloss: 0.6, mode: 3 },
  shadow: { color: "#000000", spec: 0, shine: 1, mode: 2, opacity: 0.32 },
  floorCatcher: { color: "#000000", spec: 0, shine: 1, mode: 4, opacity: 0.09 },
  ball: { color: "#f28f6b", spec: 0.35, shine: 40 },
  ballBand: { color: "#fdfbf6", spec: 0.3, shine: 40 },
  cooler: { color: "#f3f4f2", spec: 0.25, shine: 30 },
  recess: { color: "#56626b", spec: 0.3, shine: 40 },
  cold: { color: "#6fb3e8", spec: 0.4, shine: 50 },
  hot: { color: "#e8857a", spec: 0.4, shine: 50 },
  glass: { color: "#9fd4f1", spec: 1, shine: 110, gloss: 0.8, opacity: 0.55 },
  jugGlass: { color: "#bfe2f6", spec: 1, shine: 100, gloss: 0.6, opacity: 0.38 },
  water: { color: "#78c3ee", spec: 0.9, shine: 90, gloss: 0.4, opacity: 0.72 },
  splash: { color: "#e8f6ff", spec: 1, shine: 80, gloss: 0.6, mode: 3, opacity: 0.8 },
};

const vertexShader = /* glsl */ `
varying vec3 vWorld;
varying vec3 vNormal;
varying vec3 vObj;
varying vec3 vObjN;
void main() {
  vec4 w = modelMatrix * vec4(position, 1.0);
  vWorld = w.xyz;
  vNormal = normalize(transpose(inverse(mat3(modelMatrix))) * normal);
  vObj = position;
  vObjN = normal;
  gl_Position = projectionMatrix * viewMatrix * w;
}`;

const fragmentShader = /* glsl */ `
precision highp float;
uniform vec3 uColor;
uniform float uSpec;
uniform float uShine;
uniform float uGloss;
uniform int uMode;
uniform float uOpacity;
uniform int uSelf;
uniform vec4 uOcc[4];
uniform sampler2D uShadowMap;
uniform mat4 uLightVP;
uniform sampler2D uFaceNew;
uniform sampler2D uFacePrev;
uniform float uFaceMix;
uniform vec2 uScreenHalf;
varying vec3 vWorld;
varying vec3 vNormal;
varying vec3 vObj;
varying vec3 vObjN;

const vec3 KEY = normalize(vec3(-0.95, 0.8, 0.95));

float occlusion(vec3 p, vec3 n) {
  float o = 0.0;
  for (int i = 0; i < 4; i++) {
    if (i == uSelf) continue;
    vec3 d = uOcc[i].xyz - p;
    float dist = length(d);
    float r = uOcc[i].w;
    float h = max(dist, 0.6 * r) / r;
    o += max(0.0, dot(n, d / max(dist, 1e-4))) / (h * h);
  }
  return clamp(1.0 - 0.23 * o, 0.68, 1.0);
}

float visibility(vec3 p, vec3 n) {
  vec4 lp = uLightVP * vec4(p + n * 0.0025, 1.0);
  vec3 s = lp.xyz / lp.w * 0.5 + 0.5;
  if (s.x < 0.01 || s.y < 0.01 || s.x > 0.99 || s.y > 0.99) return 1.0;
  float d = s.z;
  float sum = 0.0;
  float count = 0.0;
  for (int i = -1; i <= 1; i++) {
    for (int j = -1; j <= 1; j++) {
      float b = texture2D(uShadowMap, s.xy + vec2(float(i), float(j)) * 0.006).r;
      if (b < d - 0.0008) { sum += b; count += 1.0; }
    }
  }
  if (count == 0.0) return 1.0;
  float radius = (0.003 + 0.22 * (d - sum / count)) * 2.5;
  float lit = 0.0;
  for (int i = 0; i < 48; i++) {
    float a = float(i) * 2.39996323;
    float r = sqrt((float(i) + 0.5) / 48.0) * radius;
    float b = texture2D(uShadowMap, s.xy + vec2(cos(a), sin(a)) * r).r;
    lit += d - 0.0005 <= b ? 1.0 : 0.0;
  }
  return lit / 48.0;
}

void main() {
  if (uMode == 2) {
    float r = clamp(length(vObj.xz), 0.0, 1.0);
    float a = (1.0 - smoothstep(0.0, 1.0, r)) * uOpacity * (0.6 + 0.4 * (1.0 - r));
    gl_FragColor = vec4(0.0, 0.0, 0.0, a);
    return;
  }
  vec3 n = normalize(vNormal);
  if (uMode == 4) {
    float r = length(vObj.xz);
    float edge = exp(-8.0 * r * r) * (1.0 - smoothstep(0.6, 1.0, r));
    float a = (1.0 - visibility(vWorld, vec3(0.0, 1.0, 0.0))) * uOpacity * edge;
    gl_FragColor = vec4(0.0, 0.0, 0.0, a);
    return;
  }
  vec3 v = normalize(cameraPosition - vWorld);
  if (!gl_FrontFacing) n = -n;
  float ndv = clamp(dot(n, v), 0.0, 1.0);
  float fres = pow(1.0 - ndv, 5.0);
  vec3 refl = reflect(-v, n);
  float win = smoothstep(0.72, 0.86, dot(refl, normalize(vec3(-0.55, 0.65, 0.5))));
  if (uMode == 3) {
    float f = 1.0 - ndv;
    vec3 film = 0.5 + 0.5 * cos(6.28 * (1.6 * f + vec3(0.0, 0.33, 0.67)));
    vec3 c = mix(film, vec3(1.0), 0.5) * (0.5 + win);
    float a = clamp(0.8 * f + 0.6 * win + 0.06, 0.0, 0.85) * uOpacity;
    gl_FragColor = vec4(c * a, a);
    return;
  }
  float occ = occlusion(vWorld, n);
  float vis = visibility(vWorld, n);
  vec3 amb = mix(vec3(0.94, 0.93, 0.92), vec3(1.0, 0.995, 0.985), n.y * 0.5 + 0.5) * 0.765 * occ;
  float diff = max(0.0, (dot(n, KEY) + 0.5) / 1.5) * 0.28;
  vec3 key = diff * vec3(1.0, 0.99, 0.98) * mix(1.0, occ, 0.4) * mix(0.55, 1.0, vis);
  vec3 rim = pow(1.0 - ndv, 3.0) * (uMode == 1 ? 0.03 : 0.14) * vec3(0.92, 0.97, 1.0) * occ;
  vec3 h = normalize(KEY + v);
  float spec = pow(max(0.0, dot(n, h)), uShine) * uSpec * 0.6 * occ * vis;
  vec3 col = uColor * (amb + key) + rim + vec3(spec);
  if (uMode == 1) {
    vec2 q = (refl.xy - vec2(-0.42, 0.5)) / vec2(0.38, 0.26);
    float box = exp(-pow(dot(q, q), 2.0));
    float card = smoothstep(-0.2, -0.6, refl.y) * 0.07;
    col += box * uGloss * 0.49 * vec3(1.0, 0.93, 0.95) + card * vec3(1.0, 0.86, 0.72) + max(refl.y, 0.0) * 0.02;
    col *= 1.0 - 0.12 * smoothstep(0.12, 0.0, abs(vObj.x - 0.3));
    vec2 uv = vObj.xy / (2.0 * uScreenHalf) + 0.5;
    vec4 fn = texture2D(uFaceNew, uv);
    vec4 fp = texture2D(uFacePrev, uv);
    vec4 face = mix(fp, fn, uFaceMix);
    float k = smoothstep(0.55, 0.85, vObjN.z);
    col = mix(col, face.rgb, face.a * k);
  } else if (uGloss > 0.0) {
    float floorRefl = smoothstep(0.0, -0.6, refl.y);
    col += (win * 0.9 + floorRefl * 0.4) * uGloss * (0.25 + 0.75 * fres);
  }
  float a = uOpacity;
  gl_FragColor = vec4(col * a, a);
}`;

const depthVertex = /* glsl */ `void main() { gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0); }`;
const depthFragment = /* glsl */ `void main() { gl_FragColor = vec4(1.0); }`;

function hexColor(hex: string): Vector3 {
  const v = parseInt(hex.slice(1), 16);
  return new Vector3(((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255);
}

export class RobotRenderer {
  private gl: WebGLRenderer;
  private camera = new PerspectiveCamera();
  private lightCamera = new OrthographicCamera(-3, 3, 3, -3, 0.5, 20.5);
  private scene = new Scene();
  private shadowScene = new Scene();
  private shadowTarget: WebGLRenderTarget;
  private depthMaterial: ShaderMaterial;
  private geometries = new Map<string, BufferGeometry>();
  private pool: Mesh<BufferGeometry, ShaderMaterial>[] = [];
  private shadowPool: Mesh<BufferGeometry, ShaderMaterial>[] = [];
  private faceCanvases: HTMLCanvasElement[];
  private faceTextures: CanvasTexture[];
  private current = 0;
  private shared: Record<string, IUniform>;
  private lastCasters = "";
  private lastCasterMatrices = new Float32Array(0);
  private shaderError: string | null = null;

  constructor(private canvas: HTMLCanvasElement) {
    // three.js asks for WebGL2 only; an older engine or blocked GPU ends here.
    if (!canvas.getContext || !canvas.getContext("webgl2", { alpha: true, premultipliedAlpha: true, antialias: true, depth: true, powerPreference: "low-power" })) {
      throw new Error("WebGL2 unavailable");
    }
    try {
      this.gl = new WebGLRenderer({ canvas, alpha: true, premultipliedAlpha: true, antialias: true, depth: true, powerPreference: "low-power" });
    } catch {
      throw new Error("WebGL2 unavailable");
    }
    const gl = this.gl;
    gl.debug.checkShaderErrors = true;
    gl.debug.onShaderError = (ctx, program, vs, fs) => {
      const vlog = ctx.getShaderInfoLog(vs)?.trim();
      const flog = ctx.getShaderInfoLog(fs)?.trim();
      const plog = ctx.getProgramInfoLog(program)?.trim();
      if (!ctx.getShaderParameter(vs, ctx.COMPILE_STATUS) || !ctx.getShaderParameter(fs, ctx.COMPILE_STATUS)) this.shaderError = `shader: ${vlog || flog || "compile failed"}`;
      else this.shaderError = `program: ${plog || "link failed"}`;
    };
    gl.sortObjects = false;
    gl.autoClear = true;
    gl.setClearColor(0x000000, 0);
    this.scene.matrixWorldAutoUpdate = false;
    this.shadowScene.matrixWorldAutoUpdate = false;

    const depthTexture = new DepthTexture(SHADOW_SIZE, SHADOW_SIZE, UnsignedIntType);
    depthTexture.minFilter = NearestFilter;
    depthTexture.magFilter = NearestFilter;
    this.shadowTarget = new WebGLRenderTarget(SHADOW_SIZE, SHADOW_SIZE, { depthBuffer: true, depthTexture });
    this.depthMaterial = new ShaderMaterial({ vertexShader: depthVertex, fragmentShader: depthFragment, colorWrite: false, polygonOffset: true, polygonOffsetFactor: 1.5, polygonOffsetUnits: 2 });

    this.faceCanvases = [0, 1].map(() => {
      const c = document.createElement("canvas");
      c.width = FACE_TEXTURE_W;
      c.height = FACE_TEXTURE_H;
      return c;
    });
    this.faceTextures = this.faceCanvases.map((c) => {
      const t = new CanvasTexture(c);
      t.generateMipmaps = true;
      t.minFilter = LinearMipmapLinearFilter;
      t.magFilter = LinearFilter;
      return t;
    });

    this.lightCamera.position.set(-7.6, 7.4, 7.6);
    this.lightCamera.lookAt(0, 1, 0);
    this.lightCamera.updateMatrixWorld(true);
    this.lightCamera.updateProjectionMatrix();
    const lightVP = new Matrix4().multiplyMatrices(this.lightCamera.projectionMatrix, this.lightCamera.matrixWorldInverse);

    this.shared = {
      uOcc: { value: [0, 1, 2, 3].map(() => new Vector4(0, -100, 0, 0.1)) },
      uShadowMap: { value: depthTexture },
      uLightVP: { value: lightVP },
      uFaceNew: { value: this.faceTextures[0] },
      uFacePrev: { value: this.faceTextures[1] },
      uFaceMix: { value: 1 },
      uScreenHalf: { value: [0.653, 0.548] },
    };

    this.checkShadowTarget();
    // Compile every program now, so a broken driver fails at start, not mid-story.
    this.draw({ draws: [{ mesh: "screen", matrix: new Matrix4().toArray(new Float32Array(16)) as Float32Array, material: "screen", self: 0, opacity: 1 }], occluders: [] }, 1);
    if (this.shaderError) throw new Error(this.shaderError);
  }

  private checkShadowTarget() {
    this.gl.setRenderTarget(this.shadowTarget);
    this.gl.clear();
    const ctx = this.gl.getContext();
    const status = ctx.checkFramebufferStatus(ctx.FRAMEBUFFER);
    this.gl.setRenderTarget(null);
    if (status !== ctx.FRAMEBUFFER_COMPLETE) throw new Error("Depth shadow framebuffer unavailable");
  }

  resize(width: number, height: number, pixelRatio: number): void {
    this.gl.setPixelRatio(pixelRatio);
    this.gl.setSize(width, height, true);
    const o = STAGE_H / 2 - FLOOR;
    const a = (4 * Math.PI) / 180;
    const cam = this.camera;
    cam.fov = (2 * Math.atan(1.5 / 14) * 180) / Math.PI;
    cam.aspect = STAGE_W / STAGE_H;
    cam.near = 10;
    cam.far = 18;
    cam.position.set(0, o + 14 * Math.sin(a), 14 * Math.cos(a));
    cam.lookAt(0, o, 0);
    cam.updateMatrixWorld(true);
    cam.updateProjectionMatrix();
    // Shift the picture vertically so the floor lands on its line.
    const floor = new Vector3(0, 0, 0).applyMatrix4(cam.matrixWorldInverse).applyMatrix4(cam.projectionMatrix);
    const shift = -1 + (2 * FLOOR) / STAGE_H - floor.y;
    const e = cam.projectionMatrix.elements;
    for (let c = 0; c < 4; c++) e[c * 4 + 1] += shift * e[c * 4 + 3];
    cam.projectionMatrixInverse.copy(cam.projectionMatrix).invert();
  }

  /** A new face: becomes the current one, the old one stays for the cross-fade. */
  setFace(image: CanvasImageSource): void {
    this.current = 1 - this.current;
    this.copyFace(image);
    this.shared.uFaceNew.value = this.faceTextures[this.current];
    this.shared.uFacePrev.value = this.faceTextures[1 - this.current];
  }

  /** The current face changed in place (gaze, blink, mouth, countdown). */
  updateFace(image: CanvasImageSource): void {
    this.copyFace(image);
  }

  private copyFace(image: CanvasImageSource) {
    const c = this.faceCanvases[this.current];
    const ctx = c.getContext("2d");
    if (!ctx) return;
    ctx.clearRect(0, 0, c.width, c.height);
    ctx.drawImage(image, 0, 0, c.width, c.height);
    this.faceTextures[this.current].needsUpdate = true;
  }

  private geometry(name: string): BufferGeometry {
    let g = this.geometries.get(name);
    if (!g) {
      const data = meshData(name);
      g = new BufferGeometry();
      g.setAttribute("position", new BufferAttribute(data.positions, 3));
      g.setAttribute("normal", new BufferAttribute(data.normals, 3));
      g.setIndex(new BufferAttribute(data.indices, 1));
      this.geometries.set(name, g);
    }
    return g;
  }

  private slot(pool: Mesh<BufferGeometry, ShaderMaterial>[], i: number, shadow: boolean): Mesh<BufferGeometry, ShaderMaterial> {
    let m = pool[i];
    if (!m) {
      const material = shadow
        ? this.depthMaterial
        : new ShaderMaterial({
            vertexShader,
            fragmentShader,
            uniforms: {
              ...this.shared,
              uColor: { value: new Vector3() },
              uSpec: { value: 0 },
              uShine: { value: 1 },
              uGloss: { value: 0 },
              uMode: { value: 0 },
              uOpacity: { value: 1 },
              uSelf: { value: -1 },
            },
            blending: CustomBlending,
            blendSrc: OneFactor,
            blendDst: OneMinusSrcAlphaFactor,
            premultipliedAlpha: true,
          });
      m = new Mesh(this.geometry("screen"), material);
      m.matrixAutoUpdate = false;
      m.matrixWorldAutoUpdate = false;
      m.frustumCulled = false;
      pool[i] = m;
    }
    return m;
  }

  private place(m: Mesh<BufferGeometry, ShaderMaterial>, d: Draw) {
    m.geometry = this.geometry(d.mesh);
    m.matrix.fromArray(d.matrix);
    m.matrixWorld.fromArray(d.matrix);
  }

  draw(list: DrawList, faceMix: number): void {
    const { draws, occluders } = list;
    const occ = this.shared.uOcc.value as Vector4[];
    for (let i = 0; i < 4; i++) {
      const o = occluders[i];
      if (o) occ[i].set(o.x, o.y, o.z, o.r);
      else occ[i].set(0, -100, 0, 0.1);
    }
    this.shared.uFaceMix.value = faceMix;

    const kind = (d: Draw) => {
      const def = materials[d.material];
      const mode = def.mode ?? 0;
      const opacity = (def.opacity ?? 1) * d.opacity;
      if (mode === 2 || mode === 4) return 0;
      if ((mode === 0 || mode === 1) && opacity >= 1) return 1;
      return 2;
    };
    const shadows = draws.filter((d) => kind(d) === 0);
    const opaque = draws.filter((d) => kind(d) === 1);
    const clear = draws.filter((d) => kind(d) === 2).sort((a, b) => a.matrix[14] - b.matrix[14]);

    this.shadowPass(opaque);

    this.scene.children.length = 0;
    [...shadows, ...opaque, ...clear].forEach((d, i) => {
      const m = this.slot(this.pool, i, false);
      this.place(m, d);
      const def = materials[d.material];
      const u = m.material.uniforms;
      const mode = def.mode ?? 0;
      (u.uColor.value as Vector3).copy(hexColor(def.color));
      u.uSpec.value = def.spec;
      u.uShine.value = def.shine;
      u.uGloss.value = def.gloss ?? 0;
      u.uMode.value = mode;
      u.uOpacity.value = (def.opacity ?? 1) * d.opacity;
      u.uSelf.value = d.self;
      const k = kind(d);
      m.material.depthWrite = k === 1;
      m.material.side = mode === 3 || d.mesh === "cape" || d.mesh === "plane" ? DoubleSide : FrontSide;
      this.scene.children.push(m);
    });
    this.gl.setRenderTarget(null);
    this.gl.render(this.scene, this.camera);
  }

  /** Redraws the shadow map only when a casting mesh moved or the casters changed. */
  private shadowPass(casters: Draw[]) {
    const names = casters.map((d) => d.mesh).join(",");
    const matrices = new Float32Array(casters.length * 16);
    casters.forEach((d, i) => matrices.set(d.matrix, i * 16));
    if (names === this.lastCasters && matrices.length === this.lastCasterMatrices.length && matrices.every((v, i) => v === this.lastCasterMatrices[i])) return;
    this.lastCasters = names;
    this.lastCasterMatrices = matrices;
    this.shadowScene.children.length = 0;
    casters.forEach((d, i) => {
      const m = this.slot(this.shadowPool, i, true);
      this.place(m, d);
      this.shadowScene.children.push(m);
    });
    this.gl.setRenderTarget(this.shadowTarget);
    this.gl.clear();
    this.gl.render(this.shadowScene, this.lightCamera);
    this.gl.setRenderTarget(null);
    this.shadowRenders++;
  }

  /** How often the shadow map was redrawn; read by the tests. */
  shadowRenders = 0;

  get context(): WebGL2RenderingContext {
    return this.gl.getContext() as WebGL2RenderingContext;
  }

  dispose(): void {
    for (const g of this.geometries.values()) g.dispose();
    for (const m of this.pool) m.material.dispose();
    this.depthMaterial.dispose();
    for (const t of this.faceTextures) t.dispose();
    this.shadowTarget.depthTexture?.dispose();
    this.shadowTarget.dispose();
    this.gl.dispose();
    // three.js keeps a few default textures and framebuffers of its own until the
    // context ends; ending it frees them with everything else.
    this.gl.forceContextLoss();
    this.geometries.clear();
    this.pool = [];
    this.shadowPool = [];
    void this.canvas;
  }
}
