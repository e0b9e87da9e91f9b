# A GTK 3 program that copies: puts its standard input (UTF-8) on the clipboard and keeps it there until
# it is ended.
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).set_text(sys.stdin.buffer.read().decode("utf-8"), -1)
Gtk.main()
