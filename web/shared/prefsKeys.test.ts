// @vitest-environment jsdom
// The pages' settings keys against the native key table. native-prefs-keys.json
// is what nilora-harness answers to {"prefsKeys":true}; a native test keeps it
// equal to the table, this one keeps the Prefs type and the preview backend's
// defaults equal to it.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import ts from "typescript";
import { beforeEach, describe, expect, it, vi } from "vitest";

type NativeKey = { key: string; type: string; default: unknown };

const nativeKeys: NativeKey[] = JSON.parse(readFileSync(resolve(import.meta.dirname, "native-prefs-keys.json"), "utf8"));

/** The JSON type a resolved TypeScript type stands for, in the table's words. */
function jsonType(checker: ts.TypeChecker, type: ts.Type): string {
  if (type.isUnion()) {
    const parts = type.types.filter((t) => !(t.flags & ts.TypeFlags.Null));
    // `boolean` is the union true | false.
    const kinds = [...new Set(parts.map((t) => jsonType(checker, t)))].join(" | ");
    return parts.length < type.types.length ? `${kinds} or null` : kinds;
  }
  if (type.flags & ts.TypeFlags.BooleanLike) return "boolean";
  if (type.flags & ts.TypeFlags.NumberLike) return "number";
  if (type.flags & ts.TypeFlags.StringLike) return "string";
  if (checker.isArrayType(type) || checker.isTupleType(type)) return "array";
  if (type.flags & ts.TypeFlags.Object) return "object";
  return `unrecognised type ${checker.typeToString(type)}`;
}

/** The members of the exported `Prefs` type of records/settings.ts, in their order, with aliases resolved. */
function prefsTypeMembers(): Array<{ key: string; type: string }> {
  const path = resolve(import.meta.dirname, "records", "settings.ts");
  const program = ts.createProgram([path], { strict: true, noEmit: true, target: ts.ScriptTarget.ES2021 });
  const checker = program.getTypeChecker();
  const source = program.getSourceFile(path);
  if (!source) throw new Error("records/settings.ts not found");
  const prefs = source.statements.find((s): s is ts.TypeAliasDeclaration => ts.isTypeAliasDeclaration(s) && s.name.text === "Prefs");
  if (!prefs || !ts.isTypeLiteralNode(prefs.type)) throw new Error("records/settings.ts has no object type Prefs");
  return prefs.type.members.map((m) => {
    if (!ts.isPropertySignature(m) || !m.type || !m.name) throw new Error(`Prefs member is not a plain property: ${m.getText()}`);
    return { key: m.name.getText(source), type: jsonType(checker, checker.getTypeFromTypeNode(m.type)) };
  });
}

describe("settings keys", () => {
  beforeEach(() => {
    vi.resetModules();
    window.localStorage.clear();
  });

  it("the native table is there to compare with", () => {
    expect(nativeKeys.length).toBeGreaterThan(0);
    for (const k of nativeKeys) expect(Object.keys(k)).toEqual(["key", "type", "default"]);
  });

  // Building a TypeScript program of the records takes most of 20 s on a busy machine.
  it("the Prefs type names every native key in record order with its JSON type", { timeout: 90_000 }, () => {
    expect(prefsTypeMembers()).toEqual(nativeKeys.map(({ key, type }) => ({ key, type })));
  });

  it("the preview backend starts from the native defaults", async () => {
    const backend = await import("./preview/backend");
    const prefs = (await backend.mockInvoke("prefs_get")) as Record<string, unknown>;
    expect(Object.keys(prefs)).toEqual(nativeKeys.map((k) => k.key));
    expect(prefs).toEqual(Object.fromEntries(nativeKeys.map((k) => [k.key, k.default])));
  });
});
