"""A minimal X client of the tests' own, over ctypes on libX11 (with libXrandr and libXi
for names, libXtst for pointer moves and buttons): a toplevel window of its own with its
events and their arrival times, its geometry as the server reports it, the window-manager
messages a program sends, pointer moves and buttons made as a device makes them, and what
the server tells about itself (RandR output names, input device names, the resource
database on the root window). The idle test moves the pointer with it as a device would,
and the game test drags with it at a mouse's own rates; the desktop probe
(tools/desktop-probe) uses it to find out by experiment what a window manager does with a
program's requests.
Standard library only.
"""

import ctypes
import ctypes.util
import select
import time

# Event types and masks, as in X11/X.h.
KeyPress, ButtonPress, ButtonRelease, MotionNotify = 2, 4, 5, 6
EnterNotify, LeaveNotify, FocusIn, FocusOut = 7, 8, 9, 10
Expose, MapNotify, UnmapNotify, ReparentNotify, ConfigureNotify = 12, 19, 18, 21, 22
PropertyNotify, ClientMessage = 28, 33
EVENT_NAMES = {2: "KeyPress", 3: "KeyRelease", 4: "ButtonPress", 5: "ButtonRelease", 6: "MotionNotify",
               7: "EnterNotify", 8: "LeaveNotify", 9: "FocusIn", 10: "FocusOut", 12: "Expose",
               18: "UnmapNotify", 19: "MapNotify", 21: "ReparentNotify", 22: "ConfigureNotify",
               28: "PropertyNotify", 33: "ClientMessage"}

ButtonPressMask, ButtonReleaseMask = 1 << 2, 1 << 3
EnterWindowMask, LeaveWindowMask, PointerMotionMask = 1 << 4, 1 << 5, 1 << 6
ExposureMask, StructureNotifyMask = 1 << 15, 1 << 17
SubstructureNotifyMask, SubstructureRedirectMask = 1 << 19, 1 << 20
PropertyChangeMask = 1 << 22
CWBackPixel, CWEventMask = 1 << 1, 1 << 11
CurrentTime = 0

# _NET_WM_MOVERESIZE directions and sources.
MOVERESIZE_MOVE = 8
MOVERESIZE_CANCEL = 11
SOURCE_APPLICATION = 1


class ClientError(AssertionError):
    """The X server could not be reached or refused a request."""


class XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong)]


class XButtonEvent(ctypes.Structure):
    # XButtonEvent and XMotionEvent share this layout up to `state`; `button` is
    # is_hint (a char) for a motion event.
    _fields_ = XAnyEvent._fields_ + [
        ("root", ctypes.c_ulong), ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong),
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("x_root", ctypes.c_int), ("y_root", ctypes.c_int),
        ("state", ctypes.c_uint), ("button", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class XCrossingEvent(ctypes.Structure):
    _fields_ = XAnyEvent._fields_ + [
        ("root", ctypes.c_ulong), ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong),
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("x_root", ctypes.c_int), ("y_root", ctypes.c_int),
        ("mode", ctypes.c_int), ("detail", ctypes.c_int), ("same_screen", ctypes.c_int), ("focus", ctypes.c_int),
        ("state", ctypes.c_uint)]


CROSSING_MODES = {0: "Normal", 1: "Grab", 2: "Ungrab"}


class XConfigureEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("above", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class XReparentEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("parent", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("any", XAnyEvent), ("button", XButtonEvent),
                ("crossing", XCrossingEvent), ("configure", XConfigureEvent), ("reparent", XReparentEvent), ("pad", ctypes.c_long * 24)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = XAnyEvent._fields_ + [("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                                     ("data", ctypes.c_long * 5)]


class XSetWindowAttributes(ctypes.Structure):
    _fields_ = [("background_pixmap", ctypes.c_ulong), ("background_pixel", ctypes.c_ulong),
                ("border_pixmap", ctypes.c_ulong), ("border_pixel", ctypes.c_ulong),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("cursor", ctypes.c_ulong)]


class XRRScreenResources(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong), ("ncrtc", ctypes.c_int),
                ("crtcs", ctypes.POINTER(ctypes.c_ulong)), ("noutput", ctypes.c_int),
                ("outputs", ctypes.POINTER(ctypes.c_ulong)), ("nmode", ctypes.c_int), ("modes", ctypes.c_void_p)]


class XRROutputInfo(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("crtc", ctypes.c_ulong), ("name", ctypes.c_char_p),
                ("nameLen", ctypes.c_int)]  # the fields after these are not read


class XDeviceInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_ulong), ("type", ctypes.c_ulong), ("name", ctypes.c_char_p),
                ("num_classes", ctypes.c_int), ("use", ctypes.c_int), ("inputclassinfo", ctypes.c_void_p)]


def _lib(name, soname):
    return ctypes.CDLL(ctypes.util.find_library(name) or soname)


_x = _lib("X11", "libX11.so.6")
_p, _w, _i, _u, _l = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint, ctypes.c_long
for name, res, args in [
        ("XOpenDisplay", _p, [ctypes.c_char_p]), ("XCloseDisplay", _i, [_p]),
        ("XDefaultRootWindow", _w, [_p]), ("XDefaultScreen", _i, [_p]), ("XConnectionNumber", _i, [_p]),
        ("XCreateWindow", _w, [_p, _w, _i, _i, _u, _u, _u, _i, _u, _p, _l, ctypes.POINTER(XSetWindowAttributes)]),
        ("XDestroyWindow", _i, [_p, _w]), ("XMapWindow", _i, [_p, _w]), ("XMoveWindow", _i, [_p, _w, _i, _i]),
        ("XFlush", _i, [_p]), ("XSync", _i, [_p, _i]), ("XPending", _i, [_p]),
        ("XNextEvent", _i, [_p, ctypes.POINTER(XEvent)]),
        ("XSendEvent", _i, [_p, _w, _i, _l, ctypes.POINTER(XClientMessageEvent)]),
        ("XInternAtom", _w, [_p, ctypes.c_char_p, _i]),
        ("XChangeProperty", _i, [_p, _w, _w, _w, _i, _i, _p, _i]),
        ("XGetWindowProperty", _i, [_p, _w, _w, _l, _l, _i, _w, ctypes.POINTER(_w), ctypes.POINTER(_i),
                                    ctypes.POINTER(_w), ctypes.POINTER(_w), ctypes.POINTER(_p)]),
        ("XFree", _i, [_p]),
        ("XGetGeometry", _i, [_p, _w, ctypes.POINTER(_w), ctypes.POINTER(_i), ctypes.POINTER(_i),
                              ctypes.POINTER(_u), ctypes.POINTER(_u), ctypes.POINTER(_u), ctypes.POINTER(_u)]),
        ("XTranslateCoordinates", _i, [_p, _w, _w, _i, _i, ctypes.POINTER(_i), ctypes.POINTER(_i),
                                       ctypes.POINTER(_w)]),
        ("XQueryTree", _i, [_p, _w, ctypes.POINTER(_w), ctypes.POINTER(_w), ctypes.POINTER(_p), ctypes.POINTER(_u)]),
        ("XUngrabPointer", _i, [_p, _w]), ("XStoreName", _i, [_p, _w, ctypes.c_char_p]),
        ("XResourceManagerString", ctypes.c_char_p, [_p]),
        ("XQueryExtension", _i, [_p, ctypes.c_char_p, ctypes.POINTER(_i), ctypes.POINTER(_i), ctypes.POINTER(_i)]),
        ("XServerVendor", ctypes.c_char_p, [_p]), ("XVendorRelease", _i, [_p])]:
    getattr(_x, name).restype = res
    getattr(_x, name).argtypes = args

_xrr = _lib("Xrandr", "libXrandr.so.2")
_xrr.XRRGetScreenResourcesCurrent.restype = ctypes.POINTER(XRRScreenResources)
_xrr.XRRGetScreenResourcesCurrent.argtypes = [_p, _w]
_xrr.XRRGetOutputInfo.restype = ctypes.POINTER(XRROutputInfo)
_xrr.XRRGetOutputInfo.argtypes = [_p, ctypes.POINTER(XRRScreenResources), _w]
_xrr.XRRFreeOutputInfo.argtypes = [ctypes.POINTER(XRROutputInfo)]
_xrr.XRRFreeScreenResources.argtypes = [ctypes.POINTER(XRRScreenResources)]
_xtst = _lib("Xtst", "libXtst.so.6")
_xtst.XTestFakeMotionEvent.argtypes = [_p, _i, _i, _i, _w]
_xtst.XTestFakeButtonEvent.argtypes = [_p, _u, _i, _w]
_xi = _lib("Xi", "libXi.so.6")
_xi.XListInputDevices.restype = ctypes.POINTER(XDeviceInfo)
_xi.XListInputDevices.argtypes = [_p, ctypes.POINTER(_i)]
_xi.XFreeDeviceList.argtypes = [ctypes.POINTER(XDeviceInfo)]


class Connection:
    """One connection to an X server."""

    def __init__(self, display):
        self.name = display
        self.dpy = _x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise ClientError(f"cannot open display {display}")
        self.root = _x.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            _x.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def atom(self, name):
        return _x.XInternAtom(self.dpy, name.encode(), 0)

    def existing_atom(self, name):
        """The atom, or 0 when the server does not know it yet (the lookup creates nothing)."""
        return _x.XInternAtom(self.dpy, name.encode(), 1)

    # ---- What the server tells about itself --------------------------------------------

    def has_extension(self, name):
        a, b, c = _i(), _i(), _i()
        return bool(_x.XQueryExtension(self.dpy, name.encode(), ctypes.byref(a), ctypes.byref(b), ctypes.byref(c)))

    def output_names(self):
        """The names of the RandR outputs ("XWAYLAND0" under Xwayland, "screen" under Xvfb)."""
        if not self.has_extension("RANDR"):
            return []
        resources = _xrr.XRRGetScreenResourcesCurrent(self.dpy, self.root)
        if not resources:
            return []
        names = []
        try:
            for k in range(resources.contents.noutput):
                info = _xrr.XRRGetOutputInfo(self.dpy, resources, resources.contents.outputs[k])
                if info:
                    names.append(ctypes.string_at(info.contents.name, info.contents.nameLen).decode(errors="replace"))
                    _xrr.XRRFreeOutputInfo(info)
        finally:
            _xrr.XRRFreeScreenResources(resources)
        return names

    def input_device_names(self):
        """The names of the input devices as XInput lists them."""
        if not self.has_extension("XInputExtension"):
            return []
        count = _i()
        devices = _xi.XListInputDevices(self.dpy, ctypes.byref(count))
        if not devices:
            return []
        try:
            return [devices[k].name.decode(errors="replace") for k in range(count.value)]
        finally:
            _xi.XFreeDeviceList(devices)

    def resources(self):
        """The RESOURCE_MANAGER text as Xlib read it when the connection opened, or ""."""
        text = _x.XResourceManagerString(self.dpy)
        return text.decode(errors="replace") if text else ""

    def vendor(self):
        return _x.XServerVendor(self.dpy).decode(errors="replace"), _x.XVendorRelease(self.dpy)

    # ---- The pointer -------------------------------------------------------------------

    def fake_motion(self, x, y):
        """Moves the pointer to (x, y) on the desktop through the test extension, as a real
        device does: the server makes the raw input events of the move too (a warp, as
        xdotool makes, does not)."""
        _xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, CurrentTime)
        _x.XFlush(self.dpy)

    def fake_button(self, button, down):
        """Presses or releases X pointer button `button` through the test extension, in
        order with this connection's moves."""
        _xtst.XTestFakeButtonEvent(self.dpy, button, 1 if down else 0, CurrentTime)
        _x.XFlush(self.dpy)

    # ---- Windows -------------------------------------------------------------------------

    def property(self, window, name, kind=0):
        """A property as a list of integers (format 32 or 8), or None when it is unset."""
        actual, fmt, count, after, data = _w(), _i(), _w(), _w(), _p()
        atom = self.existing_atom(name)
        if not atom:
            return None
        status = _x.XGetWindowProperty(self.dpy, window, atom, 0, 1 << 16, 0, kind, ctypes.byref(actual),
                                       ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                                       ctypes.byref(data))
        if status != 0 or actual.value == 0:
            return None
        try:
            if fmt.value == 32:
                return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[:count.value])
            if fmt.value == 16:
                return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_short))[:count.value])
            return list(ctypes.string_at(data, count.value))
        finally:
            _x.XFree(data)

    def geometry(self, window):
        """XGetGeometry: (x, y, width, height) relative to the parent."""
        root, x, y, w, h, b, d = _w(), _i(), _i(), _u(), _u(), _u(), _u()
        if not _x.XGetGeometry(self.dpy, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                               ctypes.byref(w), ctypes.byref(h), ctypes.byref(b), ctypes.byref(d)):
            raise ClientError(f"XGetGeometry of {window} failed")
        return x.value, y.value, w.value, h.value

    def root_position(self, window):
        """XTranslateCoordinates of the window's (0, 0) to the root."""
        x, y, child = _i(), _i(), _w()
        _x.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                 ctypes.byref(child))
        return x.value, y.value

    def parent(self, window):
        root, parent, children, count = _w(), _w(), _p(), _u()
        _x.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                      ctypes.byref(count))
        if children.value:
            _x.XFree(children)
        return parent.value

    def send_to_root(self, window, message, *data):
        """A client message about `window` to the root, as EWMH asks of programs."""
        event = XClientMessageEvent(type=ClientMessage, send_event=1, display=self.dpy, window=window,
                                    message_type=self.atom(message), format=32)
        for k, value in enumerate(data):
            event.data[k] = value
        _x.XSendEvent(self.dpy, self.root, 0, SubstructureRedirectMask | SubstructureNotifyMask,
                      ctypes.byref(event))
        _x.XFlush(self.dpy)

    def ungrab_pointer(self, when=CurrentTime):
        _x.XUngrabPointer(self.dpy, when)
        _x.XFlush(self.dpy)


class Toplevel:
    """A plain toplevel window of one colour, with the events it gets recorded as
    (seconds since mapping was asked, name, fields)."""

    MASK = (ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask
            | ExposureMask | StructureNotifyMask | PropertyChangeMask)

    def __init__(self, connection, width, height, colour=0xFF0000, x=0, y=0, undecorated=True, fixed_size=True,
                 title="probe"):
        self.c = connection
        attributes = XSetWindowAttributes(background_pixel=colour, event_mask=self.MASK)
        self.id = _x.XCreateWindow(connection.dpy, connection.root, x, y, width, height, 0, 0, 1, None,
                                   CWBackPixel | CWEventMask, ctypes.byref(attributes))
        _x.XStoreName(connection.dpy, self.id, title.encode())
        if undecorated:
            # flags = decorations given, decorations = none.
            hints = (ctypes.c_long * 5)(2, 0, 0, 0, 0)
            atom = connection.atom("_MOTIF_WM_HINTS")
            _x.XChangeProperty(connection.dpy, self.id, atom, atom, 32, 0, hints, 5)
        if fixed_size:
            # WM_NORMAL_HINTS with PMinSize | PMaxSize at the window's size, as a window
            # that cannot be resized has; tiling desktops float such a window.
            hints = (ctypes.c_long * 18)(16 | 32, 0, 0, 0, 0, width, height, width, height)
            atom = connection.atom("WM_NORMAL_HINTS")
            _x.XChangeProperty(connection.dpy, self.id, atom, connection.atom("WM_SIZE_HINTS"), 32, 0, hints, 18)
        self.events = []
        self.t0 = time.monotonic()

    def map(self):
        self.t0 = time.monotonic()
        _x.XMapWindow(self.c.dpy, self.id)
        _x.XFlush(self.c.dpy)

    def move(self, x, y):
        _x.XMoveWindow(self.c.dpy, self.id, x, y)
        _x.XFlush(self.c.dpy)

    def destroy(self):
        _x.XDestroyWindow(self.c.dpy, self.id)
        _x.XSync(self.c.dpy, 0)

    def now(self):
        return round(time.monotonic() - self.t0, 3)

    def pump(self, seconds, until=None, on_event=None):
        """Reads events for up to `seconds` (or until until(event record) is true);
        returns the records read. on_event(record) runs as each arrives."""
        got = []
        deadline = time.monotonic() + seconds
        fd = _x.XConnectionNumber(self.c.dpy)
        event = XEvent()
        while True:
            while _x.XPending(self.c.dpy):
                _x.XNextEvent(self.c.dpy, ctypes.byref(event))
                record = self._record(event)
                got.append(record)
                self.events.append(record)
                if on_event:
                    on_event(record)
                if until and until(record):
                    return got
            left = deadline - time.monotonic()
            if left <= 0:
                return got
            select.select([fd], [], [], left)

    def _record(self, event):
        kind = event.type
        name = EVENT_NAMES.get(kind, str(kind))
        fields = {}
        if kind in (ButtonPress, ButtonRelease, MotionNotify):
            b = event.button
            fields = dict(x=b.x, y=b.y, x_root=b.x_root, y_root=b.y_root, time=b.time, state=b.state)
            if kind != MotionNotify:
                fields["button"] = b.button
        elif kind in (EnterNotify, LeaveNotify):
            e = event.crossing
            fields = dict(x=e.x, y=e.y, x_root=e.x_root, y_root=e.y_root, time=e.time, state=e.state,
                          mode=CROSSING_MODES.get(e.mode, e.mode))
        elif kind == ConfigureNotify:
            c = event.configure
            fields = dict(x=c.x, y=c.y, width=c.width, height=c.height, send_event=c.send_event)
        elif kind == ReparentNotify:
            r = event.reparent
            fields = dict(parent=r.parent, x=r.x, y=r.y)
        return (self.now(), name, fields)
