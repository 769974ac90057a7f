#!/usr/bin/env bash
# The consortium end to end with three real Servers, set up by scripts/run-consortium as the
# README describes: the samples imported in all three with one union identifier; a change and
# a delete in the union reach both members; the same replication three times leaves the record
# as the first left it; a union stopped while a member works loses no message; a message the
# union refuses is kept with its reason; an item stored in a member reaches the union's queue
# and is kept there with the reason it is not applied; an item deleted there, too; a refused
# delete is kept with the check's text; a union killed with SIGKILL in a stream of changes
# recovers by itself; a union that answers 211 is a union not reachable now. Also the README's
# walk: pid files, web catalogues, the BALANCE line.
# Usage: consortium_test.sh <source dir> <Server> <Console> <kv_send>
set -uo pipefail
src=$(realpath "$1") server=$(realpath "$2") console=$(realpath "$3") send=$(realpath "$4")
work=$(mktemp -d /tmp/kv_consortium_XXXXXX)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
runner=
cleanup() {
  [ -n "$runner" ] && kill "$runner" 2>/dev/null && wait "$runner" 2>/dev/null
  [ -n "${union_again:-}" ] && kill "$union_again" 2>/dev/null && wait "$union_again" 2>/dev/null
  [ -n "${holder:-}" ] && kill "$holder" 2>/dev/null
  [ -n "${KV_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# Six ports in a row that nothing listens on: the three Servers', then their web catalogues'
# (below the range the system hands out to outgoing connections).
port=
for base in $(shuf -i 20000-32000 -n 40); do
  busy=0
  for p in $(seq $base $((base + 5))); do
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && busy=1
  done
  [ $busy = 0 ] && { port=$base; break; }
done
[ -n "$port" ] || { echo "no free ports"; exit 1; }
union=$port memberA=$((port + 1)) memberB=$((port + 2)) web=$((port + 3))

KV_RUNTIME="$work" KV_PORT="$port" KV_WEB_PORT="$web" "$src/scripts/run-consortium" "$server" \
  "$console" > "$work/run.out" 2>&1 &
runner=$!
for _ in $(seq 1 600); do
  grep -q "member B on port" "$work/run.out" && break
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.2
done
grep -q "member B on port $memberB" "$work/run.out" || {
  cat "$work/run.out" "$work"/*.log
  echo "FAIL: the consortium did not start"
  exit 1
}

call() { # port [options] CODE fields...
  local p=$1
  shift
  "$send" -p "$p" -u SYS -w DEMO-ADMIN -t 60 "$@"
}
field() { # name: the value of that reply line
  sed -n "s/^$1: //p" | head -1
}
record() { # port number: the record's flat text, or nothing when it is not there
  call "$1" C0202 doc_number="$2" | field record
}
batch() { # port command line: the job's error code (0 success)
  call "$1" C9010 "cmdline=$2" | field error_code
}
message() { # member code, union record number, union identifier: a title message
  printf "%-16s%02d%-5s%c%-5s %09d %-5s    %s" 2026122905000000 0 "$1-BIB" 1 L-BIB "$2" "" "$3"
}
notify() { # member port, member code, number, identifier: the union's notice to a member
  local code
  code=$(call "$1" -l "$2-BIB" C3001 io_name=Z105 io_op=WRITE "io_record=$(message "$2" "$3" "$4")" |
    field error_code)
  [ "$code" = 0 ] || fail "C3001 to member $2 answered $code"
}
queued() { # EXM file: the entries waiting, one a line (none when the file is not there)
  [ -f "$1" ] || return 0
  python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], 'rb').read()
size, read, written = struct.unpack('>III', data[:12])
for n in range(read + 1, written + 1):
    print(data[n * size:(n + 1) * size].split(b'\0')[0].decode('latin-1').rstrip())
EOF
}
count() { grep -o -- "$2" <<< "$1" | wc -l; }
listening() { # port: waits until a Server takes connections there (a minute at most)
  for _ in $(seq 1 600); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.1; done
  fail "nothing listens on port $1"
}

# The README's walk: each pid file holds its Server's process id, each web catalogue answers
# on its own port, the ready lines are whole, a member's [Consort] Port stays the union's, and
# the README's BALANCE line runs in member A.
for name in union member-a member-b; do
  pid=$(cat "$work/$name.pid" 2>/dev/null)
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Server ] ||
    fail "$name.pid holds '$pid', not the Server's process id"
  grep -qE '^[0-9]+$' "$work/$name.log" && fail "$name.log has a line of a bare number"
done
if [ -x "$(dirname "$server")/../web/catalogue/Lectern" ] && [ -x /usr/sbin/lighttpd ]; then
  for offset in 0 1 2; do
    grep -q "web catalogue on port $((web + offset))" "$work/run.out" ||
      fail "run-consortium names no web catalogue on $((web + offset))"
    code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$((web + offset))/Lectern")
    [ "$code" = 200 ] || fail "the web catalogue on $((web + offset)) answered $code"
  done
fi
[ "$(sed -n -E '/^\(Consort\)/,/^\(/ s/^Port[[:space:]]*=[[:space:]]*//p' \
  "$work/member-a/etc/korvella.cfg")" = "$union" ] || fail "member A's [Consort] Port is not the union's"
[ "$("$send" -p $memberA -u SYS -w DEMO-ADMIN C9010 "cmdline=BALANCE POOL=L" | field error_code)" = 0 ] ||
  fail "the README's BALANCE in member A"

# The samples: the union keeps the identifier in 001 $a, the members in their copies' 026.
first=$(record $union 1)
idn=$(python3 "$(dirname "$0")/consortium_flat.py" "$first" 001a)
[ -n "$idn" ] || fail "the union's first sample has no 001 \$a: $first"
for m in $memberA $memberB; do
  [[ "$(record $m 1)" == *"026  \\x01$idn"* ]] || fail "member on $m: no 026 $idn"
done
for name in union member-a member-b; do
  grep -q "records to the error file" "$work/$name/demo_pool.log" &&
    fail "$name: samples refused on import"
done

# A change in the union: its title, its main entry and a subject heading; both members take
# it in, merged (the union's 100 replaces the member's).
author_before=$(python3 "$(dirname "$0")/consortium_flat.py" "$(record $memberA 1)" 100)
update() { # action number [change]: C0203 on the union with the record as C0202 gave it
  local flat out
  flat=$(record $union "$2")
  out=$(python3 "$(dirname "$0")/consortium_flat.py" "$flat" "$2" "${3:-}")
  call $union --raw C0203 "$1" "$out"
}
reply=$(update UPDATE 1 change)
[[ "$reply" == "error 0 "* ]] || fail "the union's update: $reply"
[[ "$(record $union 1)" == *"Changed in the union"* ]] || fail "the union's record is unchanged"
for code in A B; do
  p=$([ $code = A ] && echo $memberA || echo $memberB)
  notify $p $code 1 "$idn"
  [ "$(batch $p 'BALANCE POOL=L')" = 0 ] || fail "BALANCE in member $code"
  got=$(record $p 1)
  [[ "$got" == *"Changed in the union"* ]] || fail "member $code has not the union's title"
  [ "$(count "$got" 'Union subject')" = 1 ] || fail "member $code: the union's 650 not once"
  [[ "$got" == *"Union author"* ]] || fail "member $code has not the union's main entry"
  if [ -n "$author_before" ]; then
    [[ "$got" == *"$author_before"* ]] && fail "member $code kept its old main entry beside the union's"
  fi
  [[ "$got" == *"026  \\x01$idn"* ]] || fail "member $code lost its union identifier"
done

# The same replication twice more: the record stays as the first one left it.
for run in 2 3; do
  notify $memberA A 1 "$idn"
  [ "$(batch $memberA 'BALANCE POOL=L')" = 0 ] || fail "BALANCE run $run"
done
again=$(record $memberA 1)
[ "$(count "$again" 'Union subject')" = 1 ] || fail "three runs: the 650 is there more than once"
[ "$(count "$again" '245')" = "$(count "$(record $memberB 1)" '245')" ] || fail "three runs: 245 differs"

# A delete in the union: both members delete their copies (of a title the demo does not order).
idn6=$(python3 "$(dirname "$0")/consortium_flat.py" "$(record $union 6)" 001a)
reply=$(update DELETE 6)
[[ "$reply" == "error 0 "* ]] || fail "the union's delete: $reply"
[ -z "$(record $union 6)" ] || fail "the union still has record 6"
for code in A B; do
  p=$([ $code = A ] && echo $memberA || echo $memberB)
  [ -n "$(record $p 6)" ] || fail "member $code had no copy of record 6"
  notify $p $code 6 "$idn6"
  [ "$(batch $p 'BALANCE POOL=L')" = 0 ] || fail "BALANCE of the delete in member $code"
  [ -z "$(record $p 6)" ] || fail "member $code kept the record the union deleted"
done

# The union stopped: BALANCE fails and the message stays queued; once the union is back, the
# next run applies it.
union_pid=$(cat "$work/union.pid")
kill "$union_pid"
while kill -0 "$union_pid" 2>/dev/null; do sleep 0.1; done
idn3=$(python3 "$(dirname "$0")/consortium_flat.py" "$(record $memberA 3)" 026)
notify $memberA A 1 "$idn"
notify $memberA A 3 "$idn3"
code=$(batch $memberA 'BALANCE POOL=L')
[ "$code" = 32 ] || fail "BALANCE without the union answered $code"
[ "$(queued "$work/member-a/run/balance.exm" | wc -l)" = 2 ] || fail "a message was lost"
(cd "$work/union/run" && exec "$server" > "$work/union-again.log" 2>&1) &
union_again=$!
listening $union
[ "$(batch $memberA 'BALANCE POOL=L')" = 0 ] || fail "BALANCE after the union came back"
[ "$(queued "$work/member-a/run/balance.exm" | wc -l)" = 0 ] || fail "the message is still queued"

# A message the union refuses: kept in the member's refused-messages file with the reason.
stranger=$(printf "%-16s%02d%-5s%c%-5s %09d %-5s    %s" 2026122905000000 0 Q-BIB 1 L-BIB 1 "" "$idn")
python3 - "$work/member-a/run/upload.exm" "$stranger" <<'EOF'
import os, struct, sys
path, text = sys.argv[1], sys.argv[2].encode('latin-1')
if not os.path.exists(path):
    open(path, 'wb').write(struct.pack('>III', 94, 0, 0) + b'\0' * 82)
data = bytearray(open(path, 'rb').read())
size, read, written = struct.unpack('>III', data[:12])
if read >= written:
    read = written = 0
written += 1
data[(written) * size:(written + 1) * size] = text.ljust(size, b'\0')[:size]
data[:12] = struct.pack('>III', size, read, written)
open(path, 'wb').write(bytes(data))
EOF
[ "$(batch $memberA 'UPLOAD')" = 37 ] || fail "UPLOAD of a refused message did not report it"
kept=$(queued "$work/member-a/run/refused_upload.exm")
[[ "$kept" == "$stranger"*"Library Q-BIB is not defined"* ]] || fail "refused message kept as: $kept"

# An item stored in member A (sublibrary ZB, on the first sample): queued, sent up by UPLOAD,
# and kept by the union's BALANCE with its reason.
sed -n '1,/^$/p' "$src/demo/data/records/items.txt" | sed 's/30001000000001/30001000009999/' \
  > "$work/member-a/data/new_item.txt"
code=$(batch $memberA 'IMPORT POOL=L FILE=ITM DATA=new_item.txt')
[ "$code" = 0 ] || fail "the item's import in member A answered $code"
[ "$(queued "$work/member-a/run/upload.exm" | grep -c "5A-ITM")" -ge 1 ] ||
  fail "the new item was not queued: $(queued "$work/member-a/run/upload.exm")"
[ "$(batch $memberA 'UPLOAD')" = 0 ] || fail "UPLOAD of the item"
[ "$(queued "$work/union/run/balance.exm" | grep -c "5A-ITM")" = 1 ] || fail "the item did not reach the union"
[ "$(batch $union 'BALANCE POOL=L')" = 37 ] || fail "the union's BALANCE of the item"
[[ "$(queued "$work/union/run/refused_balance.exm")" == *"5A-ITM"*"Messages of kind item are not applied by BALANCE"* ]] ||
  fail "the union did not keep the item message"

# The item deleted in member A: its message is made before the delete, UPLOAD carries it, and
# the union's BALANCE takes it as it takes every item message (kept with its reason).
new_item=
for n in $(seq 1 2000); do # the number of the item imported above
  got=$(call $memberA -l L-ITM C0202 doc_number=$n | field record)
  [[ "$got" == *30001000009999* ]] && { new_item=$n; break; }
done
[ -n "$new_item" ] || fail "the imported item is not found in member A"
refused_before=$(queued "$work/union/run/refused_balance.exm" | grep -c "5A-ITM")
code=$(batch $memberA "DELREC POOL=L FILE=ITM IDN=$new_item")
[ "$code" = 0 ] || fail "the item's delete in member A answered $code"
[ "$(queued "$work/member-a/run/upload.exm" | grep -c "5A-ITM")" = 1 ] ||
  fail "the deleted item was not queued: $(queued "$work/member-a/run/upload.exm")"
[ "$(batch $memberA 'UPLOAD')" = 0 ] || fail "UPLOAD of the deleted item"
[ "$(queued "$work/union/run/balance.exm" | grep -c "5A-ITM")" = 1 ] ||
  fail "the deleted item's message did not reach the union"
[ "$(batch $union 'BALANCE POOL=L')" = 37 ] || fail "the union's BALANCE of the deleted item"
[ "$(queued "$work/union/run/refused_balance.exm" | grep -c "5A-ITM")" = $((refused_before + 1)) ] ||
  fail "the union's BALANCE did not take the deleted item's message"

# A delete the member's checks refuse (the union no longer has the title, but member A's items
# still link to its copy): the refused-messages file gives the check's own text.
notify $memberA A 999999 "$idn"
[ "$(batch $memberA 'BALANCE POOL=L')" = 37 ] || fail "BALANCE of a refused delete"
[[ "$(queued "$work/member-a/run/refused_balance.exm" | tail -1)" == *"Other records still link to this record"* ]] ||
  fail "the refused delete is kept as: $(queued "$work/member-a/run/refused_balance.exm" | tail -1)"
[ -n "$(record $memberA 1)" ] || fail "member A deleted a title its items link to"

# The union killed with SIGKILL in the middle of a stream of changes, as a power cut would:
# started again, it repairs its pool by itself, names that in its log and serves its first
# request; every change it answered is there. Meanwhile member A's UPLOAD keeps its message.
(
  for i in $(seq 1 400); do
    out=$(update UPDATE 3 "title=Crash stream $i")
    [[ "$out" == "error 0 "* ]] || exit 0
    echo "$i" > "$work/stream.answered"
  done
) &
stream=$!
for _ in $(seq 1 600); do
  [ "$(cat "$work/stream.answered" 2>/dev/null || echo 0)" -ge 20 ] && break
  sleep 0.05
done
kill -KILL "$union_again"
wait "$union_again" 2>/dev/null
wait "$stream"
answered=$(cat "$work/stream.answered" 2>/dev/null || echo 0)
[ "$answered" -ge 20 ] || fail "the stream of changes reached only $answered"
sed -n '1,/^$/p' "$src/demo/data/records/items.txt" | sed 's/30001000000001/30001000009998/' \
  > "$work/member-a/data/another_item.txt"
[ "$(batch $memberA 'IMPORT POOL=L FILE=ITM DATA=another_item.txt')" = 0 ] || fail "the second item's import"
code=$(batch $memberA 'UPLOAD')
[ "$code" = 32 ] || fail "UPLOAD with the union down answered $code"
[ "$(queued "$work/member-a/run/upload.exm" | grep -c "5A-ITM")" = 1 ] || fail "UPLOAD lost the message"
(cd "$work/union/run" && exec "$server" > "$work/union-crash.log" 2>&1) &
union_again=$!
listening $union
got=$(call $union C0202 doc_number=3)
[ "$(field error_code <<< "$got")" = 0 ] || fail "the union's first request after the crash: $got"
title=$(python3 "$(dirname "$0")/consortium_flat.py" "$(field record <<< "$got")" 245 |
  sed -n 's/^Crash stream //p')
[ -n "$title" ] && [ "$title" -ge "$answered" ] && [ "$title" -le $((answered + 1)) ] ||
  fail "after the crash the title is change '$title', the last answered was $answered"
grep -q "was left in use by a process that ended without closing it: repairing it as CHECK does" \
  "$work/union-crash.log" || fail "the union's log does not name the recovery: $(cat "$work/union-crash.log")"
grep -q "repaired and sound" "$work/union-crash.log" || fail "the union's log does not say the pool is sound"

# A union whose pool another program holds answers 211: member A's UPLOAD takes it for a union
# not reachable now, keeps the message queued and refuses nothing; once the pool is free the
# next UPLOAD sends it.
kill "$union_again"
wait "$union_again" 2>/dev/null
mkfifo "$work/holder.in"
python3 -c '
import fcntl, os, struct, sys
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hhqqii", fcntl.F_WRLCK, 0, 0, 0, 0, 0))
print("held", flush=True)
open(sys.argv[2]).read()
' "$work/union/run/lib" "$work/holder.in" > "$work/holder.out" &
holder=$!
for _ in $(seq 1 100); do grep -q held "$work/holder.out" && break; sleep 0.05; done
(cd "$work/union/run" && exec "$server" > "$work/union-held.log" 2>&1) &
union_again=$!
listening $union
refused_upload=$(queued "$work/member-a/run/refused_upload.exm" | wc -l)
code=$(batch $memberA 'UPLOAD')
[ "$code" = 32 ] || fail "UPLOAD while the union's pool is held answered $code"
[ "$(queued "$work/member-a/run/upload.exm" | grep -c "5A-ITM")" = 1 ] || fail "UPLOAD took the 211 as a refusal"
[ "$(queued "$work/member-a/run/refused_upload.exm" | wc -l)" = "$refused_upload" ] ||
  fail "UPLOAD kept a message as refused on a 211"
echo > "$work/holder.in"
wait "$holder" 2>/dev/null
[ "$(batch $memberA 'UPLOAD')" = 0 ] || fail "UPLOAD once the union's pool is free"
[ "$(queued "$work/member-a/run/upload.exm" | wc -l)" = 0 ] || fail "the message is still queued"

# A pool whose repair failed before cannot be served: Server does not start, and says what to
# do.
kill "$union_again"
wait "$union_again" 2>/dev/null
union_again=
printf 'E' | dd of="$work/union/run/lib" bs=1 seek=21 conv=notrunc status=none
(cd "$work/union/run" && exec "$server" > "$work/union-faulty.log" 2>&1)
code=$?
[ "$code" = 1 ] || fail "Server on a pool it cannot recover ended with $code"
grep -q "cannot be recovered (Mess=210): restore its last save and replay its journal" \
  "$work/union-faulty.log" || fail "Server does not say what to do: $(cat "$work/union-faulty.log")"

if [ $failures -gt 0 ]; then
  echo "$failures failures; logs:"
  tail -n 30 "$work"/member-a/run/prot.* "$work"/union/run/prot.* 2>/dev/null | tail -n 80
  exit 1
fi
echo "consortium: all passed"
