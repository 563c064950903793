#!/usr/bin/env python3
"""Checks the links of the README and docs/*.md: every link to a file of the repository names a
file that exists, and every #anchor (to another page or within the page) names a heading of
that page, as GitHub makes anchors of headings. Links to the web are not followed.

    scripts/check_links.py         checks README.md and docs/*.md; lists every broken link
    scripts/check_links.py FILE... checks those Markdown files

Exit status 1 when a link is broken, 0 otherwise."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# [text](target) and [text](target "title"); images too. Reference definitions: [x]: target.
INLINE = re.compile(r"\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s{0,3}(```|~~~)")


def without_code(lines):
    """The lines outside fenced code blocks, with inline code spans blanked, numbered from 1."""
    fenced = False
    for number, line in enumerate(lines, 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, re.sub(r"`[^`]*`", lambda m: " " * len(m.group(0)), line)


def slug(heading):
    """GitHub's anchor of a heading: markup dropped, lower case, punctuation other than - and _
    removed, each space a hyphen."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link keeps its text
    text = re.sub(r"[`*]|<[^>]*>", "", text).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        seen = {}
        found = set()
        fenced = False
        for line in lines:
            if FENCE.match(line):
                fenced = not fenced
                continue
            match = None if fenced else HEADING.match(line)
            if match:
                base = slug(match.group(2))
                count = seen.get(base, 0)
                seen[base] = count + 1
                found.add(base if count == 0 else f"{base}-{count}")  # repeats get -1, -2, ...
            for name in re.findall(r"<a\s+(?:name|id)=\"([^\"]+)\"", line):
                found.add(name)
        cache[path] = found
    return cache[path]


def broken_links(page):
    with open(page, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in without_code(lines):
        targets = [m.group(1) for m in INLINE.finditer(line)]
        reference = REFERENCE.match(line)
        if reference:
            targets.append(reference.group(1))
        for target in targets:
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):  # https:, mailto:, ...
                continue
            file_part, _, anchor = target.partition("#")
            path = page if not file_part else os.path.normpath(
                os.path.join(os.path.dirname(page), file_part))
            where = f"{os.path.relpath(page, ROOT)}:{number}: {target}"
            if not os.path.exists(path):
                yield f"{where}: no file {os.path.relpath(path, ROOT)}"
            elif anchor and not path.endswith(".md"):
                yield f"{where}: an anchor into a file that is not Markdown"
            elif anchor and anchor not in anchors(path):
                yield f"{where}: no heading #{anchor} in {os.path.relpath(path, ROOT)}"


def main(argv):
    pages = argv or [os.path.join(ROOT, "README.md")] + sorted(
        os.path.join(ROOT, "docs", name)
        for name in os.listdir(os.path.join(ROOT, "docs")) if name.endswith(".md"))
    problems = [problem for page in pages for problem in broken_links(page)]
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} broken link(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
