#!/usr/bin/env python3
"""Fails on a platform operation the built library imports that the platform does not offer.

usage: check_platform_imports.py LIBRARY ALLOW_LIST [--export NAME]... [--no-export TEXT]...

Lists the library's undefined dynamic symbols (nm -D --undefined-only, demangled). Each symbol
of a platform component (the "components" section of ALLOW_LIST) must be allowed by a line of
the other sections: a qualified name (any parameters) or a name with its parameter list. With
--export, the library must define that symbol (a name with its parameter list); with
--no-export, no symbol it defines may contain that text.
"""
import re
import subprocess
import sys

STRING = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"


def normalize(symbol):
    """The demangled symbol with the library's string and vector types written short."""
    symbol = symbol.replace(STRING, "std::string").replace("[abi:cxx11]", "")
    # std::vector<T, std::allocator<T> > -> std::vector<T>
    return re.sub(r", std::allocator<[^<>]*(?:<[^<>]*>)?[^<>]*> >", ">", symbol)


def qualified_name(symbol):
    """The name before the parameter list (an operator's own parentheses kept)."""
    if symbol.startswith(("typeinfo for ", "vtable for ")):
        return symbol
    depth = 0
    for i, c in enumerate(symbol):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0 and not symbol[:i].endswith("operator"):
            return symbol[:i]
    return symbol


def read_allow_list(path):
    components, allowed, section = [], [], None
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                section = line.strip("[]")
                continue
            (components if section == "components" else allowed).append(line)
    return components, allowed


def is_allowed(symbol, allowed):
    name = qualified_name(symbol)
    for entry in allowed:
        if entry.endswith("::") and name.startswith(entry):
            return True
        if "(" in entry and not entry.startswith("typeinfo"):
            if symbol == entry or symbol.startswith(entry + " const"):
                return True
        elif name == entry:
            return True
    return False


def symbols(library, *flags):
    out = subprocess.run(["nm", "-D", "-C", *flags, library], check=True,
                         capture_output=True, text=True).stdout
    result = []
    for line in out.splitlines():
        parts = line.split(None, 2) if not line.startswith(" ") else line.split(None, 1)
        name = parts[-1].split("@")[0].strip()
        result.append(normalize(name))
    return result


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    library, allow_path = argv[1], argv[2]
    exports, forbidden = [], []
    rest = argv[3:]
    while rest:
        flag, value, rest = rest[0], rest[1], rest[2:]
        (exports if flag == "--export" else forbidden).append(value)
    components, allowed = read_allow_list(allow_path)
    imported = symbols(library, "--undefined-only")
    platform = [s for s in imported
                if any(qualified_name(s).startswith(c) or s.startswith(("typeinfo for " + c,
                                                                         "vtable for " + c))
                       for c in components)]
    problems = [s for s in platform if not is_allowed(s, allowed)]
    defined = symbols(library, "--defined-only")
    problems += ["not exported: " + e for e in exports if e not in defined]
    problems += ["exported: " + s for s in defined for t in forbidden if t in s]
    for p in problems:
        print("platform interface: " + p)
    if problems:
        return 1
    print(f"{len(platform)} imports of platform components, every one offered by the platform")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
