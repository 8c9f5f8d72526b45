#!/usr/bin/env python3
"""Walks the running korvalith over AT-SPI as a screen reader does and checks
what a reader finds: the drawing's nodes with their keys and values at their
boxes on the screen, a name on every toolbar button, menu items named without
the shortcut's tab, the menu bar's items where the bar shows them with
their Alt keys, named status panes, the view reached with Tab and the
change an insert makes. Usage: e2e_screen_reader.py WINDOW_ID OUTPUT_DIR"""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

from atspi_reader import check, end, find_app, walk

window, out = sys.argv[1], sys.argv[2]


def role(obj):
    return obj.getRole()


def showing(obj):
    return obj.getState().contains(pyatspi.STATE_SHOWING)


def pixel(image, x, y):
    """The colour at (x, y) of a screenshot as 'r,g,b'."""
    crop = "1x1+%d+%d" % (x, y)
    text = subprocess.run(["convert", image, "-crop", crop, "+repage", "-depth", "8", "-format",
                           "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"],
                          check=True, capture_output=True, text=True).stdout
    return text.strip()


def drawing_of(app):
    for obj, _ in walk(app):
        if role(obj) == pyatspi.ROLE_LIST and obj.name == "B+ 트리":
            return obj
    return None


def node_names(lst):
    return [lst.getChildAtIndex(i).name for i in range(lst.childCount)]


app = find_app()
print("application:", app.name)
objects = list(walk(app))
print("objects read from the desktop down:", len(objects))

# The drawing: a list of nodes; the first leaf holds the first key's "Mercedez-Benz".
drawing = drawing_of(app)
check(drawing is not None, "the drawing is a list named 'B+ 트리'")
if drawing is not None:
    names = node_names(drawing)
    print("nodes:", names)
    leaves = [i for i, n in enumerate(names) if n.startswith("리프 노드: ")]
    check(bool(leaves) and "Mercedez-Benz" in names[leaves[0]],
          "the first leaf reads %r" % (names[leaves[0]] if leaves else None))
    leaf = drawing.getChildAtIndex(leaves[0]) if leaves else None
    if leaf is not None:
        check(role(leaf) == pyatspi.ROLE_LIST_ITEM, "a node is a list item")
        print("its description:", leaf.description)
        # Its rectangle is its box on the screen, in the leaves' outline colour.
        box = leaf.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        shot = os.path.join(out, "e2e_reader_window.png")
        subprocess.run(["import", "-window", "root", shot], check=True)
        corners = [pixel(shot, box.x, box.y), pixel(shot, box.x + box.width - 1, box.y + box.height - 1)]
        outside = pixel(shot, box.x + box.width, box.y + box.height)
        print("leaf box", (box.x, box.y, box.width, box.height), "corners", corners, "outside", outside)
        check(box.width == 160 and box.height == 51, "the leaf's rectangle is 160 x 51")
        outline = os.environ["KORVALITH_TEST_LEAF_RGB"]
        check(corners == [outline, outline] and outside != outline,
              "the leaf's rectangle lies on its outline on the screen")

# Every toolbar button that shows has a name.
buttons = []
for obj, _ in objects:
    if role(obj) == pyatspi.ROLE_TOOL_BAR:
        buttons += [b for b, _ in walk(obj) if role(b) == pyatspi.ROLE_PUSH_BUTTON and showing(b)]
print("toolbar buttons:", [b.name for b in buttons])
check(len(buttons) == 8 and all(b.name for b in buttons), "all 8 toolbar buttons are named")

# Menu items: the name without a tab, the shortcut as the key binding.
items = [obj for obj, _ in objects if role(obj) == pyatspi.ROLE_MENU_ITEM]
print("menu items:", len(items))
check(len(items) >= 17, "the menus' items are there (%d)" % len(items))
check(not [i.name for i in items if "\t" in (i.name or "")], "no menu item name holds a tab")
new = [i for i in items if i.name == "새로 만들기(N)"]
check(len(new) == 1, "'새로 만들기(N)' is a menu item")
if new:
    action = new[0].queryAction()
    check(action.nActions > 0 and action.getKeyBinding(0) == "Ctrl+N",
          "its key binding is %r" % (action.getKeyBinding(0) if action.nActions else None))

# The menu bar's four items: showing, left to right along the bar, each with its Alt key.
bars = [obj for obj, _ in objects if role(obj) == pyatspi.ROLE_MENU_BAR]
check(len(bars) == 1, "one menu bar")
if bars:
    bar = bars[0]
    bar_box = bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    tops = [bar.getChildAtIndex(i) for i in range(bar.childCount)]
    print("menu bar items:", [(t.name, t.getIndexInParent()) for t in tops])
    check([t.name for t in tops] == ["파일(F)", "편집(E)", "보기(V)", "도움말(H)"], "the menu bar's items")
    left = bar_box.x
    for i, top in enumerate(tops):
        box = top.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        action = top.queryAction()
        key = action.getKeyBinding(0) if action.nActions else None
        print("  %s at %r, key %r" % (top.name, (box.x, box.y, box.width, box.height), key))
        check(showing(top), "%s is showing" % top.name)
        check(top.parent is not None and top.parent.getRole() == pyatspi.ROLE_MENU_BAR and
              top.getIndexInParent() == i, "%s is item %d of the menu bar" % (top.name, i))
        check(box.x >= left and bar_box.y <= box.y and box.y + box.height <= bar_box.y + bar_box.height and
              box.x + box.width <= bar_box.x + bar_box.width, "%s lies on the bar after the item before it" % top.name)
        left = box.x + box.width
        check(key == "Alt+" + top.name[-2], "%s has its key Alt+%s (%r)" % (top.name, top.name[-2], key))

# Status panes.
labels = [obj.name for obj, _ in objects if role(obj) == pyatspi.ROLE_STATUS_BAR]
panes = []
for obj, _ in objects:
    if role(obj) == pyatspi.ROLE_STATUS_BAR:
        panes += [p.name for p, d in walk(obj) if role(p) == pyatspi.ROLE_LABEL]
print("status panes:", panes)
check(len(panes) == 4 and panes[0] and all(p.split(" ")[0] in ("CAP", "NUM", "SCRL") for p in panes[1:]),
      "the status panes are named")

# Tab reaches the view; the node a reader is on has the focus.
def focused_node(lst):
    for i in range(lst.childCount):
        if lst.getChildAtIndex(i).getState().contains(pyatspi.STATE_FOCUSED):
            return i
    return None


if drawing is not None:
    for _ in range(6):
        if drawing.getState().contains(pyatspi.STATE_FOCUSED):
            break
        subprocess.run(["xdotool", "key", "--window", window, "Tab"], check=True)
        time.sleep(0.3)
    check(drawing.getState().contains(pyatspi.STATE_FOCUSED), "Tab reaches the drawing")
    check(focused_node(drawing) == 0, "the reader is on the first node")

# An insert: readers hear that the list's children changed, and read the new key.
events = []


def heard(event):
    events.append((event.type, event.source.name if event.source else ""))


if drawing is not None:
    before = node_names(drawing)
    pyatspi.Registry.registerEventListener(heard, "object:children-changed", "object:property-change:accessible-name")

    def press():
        for _ in range(5):
            subprocess.run(["xdotool", "key", "--window", window, "ctrl+i"], check=True)
        return False

    GLib.timeout_add(500, press)
    GLib.timeout_add(2500, lambda: pyatspi.Registry.stop() or False)
    pyatspi.Registry.start()
    after = node_names(drawing)
    print("after five inserts:", after)
    print("heard:", sorted(set(events)))
    keys = lambda names: sum(n.count(",") + 1 for n in names if n.startswith("리프 노드: "))
    check(keys(after) > keys(before), "the nodes read the new keys (%d before, %d after)" % (keys(before), keys(after)))
    check(any(t.startswith("object:children-changed") and s == "B+ 트리" for t, s in events) or
          any(t.startswith("object:property-change:accessible-name") and s.startswith("리프 노드") for t, s in events),
          "readers were told of the change")

    # A reader moves onto the last node.
    last = drawing.getChildAtIndex(drawing.childCount - 1)
    action = last.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("SetFocus" in names, "a node offers SetFocus (%r)" % names)
    if "SetFocus" in names:
        action.doAction(names.index("SetFocus"))
        time.sleep(0.3)
        check(focused_node(drawing) == drawing.childCount - 1, "the reader moved onto the last node")
    # And back onto the first, as a reader's "grab focus" does.
    drawing.getChildAtIndex(0).queryComponent().grabFocus()
    time.sleep(0.3)
    check(focused_node(drawing) == 0, "grabbing the focus moves the reader onto the first node")

end()
print("a screen reader reads the program")
