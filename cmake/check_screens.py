#!/usr/bin/env python3
"""The screen audit of the desktop programs' resources, and the check of their text ids.

Usage: check_screens.py <source root> [--font <ttf>] [--list]

For each program (lender, registrar, purveyor, spooler, updater and the test frame) every
dialog template of its resource folder, and of the common folder where the program does not
hold the id, is laid out as the wx back end lays it out (2 pixels a dialog unit across, 2.5
down) and captioned as the control table captions it: a static, group, button, check box or
radio button whose template text is a key shows the window.dat text "<host>.<word>.<key>",
else "global.<word>.<key>", read from the program's English window.dat first, then from the
common one. The host names are those the code gives its dialogs, form views and pages for a
template (the constructor's name and template constant). Findings:

- text:    a caption key without an entry ("Unable to Find Id" on the screen), an entry with an
           empty text, a text equal to an internal name (a key such as OrderNo1), a dialog
           without its title, a screen tab without its caption;
- layout:  a control outside the dialog's client area (a combo as it is closed), two visible
           labels or buttons that overlap (templates with a tab strip and forms of several
           screens lay their screens over each other and are left out of this), a caption wider than its control in the font of the wx back end
           (DejaVu Sans at 10 points, measured from the font's own advances);
- ids:     a literal text id that the code asks of window.dat (GetControlText, GetWindowText,
           HostWindowText with literal words) missing from the program's English window.dat
           and the common one;
- unused:  an entry of a program's English window.dat, message.dat or menu.dat (and of the
           common ones, against every program) that nothing asks for: not a caption of a
           template under a host name the code gives it, not a literal of the code or a word
           of the resource files (menus, strings, dialogs), not a screen tab of a host name,
           and not spelled out in one source file by its parts (a dialog's name, its control
           word and key as separate literals, as lookups built at run time spell them). The
           entries kept on purpose lie in cmake/screen_texts_kept.txt, each with its reason.

It prints one line per finding and fails on any finding not in the exceptions table (each row
with its reason). --list prints every screen walked as well.
"""
import os
import re
import struct
import sys

PROGRAMS = {
    # program: (its resource folder or None, its window.dat folder under install/ or None,
    #           the source folders whose dialogs it opens)
    'lender': ('apps/lender/resources', 'lender', ['apps/lender', 'client']),
    'registrar': ('apps/registrar/resources', 'registrar', ['apps/registrar', 'client']),
    'purveyor': ('apps/purveyor/resources', 'purveyor', ['apps/purveyor', 'client']),
    'spooler': (None, None, ['apps/spooler', 'client']),
    'updater': ('apps/updater/resources', None, ['apps/updater', 'client']),
    'frametest': (None, None, ['apps/frametest', 'client']),
}
COMMON_RESOURCES = 'client/resources'
INSTALL = 'client/resources/install'

# The reviewed exceptions lie in <source root>/cmake/screen_exceptions.txt, a row a line:
# "program | screen | control | kind | reason" ("*" for any program), "#" a comment.
EXCEPTIONS_FILE = 'cmake/screen_exceptions.txt'
# The resource entries kept though no lookup names them: "program | key | reason", a key
# ending in "*" standing for every key it begins ("common" for the common files).
KEPT_FILE = 'cmake/screen_texts_kept.txt'
TEXT_FILES = ('window.dat', 'message.dat', 'menu.dat')
HOST_FILES = ('form_view.cpp', 'base_dialog.cpp', 'host_steps.cpp', 'screen_tabs.cpp', 'form_dialog.cpp',
              'main_tab_view.cpp', 'sheets.cpp', 'dialogs.cpp')
OPEN_LOOKUP = re.compile(r'\b(?:GetControlText|GetWindowText)\(\s*"(\w+)"\s*,\s*(?![\s"])')
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def read_exceptions(root):
    out = {}
    path = os.path.join(root, EXCEPTIONS_FILE)
    if not os.path.exists(path):
        return out
    for line in open(path, encoding='utf-8'):
        if not line.strip() or line.startswith('#'):
            continue
        cells = [c.strip() for c in line.split('|')]
        if len(cells) == 5 and cells[4]:
            out[tuple(cells[:4])] = cells[4]
    return out

WORDS = {'STATIC': 'Static', 'BUTTON': 'Btn', 'RADIO': 'Radio', 'CHECK': 'Check', 'GROUP': 'Group'}
HOSTS = ('ABaseDialog', 'AScreenDialog', 'AScrollDialog', 'ABaseFormView', 'ABaseFormDlg',
         'ABasePropertyPage', 'AConfigPage', 'AskDialogBase', 'ABaseMainTabView')
# A constructor of a host: the name literal, optionally the screen count, then the template.
HOST_CALL = re.compile(r'\b(' + '|'.join(HOSTS) + r')\(\s*(?:[\w>.*-]+\s*,\s*)?"(\w+)"\s*,'
                       r'\s*(?:(-?\d+)\s*,\s*)?([\w:]+)\s*[,)]')
CONSTANT = re.compile(r'\b(k\w+)\s*=\s*(\d+)\b')
TEXT_CALL = re.compile(r'\b(GetControlText)\(\s*"(\w+)"\s*,\s*"(\w+)"\s*,\s*"(\w+)"(?!\s*\+)'
                       r'|\b(GetWindowText|HostWindowText)\(\s*"(\w+)"\s*,\s*"(\w+)"')
INTERNAL = re.compile(r'^(?=\w*(?:[a-z][A-Z]|[A-Za-z]\d|_))\w+$')

FONT_POINTS = 10
PX_X, PX_Y = 2.0, 2.5        # pixels a dialog unit on wx
LINE_HEIGHT = 16             # one line of DejaVu Sans at 10 points, with its leading
COMBO_CLOSED = 14            # a closed combo's height in dialog units


class Font:
    """Advances of a TrueType font from its cmap (format 4) and hmtx tables."""

    def __init__(self, path):
        data = open(path, 'rb').read()
        tables = {}
        count = struct.unpack('>H', data[4:6])[0]
        for i in range(count):
            tag, _, offset, length = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
            tables[tag.decode()] = (offset, length)
        head = tables['head'][0]
        self.units = struct.unpack('>H', data[head + 18:head + 20])[0]
        hhea = tables['hhea'][0]
        metrics = struct.unpack('>H', data[hhea + 34:hhea + 36])[0]
        hmtx = tables['hmtx'][0]
        self.advances = [struct.unpack('>H', data[hmtx + 4 * i:hmtx + 4 * i + 2])[0]
                         for i in range(metrics)]
        self.glyphs = {}
        cmap = tables['cmap'][0]
        for i in range(struct.unpack('>H', data[cmap + 2:cmap + 4])[0]):
            pid, eid, off = struct.unpack('>HHI', data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
            sub = cmap + off
            if pid == 3 and eid == 1 and struct.unpack('>H', data[sub:sub + 2])[0] == 4:
                self._format4(data, sub)
                break

    def _format4(self, data, sub):
        segs = struct.unpack('>H', data[sub + 6:sub + 8])[0] // 2
        ends = sub + 14
        starts = ends + 2 * segs + 2
        deltas = starts + 2 * segs
        ranges = deltas + 2 * segs
        for s in range(segs):
            end = struct.unpack('>H', data[ends + 2 * s:ends + 2 * s + 2])[0]
            start = struct.unpack('>H', data[starts + 2 * s:starts + 2 * s + 2])[0]
            delta = struct.unpack('>h', data[deltas + 2 * s:deltas + 2 * s + 2])[0]
            roff = struct.unpack('>H', data[ranges + 2 * s:ranges + 2 * s + 2])[0]
            for c in range(start, min(end, 0x2FF) + 1):
                if roff == 0:
                    g = (c + delta) & 0xFFFF
                else:
                    at = ranges + 2 * s + roff + 2 * (c - start)
                    g = struct.unpack('>H', data[at:at + 2])[0]
                    if g:
                        g = (g + delta) & 0xFFFF
                self.glyphs[c] = g

    def width(self, text, points=FONT_POINTS):
        px = points * 96 / 72
        total = 0
        for ch in text:
            g = self.glyphs.get(ord(ch), 0)
            total += self.advances[min(g, len(self.advances) - 1)]
        return total * px / self.units


def read_templates(path):
    out = {}
    if not os.path.exists(path):
        return out
    current = None
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        words = line.strip()
        if not words or words.startswith('#'):
            continue
        if words == 'END':
            current = None
            continue
        m = re.match(r'(\w+)\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s+(-?\d+)\s*([\w|]*)\s*(?:"((?:[^"\\]|\\.)*)")?',
                     words)
        if not m:
            continue
        kind, ident, x, y, w, h, styles, text = m.groups()
        text = (text or '').replace('\\"', '"').replace('\\\\', '\\')
        item = {'kind': kind, 'id': int(ident), 'x': int(x), 'y': int(y), 'w': int(w), 'h': int(h),
                'styles': set(filter(None, styles.split('|'))), 'text': text, 'line': number}
        if kind == 'DIALOG':
            current = dict(item, items=[], file=path)
            out.setdefault(current['id'], current)
        elif current is not None:
            current['items'].append(item)
    return out


def read_window_dat(path):
    out = {}
    if not os.path.exists(path):
        return out
    for line in open(path, encoding='cp1252'):
        line = line.rstrip('\r\n')
        if not line or line.startswith('!'):
            continue
        key = line[:40].strip()
        if key and key not in out:
            out[key] = line[41:].strip() if len(line) > 41 else ''
    return out


def read_kept(root):
    rows = []
    path = os.path.join(root, KEPT_FILE)
    if not os.path.exists(path):
        return rows
    for line in open(path, encoding='utf-8'):
        if not line.strip() or line.startswith('#'):
            continue
        cells = [c.strip() for c in line.split('|')]
        if len(cells) == 3 and cells[2]:
            rows.append(tuple(cells))
    return rows


def kept_reason(rows, program, key):
    for who, pattern, reason in rows:
        if who != program:
            continue
        if pattern == key or (pattern.endswith('*') and key.startswith(pattern[:-1])):
            return reason
    return None


def entry_keys(path, kind):
    """The keys of a text file in order: window.dat and menu.dat keys fill columns 1 to 40,
    message.dat ids end at the first blank."""
    out = []
    if not os.path.exists(path):
        return out
    for line in open(path, encoding='cp1252'):
        line = line.rstrip('\r\n')
        if not line.strip() or line.startswith('!'):
            continue
        key = line.split()[0] if kind == 'message.dat' else line[:40].strip()
        if key:
            out.append(key)
    return out


class Usage:
    """What a program's code and resources ask of its text files."""

    def __init__(self, code_texts, resource_words):
        self.by_file = []
        # A lookup whose first word is literal and the rest computed asks for any key of that
        # dialog; a window class "<name>.<number>" names its dialog.
        self.open_names = set()
        for t in code_texts.values():
            lits = set(LITERAL.findall(t))
            lits |= {l.split('.')[0] for l in lits if re.match(r'\w+\.\d+$', l)}
            self.by_file.append(lits)
            self.open_names |= set(OPEN_LOOKUP.findall(t))
        self.literals = set().union(*self.by_file) if self.by_file else set()
        self.words = resource_words
        self.derived = set()
        self.screens = set()
        # The keys the screen hosts themselves ask of every host they run (a form's Update and
        # Add captions, SetUpdateCaption), from the literals of the hosts' own code.
        self.host_words = set()
        for path, t in code_texts.items():
            if os.path.basename(path) in HOST_FILES:
                self.host_words |= set(LITERAL.findall(t))
        self.host_names = set()

    def add_screen(self, name, template, certain):
        self.host_names.add(name)
        if certain:
            self.screens.add(name)
        self.derived.add(f'{name}.Title')
        for item in template['items']:
            word = WORDS.get(item['kind'])
            if word and item['text']:
                self.derived.add(f"{name}.{word}.{item['text']}")
                self.derived.add(f"global.{word}.{item['text']}")

    def uses(self, key):
        if key in self.derived or key in self.literals or key in self.words:
            return True
        parts = key.split('.')
        if len(parts) < 2:
            return False
        if parts[0] in self.open_names:
            return True
        if len(parts) == 3 and parts[0] in self.host_names and parts[2] in self.host_words:
            return True
        named = parts[0] in self.literals
        # A screen's tab caption, asked by number for each screen of a host named in the code,
        # and the title of a dialog the code names.
        if named and (key.endswith('.Title') and len(parts) == 2 or
                      len(parts) == 3 and parts[1] == 'Tab' and re.match(r'Screen\d+$', parts[2])):
            return True
        for lits in self.by_file:
            # A lookup built at run time spells the parts as literals of one file, or a
            # literal prefix ending in a dot ("StBar." + key) after the dialog's name.
            if all(p in lits for p in parts):
                return True
            # ... or the dialog's name and its key, the control word given by a helper.
            # A key numbered at run time ("Sort" and 1 to 6) counts by its word.
            last = re.sub(r'\d+$', '', parts[-1])
            if len(parts) == 3 and parts[0] in lits and (parts[2] in lits or last in lits):
                return True
            if parts[0] in lits and '.'.join(parts[1:]) in lits:
                return True
            if parts[0] in lits and any(l.endswith('.') and '.'.join(parts[1:]).startswith(l) for l in lits):
                return True
            if any(l.endswith('.') and len(l) > 1 and key.startswith(l) for l in lits):
                return True
        return False


def resource_words(root, folders):
    words = set()
    for folder in folders:
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for f in os.listdir(path):
            if f.endswith('.txt'):
                words |= set(re.findall(r'[\w.]+', open(os.path.join(path, f), encoding='utf-8').read()))
    return words


def sources(root, folders):
    for folder in folders:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = [d for d in dirs if d not in ('tests', 'testing', 'wx_testing', 'install')]
            for f in files:
                if f.endswith(('.cpp', '.h')):
                    yield os.path.join(base, f)


def host_names(root, folders):
    """Template id -> {(host name, host class, screens)} from the constructors in the code, the
    sources' texts, and the host names whose template is a guess (the class's own constant not
    found where its file declares several)."""
    found = {}
    guessed = set()
    consts = {}
    texts = {}
    for path in sources(root, folders):
        texts[path] = open(path, encoding='utf-8', errors='replace').read()
    for path, text in texts.items():
        stem = os.path.splitext(path)[0]
        local = {}
        for other in (stem + '.h', stem + '.cpp'):
            for name, value in CONSTANT.findall(texts.get(other, '')):
                local.setdefault(name, int(value))
        consts[path] = local
    for path, text in texts.items():
        for m in HOST_CALL.finditer(text):
            cls, name, screens, template = m.groups()
            template = template.split('::')[-1]
            if template.isdigit():
                ident = int(template)
            elif template in consts[path]:
                ident = class_constant(texts, path, text[:m.start()], template)
                if ident is None:
                    ident = consts[path][template]
                    stem = os.path.splitext(path)[0]
                    values = {int(v) for other in (stem + '.h', stem + '.cpp')
                              for n, v in CONSTANT.findall(texts.get(other, '')) if n == template}
                    if len(values) > 1:
                        guessed.add(name)
            else:
                continue
            found.setdefault(ident, set()).add((name, cls, int(screens) if screens else 0))
    return found, texts, guessed


def class_constant(texts, path, before, constant):
    """The constant as the class of the constructor before the call declares it in its header
    (a header may declare several classes, each with its own kTemplate)."""
    owner = re.findall(r'\b(\w+)::\1\s*\(', before)
    if not owner:
        return None
    header = texts.get(os.path.splitext(path)[0] + '.h', '') + texts.get(path, '')
    at = re.search(r'\b(?:class|struct)\s+' + owner[-1] + r'\b[^;]', header)
    if not at:
        return None
    m = re.compile(r'\b' + constant + r'\s*=\s*(\d+\b|(\w+)::(\w+))').search(header, at.end())
    if not m:
        return None
    if m.group(2):
        # The template of another class ("LoanRenew::kTemplate"), declared in a header of the
        # same folder.
        other = re.compile(r'\b(?:class|struct)\s+' + m.group(2) + r'\b[^;]')
        for name, text in texts.items():
            if name.endswith('.h') and os.path.dirname(name) == os.path.dirname(path):
                at = other.search(text)
                n = at and re.compile(r'\b' + m.group(3) + r'\s*=\s*(\d+)\b').search(text, at.end())
                if n:
                    return int(n.group(1))
        return None
    return int(m.group(1))


def caption(texts, name, word, key):
    for k in (f'{name}.{word}.{key}', f'global.{word}.{key}'):
        if k in texts:
            return texts[k], k
    return None, None


def audit(root, font, listing):
    common_templates = read_templates(os.path.join(root, COMMON_RESOURCES, 'dialogs.txt'))
    common_texts = read_window_dat(os.path.join(root, INSTALL, 'vembacom/tab/eng/window.dat'))
    findings = []
    walked = {}
    usages = {}
    for program, (resources, folder, code) in PROGRAMS.items():
        templates = dict(common_templates)
        if resources:
            templates.update(read_templates(os.path.join(root, resources, 'dialogs.txt')))
        texts = dict(common_texts)
        if folder:
            own = read_window_dat(os.path.join(root, INSTALL, folder, 'tab/eng/window.dat'))
            texts = dict(common_texts, **own)
        hosts, code_texts, guessed = host_names(root, code)
        usage = Usage(code_texts, resource_words(root, [COMMON_RESOURCES] + ([resources] if resources else [])))
        usages[program] = (usage, folder)
        screens = 0
        for ident in sorted(hosts):
            if ident not in templates:
                continue
            t = templates[ident]
            for name, cls, tabs in sorted(hosts[ident]):
                usage.add_screen(name, t, name not in guessed)
                screens += 1
                screen = f'{ident} {name}'
                if listing:
                    print(f'{program}: screen {screen}')
                findings.extend(audit_screen(program, screen, name, cls, tabs, t, texts, font))
        for path, text in code_texts.items():
            for m in TEXT_CALL.finditer(text):
                if m.group(1):
                    a, b, c = m.group(2), m.group(3), m.group(4)
                else:
                    a, b, c = m.group(6), m.group(7), ''
                key = f'{a}.{b}.{c}' if c else f'{a}.{b}'
                glob = f'global.{b}.{c}' if c else f'global.{b}'
                if key not in texts and glob not in texts:
                    rel = os.path.relpath(path, root)
                    findings.append((program, 'code', rel, 'ids', f'window.dat has no {key}'))
        walked[program] = screens
    findings.extend(unused_entries(root, usages))
    return findings, walked


def unused_entries(root, usages):
    """The entries of each program's English text files, and of the common ones, that nothing
    asks for and the kept table does not list."""
    kept = read_kept(root)
    out = []
    files = [(program, folder, [usage]) for program, (usage, folder) in usages.items() if folder]
    files.append(('common', 'vembacom', [u for u, _ in usages.values()]))
    for program, folder, users in files:
        for kind in TEXT_FILES:
            rel = f'{INSTALL}/{folder}/tab/eng/{kind}'
            for key in entry_keys(os.path.join(root, rel), kind):
                if any(u.uses(key) for u in users) or kept_reason(kept, program, key):
                    continue
                parts = key.split('.')
                offscreen = len(parts) == 3 and parts[1] in WORDS.values() and \
                    any(parts[0] in u.screens for u in users)
                what = 'a caption of no control on its screens' if offscreen else 'nothing asks for this entry'
                out.append((program, rel.split('/install/')[1], key, 'unused', what))
    return out


def audit_screen(program, screen, name, cls, tabs, t, texts, font):
    out = []
    dialog = cls in ('ABaseDialog', 'AScreenDialog', 'AScrollDialog', 'ABaseFormDlg', 'AskDialogBase')
    if dialog and f'{name}.Title' not in texts:
        out.append((program, screen, 'title', 'text', f'no title {name}.Title'))
    for n in range(tabs if cls == 'AScreenDialog' else 0):
        if abs(tabs) > 1 and caption(texts, name, 'Tab', f'Screen{n}')[0] in (None, ''):
            out.append((program, screen, f'tab {n}', 'text', f'no caption {name}.Tab.Screen{n}'))
    width, height = t['w'] * PX_X, t['h'] * PX_Y
    shown = []
    for item in t['items']:
        word = WORDS.get(item['kind'])
        control = f"{item['kind']} {item['id']}"
        # A combo's template height holds its drop-down list; closed it is one line high.
        h = min(item['h'], COMBO_CLOSED) if item['kind'] == 'COMBO' else item['h']
        rect = (item['x'] * PX_X, item['y'] * PX_Y, (item['x'] + item['w']) * PX_X,
                (item['y'] + h) * PX_Y)
        hidden = 'HIDDEN' in item['styles'] or item['w'] <= 2 or item['h'] <= 2
        if not hidden and (rect[0] < 0 or rect[1] < 0 or rect[2] > width + 0.5 or rect[3] > height + 0.5):
            out.append((program, screen, control, 'layout', 'outside the client area'))
        text = item['text']
        if word and text:
            shown_text, entry = caption(texts, name, word, text)
            if entry is None:
                out.append((program, screen, control, 'text',
                            f'Unable to Find Id {name}.{word}.{text}'))
                continue
            if shown_text == '':
                out.append((program, screen, control, 'text', f'empty caption {entry}'))
                continue
            if shown_text == text and INTERNAL.match(text):
                out.append((program, screen, control, 'text', f'internal name {text}'))
            text = shown_text
        if word and text and not hidden:
            need = measure(font, item['kind'], text.replace('&&', '\0').replace('&', '').replace('\0', '&'))
            avail = rect[2] - rect[0]
            lines = max(1, int((rect[3] - rect[1]) // LINE_HEIGHT)) if item['kind'] == 'STATIC' else 1
            if not fits(font, need, text, avail, lines):
                out.append((program, screen, control, 'layout',
                            f'"{text}" needs {need:.0f} px, has {avail:.0f}'))
        if word in ('Static', 'Btn', 'Check', 'Radio') and not hidden:
            shown.append((control, rect))
    # A tab strip's screens, and those of a form of several screens (which adds its strip at
    # run time), lie over each other; the program walks audit such a form screen by screen.
    screened = cls == 'AScreenDialog' and abs(tabs) > 1
    if not screened and not any(i['kind'] == 'TAB' for i in t['items']):
        for i in range(len(shown)):
            for j in range(i + 1, len(shown)):
                a, b = shown[i][1], shown[j][1]
                if a[0] < b[2] - 0.5 and b[0] < a[2] - 0.5 and a[1] < b[3] - 0.5 and b[1] < a[3] - 0.5:
                    out.append((program, screen, shown[i][0], 'layout', f'overlaps {shown[j][0]}'))
    return out


def measure(font, kind, text):
    w = font.width(text.split('\\n')[0])
    if kind == 'BUTTON':
        return w + 12      # the button's frame and padding
    if kind in ('CHECK', 'RADIO'):
        return w + 22      # the box and its gap
    return w


def fits(font, need, text, avail, lines):
    if need <= avail:
        return True
    if lines < 2:
        return False
    used, row = 1, 0.0
    space = font.width(' ')
    for word in text.split():
        w = font.width(word)
        if w > avail:
            return False
        if row and row + space + w > avail:
            used, row = used + 1, w
        else:
            row = row + space + w if row else w
    return used <= lines


def main(argv):
    root = argv[1]
    font_path = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
    if '--font' in argv:
        font_path = argv[argv.index('--font') + 1]
    font = Font(font_path)
    findings, walked = audit(root, font, '--list' in argv)
    exceptions = read_exceptions(root)
    open_ones = []
    by_kind = {}
    for f in findings:
        program, screen, control, kind, what = f
        reason = exceptions.get((program, screen, control, kind)) or \
            exceptions.get(('*', screen, control, kind))
        by_kind[kind] = by_kind.get(kind, 0) + 1
        if reason is None:
            open_ones.append(f)
        print(f'{program} | {screen} | {control} | {kind}: {what}' + (f' [kept: {reason}]' if reason else ''))
    for program, n in walked.items():
        print(f'{program}: {n} screens walked')
    print('findings by kind: ' + ', '.join(f'{k} {v}' for k, v in sorted(by_kind.items())))
    print(f'{len(findings)} findings, {len(open_ones)} outside the exceptions')
    return 1 if open_ones else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
