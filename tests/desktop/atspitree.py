#!/usr/bin/python3
"""Prints the accessibility tree of a running application as a screen reader reads it.

Usage: atspitree.py PID
       atspitree.py --events PID [EVENT...]
       atspitree.py --bus

Finds the application of process PID on the AT-SPI bus of this session (waiting a few
seconds for it to register) and prints its tree as JSON: a list of nodes, depth first, each
with its path of child indexes from the application, role, name, description, states, action
names, the names of its labels, text and child count.

With --events it listens, as a screen reader does, for the EVENTs the application sends
("object:state-changed:sensitive", "object:property-change:accessible-description", ...) and
for focus changes, registered last. It prints a line {"ready": true} once registered, then one
JSON line per event heard: its type, detail1, and the role, name and description of its source
as they are when the event is heard. It ends when its standard input closes.

With --bus it only starts the session's accessibility bus and its registry (at-spi-bus-launcher
is activated on the first request), so that applications started afterwards find them.
"""

import json
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

# The embedded browser's documents run to a few thousand nodes; more means a loop.
MAX_DEPTH = 64
MAX_NODES = 20000
MAX_TEXT = 2000
FIND_SECONDS = 10


def find_application(pid):
    deadline = time.monotonic() + FIND_SECONDS
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            try:
                application = desktop.getChildAtIndex(index)
                if application is not None and application.get_process_id() == pid:
                    return application
            except Exception:
                pass  # an application that has just left the bus
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.2)


def start_bus():
    # Raises when the session cannot start the bus; libatspi would only warn.
    session = Gio.bus_get_sync(Gio.BusType.SESSION)
    session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                      GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
    # The first request to the registry starts it.
    pyatspi.Registry.getDesktop(0).childCount


def identity(accessible):
    # The object's D-Bus path in the application, whichever parent lists it.
    return accessible.path


def states(accessible):
    return sorted(pyatspi.stateToString(state) for state in accessible.getState().getStates())


def actions(accessible):
    try:
        action = accessible.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(index) for index in range(action.nActions)]


def text(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, min(text.characterCount, MAX_TEXT))


def labels(accessible):
    # The names of the objects that label this one, as Orca reads a field's caption.
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def describe(accessible, path):
    return {
        "path": path,
        "depth": len(path),
        "role": accessible.getRoleName(),
        "name": accessible.name or "",
        "description": accessible.description or "",
        "states": states(accessible),
        "actions": actions(accessible),
        "labels": labels(accessible),
        "text": text(accessible),
        "childCount": accessible.childCount,
    }


def walk(application):
    nodes = []
    seen = set()
    pending = [(application, [])]
    while pending and len(nodes) < MAX_NODES:
        accessible, path = pending.pop()
        if accessible is None or len(path) > MAX_DEPTH or identity(accessible) in seen:
            continue
        seen.add(identity(accessible))
        try:
            node = describe(accessible, path)
            children = [accessible.getChildAtIndex(i) for i in range(node["childCount"])]
        except Exception as error:  # an object gone while being read
            print(f"skipped {path}: {error}", file=sys.stderr)
            continue
        nodes.append(node)
        pending.extend((child, path + [i]) for i, child in reversed(list(enumerate(children))))
    return nodes


# Heard last: the application sends any event only once it has learnt of its listeners, and
# learns of all of them at once, so hearing this one says the others will be heard too.
FOCUS_EVENT = "object:state-changed:focused"
LISTEN_SECONDS = 600


def emit(line):
    print(json.dumps(line, ensure_ascii=False), flush=True)


def listen(pid, event_types):
    def heard(event):
        try:
            source = event.source
            if source is None or source.get_process_id() != pid:
                return
            emit({
                "type": event.type,
                "detail1": event.detail1,
                "role": source.getRoleName(),
                "name": source.name or "",
                "description": source.description or "",
            })
        except Exception as error:  # an object gone before it was read
            print(f"skipped {event.type}: {error}", file=sys.stderr)

    def stop(*_):
        pyatspi.Registry.stop()
        return False

    for event_type in [t for t in event_types if t != FOCUS_EVENT] + [FOCUS_EVENT]:
        pyatspi.Registry.registerEventListener(heard, event_type)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT,
                      GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR,
                      lambda _fd, _condition: stop() if not sys.stdin.readline() else True)
    GLib.timeout_add_seconds(LISTEN_SECONDS, stop)
    emit({"ready": True})
    pyatspi.Registry.start()


def main():
    if sys.argv[1:] == ["--bus"]:
        start_bus()
        return 0
    if len(sys.argv) >= 3 and sys.argv[1] == "--events" and sys.argv[2].isdigit():
        pid = int(sys.argv[2])
        if find_application(pid) is None:
            print(f"no application of process {pid} on the accessibility bus", file=sys.stderr)
            return 1
        listen(pid, sys.argv[3:])
        return 0
    if len(sys.argv) != 2 or not sys.argv[1].isdigit():
        print("usage: atspitree.py PID | --events PID [EVENT...] | --bus", file=sys.stderr)
        return 2
    pid = int(sys.argv[1])
    application = find_application(pid)
    if application is None:
        print(f"no application of process {pid} on the accessibility bus", file=sys.stderr)
        return 1
    json.dump(walk(application), sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
