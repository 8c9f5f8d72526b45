#!/usr/bin/env python3
"""Every function a layer folder's public headers declare is defined by that
folder's own sources: a declaration below whose definition lies above would
compile a call from the lower layer (and from a program that links only
that layer) that fails at link time.

The headers are read by clang (its syntax tree names each declaration's file
and its mangled name); the definitions are the folder's object files, read
by nm. Inline, template, defaulted, deleted and pure virtual functions have
no definition to look for.

usage: check_definitions.py CONFIG
CONFIG lines: "clang CLANGXX", "include DIR" (every public include folder,
for parsing), "folder NAME INCLUDE_DIR OBJECT_PREFIX" and "objects FILE..."
(the objects of the layers; an object belongs to the folder whose prefix its
path starts with, the longest one)."""

import json
import os
import re
import subprocess
import sys
import tempfile

SKIP_SUBTREES = {"FunctionTemplateDecl", "ClassTemplateDecl", "ClassTemplatePartialSpecializationDecl",
                 "FriendDecl", "VarTemplateDecl", "TypeAliasTemplateDecl"}
FILE_RE = re.compile(r'"file": "([^"]*)"')
FUNCTIONS = {"FunctionDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl", "CXXConversionDecl"}


def read_config(path):
    config = {"clang": None, "include": [], "folders": [], "objects": []}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "clang":
                config["clang"] = fields[1]
            elif fields[0] == "include":
                config["include"].append(fields[1])
            elif fields[0] == "folder":
                config["folders"].append((fields[1], os.path.realpath(fields[2]), os.path.normpath(fields[3]) + os.sep))
            elif fields[0] == "objects":
                config["objects"].extend(fields[1:])
    return config


def declarations(clang, include_dirs, headers, roots):
    """(header, mangled name, readable name) of every out-of-line function."""
    with tempfile.NamedTemporaryFile("w", suffix=".cpp", delete=False) as tu:
        for header in headers:
            tu.write('#include "%s"\n' % header)
        source = tu.name
    try:
        args = [clang, "-std=c++20", "-fsyntax-only", "-Xclang", "-ast-dump=json"]
        for d in include_dirs:
            args += ["-I", d]
        with tempfile.TemporaryFile() as dump:
            run = subprocess.run(args + [source], stdout=dump, stderr=subprocess.PIPE)
            if run.returncode != 0:
                sys.exit("the headers do not compile:\n" + run.stderr.decode(errors="replace"))
            dump.seek(0)
            out = dump.read()
    finally:
        os.unlink(source)
    text = out.decode("utf-8", errors="replace")
    found = []
    state = {"file": None}

    def note(loc):
        # The dump names a location's file only where it changes, in the
        # order the locations are written.
        if not isinstance(loc, dict):
            return None
        for part in ("spellingLoc", "expansionLoc"):
            if part in loc:
                note(loc[part])
        if "file" in loc:
            state["file"] = loc["file"]
        return state["file"]

    def file_of(node):
        loc = node.get("loc", {})
        if "expansionLoc" in loc:
            note(loc.get("spellingLoc"))
            where = note(loc["expansionLoc"])
        else:
            where = note(loc)
        rng = node.get("range", {})
        note(rng.get("begin"))
        note(rng.get("end"))
        return where

    def walk(node, skipping):
        kind = node.get("kind")
        where = file_of(node)
        skip = skipping or kind in SKIP_SUBTREES
        if kind in FUNCTIONS and not skip and not node.get("isImplicit"):
            inner = node.get("inner", [])
            defined_here = any(child.get("kind") == "CompoundStmt" for child in inner)
            if not (defined_here or node.get("inline") or node.get("constexpr") or node.get("explicitlyDefaulted")
                    or node.get("explicitlyDeleted") or node.get("pure")) and "mangledName" in node:
                found.append((where, node["mangledName"], node.get("name", "?")))
        for child in node.get("inner", []):
            walk(child, skip)

    # The top-level declarations one by one, as clang writes them (four
    # spaces in): only those in the folders' own headers are parsed, the
    # standard library's are skipped over.
    ours = tuple(roots)
    start = text.find("\n    {\n")
    while start >= 0:
        end = text.find("\n    }", start + 1)
        chunk = text[start + 1:end + 6]
        at_start = state["file"]
        files = FILE_RE.findall(chunk)
        if (at_start and at_start.startswith(ours)) or any(name.startswith(ours) for name in files):
            walk(json.loads(chunk), False)
        elif files:
            state["file"] = files[-1]
        start = text.find("\n    {\n", end)
    return found


def defined_symbols(paths):
    """{object: its defined symbols}, from one run of nm."""
    out = subprocess.run(["nm", "--defined-only", "--format=posix", "-A"] + paths, check=True,
                         capture_output=True, text=True).stdout
    symbols = {path: set() for path in paths}
    for line in out.splitlines():
        # "object.o: symbol type value size"
        name, _, rest = line.partition(": ")
        if rest:
            symbols.setdefault(name, set()).add(rest.split(" ", 1)[0])
    return symbols


def main():
    config = read_config(sys.argv[1])
    if not config["clang"] or not os.path.exists(config["clang"]):
        print("clang++ is not installed: the headers cannot be read")
        return 77
    folders = config["folders"]
    defined = {name: set() for name, _, _ in folders}
    owner_of = {}
    objects = [os.path.normpath(obj) for obj in config["objects"]]
    for obj, symbols in defined_symbols(objects).items():
        owners = [(len(prefix), name) for name, _, prefix in folders if obj.startswith(prefix)]
        if not owners:
            continue
        name = max(owners)[1]
        for symbol in symbols:
            defined[name].add(symbol)
            owner_of.setdefault(symbol, set()).add(name)
    headers = []
    folder_of_header = {}
    for name, include_dir, _ in folders:
        for entry in sorted(os.listdir(include_dir)):
            if entry.endswith(".h"):
                path = os.path.join(include_dir, entry)
                headers.append(path)
                folder_of_header[path] = name
    failures = []
    seen = set()
    for where, mangled, readable in declarations(config["clang"], config["include"], headers,
                                                    [include_dir for _, include_dir, _ in folders]):
        where = os.path.realpath(where) if where else where
        folder = folder_of_header.get(where)
        if folder is None or (folder, mangled) in seen:
            continue
        seen.add((folder, mangled))
        if mangled in defined[folder]:
            continue
        elsewhere = sorted(owner_of.get(mangled, ()))
        if elsewhere:
            failures.append("%s: %s is declared in %s but defined in %s" %
                            (os.path.basename(where), readable, folder, ", ".join(elsewhere)))
    for failure in failures:
        print(failure)
    print("%d declarations read, %d defined in another folder" % (len(seen), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
