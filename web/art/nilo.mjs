// Draws Nilo, the robot, as SVG: one set of parts shared by every mood, so the
// face in the icons and the full-body pictures in the workspace always match.
// `node nilo.mjs OUTDIR` writes the SVG files; render.sh turns them into PNGs.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const C = {
  shellTop: "#ffffff",
  shellBottom: "#e6e0fa",
  shellLine: "#c5bbea",
  joint: "#b8abe6",
  accentA: "#7b57ff",
  accentB: "#a23dff",
  screenTop: "#2d2659",
  screenBottom: "#140f2b",
  glow: "#72f0cc",
  glowHi: "#c8fff0",
  blush: "#ff7aa0",
  heart: "#ff6f98",
  shadow: "#2a1f5c",
};

const defs = `
<defs>
  <linearGradient id="shell" x1="0" y1="0" x2="0.35" y2="1">
    <stop offset="0" stop-color="${C.shellTop}"/>
    <stop offset="1" stop-color="${C.shellBottom}"/>
  </linearGradient>
  <linearGradient id="accent" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="${C.accentA}"/>
    <stop offset="1" stop-color="${C.accentB}"/>
  </linearGradient>
  <radialGradient id="bulb" cx="0.38" cy="0.35" r="0.7">
    <stop offset="0" stop-color="#ffb3cb"/>
    <stop offset="0.55" stop-color="#ff6f98"/>
    <stop offset="1" stop-color="#c23d8f"/>
  </radialGradient>
  <linearGradient id="screen" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="${C.screenTop}"/>
    <stop offset="1" stop-color="${C.screenBottom}"/>
  </linearGradient>
  <filter id="glow" x="-50%" y="-50%" width="200%" height="200%">
    <feGaussianBlur stdDeviation="3.2" result="b"/>
    <feMerge><feMergeNode in="b"/><feMergeNode in="SourceGraphic"/></feMerge>
  </filter>
  <filter id="soft" x="-30%" y="-200%" width="160%" height="500%">
    <feGaussianBlur stdDeviation="5"/>
  </filter>
</defs>`;

// A limb drawn as an outlined capsule from shoulder to hand, with a round hand.
function arm(points, hand) {
  const d = `M ${points.map((p) => p.join(" ")).join(" L ")}`;
  return `
  <path d="${d}" fill="none" stroke="${C.shellLine}" stroke-width="25" stroke-linecap="round" stroke-linejoin="round"/>
  <path d="${d}" fill="none" stroke="#efebfd" stroke-width="19" stroke-linecap="round" stroke-linejoin="round"/>
  <circle cx="${hand[0]}" cy="${hand[1]}" r="15" fill="url(#accent)"/>
  <circle cx="${hand[0] - 4}" cy="${hand[1] - 5}" r="4.5" fill="#ffffff" opacity="0.45"/>`;
}

function sparkle(x, y, s, color) {
  const k = s * 0.28;
  return `<path d="M ${x} ${y - s} Q ${x + k} ${y - k} ${x + s} ${y} Q ${x + k} ${y + k} ${x} ${y + s} Q ${x - k} ${y + k} ${x - s} ${y} Q ${x - k} ${y - k} ${x} ${y - s} Z" fill="${color}"/>`;
}

const eyes = {
  // Round, bright and curious: the face of the icons.
  face: `
    <g filter="url(#glow)" fill="${C.glow}">
      <ellipse cx="-34" cy="106" rx="14" ry="18"/>
      <ellipse cx="34" cy="106" rx="14" ry="18"/>
    </g>
    <circle cx="-29" cy="99" r="5" fill="${C.glowHi}"/>
    <circle cx="39" cy="99" r="5" fill="${C.glowHi}"/>`,
  // Smiling eyes, the default workspace mood.
  happy: `
    <g filter="url(#glow)" fill="none" stroke="${C.glow}" stroke-width="9" stroke-linecap="round">
      <path d="M -49 113 Q -34 90 -19 113"/>
      <path d="M 19 113 Q 34 90 49 113"/>
    </g>`,
  // Squeezed with joy.
  cheer: `
    <g filter="url(#glow)" fill="none" stroke="${C.glow}" stroke-width="9" stroke-linecap="round" stroke-linejoin="round">
      <path d="M -50 96 L -28 107 L -50 118"/>
      <path d="M 50 96 L 28 107 L 50 118"/>
    </g>`,
  // Half-lidded and steady: working on something.
  focus: `
    <g filter="url(#glow)" fill="${C.glow}">
      <path d="M -50 103 L -18 103 A 16 13 0 0 1 -50 103 Z"/>
      <path d="M 18 103 L 50 103 A 16 13 0 0 1 18 103 Z"/>
    </g>`,
};

const mouths = {
  face: `<path filter="url(#glow)" d="M -14 138 Q 0 151 14 138" fill="none" stroke="${C.glow}" stroke-width="6.5" stroke-linecap="round"/>`,
  happy: `<path filter="url(#glow)" d="M -16 136 Q 0 152 16 136" fill="none" stroke="${C.glow}" stroke-width="6.5" stroke-linecap="round"/>`,
  cheer: `
    <path filter="url(#glow)" d="M -20 132 Q 0 134 20 132 Q 18 158 0 158 Q -18 158 -20 132 Z" fill="${C.glow}"/>
    <path d="M -10 151 Q 0 143 10 151 Q 6 157 0 157 Q -6 157 -10 151 Z" fill="${C.blush}"/>`,
  focus: `<path filter="url(#glow)" d="M -10 141 Q 0 148 10 141" fill="none" stroke="${C.glow}" stroke-width="6" stroke-linecap="round"/>`,
};

function head(mood) {
  const blush = mood === "focus" ? 0.3 : 0.6;
  return `
  <g>
    <line x1="0" y1="44" x2="0" y2="14" stroke="${C.joint}" stroke-width="7" stroke-linecap="round"/>
    <circle cx="0" cy="10" r="13" fill="url(#bulb)"/>
    <circle cx="-4" cy="5" r="4" fill="#ffffff" opacity="0.7"/>
    <rect x="-117" y="88" width="24" height="54" rx="11" fill="url(#accent)"/>
    <rect x="93" y="88" width="24" height="54" rx="11" fill="url(#accent)"/>
    <rect x="-103" y="40" width="206" height="154" rx="60" fill="url(#shell)" stroke="${C.shellLine}" stroke-width="3.5"/>
    <path d="M -74 58 Q -92 66 -94 96" fill="none" stroke="#ffffff" stroke-width="6" stroke-linecap="round" opacity="0.9"/>
    <rect x="-82" y="60" width="164" height="114" rx="44" fill="url(#screen)"/>
    <path d="M -60 70 Q -74 74 -74 92" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round" opacity="0.16"/>
    <ellipse cx="-57" cy="136" rx="11" ry="6.5" fill="${C.blush}" opacity="${blush}"/>
    <ellipse cx="57" cy="136" rx="11" ry="6.5" fill="${C.blush}" opacity="${blush}"/>
    ${eyes[mood]}
    ${mouths[mood]}
  </g>`;
}

function headphones() {
  return `
  <path d="M -106 104 C -112 0 112 0 106 104" fill="none" stroke="url(#accent)" stroke-width="10" stroke-linecap="round"/>
  <rect x="-124" y="82" width="32" height="64" rx="14" fill="url(#accent)"/>
  <rect x="92" y="82" width="32" height="64" rx="14" fill="url(#accent)"/>
  <rect x="-119" y="92" width="8" height="44" rx="4" fill="#ffffff" opacity="0.3"/>`;
}

function body(mood) {
  const arms = {
    happy: arm([[-70, 228], [-90, 254], [-98, 276]], [-98, 278]) + arm([[70, 226], [94, 204], [104, 176]], [104, 172]),
    cheer: arm([[-68, 228], [-108, 200], [-132, 150]], [-133, 146]) + arm([[68, 228], [108, 200], [132, 150]], [133, 146]),
    focus: arm([[-70, 228], [-82, 256], [-58, 282]], [-54, 284]) + arm([[70, 228], [82, 256], [58, 282]], [54, 284]),
  }[mood];
  const base = `
  <ellipse cx="0" cy="324" rx="82" ry="9" fill="${C.shadow}" opacity="0.22" filter="url(#soft)"/>
  <ellipse cx="-34" cy="308" rx="26" ry="12" fill="url(#accent)"/>
  <ellipse cx="34" cy="308" rx="26" ry="12" fill="url(#accent)"/>
  <rect x="-26" y="186" width="52" height="22" rx="9" fill="${C.joint}"/>
  <rect x="-74" y="200" width="148" height="106" rx="46" fill="url(#shell)" stroke="${C.shellLine}" stroke-width="3.5"/>
  <path d="M -50 214 Q -64 222 -66 244" fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round" opacity="0.9"/>
  <rect x="-30" y="228" width="60" height="40" rx="15" fill="url(#screen)"/>
  <path d="M 0 259 C -14 250 -15 238 -7 237 C -3 236.5 -1 239 0 241 C 1 239 3 236.5 7 237 C 15 238 14 250 0 259 Z" fill="${C.heart}"/>
  <circle cx="-12" cy="284" r="3.5" fill="${C.joint}"/>
  <circle cx="0" cy="284" r="3.5" fill="${C.joint}"/>
  <circle cx="12" cy="284" r="3.5" fill="${C.joint}"/>`;
  // Raised arms belong behind the head; hanging ones in front of the body.
  return mood === "cheer" ? { behind: arms, front: "", base } : { behind: "", front: arms, base };
}

function figure(mood) {
  const b = body(mood);
  const extras =
    mood === "cheer"
      ? sparkle(-112, 52, 14, "#ffc94d") + sparkle(118, 70, 10, C.glow) + sparkle(-126, 104, 7, C.blush) + sparkle(104, 22, 6, "#ffc94d")
      : mood === "focus"
        ? headphones()
        : "";
  const headDraw = mood === "focus" ? head(mood) + headphones() : head(mood);
  return `${b.base}${b.behind}${headDraw}${b.front}${mood === "cheer" ? extras : ""}`;
}

// Canvas sizes of the pictures, and the part of the drawing each one shows
// (the drawing's own units; the aspect of each box matches its canvas).
const pictures = {
  happy: { w: 274, h: 360, box: [-131, -10, 262, 344] },
  cheer: { w: 248, h: 320, box: [-152, -22, 304, 392] },
  focus: { w: 242, h: 320, box: [-130, -12, 260, 344] },
};

function svg(viewBox, w, h, content) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="${viewBox.join(" ")}">${defs}${content}\n</svg>\n`;
}

export function faceSvg() {
  return svg([-128, -28, 256, 256], 512, 512, head("face"));
}

// The application icon: the face on a rounded tile, readable down to 32 px.
export function appIconSvg() {
  const tile = `
  <defs>
    <linearGradient id="tile" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#7b57ff"/>
      <stop offset="1" stop-color="#b03dea"/>
    </linearGradient>
  </defs>
  <rect x="-128" y="-36" width="256" height="256" rx="60" fill="url(#tile)"/>
  <ellipse cx="-40" cy="-10" rx="110" ry="60" fill="#ffffff" opacity="0.08"/>
  <g transform="translate(0 94) scale(0.9) translate(0 -104)">${head("face")}</g>`;
  return svg([-128, -36, 256, 256], 512, 512, tile);
}

export function moodSvg(mood) {
  const p = pictures[mood];
  return svg(p.box, p.w, p.h, figure(mood));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const out = process.argv[2] ?? ".";
  mkdirSync(out, { recursive: true });
  writeFileSync(join(out, "nilo-face.svg"), faceSvg());
  writeFileSync(join(out, "nilo-app-icon.svg"), appIconSvg());
  for (const mood of Object.keys(pictures)) writeFileSync(join(out, `${mood}.svg`), moodSvg(mood));
}
