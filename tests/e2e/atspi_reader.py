"""What the end-to-end screen reader scripts share: the checks they count,
a walk over a program's accessible objects, and the running korvalith found
among the registry's applications."""
import sys
import time

import pyatspi

failures = []


def check(ok, what):
    """Prints one check's outcome; a failed one is counted in failures."""
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def walk(node, depth=0):
    """Every object below node, depth first, as (object, depth)."""
    yield node, depth
    if depth > 20:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find_app():
    """The running korvalith, waited for up to 10 s."""
    desktop = pyatspi.Registry.getDesktop(0)
    for _ in range(50):
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and "korvalith" in (app.name or "").lower():
                return app
        time.sleep(0.2)
    names = [desktop.getChildAtIndex(i).name for i in range(desktop.childCount)]
    sys.exit("korvalith is not on the desktop; applications: %r" % names)


def end():
    """Exits failing when any check failed."""
    if failures:
        sys.exit("%d checks failed" % len(failures))
