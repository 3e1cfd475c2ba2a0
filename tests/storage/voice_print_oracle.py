"""Single-precision reference for voice-print arithmetic, computed with numpy float32.

Reads a JSON list of cases from standard input; each case has "a" and "b" (vectors as the bit
patterns of their float32 components) and "n" (a meeting count). Writes one JSON object per case
with the bit patterns of normalized(a), cosine(a, b) and merged(a, n, b), and cosine64: the
cosine in double precision as numpy's dot product gives it, for a plausibility check (null where
single precision overflows).

Sums run in index order, one float32 rounding per step, as the stored format requires.
"""

import json
import sys

import numpy as np


def f32(bits):
    return np.array(bits, dtype=np.uint32).view(np.float32)


def bits(vector):
    return [int(x) for x in np.asarray(vector, dtype=np.float32).view(np.uint32)]


def scalar_bits(value):
    return int(np.array([value], dtype=np.float32).view(np.uint32)[0])


def total(values):
    s = np.float32(0)
    for x in values:
        s = np.float32(s + x)
    return s


def normalized(v):
    with np.errstate(over="ignore", under="ignore", invalid="ignore"):
        s = total(v * v)
        if not s > 0:
            return v
        return (v / np.sqrt(s)).astype(np.float32)


def cosine(a, b):
    if len(a) == 0 or len(a) != len(b):
        return np.float32(0)
    with np.errstate(over="ignore", under="ignore", invalid="ignore"):
        return total(normalized(a) * normalized(b))


def merged(old, n, new):
    if len(old) != len(new) or n <= 0:
        return normalized(new)
    count = np.float32(n)
    with np.errstate(over="ignore", under="ignore", invalid="ignore"):
        mean = ((normalized(old) * count + normalized(new)) / (count + np.float32(1))).astype(np.float32)
    return normalized(mean)


def cosine64(a, b):
    if len(a) == 0 or len(a) != len(b):
        return 0.0
    with np.errstate(over="ignore"):
        if not (np.isfinite(total(a * a)) and np.isfinite(total(b * b))):
            return None  # beyond single precision: no plausible comparison
    x, y = a.astype(np.float64), b.astype(np.float64)
    nx, ny = np.linalg.norm(x), np.linalg.norm(y)
    if nx == 0 or ny == 0 or not np.isfinite(nx * ny):
        return None
    return float(np.dot(x, y) / (nx * ny))


results = []
for case in json.load(sys.stdin):
    a, b, n = f32(case["a"]), f32(case["b"]), case["n"]
    results.append({
        "normalized": bits(normalized(a)),
        "cosine": scalar_bits(cosine(a, b)),
        "merged": bits(merged(a, n, b)),
        "cosine64": cosine64(a, b),
    })
json.dump(results, sys.stdout)
