"""An HTTPS server for the calendar stand-ins that shakes hands in each request's own thread."""
import ssl
from http.server import ThreadingHTTPServer


class TLSServer(ThreadingHTTPServer):
    # A client that stalls in its handshake must not hold the accepting thread and with it every
    # other request.
    daemon_threads = True

    def __init__(self, address, handler, cert, key):
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        request.settimeout(20)
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        request.settimeout(None)
        super().finish_request(request, client_address)
