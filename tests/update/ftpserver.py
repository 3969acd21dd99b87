#!/usr/bin/python3
"""A throw-away FTP server on loopback for the update tests.

Prints "PORT <n>" once it listens, then serves ROOT to one account until stdin closes or it
is terminated. Modes:
  --stall-data   data connections send their first bytes and then nothing
  --silent       accept connections but never greet (a server that hangs)
  --tls CERT KEY offer explicit TLS (AUTH TLS) as well as plain FTP
Every command the server receives is written to stderr by its name alone ("USER", "PASS"),
so a test can tell what a client sent without the server keeping its arguments.
"""
import argparse
import os
import socket
import sys
import threading
import time


def watch_stdin():
    # The test holds our stdin open; when it goes away we go too, so no server outlives it.
    try:
        sys.stdin.read()
    finally:
        os._exit(0)


def silent_server():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    print("PORT %d" % s.getsockname()[1], flush=True)
    held = []
    while True:
        conn, _ = s.accept()
        held.append(conn)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root")
    ap.add_argument("--user", default="jt")
    ap.add_argument("--password", default="secret")
    ap.add_argument("--stall-data", action="store_true")
    ap.add_argument("--silent", action="store_true")
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = ap.parse_args()

    threading.Thread(target=watch_stdin, daemon=True).start()
    if args.silent:
        silent_server()
        return

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")
    handler = FTPHandler
    if args.tls:
        from pyftpdlib.handlers import TLS_FTPHandler, SSLConnection

        # pyftpdlib 1.5.7 drops explicit-TLS data connections while their handshake is
        # pending unless the connection also counts as readable then.
        original = SSLConnection.readable

        def readable(self):
            return self._ssl_accepting or original(self)

        SSLConnection.readable = readable

        class Tls(TLS_FTPHandler):
            pass

        Tls.certfile = args.tls[0]
        Tls.keyfile = args.tls[1]
        handler = Tls
    else:
        class Plain(FTPHandler):
            pass

        handler = Plain
    class Recording(handler):
        def pre_process_command(self, line, cmd, arg):
            sys.stderr.write("COMMAND %s\n" % cmd)
            sys.stderr.flush()
            return super().pre_process_command(line, cmd, arg)

    handler = Recording
    handler.authorizer = authorizer
    handler.passive_ports = None
    handler.banner = "test server ready"
    if args.stall_data:
        class Stalling(ThrottledDTPHandler):
            # One chunk, then nothing: the channel leaves the loop for longer than any test
            # waits. (The throttle alone pauses at most two seconds a chunk, which is slow
            # but never a stall, so a loaded machine could take minutes to finish the file.)
            write_limit = 1
            ac_out_buffer_size = 4096

            def _throttle_bandwidth(self, len_chunk, max_speed):
                self.del_channel()
                self._cancel_throttler()
                self._throttler = self.ioloop.call_later(3600, lambda: None, _errback=self.handle_error)

        handler.dtp_handler = Stalling
    server = FTPServer(("127.0.0.1", 0), handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(timeout=0.2)


if __name__ == "__main__":
    main()
