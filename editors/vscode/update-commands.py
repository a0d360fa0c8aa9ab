#!/usr/bin/env python3
"""Writes the runtime's command names into the grammar's `commands` rule, from the command table
a build generated (BUILD_DIR/src/compiler/generated/command_table.cpp).
Usage: update-commands.py BUILD_DIR"""
import json
import pathlib
import re
import sys

here = pathlib.Path(__file__).resolve().parent
table = pathlib.Path(sys.argv[1]) / "src/compiler/generated/command_table.cpp"
names = sorted({n for n in re.findall(r'^    \{"([A-Za-z][A-Za-z0-9_]*)", "', table.read_text(), re.M)},
               key=str.lower)
grammar_path = here / "syntaxes/kx.tmLanguage.json"
grammar = json.loads(grammar_path.read_text())
alternatives = "|".join(sorted(names, key=len, reverse=True))
grammar["repository"]["commands"]["match"] = "(?i)\\b(" + alternatives + ")\\b(%|#|\\$)?"
grammar_path.write_text(json.dumps(grammar, indent=2) + "\n")
print(f"{len(names)} commands written to {grammar_path}")
