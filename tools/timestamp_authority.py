#!/usr/bin/env python3
"""An RFC 3161 time-stamp authority on loopback, for signing tests.

  timestamp_authority.py DIR   makes (once) a throwaway root and a time-stamping
                               signer under it in DIR, serves on a free port of
                               127.0.0.1 and prints "port N" when it is ready.

Each POST body (a DER TimeStampReq) is answered by `openssl ts -reply` with
the signer's TimeStampResp. DIR/tsa_root.crt is the root a verifier must
trust. Ends on SIGTERM or when its standard input closes.
"""
import http.server
import os
import subprocess
import sys
import tempfile
import threading

CONFIG = """
[tsa]
default_tsa = tsa_config
[tsa_config]
serial = {dir}/tsa_serial
signer_cert = {dir}/tsa_signer.crt
certs = {dir}/tsa_root.crt
signer_key = {dir}/tsa_signer.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = no
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_authority(folder):
    if os.path.exists(os.path.join(folder, "tsa_signer.crt")):
        return
    at = lambda name: os.path.join(folder, name)
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", at("tsa_root.key"), "-out",
            at("tsa_root.crt"), "-days", "3650", "-subj", "/CN=Zavenor Test Timestamp Root",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    with open(at("tsa_signer.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=critical,timeStamping\n")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", at("tsa_signer.key"), "-out", at("tsa_signer.csr"),
            "-subj", "/CN=Zavenor Test Timestamp Authority")
    openssl("x509", "-req", "-in", at("tsa_signer.csr"), "-CA", at("tsa_root.crt"), "-CAkey", at("tsa_root.key"),
            "-CAcreateserial", "-out", at("tsa_signer.crt"), "-days", "3650", "-extfile", at("tsa_signer.ext"))
    with open(at("tsa_serial"), "w") as f:
        f.write("01\n")
    with open(at("tsa.cnf"), "w") as f:
        f.write(CONFIG.format(dir=folder))


def main():
    folder = os.path.abspath(sys.argv[1])
    os.makedirs(folder, exist_ok=True)
    make_authority(folder)
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            query = self.rfile.read(length) if 0 < length <= 65536 else b""
            with lock, tempfile.TemporaryDirectory() as work:
                request, reply = os.path.join(work, "q.tsq"), os.path.join(work, "r.tsr")
                with open(request, "wb") as f:
                    f.write(query)
                done = subprocess.run(["openssl", "ts", "-reply", "-config", os.path.join(folder, "tsa.cnf"),
                                       "-queryfile", request, "-out", reply],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
                body = open(reply, "rb").read() if done.returncode == 0 and os.path.exists(reply) else None
            if body is None:
                self.send_error(400)
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("port %d" % server.server_address[1], flush=True)
    sys.stdin.read()  # the caller closing its end ends the authority
    server.shutdown()


if __name__ == "__main__":
    main()
