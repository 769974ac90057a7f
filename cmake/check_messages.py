#!/usr/bin/env python3
"""Checks that every message number the code can answer with has its text.

Usage: check_messages.py <source root> [<message file> ...]

Without message files the demo's tables are read (demo/tables/messages_eng.cfg and
messages_ger.cfg). The numbers are collected from the C++ sources of server/ and programs/
(tests left out):

- every negative result constant (constexpr int NAME = -N;): message N of section Common, the
  section of negative results in reply headers and batch lines;
- the literal message calls: MSG_Text("Section", N), the batch lines BAT_MsgText, BAT_MsgLog
  and BAT_MsgProt (section Util), the warning lines UTL_AddErrLine and the loan checks' addLine
  (the section that UTL_OpenErrInfo names in the same file);
- the positive results of the request handlers: a literal or a positive constant that a
  handler file returns, in the section of its request code's first three characters (C04 for
  the circulation library, C01 for the common requests), 20 (a warning) included.

A table fails when it gives one number twice in a section (the last entry would win over the
text the other callers expect). A number fails when a table has no text for it, when the languages' texts hold different
placeholders, or when its placeholders are not filled by its callers:
- "&n" is filled only from the reply header's parameters: some file that refers to the
  number must set parameter n (IFC_AddMesgParm with index n - 1);
- "%s" of a batch line is filled by the line's text: a call without text (nullptr or "") of
  a message with "%s" fails, and so does a call with text of one without "%s" (the text
  would be lost); a warning line without value fails for a message with "%s".
- A Common text has no "%s": the reply header and the batch error line never fill it, so a
  Common text with "%s" must be filled by a MSG_Text call of its number in the code.

Left out, with their reason: the top-level foundation files (server/foundation/*.h, *.cpp:
their small codes of file, compression, encryption and date routines are translated by their
callers) and the web programs' own codes (server/interchange/web/err.h and the web programs of
programs/web, texts in demo/web).
"""
import os
import re
import sys

EXCLUDED_DIRS = ('tests',)
# Texts whose "%s" a file fills for results it receives from below rather than names: the
# file must hold a MSG_Text call of that section with a variable number and replace "%s".
FILLED_BY_RECEIVER = {
    ('COMMON', 40): 'server/interchange/services/rfid.cpp',  # the middleware's results
}
EXCLUDED_FILES = ('server/interchange/web/err.h',)
# The web programs' codes are web message numbers (demo/web), not Common ones.
EXCLUDED_PREFIXES = ('programs/web/',)

CONST_NEG = re.compile(r'constexpr\s+(?:int|int32_t|long)\s+(\w+)\s*=\s*-(\d+)\s*;')
CONST_POS = re.compile(r'constexpr\s+(?:int|int32_t|long)\s+(\w+)\s*=\s*(\d+)\s*;')
MSG_TEXT = re.compile(r'MSG_Text\(\s*"(\w+)"\s*,\s*(-?\w+)\s*\)')
BAT_LINE = re.compile(r'BAT_Msg(?:Text|Log|Prot)\(\s*([^,;]*?)\s*,\s*(-?\w+)\s*\)')
ERR_LINE = re.compile(r'\b(?:UTL_AddErrLine|addLine)\(\s*(-?\w+)\s*,\s*([^;]*?)\)\s*[;)|&]')
ERR_MODULE = re.compile(r'UTL_OpenErrInfo\(\s*"(\w+)"\s*\)')
RETURN = re.compile(r'\breturn\s+(\w+)\s*;')
MESG_PARM = re.compile(r'IFC_AddMesgParm\([^,]*,\s*(\d+)\s*,')
AMP = re.compile(r'&(\d)')


def read_messages(path, duplicates=None):
    """Sections (upper case) of key -> text, read as the configuration reader does (the last
    entry of a key wins). A key given twice in one section, also in two blocks of the same
    section, is appended to duplicates as (section, key, first line, second line)."""
    sections = {}
    lines = {}
    current = None
    with open(path, encoding='latin-1') as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip('\n').rstrip('\r')
            if line.startswith('*'):
                continue
            out, i = [], 0
            while i < len(line):
                if line[i] == '\\' and i + 1 < len(line) and line[i + 1] == '*':
                    out.append('*')
                    i += 2
                    continue
                if line[i] == '*':
                    break
                out.append(line[i])
                i += 1
            line = ''.join(out).strip()
            if not line:
                continue
            if line.startswith('('):
                end = line.find(')')
                current = (line[1:end] if end >= 0 else line[1:]).strip().upper()
                sections.setdefault(current, {})
                continue
            key, _, value = line.partition('=')
            key = key.strip()
            first = lines.setdefault((current, key), number)
            if first != number and duplicates is not None:
                duplicates.append((current, key, first, number))
            sections.setdefault(current, {})[key] = value.strip()
    return sections


def module_of(rel):
    """The message section of the positive results of a handler file, or None."""
    name = os.path.basename(rel)
    m = re.match(r'req_c(\d\d)\d\d\.cpp$', name)
    if rel.startswith('server/requests/') and m:
        return 'C' + m.group(1)
    if rel.startswith(('server/requests/circulation/', 'server/circulation/')):
        return 'C13' if rel == 'server/circulation/sip.cpp' else 'C04'
    if rel.startswith('server/requests/common/reqc_'):
        return 'C01'
    return None


def sources(root):
    for top in ('server', 'programs'):
        for base, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d not in EXCLUDED_DIRS]
            for f in sorted(files):
                if not f.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(base, f)
                rel = os.path.relpath(path, root).replace(os.sep, '/')
                if rel in EXCLUDED_FILES or rel.startswith(EXCLUDED_PREFIXES):
                    continue
                if os.path.dirname(rel) == 'server/foundation':
                    continue
                with open(path, encoding='utf-8', errors='replace') as fh:
                    text = fh.read()
                # Comments say what numbers mean; only code counts.
                text = re.sub(r'//[^\n]*', '', text)
                text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
                yield rel, text


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    root = argv[1]
    tables = argv[2:] or [os.path.join(root, 'demo/tables/messages_eng.cfg'),
                          os.path.join(root, 'demo/tables/messages_ger.cfg')]
    faults = []
    languages = []
    for p in tables:
        duplicates = []
        languages.append((os.path.basename(p), read_messages(p, duplicates)))
        # Only the last entry of a number is ever shown: every caller of the others gets its text.
        for section, key, first, second in duplicates:
            faults.append('%s: message %s of section %s is given twice (lines %d and %d)' %
                          (os.path.basename(p), key, section, first, second))

    files = list(sources(root))
    # Constants by name, per file and over all files (headers define most of them).
    global_consts = {}
    for rel, text in files:
        for name, value in CONST_NEG.findall(text):
            global_consts.setdefault(name, -int(value))
        for name, value in CONST_POS.findall(text):
            global_consts.setdefault(name, int(value))

    def value_of(token, local):
        token = token.strip()
        if re.fullmatch(r'-?\d+', token):
            return int(token)
        return local.get(token, global_consts.get(token))

    used = {}       # (section, number) -> first place
    filled = set()  # (number, placeholder index) set by some file that refers to the number

    def use(section, number, where):
        used.setdefault((section.upper(), abs(number)), where)

    for rel, text in files:
        local = {}
        for name, value in CONST_NEG.findall(text):
            local[name] = -int(value)
            use('Common', int(value), rel + ': ' + name)
        for name, value in CONST_POS.findall(text):
            local[name] = int(value)
        line_of = lambda at: text.count('\n', 0, at) + 1
        for m in MSG_TEXT.finditer(text):
            n = value_of(m.group(2), local)
            if n is not None and n != 0:
                use(m.group(1), n, '%s:%d' % (rel, line_of(m.start())))
        for m in BAT_LINE.finditer(text):
            n = value_of(m.group(2), local)
            if n is None or n == 0:
                continue
            where = '%s:%d' % (rel, line_of(m.start()))
            use('Util', n, where)
            arg = m.group(1).strip()
            used_text = arg not in ('nullptr', '""', 'NULL', '0')
            used.setdefault(('@BATCH', abs(n), used_text), where)
        modules = ERR_MODULE.findall(text)
        err_module = modules[0] if modules else module_of(rel)
        if err_module:
            for m in ERR_LINE.finditer(text):
                n = value_of(m.group(1), local)
                if n is None or n <= 0:
                    continue
                where = '%s:%d' % (rel, line_of(m.start()))
                use(err_module, n, where)
                arg = m.group(2).strip()
                if arg in ('nullptr', '""', 'NULL'):
                    used.setdefault(('@NOVALUE', err_module.upper(), n), where)
        module = module_of(rel)
        if module:
            for m in RETURN.finditer(text):
                token = m.group(1)
                # Named results only: a bare literal is the answer of a helper function.
                if token not in local:
                    continue
                n = value_of(token, local)
                if n is None or n <= 0 or n >= 10000:
                    continue
                use(module, n, '%s:%d: return %s' % (rel, line_of(m.start()), token))
        # The numbers the file refers to: its constants, the constants it names, its literals.
        refs = set(abs(v) for v in local.values())
        refs |= set(abs(global_consts[w]) for w in set(re.findall(r'\b[A-Za-z_]\w*\b', text))
                    if w in global_consts)
        refs |= set(int(x) for x in re.findall(r'\b(\d{2,4})\b', text))
        # Parameters of the reply header it sets, and placeholders it replaces itself.
        parms = set(int(i) + 1 for i in MESG_PARM.findall(text))
        parms |= set(int(i) for i in re.findall(r'"&(\d)"', text))
        for n in refs:
            for p in parms:
                filled.add((n, p))
            if 'MSG_Text("Common"' in text:
                filled.add((n, 's'))

    for key, where in sorted(used.items(), key=lambda kv: str(kv[0])):
        if key[0] in ('@BATCH', '@NOVALUE'):
            continue
        section, number = key
        k = '%04d' % number
        texts = []
        for lang, table in languages:
            t = table.get(section, {}).get(k, '')
            if not t:
                faults.append('%s: message %d of section %s has no text (%s)' %
                              (lang, number, section, where))
            texts.append(t)
        if not all(texts):
            continue
        marks = [sorted(set(AMP.findall(t))) + (['%s'] if '%s' in t else []) for t in texts]
        if any(m != marks[0] for m in marks):
            faults.append('message %d of section %s: the languages differ in their placeholders '
                          '(%s)' % (number, section, where))
        for p in set(AMP.findall(texts[0])):
            if (number, int(p)) not in filled:
                faults.append('message %d of section %s: "&%s" is filled by no caller (%s)' %
                              (number, section, p, where))
        if section == 'COMMON' and '%s' in texts[0]:
            # A Common text with "%s" is only right where the code fills it itself.
            receiver = FILLED_BY_RECEIVER.get((section, number))
            if receiver is not None:
                text = dict(files).get(receiver, '')
                if re.search(r'MSG_Text\(\s*"Common"\s*,\s*[A-Za-z_]\w*\s*\)', text) and \
                        '"%s"' in text:
                    continue
            if (number, 's') not in filled:
                faults.append('message %d of section Common: "%%s" is filled by no caller (%s)' %
                              (number, where))

    for key, where in sorted(used.items(), key=lambda kv: str(kv[0])):
        if key[0] == '@BATCH':
            _, number, with_text = key
            t = languages[0][1].get('UTIL', {}).get('%04d' % number, '')
            if not t:
                continue
            if '%s' in t and not with_text:
                faults.append('Util message %d: "%%s" is not filled by the batch line at %s' %
                              (number, where))
            if '%s' not in t and with_text:
                faults.append('Util message %d has no "%%s" for the text of the batch line at %s' %
                              (number, where))
        elif key[0] == '@NOVALUE':
            _, section, number = key
            t = languages[0][1].get(section, {}).get('%04d' % number, '')
            if '%s' in t:
                faults.append('message %d of section %s: "%%s" is not filled by the warning line '
                              'at %s' % (number, section, where))

    for f in faults:
        print(f)
    numbers = len([k for k in used if not str(k[0]).startswith('@')])
    print('%d message numbers checked, %d faults' % (numbers, len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
