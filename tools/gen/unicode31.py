"""Shared by the character generators: where the tree is, the sets of the pinned npm package
@unicode/unicode-3.1.0, the stop of a generator whose data check fails, and the writing of its
output."""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# The package lives in node_modules beside the generators (`npm ci` in tools/gen).
NODE_DUMP = r"""
const path = require('path');
const base = path.join(process.argv[1], 'node_modules', '@unicode', 'unicode-3.1.0');
const pkg = require(path.join(base, 'package.json'));
const out = { version: pkg.version, sets: {} };
for (const n of JSON.parse(process.argv[2]))
  out.sets[n] = require(path.join(base, 'Binary_Property', n, 'code-points.js'));
process.stdout.write(JSON.stringify(out));
"""


def load_binary_properties(names):
    """The package's version and the code points of each named binary property, as sets."""
    raw = subprocess.run(["node", "-e", NODE_DUMP, HERE, json.dumps(list(names))], check=True,
                         capture_output=True).stdout
    data = json.loads(raw)
    return data["version"], {k: set(v) for k, v in data["sets"].items()}


def fail(msg):
    sys.exit(os.path.basename(sys.argv[0]) + ": " + msg)


def check(cond, msg):
    if not cond:
        fail(msg)


def write_source(path, lines):
    """Writes the lines of a generated source: ASCII, one LF after each, so a rerun gives the same
    bytes on every system."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
