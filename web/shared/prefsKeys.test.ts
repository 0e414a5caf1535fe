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

/** The JSON type a TypeScript type stands for, in the table's words. */
function jsonType(node: ts.TypeNode): string {
  if (ts.isUnionTypeNode(node)) {
    const isNull = (t: ts.TypeNode) => ts.isLiteralTypeNode(t) && t.literal.kind === ts.SyntaxKind.NullKeyword;
    const kinds = [...new Set(node.types.filter((t) => !isNull(t)).map(jsonType))].join(" | ");
    return node.types.some(isNull) ? `${kinds} or null` : kinds;
  }
  if (ts.isLiteralTypeNode(node)) {
    if (ts.isStringLiteral(node.literal)) return "string";
    if (ts.isNumericLiteral(node.literal)) return "number";
    if (node.literal.kind === ts.SyntaxKind.TrueKeyword || node.literal.kind === ts.SyntaxKind.FalseKeyword) return "boolean";
  }
  if (node.kind === ts.SyntaxKind.BooleanKeyword) return "boolean";
  if (node.kind === ts.SyntaxKind.NumberKeyword) return "number";
  if (node.kind === ts.SyntaxKind.StringKeyword) return "string";
  if (ts.isArrayTypeNode(node) || ts.isTupleTypeNode(node)) return "array";
  if (ts.isTypeLiteralNode(node)) return "object";
  if (ts.isTypeReferenceNode(node) && ts.isIdentifier(node.typeName) && node.typeName.text === "Record") return "object";
  return `unrecognised type ${ts.SyntaxKind[node.kind]}`;
}

/** The members of the exported `Prefs` type of api.ts, in their order. */
function prefsTypeMembers(): Array<{ key: string; type: string }> {
  const path = resolve(import.meta.dirname, "api.ts");
  const source = ts.createSourceFile(path, readFileSync(path, "utf8"), ts.ScriptTarget.ES2021, true);
  const prefs = source.statements.find((s): s is ts.TypeAliasDeclaration => ts.isTypeAliasDeclaration(s) && s.name.text === "Prefs");
  if (!prefs || !ts.isTypeLiteralNode(prefs.type)) throw new Error("api.ts has no object type Prefs");
  return prefs.type.members.map((m) => {
    if (!ts.isPropertySignature(m) || !m.type || !m.name) throw new Error(`Prefs member is not a plain property: ${m.getText()}`);
    return { key: m.name.getText(source), type: jsonType(m.type) };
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

  it("the Prefs type names every native key in record order with its JSON type", () => {
    expect(prefsTypeMembers()).toEqual(nativeKeys.map(({ key, type }) => ({ key, type })));
  });

  it("the preview backend starts from the native defaults", async () => {
    const backend = await import("./preview/backend");
    const prefs = (await backend.mockInvoke("prefs_get")) as Record<string, unknown>;
    expect(Object.keys(prefs)).toEqual(nativeKeys.map((k) => k.key));
    expect(prefs).toEqual(Object.fromEntries(nativeKeys.map((k) => [k.key, k.default])));
  });
});
