// Writes the C++ table of the line icons that the sources use.
//
//   node embed-icons.mjs --icons <lucide-static/icon-nodes.json> --output <file.cpp> <folder>...
//
// An icon is named in the code as a literal in a call `icon("name", size)`;
// the folders' C++ sources are scanned for that form, and each name found is
// looked up in the icon set's shape table. A name the set lacks stops the
// build with the file and line where it stands. The output is rewritten only
// when its text changes, so an unrelated edit recompiles nothing.
import { readFileSync, readdirSync, writeFileSync, existsSync, mkdirSync } from "node:fs";
import { dirname, join, relative } from "node:path";

function parseArguments(argv) {
  const options = { icons: null, output: null, folders: [] };
  for (let k = 0; k < argv.length; ++k) {
    if (argv[k] === "--icons") options.icons = argv[++k];
    else if (argv[k] === "--output") options.output = argv[++k];
    else options.folders.push(argv[k]);
  }
  if (!options.icons || !options.output || options.folders.length === 0)
    throw new Error("usage: embed-icons.mjs --icons <icon-nodes.json> --output <file.cpp> <folder>...");
  return options;
}

function* sourceFiles(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* sourceFiles(path);
    else if (/\.(cpp|h)$/.test(entry.name)) yield path;
  }
}

// Every use of a name, so that an unknown one can be pointed at.
function findUses(folders) {
  const uses = new Map();
  const call = /\bicon\(\s*"([^"\n]*)"/g;
  for (const folder of folders) {
    if (!existsSync(folder)) continue;
    for (const file of sourceFiles(folder)) {
      const lines = readFileSync(file, "utf8").split("\n");
      lines.forEach((line, index) => {
        for (const match of line.matchAll(call)) {
          if (!uses.has(match[1])) uses.set(match[1], []);
          uses.get(match[1]).push(`${relative(process.cwd(), file)}:${index + 1}`);
        }
      });
    }
  }
  return uses;
}

function cppString(text) {
  if (!/^[\x20-\x7e]*$/.test(text)) throw new Error(`icon data is not printable ASCII: ${text}`);
  return JSON.stringify(text);
}

function identifier(name) {
  return "icon_" + name.replace(/[^a-z0-9]/g, "_");
}

function generate(uses, shapesByName, sourceLabel) {
  const names = [...uses.keys()].sort();
  const out = [];
  out.push(`// Generated at build time by ui/tools/embed-icons.mjs from ${sourceLabel}`);
  out.push("// (Lucide icons, ISC licence): the icons the sources name. Do not edit.");
  out.push('#include "ui/IconSet.h"');
  out.push("");
  out.push("namespace storvane::ui {");
  out.push("");
  out.push("namespace {");
  out.push("");
  for (const name of names) {
    const id = identifier(name);
    shapesByName[name].forEach(([tag, attributes], k) => {
      const items = Object.entries(attributes).map(([key, value]) => `{${cppString(key)}, ${cppString(String(value))}}`);
      out.push(`constexpr IconAttribute ${id}_${k}[] = {${items.join(", ")}};`);
    });
    const shapes = shapesByName[name].map(([tag], k) => `{${cppString(tag)}, ${id}_${k}}`);
    out.push(`constexpr IconShape ${id}[] = {${shapes.join(", ")}};`);
  }
  out.push("");
  // Sorted by name: find_icon searches it by halves.
  const glyphs = names.map((name) => `{${cppString(name)}, ${identifier(name)}}`);
  if (glyphs.length > 0) out.push(`constexpr IconGlyph glyphs[] = {\n    ${glyphs.join(",\n    ")}};`);
  out.push("");
  out.push("} // namespace");
  out.push("");
  out.push(`std::span<IconGlyph const> embedded_icons() { return ${glyphs.length > 0 ? "glyphs" : "{}"}; }`);
  out.push("");
  out.push("} // namespace storvane::ui");
  return out.join("\n") + "\n";
}

function main() {
  const options = parseArguments(process.argv.slice(2));
  const shapesByName = JSON.parse(readFileSync(options.icons, "utf8"));
  const uses = findUses(options.folders);
  const unknown = [...uses.entries()].filter(([name]) => !Object.hasOwn(shapesByName, name));
  if (unknown.length > 0) {
    for (const [name, where] of unknown) console.error(`${where.join(", ")}: unknown line icon "${name}"`);
    process.exit(1);
  }
  let label = "lucide-static";
  try {
    const manifest = JSON.parse(readFileSync(join(dirname(options.icons), "package.json"), "utf8"));
    label = `lucide-static ${manifest.version}`;
  } catch {}
  const text = generate(uses, shapesByName, label);
  const previous = existsSync(options.output) ? readFileSync(options.output, "utf8") : null;
  if (previous !== text) {
    mkdirSync(dirname(options.output), { recursive: true });
    writeFileSync(options.output, text);
  }
}

main();
