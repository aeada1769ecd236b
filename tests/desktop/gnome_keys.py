#!/usr/bin/python3
"""The GNOME desktop tests' keyboard: keys pressed through headless mutter's
own remote-desktop bus service, for the session's life. Prints "ready",
then reads lines "d CODE" / "u CODE" (evdev key codes) and answers each
with "ok" once mutter has taken it."""
import sys
from gi.repository import Gio, GLib

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(path, interface, method, args=None, signature=None):
    return bus.call_sync('org.gnome.Mutter.RemoteDesktop', path, interface, method,
                         GLib.Variant(signature, args) if signature else None,
                         None, 0, -1, None)


SESSION = 'org.gnome.Mutter.RemoteDesktop.Session'
path = call('/org/gnome/Mutter/RemoteDesktop', 'org.gnome.Mutter.RemoteDesktop',
            'CreateSession').unpack()[0]
call(path, SESSION, 'Start')
print('ready', flush=True)
for line in sys.stdin:
    words = line.split()
    if len(words) == 2 and words[0] in ('d', 'u'):
        call(path, SESSION, 'NotifyKeyboardKeycode', (int(words[1]), words[0] == 'd'), '(ub)')
    print('ok', flush=True)
