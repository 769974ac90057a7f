#!/usr/bin/env python3
"""Generates the request codecs from the message tables (server/codecs/tables/*.tab).

For every table file tables/NAME.tab it writes, into the output directory,
  NAME.h    the message structures and the declarations of their operations,
  NAME.cpp  the row descriptors and the operations, which run the codec engine;
one umbrella header codecs_gen.h that includes every NAME.h, and codecs_index.cpp, the
registry of every code with its title (server/codecs/fields.h).

The table language is described in tables/README.md. Only the Python standard
library is used.

Usage: codecgen.py OUTDIR TABLE.tab...
"""

import os
import re
import shlex
import sys

READ_MODES = {"r": "CDC_READ", "s": "CDC_SKIP", "-": "CDC_NONE"}
WRITE_MODES = {"w": "CDC_WRITE", "b": "CDC_BLANK", "-": "CDC_NONE"}

# Row kinds: (C++ kind constant, needs a member)
KINDS = {
    "text": "CK_TEXT", "utf": "CK_UTF", "num": "CK_NUM", "money": "CK_MONEY",
    "fill": "CK_FILL", "skip": "CK_SKIP", "const": "CK_CONST", "data": "CK_DATA",
    "idlist": "CK_IDLIST", "slots": "CK_SLOTS", "z00": "CK_Z00", "call": "CK_CALL",
    "fix": "CK_FIX",
}

DIRS = ("req", "reqonly", "reply")

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class TabError(Exception):
    pass


class Row:
    def __init__(self):
        self.kind = None        # key of KINDS, or "group"
        self.name = None        # member name (None for fill/skip/const/call/fix)
        self.label = None       # trace label
        self.width = 0
        self.direction = "req"
        self.modes = {}         # r0 r1 w0 w1 -> letter
        self.opts = {}          # numeric and flag options
        self.text = ""          # fill character / constant text
        self.func = None        # call: hook function name
        self.rows = []          # group: entry rows
        self.line = 0


class FixRow:
    def __init__(self, name, kind, width, ctl, ref, line, room=0, secret=False):
        self.name, self.kind, self.width, self.ctl, self.ref, self.line = (
            name, kind, width, ctl, ref, line)
        self.secret = secret  # the request log masks it, the trace prints asterisks
        # Characters the member holds; a text row may keep more than its table width.
        self.room = max(room, width)


class Code:
    def __init__(self, name, line, title=""):
        self.name = name
        self.line = line
        self.title = title      # first sentence of the comment above the code line
        self.flag = False
        self.header = "std"     # std | old
        self.utfhdr = False
        self.static = False
        self.hooks = set()
        self.disp = None        # None: default; "header"; or list of names
        self.dispcol = 20
        self.noleng = False
        self.fixclear = False
        self.defaults = {d: {} for d in DIRS}
        self.rows = []
        self.fixrows = []
        self.members = []       # verbatim C++ declarations for hand-written steps
        self.struct = name + "Message"
        self.record = None      # record blocks: dict of accessor names


def die(path, line, msg):
    raise TabError("%s:%d: %s" % (path, line, msg))


def parse_int(path, line, text, what):
    try:
        return int(text, 0)
    except ValueError:
        die(path, line, "%s must be a number, not %r" % (what, text))


def split_opts(path, line, tokens):
    """key=value and bare-word options of a row."""
    opts = {}
    for t in tokens:
        if "=" in t:
            k, v = t.split("=", 1)
            opts[k] = v
        else:
            opts[t] = True
    return opts


def title_of(comment):
    """The title of a code: the first sentence of the comment block above its code line."""
    text = " ".join(line for line in comment if line)
    m = re.match(r"(.*?)(?:[.;:](?:\s|$)|$)", text)
    return m.group(1).strip() if m else ""


def parse(path):
    codes = []
    cur = None
    stack = []          # open groups (Row) inside cur
    in_fix = False
    comment = []        # the comment lines right above the current line
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            above = comment
            stripped = raw.strip()
            comment = comment + [stripped[1:].strip()] if stripped.startswith("#") else []
            try:
                tokens = shlex.split(raw, comments=True)
            except ValueError as e:
                die(path, lineno, str(e))
            if not tokens:
                continue
            word = tokens[0]
            if word in ("code", "record"):
                if cur is not None:
                    die(path, lineno, "%s inside %s (missing 'end')" % (word, cur.name))
                if len(tokens) < 2 or not IDENT.match(tokens[1]):
                    die(path, lineno, "%s needs a name" % word)
                cur = Code(tokens[1], lineno, title_of(above))
                opts = split_opts(path, lineno, tokens[2:])
                if word == "record":
                    cur.struct = tokens[1]
                    cur.record = opts
                    for need in ("rec", "fix", "ini"):
                        if need not in opts:
                            die(path, lineno, "record needs %s=NAME" % need)
                    continue
                for k, v in opts.items():
                    if k == "flag":
                        cur.flag = True
                    elif k == "static":
                        cur.static = True
                    elif k == "oldhdr":
                        cur.header = "old"
                    elif k == "utfhdr":
                        cur.utfhdr = True
                    elif k == "struct":
                        cur.struct = v
                    else:
                        die(path, lineno, "unknown code option %r" % k)
                continue
            if cur is None:
                die(path, lineno, "%r outside a code block" % word)
            if word == "end":
                if in_fix:
                    in_fix = False
                elif stack:
                    g = stack.pop()
                    if not g.rows:
                        die(path, lineno, "empty group")
                else:
                    codes.append(cur)
                    cur = None
                continue
            if in_fix:
                if word != "fixrow":
                    die(path, lineno, "only fixrow lines inside fixtable")
                room = 0
                secret = False
                while len(tokens) > 6 and (tokens[-1].startswith("room=") or tokens[-1] == "secret"):
                    if tokens[-1] == "secret":
                        secret = True
                    else:
                        room = parse_int(path, lineno, tokens[-1][5:], "room")
                    tokens = tokens[:-1]
                if len(tokens) != 6:
                    die(path, lineno, "fixrow NAME KIND WIDTH CONTROL REF [room=N] [secret]")
                name, kind = tokens[1], tokens[2]
                if not IDENT.match(name):
                    die(path, lineno, "bad name %r" % name)
                if kind not in ("X", "N", "M"):
                    die(path, lineno, "fixrow kind must be X, N or M")
                cur.fixrows.append(FixRow(name, kind, parse_int(path, lineno, tokens[3], "width"),
                                          parse_int(path, lineno, tokens[4], "control id"),
                                          None if tokens[5] == "-" else tokens[5], lineno, room,
                                          secret))
                continue
            if word == "fixtable":
                if cur.fixrows:
                    die(path, lineno, "one fixtable per code")
                in_fix = True
                continue
            if word == "hook":
                for h in tokens[1:]:
                    if h not in ("get", "put", "disp", "ini"):
                        die(path, lineno, "hook of get, put, disp or ini")
                    cur.hooks.add(h)
                continue
            if word == "disp":
                for t in tokens[1:]:
                    if t == "header":
                        cur.disp = "header"
                    elif t == "noleng":
                        cur.noleng = True
                    elif t.startswith("col="):
                        cur.dispcol = parse_int(path, lineno, t[4:], "col")
                    elif t.startswith("only="):
                        cur.disp = t[5:].split(",")
                    else:
                        die(path, lineno, "unknown disp option %r" % t)
                continue
            if word == "member":
                decl = raw.strip()[len("member"):].split("#", 1)[0].strip()
                if not decl.endswith(";"):
                    die(path, lineno, "member needs a C++ declaration ending in ';'")
                cur.members.append(decl)
                continue
            if word == "fixclear":
                cur.fixclear = True
                continue
            if word == "defaults":
                if len(tokens) < 3 or tokens[1] not in DIRS:
                    die(path, lineno, "defaults DIR MODE=LETTER...")
                for t in tokens[2:]:
                    k, _, v = t.partition("=")
                    check_mode(path, lineno, k, v)
                    cur.defaults[tokens[1]][k] = v
                continue
            if word == "group":
                g = Row()
                g.kind = "group"
                g.line = lineno
                rest = tokens[1:]
                if rest and "=" not in rest[0]:
                    g.name = rest[0]
                    rest = rest[1:]
                g.opts = split_opts(path, lineno, rest)
                if "fixed" not in g.opts and "count" not in g.opts:
                    die(path, lineno, "group needs fixed=N or count=FIELD")
                if "cap" not in g.opts:
                    die(path, lineno, "group needs cap=N")
                if stack:
                    die(path, lineno, "groups do not nest")
                cur.rows.append(g)
                stack.append(g)
                continue
            if word not in KINDS:
                die(path, lineno, "unknown row kind %r" % word)
            row = parse_row(path, lineno, word, tokens[1:])
            (stack[-1].rows if stack else cur.rows).append(row)
    if cur is not None:
        die(path, cur.line, "code %s not ended" % cur.name)
    return codes


def check_mode(path, line, key, value):
    if key in ("r0", "r1"):
        if value not in READ_MODES:
            die(path, line, "%s is one of r, s, -" % key)
    elif key in ("w0", "w1"):
        if value not in WRITE_MODES:
            die(path, line, "%s is one of w, b, -" % key)
    else:
        die(path, line, "unknown mode %r" % key)


def parse_row(path, line, kind, args):
    r = Row()
    r.kind = kind
    r.line = line
    i = 0

    def take(what):
        nonlocal i
        if i >= len(args):
            die(path, line, "%s row needs %s" % (kind, what))
        i += 1
        return args[i - 1]

    if kind in ("text", "utf", "num", "money", "data", "idlist", "z00"):
        r.name = take("a name")
        if kind == "data":
            w = take("a width or 'rest'")
            r.width = 0 if w == "rest" else parse_int(path, line, w, "width")
        elif kind != "z00":
            r.width = parse_int(path, line, take("a width"), "width")
    elif kind == "slots":
        r.name = take("a name")
        r.width = parse_int(path, line, take("a width"), "width")
        r.opts["slots"] = parse_int(path, line, take("a slot count"), "slot count")
    elif kind == "fill":
        r.width = parse_int(path, line, take("a width"), "width")
        r.text = take("a fill character")
        if len(r.text) != 1:
            die(path, line, "fill character must be one character")
    elif kind == "skip":
        r.width = parse_int(path, line, take("a width"), "width")
    elif kind == "const":
        r.text = take("a text")
        r.width = len(r.text)
    elif kind == "call":
        r.func = take("a function name")
    elif kind == "fix":
        pass
    if r.name is not None and not IDENT.match(r.name):
        die(path, line, "bad member name %r" % r.name)
    if kind != "call":
        r.direction = take("a direction (req, reqonly, reply)")
        if r.direction not in DIRS:
            die(path, line, "direction must be req, reqonly or reply")
    for t in args[i:]:
        k, eq, v = t.partition("=")
        if k in ("r0", "r1", "w0", "w1"):
            check_mode(path, line, k, v)
            r.modes[k] = v
        elif eq:
            if k == "label":
                r.label = v
            else:
                r.opts[k] = parse_int(path, line, v, k)
        elif k in ("secret", "nodisp", "noclear", "sparse", "keep1", "readalloc"):
            r.opts[k] = True
        else:
            die(path, line, "unknown option %r" % t)
    if kind in ("text", "utf", "num", "money", "fill", "skip", "slots") and r.width <= 0:
        die(path, line, "width must be positive")
    if kind in ("num",) and r.width > 20:
        die(path, line, "number fields are at most 20 wide")
    # A slot list holds every slot of its block; a smaller capacity would drop ids unseen.
    if kind == "slots" and "cap" in r.opts and r.opts["cap"] < r.opts["slots"]:
        die(path, line, "cap below the slot count would drop entries")
    return r


# ---------------------------------------------------------------------------
# Modes


def base_modes(code, row):
    d = row.direction
    if d == "req":
        m = {"r0": "r", "r1": "r", "w0": "w", "w1": "w"}
    elif d == "reqonly":
        m = {"r0": "r", "r1": "-", "w0": "-", "w1": "w"}
    else:
        m = {"r0": "s", "r1": "s", "w0": "w", "w1": "w"}
    if row.kind in ("fill", "const"):
        # never stored: a reader only passes it
        m["r0"] = "s" if m["r0"] != "-" else "-"
        m["r1"] = "s" if m["r1"] != "-" else "-"
    if row.kind == "skip":
        m["w0"] = m["w1"] = "-"
        m["r0"] = m["r1"] = "s"
    if row.kind == "data" and row.width == 0:
        # the receiver takes the rest of the message itself unless told to read it
        m["r0"] = m["r1"] = "-"
    m.update(code.defaults[d])
    m.update(row.modes)
    return m


def reads(modes, flag):
    return modes["r%d" % flag] == "r"


def trim_trailing_skips(code):
    """A skip after the last field read consumes nothing useful: drop it."""
    for flag in (0, 1):
        key = "r%d" % flag
        for row in reversed(code.rows):
            if row.kind == "group":
                inner = [r for r in row.rows if r.final[key] == "r"]
                if inner or row.kind == "call":
                    break
                for r in row.rows:
                    r.final[key] = "-"
                continue
            if row.kind == "call" or row.final[key] == "r":
                break
            row.final[key] = "-"


def resolve(code):
    for row in code.rows:
        if row.kind == "group":
            row.final = {"r0": "r", "r1": "r", "w0": "w", "w1": "w"}
            for r in row.rows:
                r.final = base_modes(code, r)
        elif row.kind == "call":
            # A hand-written step runs in every mode unless the row turns one off.
            row.final = {"r0": "r", "r1": "r", "w0": "w", "w1": "w"}
            row.final.update(row.modes)
        else:
            row.final = base_modes(code, row)
    trim_trailing_skips(code)


# ---------------------------------------------------------------------------
# Output

def cstr(s):
    out = ['"']
    for ch in s:
        if ch in '\\"':
            out.append("\\" + ch)
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            out.append("\\x%02x" % ord(ch))
    out.append('"')
    return "".join(out)


def member_decl(row, dim=""):
    k = row.kind
    if k in ("text", "utf"):
        return "char %s%s[%d]{};" % (row.name, dim, row.width + 1)
    if k == "num":
        return "int32_t %s%s{};" % (row.name, dim)
    if k == "money":
        return "double %s%s{};" % (row.name, dim)
    if k == "data":
        return "DataBuffer %s%s{};" % (row.name, dim)
    if k in ("idlist", "slots"):
        return "IdList %s%s{};" % (row.name, dim)
    if k == "z00":
        return "Z00Record %s%s{};" % (row.name, dim)
    return None


def fix_decl(fr):
    if fr.kind == "X":
        return "char %s[%d]{};" % (fr.name, fr.room + 1)
    if fr.kind == "N":
        return "int32_t %s{};" % fr.name
    return "double %s{};" % fr.name


def emit_struct(code, out):
    out.append("struct %s {" % code.struct)
    if code.record is None:
        out.append("    MessageHeader header{};")
    names = set()

    def add(name, line):
        if name in names:
            raise TabError("%s: member %s twice" % (code.name, name))
        names.add(name)
        out.append("    " + line)

    for row in code.rows:
        if row.kind == "group":
            cap = int(row.opts["cap"])
            if row.name:
                out.append("    struct %sEntry {" % camel(row.name))
                for r in row.rows:
                    d = member_decl(r)
                    if d:
                        out.append("        " + d)
                out.append("    };")
                add(row.name, "%sEntry %s[%d]{};" % (camel(row.name), row.name, cap))
            else:
                for r in row.rows:
                    d = member_decl(r, "[%d]" % cap)
                    if d:
                        add(r.name, d)
        elif row.kind == "fix":
            for fr in code.fixrows:
                add(fr.name, fix_decl(fr))
        else:
            d = member_decl(row)
            if d:
                add(row.name, d)
    if code.record is not None:
        for fr in code.fixrows:
            add(fr.name, fix_decl(fr))
    for decl in code.members:
        out.append("    " + decl)
    out.append("};")
    return names


def camel(name):
    return "".join(p[:1].upper() + p[1:] for p in name.split("_"))


def sig(code, op):
    s = code.struct
    if op == "get":
        f = ", int flag" if code.flag else ""
        return "int IFC_Get%s(int32_t &remaining, char *&cursor, %s *msg%s)" % (code.name, s, f)
    if op == "put":
        f = ", int flag" if code.flag else ""
        return "int IFC_Put%s(int32_t &length, char *&cursor, %s *msg%s)" % (code.name, s, f)
    if op == "disp":
        return "void IFC_Disp%s(const %s *msg)" % (code.name, s)
    return "void IFC_Ini%s(%s *msg)" % (code.name, s)


def row_flags(row, code):
    f = []
    if row.opts.get("secret"):
        f.append("CDC_F_SECRET")
    if row.opts.get("nodisp") or row.hidden:
        f.append("CDC_F_NODISP")
    if row.opts.get("noclear"):
        f.append("CDC_F_NOCLEAR")
    if row.opts.get("sparse"):
        f.append("CDC_F_SPARSE")
    if row.opts.get("keep1"):
        f.append("CDC_F_KEEP1")
    if row.opts.get("readalloc"):
        f.append("CDC_F_READALLOC")
    # The direction writes the row but the row says w0=-: a hand-written step writes it.
    if (row.direction != "reqonly" and row.kind not in ("fill", "skip", "const", "call") and
            row.modes.get("w0") == "-" and getattr(row, "final", {}).get("w0") == "-"):
        f.append("CDC_F_STEPWRITTEN")
    return " | ".join(f) if f else "0"


def emit_row(code, row, out, group=None):
    s = code.struct
    off = "0"
    stride = "0"
    if row.name:
        if group is not None and group.name:
            off = "offsetof(%s, %s) + offsetof(%s::%sEntry, %s)" % (
                s, group.name, s, camel(group.name), row.name)
            stride = "sizeof(%s::%sEntry)" % (s, camel(group.name))
        elif group is not None:
            off = "offsetof(%s, %s)" % (s, row.name)
            stride = "sizeof(%s::%s[0])" % (s, row.name)
        else:
            off = "offsetof(%s, %s)" % (s, row.name)
    label = row.label or row.name or ""
    if group is not None and group.name:
        label = "%s[%%2d].%s" % (group.name, label)
    elif group is not None:
        label = "%s[%%2d]" % label
    m = row.final
    cap = row.opts.get("cap", 0)
    if row.kind == "data" and "cap" not in row.opts:
        cap = 50000
    if row.kind == "idlist" and "cap" not in row.opts:
        cap = 500
    if row.kind == "slots" and "cap" not in row.opts:
        cap = row.opts["slots"]
    if row.kind == "z00" and "cap" not in row.opts:
        cap = 50000
    maxv = row.opts.get("max", 0)
    aux = "nullptr"
    if row.kind in ("fill", "const"):
        aux = cstr(row.text)
    hookfn = "nullptr"
    if row.kind == "call":
        hookfn = "&thunk_%s" % row.func
    count = row.opts.get("slots", 0)
    name = cstr(row.name) if row.name else "nullptr"
    out.append("    {%s, %s, %s, %s, %s, %s, %s, %d, %d, %d, %d, %d, %d, %s, %s, -1, 0, %s, %s, %s}," % (
        KINDS[row.kind], READ_MODES[m["r0"]], READ_MODES[m["r1"]], WRITE_MODES[m["w0"]],
        WRITE_MODES[m["w1"]], row_flags(row, code), cstr(label), row.width, count, cap, maxv,
        row.opts.get("dec", 2), row.opts.get("err", 0), off, stride, aux, hookfn, name))


def emit_group(code, g, out):
    s = code.struct
    fixed = int(g.opts.get("fixed", 0))
    cap = int(g.opts["cap"])
    if fixed > cap:
        raise TabError("%s: group travels %d entries but holds %d" % (code.name, fixed, cap))
    cnt = g.opts.get("count")
    cntoff = "-1"
    if cnt:
        before = code.rows[:code.rows.index(g)]
        if not any(r.kind == "num" and r.name == cnt for r in before):
            raise TabError("%s: group count %s is not a number row before the group" % (
                code.name, cnt))
        cntoff = "(ptrdiff_t)offsetof(%s, %s)" % (s, cnt)
    flags = "CDC_F_NODISP" if g.hidden else "0"
    out.append("    {CK_GROUP, CDC_READ, CDC_READ, CDC_WRITE, CDC_WRITE, %s, %s, 0, %d, %d, %d, "
               "0, 0, 0, 0, %s, %d, nullptr, nullptr, %s}," % (
                   flags, cstr(g.name or ""), fixed, cap, int(g.opts.get("max", 0)), cntoff,
                   len(g.rows), cstr(g.name) if g.name else "nullptr"))


def mark_hidden(code):
    """Rows that the trace print leaves out."""
    fixnames = {fr.name for fr in code.fixrows}
    only = None
    if code.disp == "header":
        only = set()
    elif isinstance(code.disp, list):
        only = set(code.disp)
    elif code.disp is None and code.fixrows:
        only = set()
    for row in code.rows:
        if row.kind == "group":
            row.hidden = only is not None and row.name not in only and not any(
                r.name in only for r in row.rows)
            for r in row.rows:
                r.hidden = only is not None and not (r.name in only or row.name in only)
        else:
            row.hidden = only is not None and ((row.name or row.func) not in only)
    code.fixshow = {fr.name for fr in code.fixrows if only is None or fr.name in only}
    if isinstance(code.disp, list):
        known = ({r.name or r.func for r in code.rows} |
                 {r.name for g in code.rows for r in g.rows} | fixnames)
        for n in code.disp:
            if n not in known:
                raise TabError("%s: disp only names unknown field %s" % (code.name, n))


def emit_fixtable(code, out, inst):
    out.append("static FixedField g_fix%s[] = {" % code.name)
    for fr in code.fixrows:
        ref = cstr(fr.ref) if fr.ref else "nullptr"
        amp = "" if fr.kind == "X" else "&"
        out.append("    {%s%s.%s, '%s', %d, 0, %s, %d}," % (
            amp, inst, fr.name, fr.kind, fr.width, ref, fr.ctl))
    out.append("    {nullptr, 0, 0, 0, nullptr, 0},")
    out.append("};")


def emit_fixinfo(code, out):
    s = code.struct
    out.append("static const CodecFixInfo g_fixinfo%s[] = {" % code.name)
    for fr in code.fixrows:
        out.append("    {%s, offsetof(%s, %s), %s, %s}," % (
            cstr(fr.name), s, fr.name, "1" if fr.name in code.fixshow else "0",
            "1" if fr.secret else "0"))
    out.append("};")


def row_width(code, r):
    """Fixed wire width of a row, or None when it varies."""
    if r.kind in ("text", "utf", "num", "money", "fill", "skip", "const"):
        return r.width
    if r.kind == "data":
        return r.width or None
    if r.kind == "slots":
        return r.width * r.opts["slots"]
    if r.kind == "fix":
        return sum(fr.width for fr in code.fixrows)
    return None


def draw_layout(code, out):
    """Comment that draws the body on the wire, as the serving side writes it."""
    out.append("// Body after the %s header:" % ("255-character" if code.header == "old"
                                                  else "2255-character"))
    out.append("//    offset  width  field                      kind    in")
    off = 0

    def line(o, width, name, kind, d):
        if isinstance(o, str):
            o = "%8s" % o
        else:
            o = "%8d" % o if o is not None else "%8s" % "var"
        w = "%5d" % width if width is not None else "%5s" % "var"
        out.append(("//  %s  %s  %-25s  %-6s  %s" % (o, w, name, kind, d)).rstrip())

    for r in code.rows:
        if r.kind == "group":
            n = int(r.opts.get("fixed", 0))
            ew = sum(row_width(code, x) or 0 for x in r.rows)
            what = "%d entries" % n if n else "%s entries" % r.opts["count"]
            line(off, ew * n if n else None, "%s, entry of %d" % (r.name or "group", ew), what, "")
            rel = 0
            for x in r.rows:
                xw = row_width(code, x)
                line("+%d" % rel if rel is not None else None, xw, "  " + (x.name or ""),
                     x.kind, x.direction)
                rel = rel + xw if (rel is not None and xw is not None) else None
            off = off + ew * n if (n and off is not None) else None
            continue
        w = row_width(code, r)
        name = r.name or (r.func or (repr(r.text) if r.text else ""))
        if r.kind == "fix":
            name = "fixed-field table (%d rows)" % len(code.fixrows)
        line(off, w, name, r.kind, r.direction)
        off = off + w if (off is not None and w is not None) else None


def generate(stem, codes):
    h = []
    c = []
    guard = "KV_CODECS_GEN_%s_H" % stem.upper()
    h.append("// Generated by server/codecs/codecgen.py from tables/%s.tab; do not edit." % stem)
    h.append("#pragma once")
    h.append("")
    h.append("#include <cstddef>")
    h.append("#include <cstdint>")
    h.append("")
    h.append('#include "server/codecs/codec.h"')
    h.append('#include "server/codecs/fixed.h"')
    h.append('#include "server/codecs/message_parts.h"')
    h.append('#include "server/foundation/ifc.h"')
    h.append('#include "server/foundation/mem.h"')
    h.append("")
    c.append("// Generated by server/codecs/codecgen.py from tables/%s.tab; do not edit." % stem)
    c.append('#include "server/codecs/gen/%s.h"' % stem)
    c.append("")
    c.append("#include <cstddef>")
    c.append("")
    for code in codes:
        h.append("// ---- %s ----" % code.name)
        if code.record is not None:
            emit_struct(code, h)
            rec = code.record
            h.append("/// The process-wide %s." % code.struct)
            h.append("%s *%s();" % (code.struct, rec["rec"]))
            h.append("/// Its fixed-field table, ended by a row without value.")
            h.append("FixedField *%s();" % rec["fix"])
            h.append("/// FIX_ClearAll on the table.")
            h.append("void %s();" % rec["ini"])
            h.append("")
            c.append("static %s g_rec%s;" % (code.struct, code.name))
            emit_fixtable(code, c, "g_rec%s" % code.name)
            c.append("%s *%s() { return &g_rec%s; }" % (code.struct, rec["rec"], code.name))
            c.append("FixedField *%s() { return g_fix%s; }" % (rec["fix"], code.name))
            c.append("void %s() { FIX_ClearAll(g_fix%s); }" % (rec["ini"], code.name))
            c.append("")
            continue
        resolve(code)
        mark_hidden(code)
        has_fix_row = any(r.kind == "fix" for r in code.rows)
        if code.fixrows and not has_fix_row:
            raise TabError("%s: fixtable without a fix row" % code.name)
        if has_fix_row and not code.fixrows:
            raise TabError("%s: fix row without a fixtable" % code.name)
        if code.fixrows and not code.static:
            code.static = True  # a fixed-field table points into the static structure
        draw_layout(code, h)
        emit_struct(code, h)
        for r in code.rows:
            rows = r.rows if r.kind == "group" else [r]
            for rr in rows:
                if rr.kind == "call":
                    h.append("/// Hand-written step of %s (hook file beside the tables)." % code.name)
                    h.append("int %s(int op, int32_t &counter, char *&cursor, %s *msg, int flag);"
                             % (rr.func, code.struct))
        for op in ("get", "put", "disp", "ini"):
            if op in code.hooks:
                h.append("/// Hand-written (hook file beside the tables).")
            h.append(sig(code, op) + ";")
        if code.static:
            h.append("%s *IFC_GetReq%s();" % (code.struct, code.name))
        if code.fixrows:
            h.append("FixedField *IFC_GetFix%s();" % code.name)
        h.append("extern const CodecDesc CDC_Desc%s;" % code.name)
        # row numbers for hooks that run a part of the rows
        idx = []
        for i, r in enumerate(code.rows):
            tag = r.name or r.func
            if r.kind == "group" and not tag:
                tag = r.rows[0].name
            if r.kind == "fix":
                tag = "fixtable"
            if tag:
                idx.append("%s_ROW_%s = %d" % (code.name, tag, i))
        if idx:
            h.append("enum : int {")
            for e in idx:
                h.append("    %s," % e)
            h.append("};")
        h.append("")

        for r in code.rows:
            rows = r.rows if r.kind == "group" else [r]
            for rr in rows:
                if rr.kind == "call":
                    c.append("static int thunk_%s(int op, int32_t &n, char *&p, void *m, int f) {"
                             % rr.func)
                    c.append("    return %s(op, n, p, static_cast<%s *>(m), f);" % (
                        rr.func, code.struct))
                    c.append("}")
        if code.static:
            c.append("static %s g_req%s;" % (code.struct, code.name))
        if code.fixrows:
            emit_fixtable(code, c, "g_req%s" % code.name)
            emit_fixinfo(code, c)
        c.append("static const CodecRow g_rows%s[] = {" % code.name)
        for r in code.rows:
            if r.kind == "group":
                emit_group(code, r, c)
                for rr in r.rows:
                    rr.hidden = getattr(rr, "hidden", False)
                    emit_row(code, rr, c, r)
            else:
                emit_row(code, r, c)
        c.append("};")
        hdr = "CDC_HDR_OLD" if code.header == "old" else (
            "CDC_HDR_UTF" if code.utfhdr else "CDC_HDR_STD")
        fix = "g_fix%s" % code.name if code.fixrows else "nullptr"
        fixinfo = "g_fixinfo%s" % code.name if code.fixrows else "nullptr"
        base = "&g_req%s" % code.name if code.fixrows else "nullptr"
        cflags = []
        if code.noleng:
            cflags.append("CDC_C_NOLENG")
        if code.fixclear:
            cflags.append("CDC_C_FIXCLEAR")
        c.append("const CodecDesc CDC_Desc%s = {%s, g_rows%s, %d, %s, %d, %s, %s, %s, %s, %d, %d};" % (
            code.name, cstr(code.name), code.name, len(code.rows) + sum(
                len(r.rows) for r in code.rows if r.kind == "group"), hdr, code.dispcol,
            " | ".join(cflags) or "0", fix, fixinfo, base, len(code.fixrows),
            1 if code.flag else 0))
        fl = "flag" if code.flag else "0"
        if "get" not in code.hooks:
            c.append(sig(code, "get") + " {")
            c.append("    return CDC_Get(remaining, cursor, CDC_Desc%s, msg, %s);" % (code.name, fl))
            c.append("}")
        if "put" not in code.hooks:
            c.append(sig(code, "put") + " {")
            c.append("    return CDC_Put(length, cursor, CDC_Desc%s, msg, %s);" % (code.name, fl))
            c.append("}")
        if "disp" not in code.hooks:
            c.append(sig(code, "disp") + " { CDC_Disp(CDC_Desc%s, msg); }" % code.name)
        if "ini" not in code.hooks:
            c.append(sig(code, "ini") + " { CDC_Ini(CDC_Desc%s, msg); }" % code.name)
        if code.static:
            c.append("%s *IFC_GetReq%s() { return &g_req%s; }" % (code.struct, code.name, code.name))
        if code.fixrows:
            c.append("FixedField *IFC_GetFix%s() { return g_fix%s; }" % (code.name, code.name))
        c.append("")
    return "\n".join(h) + "\n", "\n".join(c) + "\n"


def generate_index(codes):
    """The registry of every code (CDC_Codes, server/codecs/fields.h) in ascending order."""
    c = ["// Generated by server/codecs/codecgen.py from tables/*.tab; do not edit.",
         '#include "server/codecs/fields.h"',
         '#include "server/codecs/gen/codecs_gen.h"',
         "",
         "namespace {",
         ""]
    rows = []
    for code in sorted(codes, key=lambda k: k.name):
        n, s = code.name, code.struct
        c.append("void *make%s() {" % n)
        c.append("    auto *msg = new %s();" % s)
        c.append("    IFC_Ini%s(msg);" % n)
        c.append("    return msg;")
        c.append("}")
        c.append("void drop%s(void *msg) { delete static_cast<%s *>(msg); }" % (n, s))
        # The front end's write: the code's own with flag 1; for a code without the flag, its
        # request as the serving side reads it.
        if code.flag:
            front = "IFC_Put%s(n, p, static_cast<%s *>(msg), 1)" % (n, s)
            serve = "IFC_Put%s(n, p, static_cast<%s *>(msg), 0)" % (n, s)
        else:
            front = "CDC_PutAsRead(n, p, CDC_Desc%s, msg, 1)" % n
            serve = "IFC_Put%s(n, p, static_cast<%s *>(msg))" % (n, s)
        take = "IFC_Get%s(n, p, static_cast<%s *>(msg)%s)" % (n, s, ", 0" if code.flag else "")
        c.append("int front%s(int32_t &n, char *&p, void *msg) { return %s; }" % (n, front))
        c.append("int serve%s(int32_t &n, char *&p, void *msg) { return %s; }" % (n, serve))
        c.append("int take%s(int32_t &n, char *&p, void *msg) { return %s; }" % (n, take))
        c.append("")
        rows.append("    {%s, %s, &CDC_Desc%s, %d, make%s, drop%s, front%s, serve%s, take%s}," % (
            cstr(n), cstr(code.title), n, 1 if code.flag else 0, n, n, n, n, n))
    c.append("} // namespace")
    c.append("")
    c.append("const CodecCode CDC_Codes[] = {")
    c += rows
    c.append("};")
    c.append("const int CDC_CODE_COUNT = %d;" % len(rows))
    return "\n".join(c) + "\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    outdir = argv[1]
    os.makedirs(outdir, exist_ok=True)
    stems = []
    seen = {}
    every = []
    try:
        for path in sorted(argv[2:]):
            stem = os.path.splitext(os.path.basename(path))[0]
            codes = parse(path)
            for code in codes:
                if code.name in seen:
                    raise TabError("%s: code %s already in %s" % (path, code.name, seen[code.name]))
                seen[code.name] = path
            hdr, src = generate(stem, codes)
            every += [code for code in codes if code.record is None]
            write_if_changed(os.path.join(outdir, stem + ".h"), hdr)
            write_if_changed(os.path.join(outdir, stem + ".cpp"), src)
            stems.append(stem)
    except TabError as e:
        sys.stderr.write("codecgen: %s\n" % e)
        return 1
    umbrella = ["// Generated by server/codecs/codecgen.py; do not edit.", "#pragma once"]
    umbrella += ['#include "server/codecs/gen/%s.h"' % s for s in stems]
    write_if_changed(os.path.join(outdir, "codecs_gen.h"), "\n".join(umbrella) + "\n")
    write_if_changed(os.path.join(outdir, "codecs_index.cpp"), generate_index(every))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
