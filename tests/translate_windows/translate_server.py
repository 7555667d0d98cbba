#!/usr/bin/python3
"""A stand-in for the translation page and the translation JSON service on 127.0.0.1.

translate_server.py PORT LOG. "/" is the page: its script reads the source, the target and the
text from location.hash (at load and at every change of it), shows them, paints the page in a
colour chosen by the target and posts what it read to /report. "/KIND/ajax/services/language/
translate" answers in the shape KIND names; "/edit" is a text area that reports its text
(as hash "edit", its selection's length as the parts) at every change and selection. The log gets
one line per report and per request:
  report <TAB> hash <TAB> parts <TAB> source <TAB> target <TAB> text as UTF-8 hex
  request <TAB> kind <TAB> q as UTF-8 hex <TAB> langpair
"""
import http.server
import json
import sys
import urllib.parse

PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><style>html, body { margin: 0; height: 100%; }</style></head>
<body><input id="source"> <input id="target"><br><textarea id="text"></textarea>
<script>
var colours = {"en": "#00c800", "zh-CN": "#c80000", "chr": "#0000c8", "tl": "#c8c800", "ja": "#c800c8"};
function decode(s) { try { return decodeURIComponent(s); } catch (e) { return "<bad>"; } }
function show() {
  var hash = location.hash;
  var parts = hash.substring(1).split("/");
  var whole = parts.length == 3;
  var source = whole ? decode(parts[0]) : "", target = whole ? decode(parts[1]) : "";
  var text = whole ? decode(parts[2]) : "";
  document.getElementById("source").value = source;
  document.getElementById("target").value = target;
  document.getElementById("text").value = text;
  document.body.style.background = colours[target] || "#808080";
  var r = new XMLHttpRequest();
  r.open("POST", "/report");
  r.send(JSON.stringify({hash: hash, parts: parts.length, source: source, target: target, text: text}));
}
window.addEventListener("hashchange", show);
show();
</script></body></html>
"""

# A text area that reports its text at every change.
EDIT_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"></head><body style="margin: 0">
<textarea id="area" style="width: 100%; height: 200px">hello world</textarea>
<script>
var area = document.getElementById("area");
function report() {
  var r = new XMLHttpRequest();
  r.open("POST", "/report");
  r.send(JSON.stringify({hash: "edit", parts: area.selectionEnd - area.selectionStart, source: "",
                         target: "", text: area.value}));
}
area.addEventListener("input", report);
area.addEventListener("select", report);
report();
</script></body></html>
"""

REPLIES = {
    "first": ("application/json",
              '{"responseData": {"translatedText": "caf\\u00e9 \\"x\\" & <b>", "detectedSourceLanguage": "en"},'
              ' "responseDetails": null, "responseStatus": 200}'),
    "second": ("application/json",
               '{"responseData": {"detectedSourceLanguage": "en", "translatedText": "caf\\u00e9"},'
               ' "responseStatus": 200}'),
    "missing": ("application/json", '{"responseData": null, "responseDetails": "gone", "responseStatus": 403}'),
    "nonjson": ("text/html; charset=utf-8", "<html><body><p>Service unavailable</p></body></html>"),
    "empty": ("application/json", ""),
}

LOG = open(sys.argv[2], "a", encoding="utf-8")


def log(*fields):
    LOG.write("\t".join(str(f) for f in fields) + "\n")
    LOG.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    def reply(self, kind, body):
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/":
            self.reply("text/html; charset=utf-8", PAGE)
            return
        if url.path == "/edit":
            self.reply("text/html; charset=utf-8", EDIT_PAGE)
            return
        parts = url.path.split("/", 2)
        if len(parts) == 3 and parts[2] == "ajax/services/language/translate" and parts[1] in REPLIES:
            query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
            log("request", parts[1], query.get("q", [""])[0].encode("utf-8").hex(), query.get("langpair", [""])[0])
            self.reply(*REPLIES[parts[1]])
            return
        self.send_error(404)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        # Through a proxy the request line holds the whole address.
        if urllib.parse.urlsplit(self.path).path == "/report":
            r = json.loads(body)
            log("report", r["hash"], r["parts"], r["source"], r["target"], r["text"].encode("utf-8").hex())
        self.reply("text/plain", "")

    def log_message(self, fmt, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A web view that goes away mid-reply is no failure of the server.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


server = Server(("127.0.0.1", int(sys.argv[1])), Handler)
print("ready", flush=True)
server.serve_forever()
