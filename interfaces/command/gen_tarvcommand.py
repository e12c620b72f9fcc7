#!/usr/bin/env python3
"""Generates the command bus class tarvCommand from its table.

Usage: gen_tarvcommand.py <table> <outdir>

Writes <outdir>/tarvCommand.h and <outdir>/tarvCommand.cpp. The table format
is described in the comment header of tarvCommand.table. The script checks
the table (unique signatures, known types and hints, a main row and two
fixed-flag rows for every two-way command) and stops with the offending line
when something does not fit.
"""

import os
import re
import sys

# Parameter types a command may carry, with how a sender packs them and how
# the receiving bus reads them back by default.
PACK = {
    'uint': 'packUInt',
    'int': 'packInt',
    'bool': 'packBool',
    'double': 'packDouble',
    'qulonglong': 'packULongLong',
    'void*': 'packAddress',
    'CwKeyControlAbstract*': 'packAddress',
    'QList<int>': 'packIntList',
    'QList<void*>': 'packAddressList',
}

DEFAULT_READ = {
    'uint': 'uint bits',
    'int': 'int',
    'bool': 'bool',
    'double': 'double',
    'qulonglong': 'qulonglong',
    'void*': 'address',
    'CwKeyControlAbstract*': 'address',
    'QList<int>': 'int list',
    'QList<void*>': 'addresses',
}

# The read hints a parameter type accepts.
ALLOWED_READ = {
    'uint': {'uint'},
    'int': {'int'},
    'bool': {'int'},
    'qulonglong': {'qulonglong'},
    'void*': {'address'},
    'CwKeyControlAbstract*': {'address'},
    'QList<void*>': {'addresses'},
}


class TableError(Exception):
    pass


class Param:
    def __init__(self, ctype, name):
        self.ctype = ctype
        self.name = name

    def decl(self):
        return f'{self.ctype} {self.name}'


class Row:
    def __init__(self, line_no, cmd_id, sender, sender_params, signal,
                 signal_params):
        self.line_no = line_no
        self.cmd_id = cmd_id
        self.sender = sender
        self.sender_params = sender_params
        self.signal = signal
        self.signal_params = signal_params
        self.pack = {}      # parameter name -> packed type
        self.read = {}      # parameter name -> read rule
        self.sends = None   # fixed flag of an argument-less two-way sender
        self.cw_key = False
        self.often = False  # sent many times a second: messages reused


def normalise_type(text):
    t = re.sub(r'\s+', ' ', text.strip())
    t = re.sub(r'\s*\*', '*', t)
    t = re.sub(r'\s*<\s*', '<', t)
    t = re.sub(r'\s*>', '>', t)
    return t


def parse_signature(text, where):
    """'name(type a, type b)' -> (name, [Param]); names are required."""
    m = re.fullmatch(r'\s*([A-Za-z_]\w*)\s*\((.*)\)\s*', text)
    if not m:
        raise TableError(f'{where}: not a signature: {text.strip()!r}')
    name, inner = m.group(1), m.group(2).strip()
    params = []
    if inner:
        for item in inner.split(','):
            pm = re.fullmatch(r'\s*(.+?)\s*\b([A-Za-z_]\w*)\s*', item)
            if not pm:
                raise TableError(f'{where}: parameter without a name: '
                                 f'{item.strip()!r}')
            ctype = normalise_type(pm.group(1))
            if ctype not in PACK:
                raise TableError(f'{where}: unknown parameter type {ctype!r}')
            params.append(Param(ctype, pm.group(2)))
    names = [p.name for p in params]
    if len(set(names)) != len(names):
        raise TableError(f'{where}: repeated parameter name in {name}')
    return name, params


def parse_hints(row, text, where):
    for hint in filter(None, (h.strip() for h in text.split(';'))):
        words = hint.split()
        param_types = {p.name: p.ctype for p in row.sender_params}
        if words[0] == 'pack' and len(words) == 2 and '=' in words[1]:
            name, ctype = words[1].split('=', 1)
            if param_types.get(name) != 'bool' or ctype != 'uint':
                raise TableError(f'{where}: only a bool can be packed as uint')
            row.pack[name] = ctype
        elif words[0] == 'read' and len(words) >= 2 and '=' in hint:
            names, rule = ''.join(words[1:]).split('=', 1)
            for name in names.split(','):
                if name not in param_types:
                    raise TableError(f'{where}: no parameter {name!r}')
                if rule not in ALLOWED_READ.get(param_types[name], set()):
                    raise TableError(f'{where}: {param_types[name]} {name} '
                                     f'cannot be read as {rule!r}')
                row.read[name] = rule
        elif words[0] == 'sends' and len(words) == 2 and \
                words[1] in ('true', 'false'):
            if row.sender_params or row.signal_params:
                raise TableError(f'{where}: a fixed-flag sender takes no '
                                 f'parameters')
            row.sends = words[1] == 'true'
        elif words == ['often']:
            if row.sends is not None or row.cw_key or \
                    any(p.ctype not in ('uint', 'int', 'bool', 'double')
                        for p in row.sender_params):
                raise TableError(f'{where}: an often sent command carries '
                                 f'only uint, int, bool and double')
            row.often = True
        elif words == ['cw', 'key']:
            if [p.ctype for p in row.sender_params] != \
                    ['CwKeyControlAbstract*']:
                raise TableError(f'{where}: the cw key hint needs one '
                                 f'CwKeyControlAbstract* parameter')
            row.cw_key = True
        else:
            raise TableError(f'{where}: unknown hint {hint!r}')


def read_result_type(rule):
    return {'uint bits': 'uint', 'uint': 'uint', 'int': 'int',
            'bool': 'bool', 'double': 'double', 'qulonglong': 'qulonglong',
            'int list': 'QList<int>', 'addresses': 'QList<void*>'}.get(rule)


def parse_table(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for line_no, line in enumerate(f, 1):
            text = line.split('#', 1)[0] if line.lstrip().startswith('#') \
                else line
            if not text.strip():
                continue
            where = f'{path}:{line_no}'
            cols = [c.strip() for c in text.rstrip('\n').split('|')]
            if len(cols) == 3:
                cols.append('')
            if len(cols) != 4:
                raise TableError(f'{where}: expected 4 columns, got '
                                 f'{len(cols)}')
            if not cols[0].isdigit():
                raise TableError(f'{where}: bad id {cols[0]!r}')
            sender, sender_params = parse_signature(cols[1], where)
            if '(' in cols[2]:
                signal, signal_params = parse_signature(cols[2], where)
                if len(signal_params) != len(sender_params):
                    raise TableError(f'{where}: {signal} and {sender} differ '
                                     f'in their number of parameters')
            elif re.fullmatch(r'[A-Za-z_]\w*', cols[2]):
                signal, signal_params = cols[2], list(sender_params)
            else:
                raise TableError(f'{where}: bad signal {cols[2]!r}')
            row = Row(line_no, int(cols[0]), sender, sender_params, signal,
                      signal_params)
            parse_hints(row, cols[3], where)
            rows.append(row)
    if not rows:
        raise TableError(f'{path}: no rows')
    check_table(path, rows)
    return rows


def signature_key(name, params):
    return f'{name}({",".join(p.ctype for p in params)})'


def check_table(path, rows):
    seen = {}
    for row in rows:
        where = f'{path}:{row.line_no}'
        for key in (signature_key(row.sender, row.sender_params),
                    signature_key(row.signal, row.signal_params)):
            if key in seen:
                raise TableError(f'{where}: {key} already declared on line '
                                 f'{seen[key]}')
            seen[key] = row.line_no
        if not re.match(r's[A-Z]', row.signal) or \
                re.match(r's[A-Z]', row.sender):
            raise TableError(f'{where}: signals start with "s" and an upper-'
                             f'case letter, senders do not')
        # every parameter must be readable as its signal parameter's type
        for sp, gp in zip(row.sender_params, row.signal_params):
            conversion(row, sp, gp, where)
    names = {r.sender for r in rows} & {r.signal for r in rows}
    if names:
        raise TableError(f'{path}: names used as sender and signal: {names}')
    by_id = {}
    for row in rows:
        by_id.setdefault(row.cmd_id, []).append(row)
    for cmd_id, group in by_id.items():
        if len(group) == 1:
            if group[0].sends is not None:
                raise TableError(f'{path}:{group[0].line_no}: a fixed-flag '
                                 f'sender needs its main row')
            continue
        main = [r for r in group if r.sends is None]
        flags = sorted(r.sends for r in group if r.sends is not None)
        if len(main) != 1 or flags != [False, True] or \
                [p.ctype for p in main[0].sender_params] != ['bool'] or \
                [p.ctype for p in main[0].signal_params] != ['bool']:
            raise TableError(f'{path}: id {cmd_id} has several rows but is '
                             f'not a two-way command (one bool row, one '
                             f'"sends true" and one "sends false" row)')


def read_expr(rule, element):
    return {
        'uint bits': f'readUIntBits({element})',
        'uint': f'readUInt({element})',
        'int': f'readInt({element})',
        'bool': f'readBool({element})',
        'double': f'readDouble({element})',
        'qulonglong': f'readULongLong({element})',
        'int list': f'readIntList({element})',
        'addresses': f'readAddressList({element})',
    }[rule]


def conversion(row, sender_param, signal_param, where):
    """Returns a function element-expression -> signal argument expression."""
    rule = row.read.get(sender_param.name,
                        DEFAULT_READ[sender_param.ctype])
    target = signal_param.ctype
    if rule == 'address':
        if target != sender_param.ctype:
            raise TableError(f'{where}: a pointer keeps its type')
        pointee = target[:-1]
        return lambda e: f'readAddress<{pointee}>({e})'
    got = read_result_type(rule)
    if got == target:
        return lambda e: read_expr(rule, e)
    if got == 'int' and target == 'bool':
        return lambda e: f'{read_expr(rule, e)} != 0'
    if got == 'int' and target in ('double', 'uint'):
        return lambda e: f'static_cast<{target}>({read_expr(rule, e)})'
    raise TableError(f'{where}: cannot hand a {got} on as {target}')


def pack_expr(row, param):
    if row.pack.get(param.name) == 'uint':
        return f'packUInt({param.name} ? 1u : 0u)'
    return f'{PACK[param.ctype]}({param.name})'


def decl(name, params):
    return f'{name}({", ".join(p.decl() for p in params)})'


def call(indent, head, args, tail=';', width=80):
    """A call statement, one argument per line when it gets too long."""
    line = f'{indent}{head}({", ".join(args)}){tail}'
    if len(line) <= width or not args:
        return [line]
    inner = indent + '    '
    return [f'{indent}{head}('] + \
        [f'{inner}{a}{"," if i + 1 < len(args) else ""}'
         for i, a in enumerate(args)] + [f'{indent}){tail}']


def declarations(rows, key):
    """Aligned declarations with the command id as a trailing comment."""
    texts = [f'    void {decl(*key(row))};' for row in rows]
    width = max(len(t) for t in texts) + 1
    return [f'{t:<{width}}// {row.cmd_id}' for t, row in zip(texts, rows)]


def generate_header(rows, table_name):
    out = []
    w = out.append
    w(f'// Generated by gen_tarvcommand.py from {table_name}: edit the table,')
    w('// not this file.')
    w('#pragma once')
    w('')
    w('#include "ContractGlobal.h"')
    w('#include "CwKeyControlAbstract.h"')
    w('')
    w('#include <QList>')
    w('#include <QObject>')
    w('#include <QVariant>')
    w('')
    w('#include <atomic>')
    w('')
    w('// The command bus. A sender slot packs its command id and arguments into')
    w('// one variant list and emits it as sCommand; a second bus joined back to')
    w('// back (each one\'s sCommand connected to the other\'s setCommand) reads')
    w('// the message in setCommand and emits the command\'s typed signal. Only')
    w('// this one signal and one slot cross a plug-in boundary.')
    w('//')
    w('// Senders may be called from any thread; a message reaching a bus in')
    w('// another thread is queued there, and setCommand emits the typed signal')
    w('// in the thread that runs it. The CW key pointer may be read from any')
    w('// thread.')
    w('class TARVOS_CONTRACT_EXPORT tarvCommand : public QObject')
    w('{')
    w('    Q_OBJECT')
    w('public:')
    w('    // The debug and administrator flags are kept; nothing depends on them.')
    w('    tarvCommand(bool debug, bool admin, QObject* parent = nullptr);')
    w('    ~tarvCommand() override;')
    w('')
    w('    // The CW key distributor that plug-ins key the transmitter through.')
    w('    // Not owned; null until set. Setting it sends nothing.')
    w('    void setCwKeyControl(CwKeyControlAbstract* p);')
    w('    CwKeyControlAbstract* cwKeyControl() const;')
    w('')
    w('signals:')
    w('    // Every outgoing command message.')
    w('    void sCommand(QVariant cmd);')
    w('')
    w('    // The typed signals, one per sender, emitted when a message is read.')
    out.extend(declarations(rows, lambda r: (r.signal, r.signal_params)))
    w('')
    w('public slots:')
    w('    // Reads a message sent by the joined bus and emits its typed signal.')
    w('    // Anything that is not a variant list of a known id with all the')
    w('    // elements its command reads is ignored.')
    w('    void setCommand(QVariant cmd);')
    w('')
    w('    // The senders, one per command (two extra argument-less ones for')
    w('    // ids 0 and 1). setCWKeyObject also keeps the pointer here first.')
    out.extend(declarations(rows, lambda r: (r.sender, r.sender_params)))
    w('')
    w('private:')
    w('    const bool m_debug;')
    w('    const bool m_admin;')
    w('    std::atomic<CwKeyControlAbstract*> m_cwKeyControl{nullptr};')
    w('};')
    return '\n'.join(out) + '\n'


CPP_HELPERS = r'''namespace {

void registerArgumentTypes()
{
    // Lets the signals and senders that carry lists and the CW key pointer
    // be used through queued connections.
    static const bool registered = [] {
        qRegisterMetaType<QList<int>>();
        qRegisterMetaType<QList<void*>>();
        qRegisterMetaType<CwKeyControlAbstract*>();
        return true;
    }();
    Q_UNUSED(registered)
}

// Packing: every element is a variant of exactly the argument's type, so the
// receiving bus reads it back unchanged. Pointers travel as their address;
// every bus lives in the same process.
QVariant packId(int id) { return QVariant(id); }
QVariant packUInt(uint value) { return QVariant(value); }
QVariant packInt(int value) { return QVariant(value); }
QVariant packBool(bool value) { return QVariant(value); }
QVariant packDouble(double value) { return QVariant(value); }
QVariant packULongLong(qulonglong value) { return QVariant(value); }

QVariant packAddress(const void* p)
{
    return QVariant(static_cast<qulonglong>(reinterpret_cast<quintptr>(p)));
}

QVariant packIntList(const QList<int>& values)
{
    QVariantList list;
    list.reserve(values.size());
    for (int value : values)
        list.append(packInt(value));
    return QVariant(list);
}

QVariant packAddressList(const QList<void*>& pointers)
{
    QVariantList list;
    list.reserve(pointers.size());
    for (const void* p : pointers)
        list.append(packAddress(p));
    return QVariant(list);
}

// A message of n invalid elements, for a sender that fills one in place.
QVariantList sized(int n)
{
    QVariantList list;
    list.reserve(n);
    for (int i = 0; i < n; ++i)
        list.append(QVariant());
    return list;
}

// The messages an often sent command reuses on one thread: two, as a
// listener of the message may send the same command again before the first
// emission returns (a receiver window hands the device's meter reading on
// to the CAT bus).
using Reused = std::array<QVariantList, 2>;

// The first of them that no one else holds, to be filled in place. When
// both are held (a listener kept one, or the sends nest deeper), the first:
// filling it then copies it, and whoever holds the old one keeps it as it
// was.
QVariantList& freeMessage(Reused& messages)
{
    return messages[0].isDetached() || !messages[1].isDetached() ? messages[0] : messages[1];
}

// Reading: the standard variant conversions; an element that does not
// convert gives 0, false, 0.0, an empty list or a null pointer.
uint readUIntBits(const QVariant& v) { return static_cast<uint>(v.toInt()); }
uint readUInt(const QVariant& v) { return v.toUInt(); }
int readInt(const QVariant& v) { return v.toInt(); }
bool readBool(const QVariant& v) { return v.toBool(); }
double readDouble(const QVariant& v) { return v.toDouble(); }
qulonglong readULongLong(const QVariant& v) { return v.toULongLong(); }

template <class T>
T* readAddress(const QVariant& v)
{
    return reinterpret_cast<T*>(static_cast<quintptr>(v.toLongLong()));
}

QList<int> readIntList(const QVariant& v)
{
    QList<int> values;
    for (const QVariant& element : v.toList())
        values.append(readInt(element));
    return values;
}

QList<void*> readAddressList(const QVariant& v)
{
    QList<void*> pointers;
    for (const QVariant& element : v.toList())
        pointers.append(readAddress<void>(element));
    return pointers;
}

'''


def generate_source(rows, table_name):
    by_id = {}
    for row in rows:
        by_id.setdefault(row.cmd_id, []).append(row)
    last_id = max(by_id)
    sizes = [0] * (last_id + 1)
    for cmd_id, group in by_id.items():
        main = [r for r in group if r.sends is None][0]
        sizes[cmd_id] = 1 + len(main.sender_params)

    out = []
    w = out.append
    w(f'// Generated by gen_tarvcommand.py from {table_name}: edit the table,')
    w('// not this file.')
    w('#include "tarvCommand.h"')
    w('')
    w('#include <array>')
    w('')
    w(CPP_HELPERS.rstrip('\n'))
    w('')
    w(f'constexpr uint lastId = {last_id};')
    w('')
    w('// Elements a message of each id carries, the id included; 0 marks an')
    w('// unassigned id.')
    w(f'constexpr int messageSize[lastId + 1] = {{')
    for start in range(0, len(sizes), 16):
        chunk = ', '.join(str(s) for s in sizes[start:start + 16])
        w(f'    {chunk}, // {start}')
    w('};')
    w('')
    w('} // namespace')
    w('')
    w('tarvCommand::tarvCommand(bool debug, bool admin, QObject* parent)')
    w('    : QObject(parent), m_debug(debug), m_admin(admin)')
    w('{')
    w('    registerArgumentTypes();')
    w('}')
    w('')
    w('tarvCommand::~tarvCommand() = default;')
    w('')
    w('void tarvCommand::setCwKeyControl(CwKeyControlAbstract* p)')
    w('{')
    w('    m_cwKeyControl.store(p, std::memory_order_release);')
    w('}')
    w('')
    w('CwKeyControlAbstract* tarvCommand::cwKeyControl() const')
    w('{')
    w('    return m_cwKeyControl.load(std::memory_order_acquire);')
    w('}')
    w('')

    # senders
    for row in rows:
        w(f'void tarvCommand::{decl(row.sender, row.sender_params)}')
        w('{')
        if row.cw_key:
            w('    // Kept here first, so this end knows the key as soon as it')
            w('    // hands it on.')
            w(f'    setCwKeyControl({row.sender_params[0].name});')
        elements = [f'packId({row.cmd_id})']
        if row.sends is not None:
            elements.append(f'packBool({"true" if row.sends else "false"})')
        elements += [pack_expr(row, p) for p in row.sender_params]
        if row.often:
            # Messages of the thread, filled in place: their elements hold
            # numbers only, so a fill allocates nothing while no listener
            # holds the message (see freeMessage).
            w('    thread_local Reused messages{sized(%d), sized(%d)};'
              % (len(elements), len(elements)))
            w('    QVariantList& message = freeMessage(messages);')
            for i, e in enumerate(elements):
                w(f'    message[{i}] = {e};')
            w('    emit sCommand(QVariant(message));')
            w('}')
            w('')
            continue
        line = f'    emit sCommand(QVariant(QVariantList{{{", ".join(elements)}}}));'
        if len(line) <= 80:
            w(line)
        else:
            w('    const QVariantList message{')
            for i, e in enumerate(elements):
                w(f'        {e}{"," if i + 1 < len(elements) else ""}')
            w('    };')
            w('    emit sCommand(QVariant(message));')
        w('}')
        w('')

    # decoder
    w('void tarvCommand::setCommand(QVariant cmd)')
    w('{')
    w('    if (cmd.userType() != QMetaType::QVariantList)')
    w('        return;')
    w('    const QVariantList m = cmd.toList();')
    w('    if (m.isEmpty())')
    w('        return;')
    w('    // Negative ids read as large unsigned ones and fall out here too.')
    w('    const uint id = static_cast<uint>(m.at(0).toInt());')
    w('    if (id > lastId)')
    w('        return;')
    w('    // An unassigned id, or a message too short for its command, is')
    w('    // ignored rather than read past its end.')
    w('    if (messageSize[id] == 0 || m.size() < messageSize[id])')
    w('        return;')
    w('')
    w('    switch (id) {')
    for cmd_id in sorted(by_id):
        group = by_id[cmd_id]
        main = [r for r in group if r.sends is None][0]
        where = f'{table_name}:{main.line_no}'
        args = [conversion(main, sp, gp, where)(f'm.at({i + 1})')
                for i, (sp, gp) in enumerate(zip(main.sender_params,
                                                 main.signal_params))]
        w(f'    case {cmd_id}:')
        if len(group) > 1:
            on_true = [r for r in group if r.sends is True][0].signal
            on_false = [r for r in group if r.sends is False][0].signal
            w('    {')
            w(f'        const bool state = {args[0]};')
            w(f'        emit {main.signal}(state);')
            w('        if (state)')
            w(f'            emit {on_true}();')
            w('        else')
            w(f'            emit {on_false}();')
            w('        return;')
            w('    }')
        elif main.cw_key:
            ptype = main.signal_params[0].ctype
            w('    {')
            w(f'        {ptype} const p =')
            w(f'            {args[0]};')
            w('        // Emitted before it is kept: a directly connected handler')
            w('        // still sees the previous pointer in cwKeyControl().')
            w(f'        emit {main.signal}(p);')
            w('        setCwKeyControl(p);')
            w('        return;')
            w('    }')
        else:
            out.extend(call('        ', f'emit {main.signal}', args))
            w('        return;')
    w('    default:')
    w('        return;')
    w('    }')
    w('}')
    return '\n'.join(out) + '\n'


def write(path, text):
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(tmp, path)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write('usage: gen_tarvcommand.py <table> <outdir>\n')
        return 2
    table, outdir = argv[1], argv[2]
    try:
        rows = parse_table(table)
        name = os.path.basename(table)
        header = generate_header(rows, name)
        source = generate_source(rows, name)
    except (TableError, OSError) as e:
        sys.stderr.write(f'gen_tarvcommand.py: {e}\n')
        return 1
    os.makedirs(outdir, exist_ok=True)
    write(os.path.join(outdir, 'tarvCommand.h'), header)
    write(os.path.join(outdir, 'tarvCommand.cpp'), source)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
