#!/usr/bin/env python3
"""Makes the controls tables from data/controls.tsv.

The table is written once, in data/controls.tsv; the README, the web page and
the manual page each hold a copy between marker lines, which this script
rewrites:

    scripts/controls.py           rewrite the copies
    scripts/controls.py --check   exit 1, naming the stale files, when a copy
                                  differs from what the table makes
    scripts/controls.py --module OUT.js
                                  write the web page's module of the
                                  on-screen buttons' keys and the state
                                  panel's operation texts (the web build
                                  does, into the site)

In the table, key names stand in brackets: [Shift], [t]. The README writes
one-character keys as code and named keys as plain words, the page wraps
every key in <kbd>, the manual page sets keys in bold.
"""
import html
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "data" / "controls.tsv"
SOURCE_NOTE = "made from data/controls.tsv by scripts/controls.py"


def read_rows(full=False):
    """(where, input, effect) for each row of the table, in order; with
    `full`, (where, input, effect, buttons, panel)."""
    rows = []
    for number, line in enumerate(TABLE.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 5 or fields[0] not in ("mouse", "key"):
            sys.exit(f"{TABLE}:{number}: want 'mouse' or 'key', the input, the effect, the buttons' group "
                     "and the panel's text, tab-separated")
        rows.append(tuple(fields) if full else tuple(fields[:3]))
    return rows


def split_keys(text):
    """Alternating plain text and key names: 'a [b] c' -> ['a ', 'b', ' c']."""
    parts = []
    rest = text
    while "[" in rest:
        before, _, after = rest.partition("[")
        key, closed, rest = after.partition("]")
        if not closed or not key:
            sys.exit(f"{TABLE}: unclosed or empty key name in: {text}")
        parts += [before, key]
    parts.append(rest)
    return parts


def render(text, plain, key):
    parts = split_keys(text)
    return "".join(key(part) if i % 2 else plain(part) for i, part in enumerate(parts))


def markdown_cell(text):
    return render(text, lambda s: s, lambda k: f"`{k}`" if len(k) == 1 else k)


def html_cell(text):
    return render(text, lambda s: html.escape(s, quote=False), lambda k: f"<kbd>{html.escape(k, quote=False)}</kbd>")


def troff(text):
    text = text.replace("\\", "\\e").replace("-", "\\-").replace("°", "\\(de")
    return text


def troff_line(text):
    line = render(text, troff, lambda k: f"\\fB{troff(k)}\\fR")
    return "\\&" + line if line.startswith((".", "'")) else line


def sentence(text):
    return text[0].upper() + text[1:] + "."


def readme_block(rows):
    lines = ["| input | what it does |", "|---|---|"]
    lines += [f"| {markdown_cell(i)} | {markdown_cell(e)} |" for _, i, e in rows]
    return lines


def page_block(rows):
    return [f"<tr><td>{html_cell(i)}</td><td>{html_cell(e)}</td></tr>" for _, i, e in rows]


def manual_block(rows, where):
    lines = []
    for kind, i, e in rows:
        if kind == where:
            lines += [".TP", troff_line(i), troff_line(sentence(e))]
    return lines


# Each copy: the file, the comment syntax of its markers, and its blocks by
# marker name.
def copies(rows):
    return [
        (ROOT / "README.md", ("<!-- {} -->",), {"controls": readme_block(rows)}),
        (ROOT / "web" / "page" / "index.html", ("<!-- {} -->",), {"controls": page_block(rows)}),
        (ROOT / "data" / "transform-viewer.1", ('.\\" {}',),
         {"controls: mouse": manual_block(rows, "mouse"), "controls: keys": manual_block(rows, "key")}),
    ]


def rewrite(text, marker, blocks, path):
    lines = text.split("\n")
    for name, block in blocks.items():
        begin = marker.format(f"{name}: {SOURCE_NOTE}")
        end = marker.format(f"end of {name}")
        try:
            first = lines.index(begin)
            last = lines.index(end, first)
        except ValueError:
            sys.exit(f"{path}: no marker lines '{begin}' ... '{end}'")
        lines[first + 1:last] = block
    return "\n".join(lines)


# The web page's module. GLUT's codes of the arrow keys (its special
# callback) and the DOM's names of the keys that are not one character.
GLUT_ARROWS = {"Left": 100, "Up": 101, "Right": 102, "Down": 103}
DOM_KEYS = {"Up": "ArrowUp", "Down": "ArrowDown", "Left": "ArrowLeft", "Right": "ArrowRight", "Escape": "Escape",
            "Shift": "Shift"}
KEYBOARD_CODES = {"Escape": 27}
MODIFIERS = ("Shift",)


def operation(item, where):
    """The panel's text of one key or drag: {frame, move} or {text, equation}."""
    frame, colon, move = item.partition(": ")
    if where == "key" and colon and frame in ("eye", "square", "triangle"):
        return {"frame": frame, "move": move}
    text, semicolon, equation = item.rpartition("; ")
    if not semicolon:
        sys.exit(f"{TABLE}: the panel's text '{item}' is neither 'frame: move' nor 'what it does; equation'")
    return {"text": text, "equation": equation}


def module_text(rows):
    """The page's module: the buttons' groups of keys, and the operation the
    panel names for each bound key and for the left-button drags."""
    buttons, special, keyboard, drags = [], {}, {}, []
    for where, i, _, group, panel in rows:
        keys = split_keys(i)[1::2]
        if where == "mouse":
            # One text, the drag's (which may hold " / ").
            if panel == "-":
                sys.exit(f"{TABLE}: the drag '{i}' wants a text for the panel")
            drags.append({"shift": "Shift" in keys, **operation(panel, where)})
            continue
        items = [] if panel == "-" else panel.split(" / ")
        if items and len(items) != len(keys):
            sys.exit(f"{TABLE}: '{i}' has {len(keys)} keys and {len(items)} texts for the panel")
        if group != "-":
            if not buttons or buttons[-1]["group"] != group:
                buttons.append({"group": group, "keys": []})
            for key in keys:
                if len(key) > 1 and key not in DOM_KEYS:
                    sys.exit(f"{TABLE}: no DOM name known for the key [{key}]")
                buttons[-1]["keys"].append({"name": key, "domKey": DOM_KEYS.get(key, key),
                                            "toggle": key in MODIFIERS})
        for key, item in zip(keys, items):
            entry = {"name": key, **operation(item, where)}
            if key in GLUT_ARROWS:
                special[GLUT_ARROWS[key]] = entry
            elif len(key) == 1 or key in KEYBOARD_CODES:
                keyboard[KEYBOARD_CODES.get(key, ord(key[0]))] = entry
            else:
                sys.exit(f"{TABLE}: no GLUT code known for the key [{key}]")
    def js(value):
        return json.dumps(value, ensure_ascii=False)
    lines = [
        "// Made by scripts/controls.py from data/controls.tsv at build time: edit that file.",
        "// The on-screen buttons' keys, by group, with the DOM's name of each.",
        "export const BUTTONS = [\n" + ",\n".join(js(b) for b in buttons) + "\n];",
        "// What the state panel names for each key the viewer binds: by GLUT's code",
        "// of the special callback (the arrows) and by the keyboard callback's byte.",
        "export const SPECIAL_KEYS = {\n" + ",\n".join(f"{k}: {js(v)}" for k, v in special.items()) + "\n};",
        "export const KEYBOARD_KEYS = {\n" + ",\n".join(f"{k}: {js(v)}" for k, v in keyboard.items()) + "\n};",
        "// ... and for a left-button drag, with Shift held or not.",
        "export const DRAGS = " + js(drags) + ";",
        "",
    ]
    return "\n".join(lines)


def write_module(path):
    made = module_text(read_rows(full=True))
    target = pathlib.Path(path)
    if not target.exists() or target.read_text(encoding="utf-8") != made:
        target.write_text(made, encoding="utf-8")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--module":
        write_module(sys.argv[2])
        return
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        sys.exit("usage: scripts/controls.py [--check | --module OUT.js]")
    rows = read_rows()
    stale = []
    for path, (marker,), blocks in copies(rows):
        text = path.read_text(encoding="utf-8")
        made = rewrite(text, marker, blocks, path)
        if made == text:
            continue
        if check:
            stale.append(str(path.relative_to(ROOT)))
        else:
            path.write_text(made, encoding="utf-8")
            print(f"controls: rewrote {path.relative_to(ROOT)}")
    if stale:
        print("controls: out of date with data/controls.tsv: " + ", ".join(stale), file=sys.stderr)
        print("controls: run `make controls` and commit the result", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
