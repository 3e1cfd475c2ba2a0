#!/usr/bin/env python3
"""The texts of the program use the Linux desktop's words, never macOS ones.

Scans every string literal of the program's sources (App/, Sources/, veskara_mcp/; not comments,
not log lines) for macOS words: "Mac", "Dock", "Finder", "Menüleiste", "macOS", the key symbols
⌘ ⌥ ⇧ ⌃, and "Apple" as the name of a speech engine. Prints each finding and fails when there is one.
    linux_words_test.py <source root>
"""
import pathlib
import re
import sys

FOLDERS = ("App", "Sources", "veskara_mcp")
SUFFIXES = {".cpp", ".h", ".qml"}
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
WORDS = re.compile(r"\bMacs?\b|\bDock\b|\bFinder\b|Menüleiste|\bmacOS\b|[⌘⌥⇧⌃]|\bApple (?:erkennt|Spracherkennung|\(lokal\))")
LOG = re.compile(r"\bq(?:C)?(?:Debug|Info|Warning|Critical)\b|\bconsole\.")
ALLOWED = {
    # The app-lock footers of the family's macOS build: a table of all platforms, never shown here.
    ("AppLockPolicy.cpp", "dem Mac-Passwort"),
    # The main window's own menu bar, which is a "Menüleiste" on every desktop.
    ("MainMenuBar.qml", "Menüleiste"),
}


def findings(root: pathlib.Path):
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in SUFFIXES or "node_modules" in path.parts or not path.is_file():
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                stripped = line.lstrip()
                if stripped.startswith(("//", "/*", "*", "#include")) or LOG.search(line):
                    continue
                for literal in LITERAL.findall(line.split(" // ")[0]):
                    if not WORDS.search(literal):
                        continue
                    if any(path.name == name and fragment in literal for name, fragment in ALLOWED):
                        continue
                    yield f"{path.relative_to(root)}:{number}: {literal}"


def main() -> int:
    found = list(findings(pathlib.Path(sys.argv[1])))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} text(s) with macOS words; use the Linux words (docs: platform map)")
        return 1
    print("ok: no macOS words in the program's texts")
    return 0


if __name__ == "__main__":
    sys.exit(main())
