"""For the consortium test, from a record's flat text as kv_send printed it (C0202, argv 1):
with argv 2 "001a" the value of 001 $a, with "026", "100" or "245" that of the first such field; else the C0203 body of the record with number argv 2,
with argv 3 "title=TEXT" its title TEXT, with another non-empty argv 3 its title and main entry
changed and a subject heading added."""
import codecs
import os
import sys

flat = codecs.escape_decode(os.fsencode(sys.argv[1]))[0]
entries, at = [], 0
while at + 4 <= len(flat):
    n = int(flat[at:at + 4])
    entries.append(flat[at + 4:at + 4 + n])
    at += 4 + n
if sys.argv[2] == '001a':
    for e in entries:
        if e[:3] == b'001' and e[6:9] == b'$$a':
            sys.stdout.buffer.write(e[9:])
    sys.exit(0)
if sys.argv[2] in ('026', '100', '245'):
    for e in entries:
        if e[:3] == os.fsencode(sys.argv[2]):
            # 100 and 245: the text of $a alone
            sys.stdout.buffer.write(e[6:] if sys.argv[2] == '026' else
                                    e.split(b'$$a', 1)[-1].split(b'$$')[0])
            break
    sys.exit(0)
if sys.argv[3].startswith('title='):
    title = os.fsencode(sys.argv[3][6:])
    entries = [e[:6] + b'$$a' + title if e[:3] == b'245' else e for e in entries]
elif sys.argv[3]:
    entries = [e[:6] + b'$$aChanged in the union' if e[:3] == b'245' else
               e[:6] + b'$$aUnion author' if e[:3] == b'100' else e for e in entries]
    entries.append(b'650 0\x01$$aUnion subject')
text = b''.join(b'%04d' % len(e) + e for e in entries)
head = b' ' * 20 + b'0' * 162 + b' ' * 2000 + b'0' * 720 + b'0' * 6 + b' ' * 406
body = head + b'%09d%04d%06d' % (int(sys.argv[2]), len(entries), len(text)) + text
sys.stdout.buffer.write(body)
