#!/usr/bin/env bash
# nginx serves TLS 1.2 with a DHE cipher from fgprime's parameters as `ssl_dhparam`; openssl
# s_client completes the handshake, reads a page through it, and the p and g of the
# ServerKeyExchange are the file's. `openssl dhparam -check` is not enough: it passes files that
# nginx refuses (1024-bit groups, below OpenSSL's security level 2).
#   nginx-dhe.sh PATH-TO-FGPRIME
. "$(dirname "$0")/lib.sh"
need openssl
nginx=$(daemon nginx nginx)

# Each case: a name, and fgprime's options for the file given to nginx (its first block).
cases=(
  "pkcs3-2048|--p-bits 2048 --format pem --seed 20260101"
  "x942-2048-256|--p-bits 2048 --q-bits 256 --format pem --seed 20260102"
)

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost \
  -keyout "$scratch/key.pem" -out "$scratch/cert.pem" 2>"$scratch/req.log" ||
  fail "openssl req could not make the throwaway certificate$(show "$scratch/req.log")"

# start_nginx DIR PORT: nginx on 127.0.0.1:PORT with DIR as its prefix, in the foreground of a
# background job (so its pid is ours); returns 2 when the port was taken meanwhile.
start_nginx() {
  local dir=$1 port=$2 temp
  {
    # As root the master reads the files and the workers run unprivileged, as in production.
    if as_root; then echo "user $service_user $service_group;"; fi
    cat <<EOF
daemon off;
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/error.log info;
events { worker_connections 16; }
http {
  access_log off;
EOF
    # Debian's nginx keeps its temporary files under /var/lib/nginx unless told otherwise.
    for temp in client_body proxy fastcgi uwsgi scgi; do echo "  ${temp}_temp_path $dir/$temp;"; done
    cat <<EOF
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $scratch/cert.pem;
    ssl_certificate_key $scratch/key.pem;
    ssl_dhparam $dir/dhparam.pem;
    ssl_protocols TLSv1.2;
    ssl_ciphers DHE-RSA-AES128-GCM-SHA256;
    location / { return 200 "served-over-dhe\n"; }
  }
}
EOF
  } >"$dir/nginx.conf"
  # -e: the log nginx writes before it has read the configuration, /var/log/nginx otherwise.
  "$nginx" -e "$dir/error.log" -p "$dir" -c "$dir/nginx.conf" 2>>"$dir/error.log" &
  nginx_pid=$!
  started_pids+=("$nginx_pid")
  # The master logs the start of its worker once it has bound the port; the port alone could be
  # someone else's.
  nginx_ready() { grep -q 'start worker process' "$dir/error.log" && listening "$port"; }
  await_start "$nginx_pid" "$dir/error.log" "nginx on 127.0.0.1:$port with $dir/dhparam.pem" \
    nginx_ready
}

# server_key_exchange LOG: "P G" in hex from the ServerKeyExchange that `s_client -msg` dumped:
# the message's type and length (4 bytes), then p and g, each after its 2-byte length.
server_key_exchange() {
  local hex
  hex=$(awk '/<<< .*ServerKeyExchange/ { on = 1; next }
             on && /^ +([0-9a-f][0-9a-f] ?)+$/ { printf "%s", $0; next }
             on { exit }' "$1" | tr -d ' ' | tr a-f A-F)
  [ "${hex:0:2}" = 0C ] || return 1
  local p_len=$((16#${hex:8:4}))
  local p=${hex:12:p_len*2}
  local g_len=$((16#${hex:12+p_len*2:4}))
  local g=${hex:16+p_len*2:g_len*2}
  echo "${p#"${p%%[!0]*}"} ${g#"${g%%[!0]*}"}"
}

for case in "${cases[@]}"; do
  name=${case%%|*}
  options=${case#*|}
  dir="$scratch/$name"
  mkdir "$dir"

  # shellcheck disable=SC2086  # the options are words
  run_fgprime $options >"$dir/dhparam.pem"
  p=$(dump_field "$dir/dhparam.pem" P 2>"$dir/dump.log") && g=$(dump_field "$dir/dhparam.pem" G) &&
    [ -n "$p" ] && [ -n "$g" ] ||
    fail "$name: openssl cannot read p and g from fgprime $options$(show "$dir/dump.log")$(show "$dir/dhparam.pem")"

  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    status=0
    start_nginx "$dir" "$port" || status=$?
    [ "$status" -eq 2 ] || break
    [ "$attempt" -lt 5 ] || fail "$name: every port tried was taken before nginx bound it"
  done

  printf 'GET / HTTP/1.0\r\n\r\n' |
    timeout 20 openssl s_client -connect "127.0.0.1:$port" -tls1_2 -cipher DHE-RSA-AES128-GCM-SHA256 \
      -msg -ign_eof >"$dir/s_client.log" 2>&1 ||
    fail "$name: openssl s_client to nginx failed$(show "$dir/s_client.log")$(show "$dir/error.log")"
  grep -q 'Cipher is DHE-RSA-AES128-GCM-SHA256' "$dir/s_client.log" ||
    fail "$name: the handshake did not end in DHE-RSA-AES128-GCM-SHA256$(show "$dir/s_client.log")"
  grep -q '^served-over-dhe' "$dir/s_client.log" ||
    fail "$name: no page came back over the connection$(show "$dir/s_client.log")"

  sent=$(server_key_exchange "$dir/s_client.log") ||
    fail "$name: no ServerKeyExchange in the handshake$(show "$dir/s_client.log")"
  [ "${sent% *}" = "$p" ] ||
    fail "$name: nginx sent p = ${sent% *}, the file has p = $p"
  [ "${sent#* }" = "$g" ] ||
    fail "$name: nginx sent g = ${sent#* }, the file has g = $g"

  kill -TERM "$nginx_pid"
  wait "$nginx_pid" 2>/dev/null || true
  [ ${#g} -le 4 ] && g_said="g = 0x$g" || g_said="a $(bits "$g")-bit g"
  echo "$test_name: $name: nginx used the $(bits "$p")-bit p and $g_said of fgprime $options"
done
