#!/usr/bin/env python3
"""Makes the page's module of the state panel's numbers from state.def.

    web/panel/schema.py STATE_DEF OUT_JS

state.def (the file state.cpp includes) lists the panel's tables and their
numbers in the accessor's order; the module written to OUT_JS exports them
for web/page/panel.js, which builds the panel's tables from it:

    TABLES   [{group, id, className, box, caption, headings}]
    NUMBERS  [{name, group, element, heading, format}], in the accessor's
             order: a matrix's 16 numbers are named group-k, with element
             k (a number) and no heading; any other's element is the text
             of its data-value.
"""
import json
import pathlib
import re
import sys

# An entry's arguments: identifiers and strings (which may hold parentheses
# and commas), up to the closing parenthesis.
ENTRY = re.compile(r'\b(STATE_TABLE|STATE_MATRIX|STATE_NUMBER)\s*\(((?:"[^"\\]*"|[^"()])*)\)')
ARGUMENT = re.compile(r'\s*(?:"([^"\\]*)"|([A-Za-z_][A-Za-z0-9_]*))\s*(?:,|$)')
ARITY = {"STATE_TABLE": 6, "STATE_MATRIX": 2, "STATE_NUMBER": 5}


def fail(path, text, at, message):
    line = text.count("\n", 0, at) + 1
    sys.exit(f"{path}:{line}: {message}")


def arguments(path, text, match):
    args = []
    body = match.group(2)
    at = 0
    while at < len(body):
        found = ARGUMENT.match(body, at)
        if not found or found.end() == at:
            fail(path, text, match.start(), f"{match.group(1)}: want identifiers and plain strings, got: {body.strip()}")
        args.append(found.group(1) if found.group(1) is not None else found.group(2))
        at = found.end()
    if len(args) != ARITY[match.group(1)]:
        fail(path, text, match.start(), f"{match.group(1)} takes {ARITY[match.group(1)]} arguments, got {len(args)}")
    return args


def read(path):
    text = pathlib.Path(path).read_text(encoding="utf-8")
    # The macros' own definitions (#define, #ifndef) are not entries.
    code = re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), text)
    code = re.sub(r"^[ \t]*#[^\n]*", lambda m: " " * len(m.group(0)), code, flags=re.M)
    tables, numbers, names = [], [], set()
    for match in ENTRY.finditer(code):
        kind = match.group(1)
        args = arguments(path, text, match)
        if kind == "STATE_TABLE":
            group, table_id, class_name, box, caption, headings = args
            if any(t["group"] == group for t in tables):
                fail(path, text, match.start(), f"table {group} twice")
            tables.append({"group": group, "id": table_id, "className": class_name, "box": box,
                           "caption": caption, "headings": headings.split("|") if headings else []})
            continue
        group = args[0] if kind == "STATE_MATRIX" else args[1]
        if not tables or tables[-1]["group"] != group:
            fail(path, text, match.start(), f"{kind}({group}) is not under its STATE_TABLE")
        if kind == "STATE_MATRIX":
            if len(tables[-1]["headings"]) != 4:
                fail(path, text, match.start(), f"matrix {group} wants 4 column headings")
            entries = [{"name": f"{group}-{k}", "group": group, "element": k, "heading": "", "format": args[1]}
                       for k in range(16)]
        else:
            name, _, element, heading, number_format = args
            if tables[-1]["headings"]:
                fail(path, text, match.start(), f"{name}: table {group} has column headings of its own")
            entries = [{"name": name, "group": group, "element": element, "heading": heading, "format": number_format}]
        for entry in entries:
            if entry["name"] in names:
                fail(path, text, match.start(), f"number {entry['name']} twice")
            names.add(entry["name"])
        numbers += entries
    if not numbers:
        sys.exit(f"{path}: no numbers")
    return tables, numbers


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: web/panel/schema.py STATE_DEF OUT_JS")
    tables, numbers = read(sys.argv[1])
    out = [
        "// Made by web/panel/schema.py from web/panel/state.def at build time: edit that file.",
        "export const TABLES = " + json.dumps(tables, ensure_ascii=False, indent=1) + ";",
        "export const NUMBERS = [\n" + ",\n".join(json.dumps(n, ensure_ascii=False) for n in numbers) + "\n];",
        "",
    ]
    made = "\n".join(out)
    target = pathlib.Path(sys.argv[2])
    if not target.exists() or target.read_text(encoding="utf-8") != made:
        target.write_text(made, encoding="utf-8")


if __name__ == "__main__":
    main()
