"""Fast screen grabs for the game's end-to-end tests and its measuring script: rectangles
of the root window read straight from the X server through Xlib, a millisecond or two
for a window's worth, so that tests can poll the screen frame by frame and timings can
be taken from when the window's content changes. Standard library only.
"""

import array
import ctypes
import ctypes.util
import time


class GrabError(AssertionError):
    """The X server could not be reached or gave an image of an unexpected form."""


class _ImageFuncs(ctypes.Structure):
    _fields_ = [("create_image", ctypes.c_void_p), ("destroy_image", ctypes.c_void_p),
                ("get_pixel", ctypes.c_void_p), ("put_pixel", ctypes.c_void_p),
                ("sub_image", ctypes.c_void_p), ("add_pixel", ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    # Xlib's XImage, as declared in X11/Xlib.h.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("f", _ImageFuncs)]


_ZPixmap = 2
_LSBFirst = 0
_AllPlanes = ctypes.c_ulong(0xFFFFFFFF)
_DestroyImage = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_XImage))


def _load_xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(_XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    return xlib


class Shot:
    """A grabbed rectangle: `pixels` holds 0xRRGGBB row by row; (left, top) is its
    desktop position and `time` the moment the grab returned (time.monotonic)."""

    def __init__(self, left, top, width, height, pixels, time):
        self.left = left
        self.top = top
        self.width = width
        self.height = height
        self.pixels = pixels
        self.time = time

    def pixel(self, x, y):
        """The pixel at (x, y) relative to the rectangle's corner."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise GrabError(f"pixel ({x}, {y}) outside the {self.width} x {self.height} grab")
        return self.pixels[y * self.width + x]

    def region(self, x, y, width, height):
        """The pixels of a sub-rectangle, row by row, as a list."""
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise GrabError(f"{width} x {height} at ({x}, {y}) outside the {self.width} x {self.height} grab")
        out = []
        for row in range(y, y + height):
            start = row * self.width + x
            out.extend(self.pixels[start:start + width])
        return out


class Grabber:
    """One connection to an X server, kept open for repeated grabs of its root window."""

    def __init__(self, display):
        self._xlib = _load_xlib()
        self._display = self._xlib.XOpenDisplay(display.encode())
        if not self._display:
            raise GrabError(f"cannot open display {display}")
        self._root = self._xlib.XDefaultRootWindow(self._display)

    def close(self):
        if self._display:
            self._xlib.XCloseDisplay(self._display)
            self._display = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def grab(self, left, top, width, height):
        """The desktop rectangle as a Shot. The server answers one request at a time,
        so a grab never sees half of a window update that came in one request."""
        image = self._xlib.XGetImage(self._display, self._root, left, top, width, height, _AllPlanes, _ZPixmap)
        stamp = time.monotonic()
        if not image:
            raise GrabError(f"XGetImage of {width} x {height} at ({left}, {top}) failed")
        try:
            im = image.contents
            if im.bits_per_pixel != 32 or im.byte_order != _LSBFirst or im.depth != 24:
                raise GrabError(f"unexpected image form: depth {im.depth}, {im.bits_per_pixel} bits a pixel, "
                                f"byte order {im.byte_order}")
            raw = ctypes.string_at(im.data, im.bytes_per_line * height)
            words = array.array("I")
            if words.itemsize != 4:
                raise GrabError("no 32-bit array type")
            stride = im.bytes_per_line // 4
            words.frombytes(raw)
            if stride == width:
                pixels = [w & 0xFFFFFF for w in words]
            else:
                pixels = []
                for row in range(height):
                    pixels.extend(w & 0xFFFFFF for w in words[row * stride:row * stride + width])
        finally:
            _DestroyImage(image.contents.f.destroy_image)(image)
        return Shot(left, top, width, height, pixels, stamp)
