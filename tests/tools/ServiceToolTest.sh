#!/usr/bin/env bash
# The service tool and the signing tool, as a developer runs them: every
# route reads its own folder only (plain, encoded and twice-encoded climbs
# answer 404), the TLS material lies outside the served folder in a folder
# closed to others with a 0600 key, the certificate is a leaf for the
# loopback names, the reports folder is closed, the request log is bounded
# and private, keygen keeps no key (nor its temporary) that was not written
# whole, and sign refuses a folder in words.
#
#   ServiceToolTest.sh SERVICE_TOOL UPDATESIGN_TOOL
set -u
service=$1
updatesign=$2
work=$(mktemp -d /tmp/veltane-servicetool-XXXXXX)
pid=
cleanup() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

root=$work/root
mkdir -p "$root/packages/sub" "$root/redirect"
printf 'pkg' >"$root/packages/a.pkg"
printf 'deep' >"$root/packages/sub/b.pkg"
printf 'secret' >"$root/secret.txt"
printf 'http://127.0.0.1:1/x' >"$root/redirect/r"
ln -s ../secret.txt "$root/packages/link.pkg"
# A log already at its bound: the next request starts it again. It was
# left open to all, as the tool runs here: under a umask that takes nothing
# away, so that every file the tool writes has to set its own mode.
(umask 000; head -c 1100000 /dev/zero | tr '\0' 'x' >"$root/versioncheck.requests")
printf '<feed/>' >"$root/versioncheck.xml"

(umask 000; exec "$service" --root "$root") >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1 200); do
  grep -q '^listening on ' "$work/out" 2>/dev/null && break
  sleep 0.1
done
url=$(sed -n 's/^listening on //p' "$work/out")
[[ -n $url ]] || { echo "the service tool did not come up: $(cat "$work/err")"; exit 1; }
tls=$work/root-tls

[[ -e $root/.tls ]] && fail "TLS material inside the served folder"
[[ $(stat -c %a "$tls") == 700 ]] || fail "TLS folder mode $(stat -c %a "$tls")"
[[ $(stat -c %a "$tls/key.pem") == 600 ]] || fail "key mode $(stat -c %a "$tls/key.pem")"
[[ $(stat -c %a "$root/reports") == 700 ]] || fail "reports folder mode $(stat -c %a "$root/reports")"
if command -v openssl >/dev/null; then
  text=$(openssl x509 -in "$tls/cert.pem" -noout -text)
  grep -q 'CA:FALSE' <<<"$text" || fail "the certificate is not a leaf"
  grep -q 'IP Address:127.0.0.1' <<<"$text" || fail "the certificate does not name 127.0.0.1"
fi

status() {
  curl -s --path-as-is --cacert "$tls/cert.pem" -o "$work/body" -w '%{http_code}' "$url$1"
}
[[ $(status /packages/a.pkg) == 200 && $(cat "$work/body") == pkg ]] || fail "a package is not served"
[[ $(status /packages/sub/b.pkg) == 200 ]] || fail "a package in a subfolder is not served"
[[ $(status /postback/versioncheck.php?a=1) == 200 ]] || fail "the feed is not served"
(($(stat -c %s "$root/versioncheck.requests") < 1000)) || fail "the request log grew past its bound"
[[ $(stat -c %a "$root/versioncheck.requests") == 600 ]] ||
  fail "request log mode $(stat -c %a "$root/versioncheck.requests") once written"
rm "$root/versioncheck.requests"
status /postback/versioncheck.php?b=2 >/dev/null
[[ $(stat -c %a "$root/versioncheck.requests") == 600 ]] ||
  fail "request log mode $(stat -c %a "$root/versioncheck.requests") when new"

for path in \
  /packages/../.tls/key.pem \
  /packages/../secret.txt \
  /packages/../../root-tls/key.pem \
  /packages/%2e%2e/secret.txt \
  /packages/%2E%2E/secret.txt \
  /packages/.%2e/secret.txt \
  /packages/..%2fsecret.txt \
  /packages/%2e%2e%2fsecret.txt \
  /packages/..%5csecret.txt \
  /packages/%252e%252e/secret.txt \
  /packages/%252e%252e%252fsecret.txt \
  /packages/./a.pkg \
  /packages/link.pkg \
  /packages/../versioncheck.requests \
  /redirect/../packages/a.pkg \
  /redirect/../secret.txt \
  /short/../secret.txt \
  /short/%2e%2e/secret.txt; do
  code=$(status "$path")
  [[ $code == 404 ]] || fail "$path answered $code: $(head -c 40 "$work/body")"
done

# The request log keeps one line a request: a query's encoded line ends
# (and any other control character) are written escaped, so a request can
# forge no line of its own.
lines_before=$(wc -l <"$root/versioncheck.requests")
[[ $(status '/postback/versioncheck.php?a=1%0D%0Aforged&b%0A=%07x%09y%1B%7F') == 200 ]] || fail "the feed is not served"
lines_after=$(wc -l <"$root/versioncheck.requests")
((lines_after == lines_before + 1)) || fail "one request wrote $((lines_after - lines_before)) log lines"
grep -q '^forged' "$root/versioncheck.requests" && fail "a request forged a log line"
LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$root/versioncheck.requests" && fail "a control character reached the log"
tail -n 1 "$root/versioncheck.requests" | grep -qF 'a=1\r\nforged&b\n=\x07x\ty\x1b\x7f' ||
  fail "the logged query is not the request's, escaped: $(tail -n 1 "$root/versioncheck.requests")"

# The early filter also refuses %uXXXX escapes, which the server's decoder
# turns into characters (here a route's own dot) before any route looks.
for path in /postback/versioncheck%u002ephp /products/veltane/manual%u002Ephp /packages/%u002e%u002e/secret.txt; do
  code=$(status "$path")
  [[ $code == 404 ]] || fail "$path answered $code"
done

# The signing tool: a whole key is kept 0600; one that cannot be written
# whole (a file size limit of 0, its signal ignored) fails and leaves nothing.
mkdir "$work/keys" "$work/nokeys"
"$updatesign" keygen "$work/keys" >/dev/null || fail "keygen failed"
[[ $(stat -c %a "$work/keys/private.pem") == 600 ]] || fail "key file mode"
if (trap '' XFSZ; ulimit -f 0; "$updatesign" keygen "$work/nokeys") >/dev/null 2>&1; then
  fail "keygen succeeded without writing its key"
fi
[[ -e $work/nokeys/private.pem ]] && fail "keygen left a key that was not written whole"
leftovers() { find "$1" -mindepth 1 -name '.private.pem.*' | wc -l; }
(($(leftovers "$work/nokeys") == 0)) || fail "a failed keygen left its temporary"
# Killed by the size limit's signal half-way, it leaves no key either, and
# a later keygen in that folder makes one.
mkdir "$work/killed"
{ (ulimit -f 0; exec "$updatesign" keygen "$work/killed") >/dev/null 2>&1; } 2>/dev/null
[[ $? == $((128 + $(kill -l XFSZ))) ]] || fail "keygen was not ended by the file size limit"
[[ -e $work/killed/private.pem ]] && fail "a keygen killed half-way left a key file"
(($(leftovers "$work/killed") == 0)) || fail "a keygen killed half-way left its temporary"
"$updatesign" keygen "$work/killed" >/dev/null || fail "keygen after a killed one failed"
[[ -s $work/killed/private.pem ]] || fail "no key after a killed keygen"
"$updatesign" keygen "$work/killed" >/dev/null 2>&1 && fail "keygen overwrote a key"

# Given a folder to sign, the tool says so and ends with a failure, not an
# abort.
"$updatesign" sign "$work/keys/private.pem" "$work/keys" >"$work/signed" 2>"$work/signerr"
code=$?
((code == 1)) || fail "signing a folder ended with $code"
grep -q 'is a folder' "$work/signerr" || fail "signing a folder said: $(cat "$work/signerr")"
[[ -s $work/signed ]] && fail "signing a folder printed a signature"
printf 'pkg' >"$work/pkg"
[[ $("$updatesign" sign "$work/keys/private.pem" "$work/pkg" | wc -c) -gt 80 ]] || fail "a package is not signed"

((failures == 0)) && echo "all checks passed"
exit $((failures > 0))
