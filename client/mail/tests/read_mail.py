"""Reads one received mail with Python's email parser, for the mail tests.

read_mail.py EML OUTDIR
Writes OUTDIR/part-N.bin with each leaf part's decoded payload, and prints one line per fact:
"type <content type>" of the message, "part <content type> <filename or ->" per leaf part,
"header <name> <decoded value>" for From, To, Cc, Bcc and Subject (absent ones omitted),
"date <seconds since 1970>" read by email.utils.
"""
import email
import email.header
import email.policy
import email.utils
import os
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.compat32)
out = sys.argv[2]
print("type", msg.get_content_type())
n = 0
for part in msg.walk():
    if part.is_multipart():
        continue
    n += 1
    with open(os.path.join(out, "part-%d.bin" % n), "wb") as f:
        f.write(part.get_payload(decode=True) or b"")
    print("part", part.get_content_type(), part.get_filename() or "-")
for name in ("From", "To", "Cc", "Bcc", "Subject"):
    if msg[name] is not None:
        value = str(email.header.make_header(email.header.decode_header(msg[name])))
        print("header", name, value)
if msg["Date"] is not None:
    print("date", int(email.utils.parsedate_to_datetime(msg["Date"]).timestamp()))
