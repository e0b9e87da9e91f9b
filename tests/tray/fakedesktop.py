#!/usr/bin/python3
"""A desktop's tray and notification server on a session bus, for tests.

--watcher        org.kde.StatusNotifierWatcher with a host registered, reading each item's properties
--notifications  org.freedesktop.Notifications
--markup         the notification server reads bodies as markup ("body-markup")
--hang           the notification server takes calls and never answers them

Everything it is told goes to stdout, one JSON object a line; {"event": "ready"} once its names are
on the bus.
"""
import argparse
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
NOTIFICATIONS = "org.freedesktop.Notifications"
PROPERTIES = "org.freedesktop.DBus.Properties"


def emit(**event):
    print(json.dumps(event), flush=True)


def plain(value):
    """D-Bus values as JSON values."""
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Struct, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, str)):
        return str(value)
    if isinstance(value, (dbus.Byte,)):
        return int(value)
    if isinstance(value, (int, float)):
        return value
    return str(value)


class Watcher(dbus.service.Object):
    # Qt reads IsStatusNotifierHostRegistered through introspection, so the property must be listed.
    XML = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>"""

    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = {}  # service name -> signal matches

    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="", out_signature="s")
    def Introspect(self):
        return self.XML

    def properties(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(list(self.items), signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        service = str(service)
        path = "/StatusNotifierItem"
        if service.startswith("/"):
            service, path = sender, service
        emit(event="registered", service=service)
        matches = [
            self.bus.add_signal_receiver(lambda *a, s=service, p=path: self.read_item(s, p), signal_name=name,
                                         dbus_interface=ITEM, bus_name=service, path=path)
            for name in ("NewToolTip", "NewIcon", "NewStatus", "NewTitle")
        ]
        self.items[service] = matches
        self.StatusNotifierItemRegistered(service)
        GLib.idle_add(self.read_item, service, path)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    def read_item(self, service, path):
        def done(values):
            tooltip = plain(values.get("ToolTip", ["", [], "", ""]))
            emit(event="item", service=service, tooltipTitle=tooltip[2], tooltipText=tooltip[3],
                 status=plain(values.get("Status", "")), iconPixmaps=len(values.get("IconPixmap", [])))

        def failed(error):
            emit(event="item-error", service=service, error=str(error))

        item = self.bus.get_object(service, path, introspect=False)
        item.GetAll(ITEM, dbus_interface=PROPERTIES, reply_handler=done, error_handler=failed)
        return False

    def name_owner_changed(self, name, old, new):
        if name in self.items and not new:
            for match in self.items.pop(name):
                match.remove()
            emit(event="unregistered", service=str(name))
            self.StatusNotifierItemUnregistered(name)


class Notifications(dbus.service.Object):
    def __init__(self, bus, markup):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.markup = markup
        self.next_id = 1
        self.open = set()

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="as")
    def GetCapabilities(self):
        emit(event="capabilities")
        return ["body", "body-markup"] if self.markup else ["body"]

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        if replaces_id and replaces_id in self.open:
            nid = int(replaces_id)
        else:
            nid = self.next_id
            self.next_id += 1
        self.open.add(nid)
        emit(event="notify", id=nid, app_name=str(app_name), replaces_id=int(replaces_id),
             app_icon=str(app_icon), summary=str(summary), body=str(body), actions=plain(actions),
             hints=sorted(str(k) for k in hints), expire_timeout=int(expire_timeout))
        return nid

    @dbus.service.method(NOTIFICATIONS, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        emit(event="close", id=int(nid))
        if nid in self.open:
            self.open.discard(nid)
            self.NotificationClosed(nid, 3)

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("fakedesktop", "tavik tests", "1", "1.2")

    @dbus.service.signal(NOTIFICATIONS, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass


class HungNotifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.held = []

    @dbus.service.method(NOTIFICATIONS, in_signature="", out_signature="as", async_callbacks=("reply", "error"))
    def GetCapabilities(self, reply, error):
        emit(event="capabilities")
        self.held.append(reply)

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout, reply,
               error):
        emit(event="notify")
        self.held.append(reply)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--watcher", action="store_true")
    parser.add_argument("--notifications", action="store_true")
    parser.add_argument("--markup", action="store_true")
    parser.add_argument("--hang", action="store_true")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = []
    if args.watcher:
        watcher = Watcher(bus)
        keep.append(dbus.service.BusName(WATCHER, bus))
        bus.add_signal_receiver(watcher.name_owner_changed, signal_name="NameOwnerChanged",
                                dbus_interface="org.freedesktop.DBus", path="/org/freedesktop/DBus")
        keep.append(watcher)
    if args.notifications:
        keep.append(HungNotifications(bus) if args.hang else Notifications(bus, args.markup))
        keep.append(dbus.service.BusName(NOTIFICATIONS, bus))
    emit(event="ready")
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_HUP | GLib.IO_IN, lambda *a: loop.quit() or False)
    loop.run()


if __name__ == "__main__":
    main()
