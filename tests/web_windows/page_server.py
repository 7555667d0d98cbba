#!/usr/bin/python3
"""A small server of fixed pages for the web view tests: page_server.py PORT [CERT KEY].

With a certificate and key it speaks HTTPS; without, plain HTTP, and it also takes the requests a
proxy forwards (an absolute address in the request line), logging each one with the Via header the
proxy added."""
import http.server
import ssl
import sys
import urllib.parse

PAGES = {
    "/": ("text/html; charset=utf-8", "<html><body><p>a translation page</p></body></html>"),
    "/page.html": ("text/html; charset=utf-8",
                   '<html><body><p>Allow?</p><div id="oauth_pin"> 1234567 </div></body></html>'),
    "/data.json": ("application/json", '{"text":"h\\u00e9 <b>","url":"http:\\/\\/p.example\\/x"}'),
    "/away.html": ("text/html", '<html><body><p id="here">still here</p>'
                                '<script>location.href = "file:///etc/hostname";</script></body></html>'),
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        sys.stderr.write("request %s via %s\n" % (self.path, self.headers.get("Via", "-")))
        page = PAGES.get(urllib.parse.urlsplit(self.path).path)
        if page is None:
            self.send_error(404)
            return
        body = page[1].encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", page[0])
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, fmt, *args):
        sys.stderr.write("%s\n" % (fmt % args))


server = http.server.HTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("ready", flush=True)
server.serve_forever()
