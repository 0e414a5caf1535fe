// Lint for the pages: the React hooks rules, and the import boundaries that
// keep the windows apart. pet, sticky and workspace share code only through
// shared/, which imports none of them; inside the workspace a page folder
// never imports another page: what two pages need lives in controls/, work/
// or frame/, and only the frame (its page table) imports the pages.
import { readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import importX from "eslint-plugin-import-x";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

const root = dirname(fileURLToPath(import.meta.url));
const windows = ["pet", "sticky", "workspace"];
// Folders of the workspace that every page may use; the rest are pages.
const workspaceCommon = ["assets", "controls", "frame", "work"];
const workspacePages = readdirSync(join(root, "workspace"), { withFileTypes: true })
  .filter((entry) => entry.isDirectory() && !workspaceCommon.includes(entry.name))
  .map((entry) => entry.name);

const zones = [
  { target: "./shared", from: windows.map((w) => `./${w}`), message: "shared/ is below every window." },
  ...windows.map((w) => ({
    target: `./${w}`,
    from: windows.filter((other) => other !== w).map((other) => `./${other}`),
    message: "Windows share code only through shared/.",
  })),
  ...workspacePages.map((page) => ({
    target: `./workspace/${page}`,
    from: workspacePages.filter((other) => other !== page).map((other) => `./workspace/${other}`),
    message: "A page never imports another page; move what both use to workspace/controls, workspace/work or shared/.",
  })),
  ...workspaceCommon
    .filter((folder) => folder !== "frame")
    .map((folder) => ({
      target: `./workspace/${folder}`,
      from: [...workspacePages.map((page) => `./workspace/${page}`), "./workspace/frame"],
      message: "What the pages share does not import a page or the frame.",
    })),
];

export default tseslint.config(
  { ignores: ["dist/**", "dist-test/**", "node_modules/**", "e2e/shots/**"] },
  {
    linterOptions: { reportUnusedDisableDirectives: "error" },
  },
  {
    files: ["**/*.{ts,tsx}"],
    extends: [tseslint.configs.recommended],
    plugins: { "react-hooks": reactHooks, "import-x": importX },
    settings: {
      "import-x/resolver-next": [importX.createNodeResolver({ extensions: [".ts", ".tsx", ".js", ".mjs", ".json"] })],
    },
    rules: {
      ...reactHooks.configs.flat.recommended.rules,
      // A missing dependency is a stale value waiting to happen: an error here,
      // not the plugin's warning.
      "react-hooks/exhaustive-deps": "error",
      "import-x/no-restricted-paths": ["error", { basePath: root, zones }],
      // A name starting with "_" is unused on purpose (a field left out of a
      // copy, a loop that only counts).
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrorsIgnorePattern: "^_", ignoreRestSiblings: true },
      ],
    },
  },
  {
    // Tests read the fields they check out of JSON answers that carry no type.
    files: ["**/*.test.{ts,tsx}"],
    rules: { "@typescript-eslint/no-explicit-any": "off" },
  },
);
