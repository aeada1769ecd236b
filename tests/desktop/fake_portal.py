#!/usr/bin/python3
"""The desktop tests' stand-in for the desktop portal on a private session
bus: RemoteDesktop (keyboard) and GlobalShortcuts, as far as Vantory talks
to them. Every call is printed as a JSON line; the user's answer to a
dialog is the first argument: "grant" or "refuse". A restore token it gave
spares the dialog. Lines on stdin: "press ID TOKEN" sends Activated for a
bound shortcut. With --mutter among the arguments, the keys it is sent are
typed into headless mutter through mutter's own remote-desktop service, as
GNOME's portal does."""
import json
import sys
import threading
from gi.repository import Gio, GLib

ANSWER = sys.argv[1] if len(sys.argv) > 1 else 'grant'
WITHOUT = set(a for a in sys.argv[2:] if not a.startswith('--'))  # left out, as an older desktop would
MUTTER = '--mutter' in sys.argv

XML = '''
<node>
 <interface name="org.freedesktop.portal.RemoteDesktop">
  <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="SelectDevices"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="Start"><arg type="o" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="NotifyKeyboardKeysym"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="in"/></method>
  <property name="AvailableDeviceTypes" type="u" access="read"/>
  <property name="version" type="u" access="read"/>
 </interface>
 <interface name="org.freedesktop.host.portal.Registry">
  <method name="Register"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/></method>
  <property name="version" type="u" access="read"/>
 </interface>
 <interface name="org.freedesktop.portal.GlobalShortcuts">
  <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
  <property name="version" type="u" access="read"/>
 </interface>
</node>'''

PATH = '/org/freedesktop/portal/desktop'
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
issued = set()
mutter = None
if MUTTER:
    def mutter_call(path, interface, method, args=None, signature=None):
        return bus.call_sync('org.gnome.Mutter.RemoteDesktop', path, interface, method,
                             GLib.Variant(signature, args) if signature else None, None, 0, -1, None)
    mutter = mutter_call('/org/gnome/Mutter/RemoteDesktop', 'org.gnome.Mutter.RemoteDesktop',
                         'CreateSession').unpack()[0]
    mutter_call(mutter, 'org.gnome.Mutter.RemoteDesktop.Session', 'Start')
sessions = {}
shortcuts_session = [None]


def say(**what):
    print(json.dumps(what), flush=True)


def plain(value):
    return value.unpack() if isinstance(value, GLib.Variant) else value


def respond(sender, token, code, results):
    path = '/org/freedesktop/portal/desktop/request/%s/%s' % (sender[1:].replace('.', '_'), token)
    # Answered a moment later, as a portal does.
    GLib.idle_add(lambda: bus.emit_signal(sender, path, 'org.freedesktop.portal.Request', 'Response',
                                          GLib.Variant('(ua{sv})', (code, results))) and False)
    return path


def call(conn, sender, path, interface, method, params, invocation):
    args = params.unpack()
    short = interface.rsplit('.', 1)[1]
    if interface.rsplit('.', 1)[1] in WITHOUT:
        invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownMethod', 'no such interface')
        return
    if method == 'Register':
        say(interface=short, call='Register', app_id=args[0])
        invocation.return_value(None)
    elif method == 'CreateSession':
        options = args[0]
        handle = '/org/freedesktop/portal/desktop/session/%s/%s' % (
            sender[1:].replace('.', '_'), options['session_handle_token'])
        sessions[handle] = {}
        if short == 'GlobalShortcuts':
            shortcuts_session[0] = handle
        say(interface=short, call='CreateSession')
        invocation.return_value(GLib.Variant('(o)', (respond(sender, options['handle_token'], 0,
                                                              {'session_handle': GLib.Variant('s', handle)}),)))
    elif method == 'SelectDevices':
        handle, options = args
        sessions[handle] = options
        say(interface=short, call='SelectDevices', types=options.get('types'),
            persist=options.get('persist_mode'), restore=options.get('restore_token'))
        invocation.return_value(GLib.Variant('(o)', (respond(sender, options['handle_token'], 0, {}),)))
    elif method == 'Start':
        handle, parent, options = args
        restored = sessions.get(handle, {}).get('restore_token') in issued
        asked = not restored
        granted = restored or ANSWER == 'grant'
        say(interface=short, call='Start', asked=asked, granted=granted)
        results = {}
        if granted:
            token = 'token-%d' % (len(issued) + 1)
            issued.add(token)
            results = {'devices': GLib.Variant('u', 1), 'restore_token': GLib.Variant('s', token)}
        invocation.return_value(GLib.Variant('(o)', (respond(sender, options['handle_token'],
                                                              0 if granted else 1, results),)))
    elif method == 'NotifyKeyboardKeysym':
        handle, options, keysym, state = args
        say(interface=short, call='Key', keysym=keysym, down=bool(state), known=handle in sessions)
        if mutter:
            mutter_call(mutter, 'org.gnome.Mutter.RemoteDesktop.Session', 'NotifyKeyboardKeysym',
                        (keysym, bool(state)), '(ub)')
        invocation.return_value(None)
    elif method == 'BindShortcuts':
        handle, shortcuts, parent, options = args
        say(interface=short, call='BindShortcuts',
            shortcuts=[[sid, {k: plain(v) for k, v in details.items()}] for sid, details in shortcuts])
        granted = ANSWER == 'grant'
        invocation.return_value(GLib.Variant('(o)', (respond(sender, options['handle_token'],
                                                              0 if granted else 1, {}),)))
    else:
        invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownMethod', method)


def get_property(conn, sender, path, interface, name):
    if interface.rsplit('.', 1)[1] in WITHOUT:
        return None
    return GLib.Variant('u', 1 if name == 'AvailableDeviceTypes' else 2)


def read_commands():
    for line in sys.stdin:
        words = line.split()
        if len(words) == 3 and words[0] == 'press':
            sid, token = words[1], words[2]
            GLib.idle_add(lambda sid=sid, token=token: bus.emit_signal(
                None, PATH, 'org.freedesktop.portal.GlobalShortcuts', 'Activated',
                GLib.Variant('(osta{sv})', (shortcuts_session[0], sid, 0,
                                            {'activation_token': GLib.Variant('s', token)}))) and False)


node = Gio.DBusNodeInfo.new_for_xml(XML)
for interface in node.interfaces:
    if interface.name.rsplit('.', 1)[1] not in WITHOUT:
        bus.register_object(PATH, interface, call, get_property, None)
Gio.bus_own_name_on_connection(bus, 'org.freedesktop.portal.Desktop', Gio.BusNameOwnerFlags.NONE,
                               lambda *a: say(ready=True), None)
threading.Thread(target=read_commands, daemon=True).start()
GLib.MainLoop().run()
