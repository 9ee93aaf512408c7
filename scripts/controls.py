#!/usr/bin/env python3
"""Makes the controls tables from data/controls.tsv.

The table is written once, in data/controls.tsv; the README, the web page and
the manual page each hold a copy between marker lines, which this script
rewrites:

    scripts/controls.py           rewrite the copies
    scripts/controls.py --check   exit 1, naming the stale files, when a copy
                                  differs from what the table makes

In the table, key names stand in brackets: [Shift], [t]. The README writes
one-character keys as code and named keys as plain words, the page wraps
every key in <kbd>, the manual page sets keys in bold.
"""
import html
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "data" / "controls.tsv"
SOURCE_NOTE = "made from data/controls.tsv by scripts/controls.py"


def read_rows():
    """(where, input, effect) for each row of the table, in order."""
    rows = []
    for number, line in enumerate(TABLE.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 3 or fields[0] not in ("mouse", "key"):
            sys.exit(f"{TABLE}:{number}: want 'mouse' or 'key', the input and the effect, tab-separated")
        rows.append(tuple(fields))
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


def main():
    check = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check:
        sys.exit("usage: scripts/controls.py [--check]")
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
