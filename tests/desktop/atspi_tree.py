#!/usr/bin/env python3
"""Prints what the accessibility bus shows of the running applications, as
one line of JSON: the names of all, and for each whose name is argv[1] its
windows: role, name, the name of the window's one child (the web view), and
inside it the lists and toolbars and the selected items of lists, each as
[role, name]."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

LIMIT = 4000  # nodes visited per window: a page's tree is large


def parts(root):
    found, seen, todo = [], 0, [root]
    while todo and seen < LIMIT:
        node = todo.pop()
        seen += 1
        if node is None:  # a child gone meanwhile
            continue
        try:
            role = node.get_role_name()
            if role in ("list box", "tool bar") or (
                    role == "list item" and node.get_state_set().contains(Atspi.StateType.SELECTED)):
                found.append([role, node.get_name()])
            count = node.get_child_count()
            todo.extend(node.get_child_at_index(i) for i in reversed(range(min(count, 500))))
        except GLib.Error:
            continue
    return found


def main():
    want = sys.argv[1]
    desktop = Atspi.get_desktop(0)
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    names = [a.get_name() for a in apps if a is not None]
    out = {"apps": names, "windows": []}
    for app in apps:
        if app is None or app.get_name() != want:
            continue
        for i in range(app.get_child_count()):
            win = app.get_child_at_index(i)
            if win is None:
                continue
            view = win.get_child_at_index(0) if win.get_child_count() else None
            out["windows"].append({
                "role": win.get_role_name(),
                "name": win.get_name(),
                "view": view.get_name() if view else None,
                "parts": parts(win),
            })
    print(json.dumps(out))


main()
