#!/usr/bin/env python3
"""Word error rates computed independently of veskara: Python's own Unicode tables (str.lower,
unicodedata categories, NFC) and python3-levenshtein's edit distance over words mapped to private
code points, one code point per distinct word.

Input on stdin: a JSON array of [reference, hypothesis] text pairs.
Output on stdout: a JSON array of {"reference": [...words], "hypothesis": [...words], "wer": x}."""
import json
import sys
import unicodedata

import Levenshtein


def words(text):
    out, current = [], []
    for ch in text.lower():
        if unicodedata.category(ch)[0] in "LMN":
            current.append(ch)
        elif current:
            out.append("".join(current))
            current = []
    if current:
        out.append("".join(current))
    return [unicodedata.normalize("NFC", w) for w in out]


def wer(reference, hypothesis):
    if not reference:
        return 0.0 if not hypothesis else 1.0
    numbers = {}

    def encode(ws):
        # Plane 15 private use: room for 65 534 distinct words, none of them a real character.
        return "".join(chr(0xF0000 + numbers.setdefault(w, len(numbers))) for w in ws)

    return Levenshtein.distance(encode(reference), encode(hypothesis)) / len(reference)


def main():
    pairs = json.load(sys.stdin)
    answers = []
    for reference_text, hypothesis_text in pairs:
        reference, hypothesis = words(reference_text), words(hypothesis_text)
        answers.append({"reference": reference, "hypothesis": hypothesis, "wer": wer(reference, hypothesis)})
    json.dump(answers, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
