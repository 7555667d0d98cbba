#!/usr/bin/env bash
# Makes a throwaway certificate authority and a server certificate for 127.0.0.1 signed by it in
# the folder given, and a second, unrelated authority with its own server certificate:
#   ca.pem  server.pem  server.key  other_ca.pem  other_server.pem  other_server.key
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
make() {  # prefix
  local p=$1
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Test CA $p" \
    -keyout "${p}ca.key" -out "${p}ca.pem" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "${p}server.key" \
    -out "${p}server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"${p}ext.cnf"
  openssl x509 -req -in "${p}server.csr" -CA "${p}ca.pem" -CAkey "${p}ca.key" -CAcreateserial \
    -days 2 -extfile "${p}ext.cnf" -out "${p}server.pem" 2>/dev/null
  rm -f "${p}server.csr" "${p}ext.cnf"
}
make ""
make "other_"
