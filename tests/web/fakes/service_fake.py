#!/usr/bin/python3
"""Plays the microblog service, the picture-upload service and the URL shortener over HTTPS on
127.0.0.1, for the tests. Every OAuth-signed request is checked with oauthlib's signature functions.

  service_fake.py --state DIR --cert server.pem --key server.key

DIR/config.json (read again on every request) sets the behaviour; every request is appended to
DIR/requests.jsonl as one JSON object; uploaded media go to DIR/media-N.bin. The port goes to
DIR/port once the server listens.

config keys (all optional):
  consumer_key, consumer_secret        the application's credentials
  access_tokens {token: secret}        tokens the service accepts besides those it issues
  pin                                   the PIN the authorisation page shows ("1234567")
  screen_name                           the account an access token is issued for ("alice")
  access_token_reply                    a reply body in place of the issued tokens ("" for empty)
  update_status                         HTTP status of the status update (200)
  upload_reply                          body of the upload reply
  favorites_feed                        body of the favourites feed
  shorten_reply                         body of the shortener's reply
  hang [paths]                          requests to these paths are never answered
  stall [paths]                         these paths answer with the status and headers of a long
                                        reply, then send nothing more
  hold {path: name}                     requests to these paths are answered as usual once the file
                                        DIR/name exists
  huge {path: bytes}                    these paths answer with that many bytes of "x"
  raw {path: hex}                       these paths answer with these bytes
"""
import argparse
import base64
import email.parser
import email.policy
import http.server
import json
import os
import socketserver
import ssl
import threading
import time
import urllib.parse

from oauthlib.oauth1.rfc5849 import signature

LOCK = threading.Lock()
STATE = None
ISSUED = {}  # token -> secret, request and access tokens this run issued
COUNTER = [0]


def config():
    try:
        with open(os.path.join(STATE, "config.json"), encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return {}


def record(entry):
    with LOCK:
        with open(os.path.join(STATE, "requests.jsonl"), "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")


def token_secret(cfg, token):
    if not token:
        return ""
    if token in ISSUED:
        return ISSUED[token]
    return cfg.get("access_tokens", {}).get(token)


def verify(cfg, method, uri, params):
    """params: list of (name, value) decoded; returns (ok, why)."""
    names = dict(params)
    if names.get("oauth_consumer_key") != cfg.get("consumer_key", ""):
        return False, "consumer key"
    if names.get("oauth_signature_method") != "HMAC-SHA1" or names.get("oauth_version") != "1.0":
        return False, "method or version"
    if "oauth_signature" not in names:
        return False, "no signature"
    secret = token_secret(cfg, names.get("oauth_token", ""))
    if secret is None:
        return False, "unknown token"
    rest = [(k, v) for (k, v) in params if k != "oauth_signature"]
    base = signature.signature_base_string(method, signature.base_string_uri(uri),
                                           signature.normalize_parameters(rest))
    expected = signature.sign_hmac_sha1(base, cfg.get("consumer_secret", ""), secret)
    if not signature.safe_string_equals(expected, names["oauth_signature"]):
        return False, "signature"
    return True, ""


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, ctype="text/plain; charset=utf-8"):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def read_body(self):
        n = int(self.headers.get("Content-Length") or 0)
        chunks, left = [], n
        while left > 0:
            c = self.rfile.read(min(left, 1 << 20))
            if not c:
                break
            chunks.append(c)
            left -= len(c)
        return b"".join(chunks)

    def handle_any(self, method):
        cfg = config()
        parsed = urllib.parse.urlsplit(self.path)
        path = parsed.path
        body = self.read_body() if method == "POST" else b""
        host = "https://127.0.0.1:%d" % self.server.server_address[1]
        uri = host + path
        entry = {"method": method, "path": path, "query": parsed.query,
                 "headers": {k: v for k, v in self.headers.items()},
                 "body_len": len(body), "verified": None, "why": ""}
        query = urllib.parse.parse_qsl(parsed.query, keep_blank_values=True)
        entry["params"] = dict(query)
        if path in cfg.get("hang", []):
            record(entry)
            time.sleep(3600)
            return
        held = cfg.get("hold", {}).get(path)
        if held:
            while not os.path.exists(os.path.join(STATE, held)):
                time.sleep(0.01)
        if path in cfg.get("stall", []):
            record(entry)
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(1 << 20))
            self.end_headers()
            self.wfile.flush()
            time.sleep(3600)
            return
        if path in cfg.get("huge", {}):
            record(entry)
            n = int(cfg["huge"][path])
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            block = b"x" * (1 << 20)
            try:
                while n > 0:
                    self.wfile.write(block[:min(n, len(block))])
                    n -= len(block)
            except OSError:
                pass
            return
        if path in cfg.get("raw", {}):
            record(entry)
            self.reply(200, bytes.fromhex(cfg["raw"][path]), "application/octet-stream")
            return

        if path in ("/oauth/request_token", "/oauth/access_token", "/statuses/update.xml",
                    "/1/favorites.atom"):
            ok, why = verify(cfg, method, uri, query)
            entry["verified"], entry["why"] = ok, why
            record(entry)
            if not ok:
                self.reply(401, "Invalid signature")
                return
            if path == "/oauth/request_token":
                t = "req-%d" % len(ISSUED)
                ISSUED[t] = "reqsecret-%d" % len(ISSUED)
                self.reply(200, "oauth_token=%s&oauth_token_secret=%s&oauth_callback_confirmed=true"
                           % (t, ISSUED[t]))
            elif path == "/oauth/access_token":
                if entry["params"].get("oauth_verifier") != cfg.get("pin", "1234567"):
                    self.reply(401, "Invalid verifier")
                    return
                if "access_token_reply" in cfg:
                    self.reply(200, cfg["access_token_reply"])
                    return
                t = "acc-%d" % len(ISSUED)
                ISSUED[t] = "accsecret-%d" % len(ISSUED)
                self.reply(200, "oauth_token=%s&oauth_token_secret=%s&user_id=7&screen_name=%s"
                           % (t, ISSUED[t], cfg.get("screen_name", "alice")))
            elif path == "/statuses/update.xml":
                status = int(cfg.get("update_status", 200))
                self.reply(status, "<status><text>%s</text></status>" % entry["params"].get("status", ""),
                           "text/xml")
            else:
                self.reply(200, cfg.get("favorites_feed", "<feed></feed>"), "application/atom+xml")
            return

        if path == "/oauth/authorize":
            record(entry)
            token = urllib.parse.quote(entry["params"].get("oauth_token", ""), safe="")
            self.reply(200, "<html><body><p>Sign in</p><a id=\"allow\" href=\"/oauth/pin?oauth_token=%s\">"
                       "Allow</a></body></html>" % token, "text/html; charset=utf-8")
            return
        if path == "/oauth/pin":
            record(entry)
            self.reply(200, "<html><body><div id=\"oauth_pin\"> %s </div></body></html>"
                       % cfg.get("pin", "1234567"), "text/html; charset=utf-8")
            return

        if path == "/2/upload.json":
            self.upload(cfg, entry, body, host)
            return
        if path == "/v3/shorten":
            entry["form"] = dict(urllib.parse.parse_qsl(body.decode("utf-8", "replace"), keep_blank_values=True))
            entry["content_type"] = self.headers.get("Content-Type", "")
            record(entry)
            self.reply(200, cfg.get("shorten_reply", ""), "application/json")
            return
        record(entry)
        self.reply(404, "not found")

    def upload(self, cfg, entry, body, host):
        head = "Content-Type: %s\r\n\r\n" % self.headers.get("Content-Type", "")
        msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head.encode() + body)
        form, order = {}, []
        for part in msg.iter_parts() if msg.is_multipart() else []:
            name = part.get_param("name", header="content-disposition")
            filename = part.get_param("filename", header="content-disposition")
            data = part.get_payload(decode=True) or b""
            order.append(name)
            if filename is not None:
                with LOCK:
                    COUNTER[0] += 1
                    media = os.path.join(STATE, "media-%d.bin" % COUNTER[0])
                with open(media, "wb") as f:
                    f.write(data)
                form[name] = {"filename": filename, "file": media, "size": len(data),
                              "content_type": part.get_content_type()}
            else:
                form[name] = data.decode("utf-8", "replace")
        entry["form"] = form
        entry["form_order"] = order
        # OAuth Echo: the verification header signs GET on the credential-verification address.
        echo = self.headers.get("X-Verify-Credentials-Authorization", "")
        provider = self.headers.get("X-Auth-Service-Provider", "")
        entry["echo_header"] = echo
        try:
            params = signature.collect_parameters(headers={"Authorization": echo}, exclude_oauth_signature=False,
                                                  with_realm=False)
            ok, why = verify(cfg, "GET", provider, params)
            if provider != host + "/1/account/verify_credentials.json":
                ok, why = False, "provider"
        except Exception as e:  # a header oauthlib cannot read
            ok, why = False, "header: %s" % e
        entry["verified"], entry["why"] = ok, why
        entry["key_ok"] = form.get("key") == cfg.get("upload_key")
        record(entry)
        self.reply(200, cfg.get("upload_reply", '{"error":"no reply set"}'), "application/json")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    global STATE
    ap = argparse.ArgumentParser()
    ap.add_argument("--state", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--port", type=int, default=0)
    a = ap.parse_args()
    STATE = a.state
    server = Server(("127.0.0.1", a.port), Handler)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
    tmp = os.path.join(STATE, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, os.path.join(STATE, "port"))
    server.serve_forever()


if __name__ == "__main__":
    main()
