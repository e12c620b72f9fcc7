#!/usr/bin/env python3
"""Generates the state hub from DeviceManager.table.

Usage: gen_devicemanager.py TABLE OUTDIR

Writes into OUTDIR:
  DeviceManagerAbstractClass.h  the contract class, in table order
  ManagerClass.h                the implementation's class, same order
  ManagerProperties.cpp         the implementation's regular properties
  HubPropertyCases.h            every property as a test case

The table's own header explains the rows.
"""

import os
import re
import sys


class TableError(Exception):
    pass


# ------------------------------------------------------------------ parsing

def split_params(text):
    params, depth, cur = [], 0, ''
    for ch in text:
        if ch in '<(':
            depth += 1
        elif ch in '>)':
            depth -= 1
        if ch == ',' and depth == 0:
            params.append(cur)
            cur = ''
        else:
            cur += ch
    if cur.strip():
        params.append(cur)
    out = []
    for p in params:
        p = p.strip()
        m = re.match(r'^(.*?)\s*\b(\w+)$', p)
        if not m or not m.group(1):
            raise TableError('parameter without a name: %r' % p)
        out.append((m.group(1).strip(), m.group(2)))
    return out


class Func:
    def __init__(self, text, default_ret='void'):
        m = re.match(r'^\s*(?:(.*?)\s+)?(\w+)\s*\((.*)\)\s*(const)?\s*$', text)
        if not m:
            raise TableError('not a function: %r' % text)
        self.ret = (m.group(1) or default_ret).strip()
        self.name = m.group(2)
        self.params = split_params(m.group(3))
        self.const = bool(m.group(4))

    def params_text(self):
        return ', '.join('%s %s' % (t, n)
                         for t, n in self.params)

    def decl(self):
        return '%s %s(%s)%s' % (self.ret, self.name, self.params_text(),
                                ' const' if self.const else '')

    def args(self):
        return ', '.join(n for _, n in self.params)

    def normalized(self):
        return '%s(%s)' % (self.name, ','.join(t for t, _ in self.params))


def fields(line):
    return [f.strip() for f in line.split('|')]


def opt(text):
    return None if text in ('', '-') else text


class Row:
    pass


def parse(path):
    rows, expect = [], None
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.split('#', 1)[0].rstrip()
            if not line.strip():
                continue
            try:
                rows_or_expect = parse_row(fields(line))
            except TableError as e:
                raise TableError('%s:%d: %s' % (path, number, e))
            if rows_or_expect[0] == 'expect':
                expect = rows_or_expect[1]
            else:
                r = rows_or_expect[1]
                r.line = number
                rows.append(r)
    return rows, expect


def parse_row(f):
    kind = f[0]
    r = Row()
    r.kind = kind
    if kind == 'expect':
        return ('expect', [int(x) for x in f[1:5]])
    if kind == 'raw':
        r.text = f[1]
    elif kind == 'member':
        r.type, r.name, r.init = f[1], f[2], opt(f[3])
        m = re.match(r'^(\w+)(?:\[(\d+)\]|\((\d+)\))?$', r.name)
        if not m:
            raise TableError('bad member name %r' % r.name)
        r.ident, r.array, r.vector = m.group(1), m.group(2), m.group(3)
    elif kind == 'sig':
        r.func = Func(f[1])
    elif kind == 'decl':
        r.section = f[1]
        if r.section not in ('slot', 'bslot', 'vslot', 'func', 'vfunc', 'bfunc'):
            raise TableError('unknown decl kind %r' % r.section)
        r.func = Func(f[2])
    elif kind == 'relay':
        r.section = f[1]
        if r.section not in ('slot', 'bslot', 'vslot'):
            raise TableError('unknown relay kind %r' % r.section)
        r.func = Func(f[2])
        r.signal = Func(f[3])
    elif kind == 'prop':
        parse_prop(r, f)
    elif kind == 'mdecl':
        r.section, r.text = f[1], f[2]
        if r.section not in ('public', 'signals', 'slots', 'private'):
            raise TableError('unknown mdecl section %r' % r.section)
    else:
        raise TableError('unknown row kind %r' % kind)
    return ('row', r)


def parse_prop(r, f):
    if len(f) not in (11, 12):
        raise TableError('a prop row has 11 or 12 fields')
    r.where = f[1]
    if r.where not in ('M', 'C', 'Cf', 'Cv'):
        raise TableError('unknown prop place %r' % r.where)
    r.setter = Func(f[2])
    r.getter = Func(f[3]) if opt(f[3]) else None
    r.signal = Func(f[4]) if opt(f[4]) else None
    if not r.setter.params:
        raise TableError('a setter takes a value')
    r.vtype, r.vname = r.setter.params[-1]
    r.selectors = r.setter.params[:-1]
    lims = [x.strip() for x in f[5].split(',')] if opt(f[5]) else []
    if len(lims) != len(r.selectors):
        raise TableError('%s: one limit per selector' % r.setter.name)
    r.limits = []
    for lim in lims:
        if lim == '*':
            r.limits.append(('carried', None))
        elif lim.startswith('@'):
            r.limits.append(('indexed', lim[1:]))
        elif lim.startswith('<'):
            r.limits.append(('checked', lim[1:]))
        else:
            raise TableError('bad limit %r' % lim)
    r.default = opt(f[6])
    r.bound = parse_bound(opt(f[7]))
    r.compare = f[8]
    if r.compare not in ('exact', 'rel', 'none', 'rawrel'):
        raise TableError('unknown compare %r' % r.compare)
    r.oor = opt(f[9])
    r.store = f[10]
    r.hooks = {}
    if len(f) > 11 and opt(f[11]):
        for h in f[11].split(','):
            k, v = h.strip().split('=')
            if k not in ('before', 'stored'):
                raise TableError('unknown hook %r' % k)
            r.hooks[k] = v
    if r.where == 'M':
        if r.getter is None:
            raise TableError('%s: a managed property has a getter' % r.setter.name)
        if any(k == 'indexed' for k, _ in r.limits) and r.store == 'none':
            raise TableError('%s: nothing stored to index' % r.setter.name)
    else:
        if any(k == 'indexed' for k, _ in r.limits):
            raise TableError('%s: a cached property checks its limits' % r.setter.name)
        if r.bound or r.compare == 'rawrel' or r.hooks:
            raise TableError('%s: a cached property stores the value as given'
                             % r.setter.name)
    if r.compare in ('rel', 'rawrel') and r.vtype != 'double':
        raise TableError('%s: relative comparison needs a double' % r.setter.name)
    if r.bound and r.bound[0] == 'clamp' and r.vtype != 'double':
        raise TableError('%s: clamp is for doubles' % r.setter.name)


def parse_bound(text):
    if text is None:
        return None
    m = re.match(r'^(clamp|below|within|count)\((.*)\)$', text)
    if not m:
        raise TableError('bad bound %r' % text)
    args = [a.strip() for a in m.group(2).split(',')]
    return (m.group(1), args)


# ----------------------------------------------------------------- helpers

def inside(expr):
    """An expression on the hub 'h', as written inside the class."""
    return re.sub(r'\bh\.', '', expr)


def literal_value(text):
    """The numeric value of a C++ literal, for the test cases."""
    if text in ('true', 'false'):
        return '1.0' if text == 'true' else '0.0'
    if text in ('nullptr',):
        return '0.0'
    try:
        float(text)
    except ValueError:
        raise TableError('not a number: %r' % text)
    return repr(float(text))


def zero_of(ctype):
    return 'false' if ctype == 'bool' else ('0.0' if ctype in ('double', 'float') else '0')


def cast(ctype, expr):
    if ctype == 'bool':
        return expr
    return '%s(%s)' % (ctype, expr)


INDENT = '    '


class Store:
    """Manager's store of one property: its C++ type and how it is built."""

    def __init__(self, prop):
        shape = prop.store
        self.stype = prop.vtype
        if ':' in shape:
            shape, self.stype = shape.split(':')
        self.shape = shape
        self.name = 'm_' + prop.getter.name
        self.default = prop.default
        if shape in ('single', 'single!', 'none'):
            self.dims_ctor = self.dims_trx = []
        elif shape == '1>10':
            self.dims_ctor, self.dims_trx = ['1'], ['10']
        elif shape == 'T~':
            self.dims_ctor = self.dims_trx = ['T']
        else:
            parts = shape.split(',')
            for p in parts:
                if p not in ('T', 'R', 'X', 'B') and not p.isdigit():
                    raise TableError('bad store %r' % prop.store)
            self.dims_ctor = self.dims_trx = parts
        self.vector = shape not in ('single', 'single!', 'none')
        self.keep = shape == 'T~'
        indexed = sum(1 for k, _ in prop.limits if k == 'indexed')
        if self.vector and indexed != len(self.dims_ctor):
            raise TableError('%s: %d indexed selectors for %d dimensions'
                             % (prop.setter.name, indexed, len(self.dims_ctor)))

    def ctype(self):
        t = self.stype
        for _ in self.dims_ctor if self.vector else []:
            t = 'QVector<%s>' % (t + ' ' if t.endswith('>') else t)
        return t

    def dim_code(self, d, cause):
        if d == 'T':
            return 'm_tranceivers'
        if d == 'B':
            return 'm_bands'
        if d == 'X':
            return 'm_extCtrlBitCount'
        if d == 'R':
            # the line tables keep no rows while there is no transceiver
            return '(m_tranceivers ? m_bands : 0u)' if cause == 'trx' else 'm_bands'
        return d

    def make(self, dims, cause):
        value = self.default
        t = self.stype
        for d in reversed(dims):
            inner = t
            t = 'QVector<%s>' % (inner + ' ' if inner.endswith('>') else inner)
            size = self.dim_code(d, cause)
            value = '%s(%s, %s)' % (t, size if size.isdigit() else 'int(%s)' % size, value)
        return value

    def rebuilt_by(self, cause):
        if not self.vector:
            return cause == 'trx' and self.shape == 'single!'
        dims = set(self.dims_ctor)
        if cause == 'trx':
            return True
        if cause == 'bands':
            return bool(dims & {'B', 'R'})
        if cause == 'bits':
            return 'X' in dims
        return False


# -------------------------------------------------------------- generation

class Sections:
    """Writes declarations in order, switching access sections as needed."""

    def __init__(self, out):
        self.out = out
        self.current = None

    def put(self, section, text):
        if section != self.current:
            self.out.append('')
            self.out.append({'public': 'public:', 'slots': 'public slots:',
                             'signals': 'signals:', 'private': 'private:'}[section])
            self.current = section
        for line in text.split('\n'):
            self.out.append((INDENT + line) if line else '')


def cached_setter(prop):
    """Inline body of a setter whose value the contract caches."""
    sel = prop.selectors
    held = prop.store
    body = []
    for (ptype, pname), (kind, lim) in zip(sel, prop.limits):
        if kind == 'checked':
            body.append('if (!(uint(%s) < uint(%s)))' % (pname, inside(lim)))
            body.append(INDENT + 'return;')
    v = prop.vname
    if prop.compare == 'exact':
        body.append('if (%s == %s)' % (held, v))
        body.append(INDENT + 'return;')
    elif prop.compare == 'rel':
        body.append('if (StateHub::relativeEqual(%s, %s))' % (held, v))
        body.append(INDENT + 'return;')
    body.append('%s = %s;' % (held, v))
    if prop.signal:
        body.append('emit %s(%s);' % (prop.signal.name, signal_args(prop, held)))
    return body


def signal_args(prop, held, stype=None):
    args = [n for _, n in prop.selectors]
    vtype = prop.signal.params[-1][0]
    args.append(cast(vtype, held) if vtype != (stype or prop.vtype) else held)
    if len(prop.signal.params) != len(args):
        raise TableError('%s: the signal carries the selectors and the value'
                         % prop.signal.name)
    return ', '.join(args)


def cached_getter(prop):
    body = []
    for (kind, lim), (ptype, pname) in zip(prop.limits, prop.getter.params):
        if kind == 'checked':
            body.append('if (!(uint(%s) < uint(%s)))' % (pname, inside(lim)))
            body.append(INDENT + 'return %s;' % (prop.oor or zero_of(prop.getter.ret)))
    held = prop.store
    for (_, sname), (_, gname) in zip(prop.selectors, prop.getter.params):
        held = re.sub(r'\b%s\b' % sname, gname, held)
    body.append('return %s;' % held)
    return body


def inline(decl, body, virtual=False):
    text = ('virtual ' if virtual else '') + decl + '\n{\n'
    text += ''.join(INDENT + b + '\n' for b in body)
    return text + '}'


def gen_contract(rows):
    out = []
    out.append('#pragma once')
    out.append('')
    out.append('// Generated by gen_devicemanager.py from DeviceManager.table: edit the')
    out.append('// table, not this file. Included by DeviceManagerAbstract.h.')
    out.append('')
    out.append('#include "hub/StateHub.h"')
    out.append('')
    out.append('class TARVOS_CONTRACT_EXPORT DeviceManagerAbstract : public QObject')
    out.append('{')
    out.append(INDENT + 'Q_OBJECT')
    s = Sections(out)
    s.current = 'private'
    for r in rows:
        if r.kind == 'raw':
            s.put('public', r.text)
    s.put('public', 'explicit DeviceManagerAbstract(QObject* parent = nullptr);\n'
                    '~DeviceManagerAbstract() override;')

    # every signal first, in table order
    for r in rows:
        f = None
        if r.kind == 'sig':
            f = r.func
        elif r.kind == 'relay':
            f = r.signal
        elif r.kind == 'prop' and r.signal:
            f = r.signal
        if f:
            s.put('signals', f.decl() + ';')

    for r in rows:
        if r.kind == 'decl':
            d = r.func.decl()
            sec = 'slots' if r.section in ('slot', 'bslot', 'vslot') else 'public'
            if r.section in ('vslot', 'vfunc'):
                s.put(sec, 'virtual %s = 0;' % d)
            elif r.section in ('bslot', 'bfunc'):
                s.put(sec, 'virtual %s;' % d)
            else:
                s.put(sec, d + ';')
        elif r.kind == 'relay':
            d = r.func.decl()
            if r.section == 'vslot':
                s.put('slots', 'virtual %s = 0;' % d)
            else:
                s.put('slots', inline(d, ['emit %s(%s);' % (r.signal.name, r.func.args())],
                                      virtual=(r.section == 'bslot')))
        elif r.kind == 'prop':
            if r.where == 'M':
                s.put('slots', 'virtual %s = 0;' % r.setter.decl())
                s.put('slots', 'virtual %s = 0;' % r.getter.decl())
            else:
                sec = 'public' if r.where == 'Cf' else 'slots'
                s.put(sec, inline(r.setter.decl(), cached_setter(r), virtual=(r.where == 'Cv')))
                if r.getter:
                    s.put(sec, inline(r.getter.decl(), cached_getter(r)))

    # the data members, in their own order
    s.current = None
    s.put('public', '// The data members are part of the contract too: plug-ins read them\n'
                    '// directly, so their order and types must not change.')
    for r in rows:
        if r.kind != 'member':
            continue
        if r.array:
            init = '' if r.init is None else ' = {%s}' % ', '.join([r.init] * int(r.array))
            s.put('public', '%s %s[%s]%s;' % (r.type, r.ident, r.array, init))
        elif r.vector:
            s.put('public', '%s %s = %s(%s, %s);' % (r.type, r.ident, r.type, r.vector,
                                                      r.init or '{}'))
        else:
            init = '' if r.init is None else ' = %s' % r.init
            s.put('public', '%s %s%s;' % (r.type, r.ident, init))
    out.append('};')
    return '\n'.join(out) + '\n'


def manager_overrides(rows):
    """(section, declaration) of every override, in table order."""
    out = []
    for r in rows:
        if r.kind == 'decl' and r.section in ('vslot', 'vfunc'):
            out.append(('slots' if r.section == 'vslot' else 'public', r.func.decl()))
        elif r.kind == 'relay' and r.section == 'vslot':
            out.append(('slots', r.func.decl()))
        elif r.kind == 'prop' and r.where == 'M':
            out.append(('slots', r.setter.decl()))
            out.append(('slots', r.getter.decl()))
    return out


def gen_manager_class(rows):
    out = []
    out.append('#pragma once')
    out.append('')
    out.append('// Generated by gen_devicemanager.py from DeviceManager.table: edit the')
    out.append('// table, not this file. Included by Manager.h.')
    out.append('')
    out.append('#include "ManagerTypes.h"')
    out.append('')
    out.append('class Manager : public DeviceManagerAbstract')
    out.append('{')
    out.append(INDENT + 'Q_OBJECT')
    s = Sections(out)
    s.current = 'private'
    for r in rows:
        if r.kind == 'mdecl' and r.section == 'public':
            s.put('public', r.text)
    for r in rows:
        if r.kind == 'mdecl' and r.section == 'signals':
            s.put('signals', r.text)
    for r in rows:
        if r.kind == 'mdecl' and r.section == 'slots':
            s.put('slots', r.text)
    # The overrides stay plain members: the contract's meta-object already
    # makes them slots, so Manager adds only its own signal and slot.
    s.put('public', '// The contract\'s operations, in the contract\'s order.')
    for _, d in manager_overrides(rows):
        s.put('public', d + ' override;')
    for r in rows:
        if r.kind == 'mdecl' and r.section == 'private':
            s.put('private', r.text)
    s.put('private', '// Builds every store of a property at construction; the others rebuild\n'
                     '// what setTranceivers, setBands and setExtCtrlBitCount reset.\n'
                     'void buildStores();\n'
                     'void rebuildStoresForTranceivers();\n'
                     'void rebuildStoresForBands();\n'
                     'void rebuildStoresForBitCount();')
    for r in rows:
        if r.kind == 'prop' and r.where == 'M' and r.store != 'none':
            st = Store(r)
            if st.vector:
                s.put('private', '%s %s;' % (st.ctype(), st.name))
            else:
                s.put('private', '%s %s = %s;' % (st.stype, st.name, r.default))
    out.append('};')
    return '\n'.join(out) + '\n'


def manager_setter(r):
    st = Store(r)
    f = r.setter
    body = []
    if 'before' in r.hooks:
        body.append('%s(%s);' % (r.hooks['before'], f.args()))
    held = st.name
    for (ptype, pname), (kind, lim) in zip(r.selectors, r.limits):
        if kind == 'indexed':
            body.append('if (%s >= uint(%s.size()))' % (cast('uint', pname) if ptype != 'uint'
                                                        else pname, held))
            body.append(INDENT + 'return;')
            held = '%s[%s]' % (held, pname)
        elif kind == 'checked':
            body.append('if (!(uint(%s) < uint(%s)))' % (pname, inside(lim)))
            body.append(INDENT + 'return;')
    v = r.vname
    bound_lines = []
    if r.bound:
        kind, args = r.bound
        if kind == 'clamp':
            bound_lines.append('%s = StateHub::bounded(%s, %r, %r);'
                               % (v, v, float(args[0]), float(args[1])))
        elif kind == 'below':
            body.append('if (!(%s < %s(%s)))' % (v, r.vtype, inside(args[0])))
            body.append(INDENT + 'return;')
        elif kind == 'within':
            body.append('if (%s < %s(%s) || %s > %s(%s))' % (v, r.vtype, args[0], v, r.vtype,
                                                            inside(args[1])))
            body.append(INDENT + 'return;')
        elif kind == 'count':
            # the last of the entries: an index one past the end is not a position
            body.append('{')
            body.append(INDENT + 'const uint entries = uint(%s);' % inside(args[0]))
            body.append(INDENT + 'const uint last = entries ? entries - 1 : 0u;')
            body.append(INDENT + 'if (%s > last)' % v)
            body.append(INDENT * 2 + '%s = last;' % v)
            body.append('}')
    if r.store == 'none':
        body += bound_lines
        if r.signal:
            body.append('emit %s(%s);' % (r.signal.name, ', '.join(n for _, n in f.params)))
        return body
    newval = cast(st.stype, v) if st.stype != r.vtype else v
    if r.compare == 'rawrel':
        body.append('if (StateHub::relativeEqual(%s, %s))' % (held, v))
        body.append(INDENT + 'return;')
        body += bound_lines
    else:
        body += bound_lines
        if r.compare == 'exact':
            body.append('if (%s == %s)' % (held, newval))
            body.append(INDENT + 'return;')
        elif r.compare == 'rel':
            body.append('if (StateHub::relativeEqual(%s, %s))' % (held, v))
            body.append(INDENT + 'return;')
    body.append('%s = %s;' % (held, newval))
    if 'stored' in r.hooks:
        body.append('%s(%s);' % (r.hooks['stored'], f.args()))
    if r.signal:
        body.append('emit %s(%s);' % (r.signal.name, signal_args(r, held, st.stype)))
    return body


def manager_getter(r):
    g = r.getter
    oor = r.oor or zero_of(g.ret)
    body = []
    if r.store == 'none':
        for _, n in g.params:
            body.append('Q_UNUSED(%s)' % n)
        body.append('return %s;' % oor)
        return body
    st = Store(r)
    held = st.name
    for (kind, lim), (ptype, pname) in zip(r.limits, g.params):
        if kind == 'indexed':
            body.append('if (%s >= uint(%s.size()))' % (cast('uint', pname) if ptype != 'uint'
                                                        else pname, held))
            body.append(INDENT + 'return %s;' % oor)
            held = '%s[%s]' % (held, pname)
        elif kind == 'checked':
            body.append('if (!(uint(%s) < uint(%s)))' % (pname, inside(lim)))
            body.append(INDENT + 'return %s;' % oor)
        else:
            body.append('Q_UNUSED(%s)' % pname)
    body.append('return %s;' % (cast(g.ret, held) if g.ret != st.stype else held))
    return body


def definition(cls, f, body):
    text = '%s %s::%s(%s)%s\n{\n' % (f.ret, cls, f.name, f.params_text(),
                                     ' const' if f.const else '')
    text += ''.join(INDENT + b + '\n' for b in body)
    return text + '}\n'


def gen_manager_cpp(rows):
    out = ['// Generated by gen_devicemanager.py from DeviceManager.table: edit the',
           '// table, not this file.',
           '',
           '#include "Manager.h"',
           '']
    props = [r for r in rows if r.kind == 'prop' and r.where == 'M']
    for cause, fname in (('ctor', 'buildStores'), ('trx', 'rebuildStoresForTranceivers'),
                         ('bands', 'rebuildStoresForBands'), ('bits', 'rebuildStoresForBitCount')):
        body = []
        for r in props:
            if r.store == 'none':
                continue
            st = Store(r)
            if cause == 'ctor':
                if st.vector:
                    body.append('%s = %s;' % (st.name, st.make(st.dims_ctor, cause)))
                continue
            if not st.rebuilt_by(cause):
                continue
            if not st.vector:
                body.append('%s = %s;' % (st.name, r.default))
            elif st.keep and cause == 'trx':
                # existing entries keep their values, new ones start at the default
                body.append('{')
                body.append(INDENT + 'const int kept = %s.size();' % st.name)
                body.append(INDENT + '%s.resize(int(m_tranceivers));' % st.name)
                body.append(INDENT + 'for (int i = kept; i < int(m_tranceivers); ++i)')
                body.append(INDENT * 2 + '%s[i] = %s;' % (st.name, r.default))
                body.append('}')
            else:
                dims = st.dims_trx if cause == 'trx' else st.dims_ctor
                body.append('%s = %s;' % (st.name, st.make(dims, cause)))
        out.append(definition('Manager', Func('void %s()' % fname), body))
    for r in rows:
        if r.kind == 'prop' and r.where == 'M':
            out.append(definition('Manager', r.setter, manager_setter(r)))
            out.append(definition('Manager', r.getter, manager_getter(r)))
        elif r.kind == 'relay' and r.section == 'vslot':
            out.append(definition('Manager', r.func,
                                  ['emit %s(%s);' % (r.signal.name, r.func.args())]))
    return '\n'.join(out)


def member_defaults(rows):
    return {r.ident: r.init for r in rows if r.kind == 'member'}


CASE_TYPES = """\
enum class ValueType { Bool, Int, UInt, Double };
// How a selector is checked: against the size of the store (Indexed), against
// a limit (Checked), or not at all, only carried into the signal (Carried).
enum class SelectorKind { None, Indexed, Checked, Carried };
enum class Bound { None, Clamp, Below, Within, Count };
enum class Compare { Exact, Relative, None, RelativeToInput };
// What setTranceivers does to a value: keeps it, puts it back to the default,
// or keeps it for the transceivers that remain.
enum class Reset { Keep, Default, KeepExisting };

struct Selector
{
    SelectorKind kind;
    uint (*limit)(DeviceManagerAbstract& h); // valid values are below it
};

struct Property
{
    const char* setter;
    const char* signal;   // normalised signature, or null when it announces nothing
    bool managed;         // implemented by Manager rather than cached by the contract
    bool stored;          // false: announced on every call, the getter keeps its answer
    ValueType type;
    int selectorCount;
    Selector selectors[3];
    double initial;
    Bound bound;
    double low, high;     // Clamp: both; Within: low
    double (*limit)(DeviceManagerAbstract& h); // Below, Within (high), Count
    Compare compare;
    bool hasGetter;       // else get() reads the member
    double outOfRange;    // the getter's answer for a selector out of range
    Reset reset;
    void (*set)(DeviceManagerAbstract& h, const uint* selectors, double value);
    double (*get)(DeviceManagerAbstract& h, const uint* selectors);
};
"""


def gen_cases(rows):
    members = member_defaults(rows)
    out = ['#pragma once',
           '',
           '// Generated by gen_devicemanager.py from DeviceManager.table: every',
           '// property of the state hub as a test case.',
           '',
           '#include "DeviceManagerAbstract.h"',
           '',
           'namespace HubCases {',
           '',
           CASE_TYPES,
           'static const Property properties[] = {']
    for r in rows:
        if r.kind != 'prop':
            continue
        if r.default is not None:
            default = literal_value(r.default)
        else:
            ident = re.match(r'^(\w+)', r.store).group(1)
            if members.get(ident) is None:
                raise TableError('%s: no initial value' % r.setter.name)
            default = literal_value(members[ident])
        vt = {'bool': 'Bool', 'int': 'Int', 'uint': 'UInt', 'double': 'Double'}.get(r.vtype)
        if vt is None:
            raise TableError('%s: no test type for %s' % (r.setter.name, r.vtype))
        sels = []
        for (ptype, pname), (kind, lim) in zip(r.selectors, r.limits):
            k = {'indexed': 'Indexed', 'checked': 'Checked', 'carried': 'Carried'}[kind]
            fn = 'nullptr' if lim is None else \
                '[](DeviceManagerAbstract& h) { Q_UNUSED(h) return uint(%s); }' % lim
            sels.append('{SelectorKind::%s, %s}' % (k, fn))
        while len(sels) < 3:
            sels.append('{SelectorKind::None, nullptr}')
        bkind, lo, hi, blim = 'None', '0.0', '0.0', 'nullptr'
        if r.bound:
            kind, args = r.bound
            bkind = kind.capitalize()
            if kind == 'clamp':
                lo, hi = repr(float(args[0])), repr(float(args[1]))
            elif kind == 'within':
                lo = repr(float(args[0]))
                blim = '[](DeviceManagerAbstract& h) { Q_UNUSED(h) return double(%s); }' % args[1]
            else:
                blim = '[](DeviceManagerAbstract& h) { Q_UNUSED(h) return double(%s); }' % args[0]
        cmp = {'exact': 'Exact', 'rel': 'Relative', 'none': 'None',
               'rawrel': 'RelativeToInput'}[r.compare]
        if r.where == 'M':
            shape = r.store.split(':')[0]
            reset = 'Keep'
            if shape not in ('single', 'none'):
                reset = 'KeepExisting' if shape == 'T~' else 'Default'
        else:
            reset = 'Keep'
        sargs = ['%s(s[%d])' % (t, i) for i, (t, _) in enumerate(r.selectors)]
        vexpr = '(v != 0.0)' if r.vtype == 'bool' else '%s(v)' % r.vtype
        setter = '[](DeviceManagerAbstract& h, const uint* s, double v) { Q_UNUSED(s) h.%s(%s); }' \
            % (r.setter.name, ', '.join(sargs + [vexpr]))
        if r.getter:
            gargs = ['%s(s[%d])' % (t, i) for i, (t, _) in enumerate(r.getter.params)]
            getter = '[](DeviceManagerAbstract& h, const uint* s) { Q_UNUSED(s) return double(h.%s(%s)); }' \
                % (r.getter.name, ', '.join(gargs))
        else:
            held = r.store
            for i, (_, n) in enumerate(r.selectors):
                held = re.sub(r'\b%s\b' % n, 's[%d]' % i, held)
            getter = '[](DeviceManagerAbstract& h, const uint* s) { Q_UNUSED(s) return double(h.%s); }' \
                % held
        oor = literal_value(r.oor) if r.oor else '0.0'
        out.append('    {"%s", %s, %s, %s, ValueType::%s, %d, {%s}, %s, Bound::%s, %s, %s, %s,' % (
            r.setter.name,
            '"%s"' % r.signal.normalized() if r.signal else 'nullptr',
            'true' if r.where == 'M' else 'false', 'false' if r.store == 'none' else 'true',
            vt, len(r.selectors), ', '.join(sels),
            default, bkind, lo, hi, blim))
        out.append('     Compare::%s, %s, %s, Reset::%s,' % (cmp, 'true' if r.getter else 'false',
                                                          oor, reset))
        out.append('     %s,' % setter)
        out.append('     %s},' % getter)
    out.append('};')
    out.append('')
    out.append('} // namespace HubCases')
    return '\n'.join(out) + '\n'


def count(rows):
    virtual = bodies = slots = signals = 0
    for r in rows:
        if r.kind == 'sig':
            signals += 1
        elif r.kind == 'decl':
            if r.section in ('vslot', 'vfunc', 'bslot', 'bfunc'):
                virtual += 1
                bodies += r.section in ('bslot', 'bfunc')
            elif r.section == 'slot':
                slots += 1
        elif r.kind == 'relay':
            signals += 1
            if r.section == 'slot':
                slots += 1
            else:
                virtual += 1
                bodies += r.section == 'bslot'
        elif r.kind == 'prop':
            signals += r.signal is not None
            n = 1 + (r.getter is not None)
            if r.where == 'M':
                virtual += n
            elif r.where == 'Cv':
                virtual += n
                bodies += n
            elif r.where == 'C':
                slots += n
    return [virtual, bodies, slots, signals]


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    table, outdir = argv[1], argv[2]
    try:
        rows, expect = parse(table)
        got = count(rows)
        if expect and got != expect:
            raise TableError('the table has %d virtual operations (%d with a body), '
                             '%d non-virtual slots and %d signals; expected %d, %d, %d, %d'
                             % tuple(got + expect))
        files = {
            'DeviceManagerAbstractClass.h': gen_contract(rows),
            'ManagerClass.h': gen_manager_class(rows),
            'ManagerProperties.cpp': gen_manager_cpp(rows),
            'HubPropertyCases.h': gen_cases(rows),
        }
    except TableError as e:
        sys.stderr.write('gen_devicemanager.py: %s\n' % e)
        return 1
    os.makedirs(outdir, exist_ok=True)
    for name, text in files.items():
        write_if_changed(os.path.join(outdir, name), text)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
