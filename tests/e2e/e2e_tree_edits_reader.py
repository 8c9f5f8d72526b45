#!/usr/bin/env python3
"""Reads the view's context menu and a find over AT-SPI as a screen reader
does: the menu's items by their names with the disabled ones so marked,
after a find the leaf found, highlighted in its description, is the node
the reader is on and was announced, and a deletion's steps tell the nodes
that borrowed, lent and merged. Usage: e2e_tree_edits_reader.py WINDOW_ID"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

from atspi_reader import check, end, find_app, walk

window = sys.argv[1]


def key(*keys):
    subprocess.run(["xdotool", "key"] + list(keys), check=True)
    time.sleep(0.5)


def state(obj, s):
    return obj.getState().contains(s)


app = find_app()

# Shift+F10, then Down: a reader hears the item it is on, and finds the
# menu's other items beside it. (A pop-up menu is no child of the
# application: readers meet it through its events.)
events = []


def heard_item(event):
    if event.source is not None and event.source.getRole() == pyatspi.ROLE_MENU_ITEM:
        events.append(event.source)


pyatspi.Registry.registerEventListener(heard_item, "object:state-changed:focused", "focus:",
                                       "object:state-changed:selected")


def open_menu():
    subprocess.run(["xdotool", "key", "shift+F10"], check=True)
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "Down"], check=True)
    return False


GLib.timeout_add(300, open_menu)
GLib.timeout_add(2000, lambda: pyatspi.Registry.stop() or False)
pyatspi.Registry.start()
pyatspi.Registry.deregisterEventListener(heard_item, "object:state-changed:focused", "focus:",
                                         "object:state-changed:selected")
check(bool(events), "a reader hears the menu item it is on")
names, enabled = [], {}
if events:
    print("heard:", [e.name for e in events])
    check(events[-1].name == "키 삽입(K)...", "the first item reads '키 삽입(K)...' (%r)" % events[-1].name)
    menu = events[-1].parent
    items = [menu.getChildAtIndex(i) for i in range(menu.childCount)] if menu is not None else []
    items = [o for o in items if o is not None and o.getRole() == pyatspi.ROLE_MENU_ITEM]
    names = [o.name for o in items]
    enabled = {o.name: state(o, pyatspi.STATE_ENABLED) for o in items}
print("menu items:", names)
expected = ["키 삽입(K)...", "키 삭제(D)...", "키 찾기(F)...", "삽입·삭제 단계(S)...", "확대(+)", "축소(-)", "원래 크기(0)",
            "트리 모양으로 보기(T)", "강조 지우기(C)"]
check(names == expected, "the view's menu reads its nine items")
check(enabled.get("키 찾기(F)...") is True and enabled.get("강조 지우기(C)") is False,
      "'강조 지우기(C)' reads as disabled with nothing highlighted, '키 찾기(F)...' as enabled")
key("Escape")

# A find: the leaf found says it is highlighted, and the reader is on it.
key("shift+F10")
key("f")
subprocess.run(["xdotool", "type", "--delay", "20", sys.argv[2]], check=True)
key("Return")
time.sleep(1)
drawing = next((o for o, _ in walk(app) if o.getRole() == pyatspi.ROLE_LIST and o.name == "B+ 트리"), None)
check(drawing is not None, "the drawing is there")
if drawing is not None:
    nodes = [drawing.getChildAtIndex(i) for i in range(drawing.childCount)]
    marked = [n for n in nodes if "강조" in (n.description or "")]
    print("highlighted nodes:", [(n.name, n.description) for n in marked])
    check(any("강조된 항목: 키 " + sys.argv[2] in (n.description or "") for n in marked),
          "the leaf found tells its highlighted entry")
    focused = [n for n in nodes if state(n, pyatspi.STATE_FOCUSED)]
    check(len(focused) == 1 and "강조" in (focused[0].description or ""), "the reader is on the leaf found")



def descriptions():
    """What a reader hears of each node of the drawing now."""
    drawing = next((o for o, _ in walk(app) if o.getRole() == pyatspi.ROLE_LIST and o.name == "B+ 트리"), None)
    if drawing is None:
        return []
    return [drawing.getChildAtIndex(i).description or "" for i in range(drawing.childCount)]


# A deletion's steps: the tree is [40] over [10 20 30] [40 383]; deleting
# 383 borrows 30 from the left leaf, deleting 40 then merges the leaves and
# the root shrinks to the merged one. The step window shows the last step
# first, Left the one before.
key("shift+F10")
key("d")
subprocess.run(["xdotool", "type", "--delay", "20", "383 40"], check=True)
key("Return")
time.sleep(1)
key("shift+F10")
key("s")
time.sleep(1)
texts = descriptions()
print("the merge's nodes:", texts)
check(len(texts) == 1 and "강조됨: 루트가 줄어들어 새 루트가 된 노드" in texts[0] and "강조됨: 형제와 합쳐진 노드" in texts[0],
      "the merged leaf that is the root now says both")
key("Left")
time.sleep(0.5)
texts = descriptions()
print("the borrow's nodes:", texts)
check(len(texts) == 3 and "강조됨: 키를 빌려준 형제 노드" in texts[1] and "강조됨: 형제에게서 키를 빌린 노드" in texts[2],
      "the leaf that borrowed and the one that lent say so")
key("Escape")

# The tree's shape, after keys 1 to 30: each node tells its parent and its
# children, the lines the drawing shows; the highlight stays.
key("shift+F10")
key("k")
subprocess.run(["xdotool", "type", "--delay", "20", "1-30"], check=True)
key("Return")
time.sleep(1)
key("shift+F10")
key("t")
time.sleep(1)
texts = descriptions()
print("in the shape:", texts[:3], "...")
root = texts[0] if texts else ""
check(len(texts) > 10 and root.startswith("레벨 1, 루트, 자식 "),
      "the root tells it is the root, and its children (%r)" % root)
check(all("부모 [" in d and "번째" in d for d in texts[1:]), "every other node tells its parent and which child it is")
check(any("부모 [" in d and "강조된 항목: 키 " in d for d in texts), "the last new key's leaf still tells its highlighted entry")

end()
print("a screen reader reads the view's menu, the find, a deletion's steps and the shape")
