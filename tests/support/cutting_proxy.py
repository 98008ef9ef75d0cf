"""A proxy in front of an X server or a Wayland compositor that cuts each client's connection partway, as a server that
dies would: after a given number of bytes, or once the client has asked a Wayland compositor for a toplevel window."""
import array
import os
import pathlib
import selectors
import socket
import struct
import threading

import xclient

# The most file descriptors one message passes: Wayland's and X's own limits are lower.
MAX_FDS = 28
CHUNK = 65536


class CuttingProxy:
    """Listens on the Unix socket `path` and relays each connection to the Unix socket `target`, with the file
    descriptors that either side passes, until `cut` says the connection ends; ends with the with-block.

    `cut` is made anew for each connection (a class such as AfterBytes or AfterToplevel) and is asked, for each chunk,
    how many of its bytes to pass on before hanging up on both sides, or None to pass it all."""

    def __init__(self, path, target, cut):
        self.path, self.target, self.cut = str(path), str(target), cut
        pathlib.Path(self.path).unlink(missing_ok=True)
        self.listener = socket.socket(socket.AF_UNIX)
        self.listener.bind(self.path)
        self.listener.listen()
        self.selector = selectors.DefaultSelector()
        self.selector.register(self.listener, selectors.EVENT_READ)
        self.wake_read, self.wake_write = socket.socketpair()
        self.selector.register(self.wake_read, selectors.EVENT_READ)
        self.thread = threading.Thread(target=self._relay, daemon=True)
        self.thread.start()

    def _relay(self):
        # Each socket's peer, and the cut of the connection that both belong to.
        peers, cuts, from_client = {}, {}, {}
        while True:
            for key, _ in self.selector.select():
                source = key.fileobj
                if source is self.wake_read:
                    for sock in list(peers):
                        sock.close()
                    return
                if source is self.listener:
                    client, _ = self.listener.accept()
                    server = socket.socket(socket.AF_UNIX)
                    try:
                        server.connect(self.target)
                    except OSError:
                        client.close()
                        continue
                    cut = self.cut()
                    for sock, peer, is_client in ((client, server, True), (server, client, False)):
                        peers[sock], cuts[sock], from_client[sock] = peer, cut, is_client
                        self.selector.register(sock, selectors.EVENT_READ)
                    continue
                if source not in peers:  # hung up on along with its peer, in this same round
                    continue
                peer = peers[source]
                try:
                    data, ancillary, _, _ = source.recvmsg(CHUNK, socket.CMSG_SPACE(MAX_FDS * 4))
                except OSError:
                    data, ancillary = b"", []
                fds = array.array("i")
                for level, kind, payload in ancillary:
                    if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                        fds.frombytes(payload[:len(payload) - len(payload) % fds.itemsize])
                passed = None if not data else cuts[source].passed(data, from_client[source])
                try:
                    if data[:passed]:
                        ancillary_out = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, fds)] if fds else []
                        peer.sendmsg([data[:passed]], ancillary_out)
                except OSError:
                    passed = 0
                for fd in fds:
                    os.close(fd)
                if not data or passed is not None:
                    for sock in (source, peer):
                        self.selector.unregister(sock)
                        sock.close()
                        del peers[sock], cuts[sock], from_client[sock]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.wake_write.send(b"x")
        self.thread.join(10)
        self.listener.close()
        os.unlink(self.path)


class AfterBytes:
    """Hangs up once `limit` bytes have passed, both ways counted."""

    def __init__(self, limit):
        self.left = limit

    def passed(self, data, from_client):
        if len(data) < self.left:
            self.left -= len(data)
            return None
        return self.left


class AfterRequest:
    """Cuts right after the first of the client's requests that `cuts_after` picks out, which the server gets, and
    before anything the client says after it; `size` tells where each request of the client's stream ends."""

    def __init__(self):
        self.pending = b""

    def passed(self, data, from_client):
        if not from_client:
            return None
        start = len(self.pending)
        self.pending += data
        at = 0
        while (size := self.size(self.pending, at)) is not None and len(self.pending) - at >= size:
            request = self.pending[at:at + size]
            at += size
            if self.cuts_after(request):
                return at - start
        self.pending = self.pending[at:]
        return None


class AfterToplevel(AfterRequest):
    """Hangs up right after the Wayland client's request that gives a surface the role of a toplevel window
    (xdg_surface.get_toplevel)."""

    def __init__(self):
        super().__init__()
        # Object ids: the registry, xdg_wm_base, and the xdg_surfaces made from it.
        self.registry, self.wm_base, self.xdg_surfaces = None, None, set()

    @staticmethod
    def size(pending, at):
        # Each request: the object's id, then the message's size in bytes (high 16 bits) and its opcode.
        if len(pending) - at < 8:
            return None
        size = struct.unpack_from("=I", pending, at + 4)[0] >> 16
        return size if size >= 8 else None

    def cuts_after(self, request):
        sender, size_opcode = struct.unpack_from("=II", request)
        opcode, body = size_opcode & 0xFFFF, request[8:]
        if sender == 1 and opcode == 1:  # wl_display.get_registry(new_id)
            self.registry, = struct.unpack_from("=I", body)
        elif sender == self.registry and opcode == 0:  # wl_registry.bind(name, interface, version, new_id)
            length, = struct.unpack_from("=I", body, 4)
            interface = body[8:8 + length - 1].decode()
            new_id, = struct.unpack_from("=I", body, 8 + (length + 3) // 4 * 4 + 4)
            if interface == "xdg_wm_base":
                self.wm_base = new_id
        elif sender == self.wm_base and opcode == 2:  # xdg_wm_base.get_xdg_surface(new_id, surface)
            self.xdg_surfaces.add(struct.unpack_from("=I", body)[0])
        elif sender in self.xdg_surfaces and opcode == 1:  # xdg_surface.get_toplevel(new_id)
            return True
        return False


class AfterMapWindow(AfterRequest):
    """Cuts right after the X client's first MapWindow request: its window is made and asked for, but not yet on the
    screen."""

    MAP_WINDOW = 8

    def __init__(self):
        super().__init__()
        self.order, self.set_up = None, False

    def size(self, pending, at):
        if not self.set_up:
            # The connection's opening: byte order, version, and the lengths of the authorisation's name and data.
            if len(pending) - at < 12:
                return None
            self.order = "<" if pending[at:at + 1] == b"l" else ">"
            name, value = struct.unpack_from(self.order + "HH", pending, at + 6)
            return 12 + (name + 3) // 4 * 4 + (value + 3) // 4 * 4
        # A request: its opcode, and its length in 4-byte units, or 0 and a 32-bit length (BIG-REQUESTS).
        if len(pending) - at < 4:
            return None
        length, = struct.unpack_from(self.order + "H", pending, at + 2)
        if length == 0:
            if len(pending) - at < 8:
                return None
            length, = struct.unpack_from(self.order + "I", pending, at + 4)
        return length * 4

    def cuts_after(self, request):
        if not self.set_up:
            self.set_up = True
            return False
        return request[0] == self.MAP_WINDOW


class XDisplayProxy:
    """A display of its own, on a number that no X server on this machine holds, that reaches the X server at
    `target` (such as ":5") through a CuttingProxy; ends with the with-block."""

    def __init__(self, target, cut):
        # Well above the numbers that the tests' dead displays and Xvfb's own choice start from.
        number, self.lock = xclient.reserve_display_number(150)
        self.display = f":{number}"
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        self.proxy = CuttingProxy(f"/tmp/.X11-unix/X{number}", f"/tmp/.X11-unix/X{target.lstrip(':')}", cut)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.proxy.__exit__()
        self.lock.unlink()
