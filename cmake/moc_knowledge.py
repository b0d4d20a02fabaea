#!/usr/bin/env python3
"""Writes what moc learns from the Qt headers, for cmake/moc-own-headers.

Input: the Qt headers as moc preprocesses them (moc -E). Output: a small header with the
classes that have Q_OBJECT or Q_GADGET, the namespaces with Q_NAMESPACE, and every
Q_DECLARE_METATYPE and Q_DECLARE_INTERFACE. moc uses exactly these to decide which property
and argument types it registers and which other meta-objects an enum property refers to.
"""
import re
import sys

TOKEN = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|::|[A-Za-z_]\w*|\d[\w.]*|\S')


def balanced(tokens, i):
    """Index after the parenthesised group that starts at tokens[i] == '('."""
    depth = 0
    while i < len(tokens):
        if tokens[i] == '(':
            depth += 1
        elif tokens[i] == ')':
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def main(source, target):
    tokens = TOKEN.findall(open(source, encoding='utf-8', errors='replace').read())
    scopes = []  # (kind, name, marks)
    pending = None  # ('namespace' | 'class', name) waiting for its '{'
    declarations = []
    classes = []
    namespaces = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        if t == 'namespace':
            j = i + 1
            names = []
            while j < len(tokens) and tokens[j] not in ('{', ';', '='):
                if tokens[j] != '::' and re.match(r'[A-Za-z_]', tokens[j]):
                    names.append(tokens[j])
                j += 1
            if j < len(tokens) and tokens[j] == '{':
                pending = ('namespace', names)
            i += 1
            continue
        if t in ('class', 'struct', 'union') and (i == 0 or tokens[i - 1] != 'enum'):
            j = i + 1
            name = None
            while j < len(tokens) and tokens[j] not in ('{', ';', ':', '(', ')', ',', '>', '='):
                if tokens[j] == '__attribute__' or tokens[j] == 'alignas':
                    j = balanced(tokens, j + 1)
                    continue
                if tokens[j] == '<':  # a specialisation: not a class moc would know
                    name = None
                    break
                if re.match(r'[A-Za-z_]\w*$', tokens[j]) and tokens[j] != 'final':
                    name = tokens[j]
                j += 1
            if name and j < len(tokens) and tokens[j] in ('{', ':'):
                k = j
                while k < len(tokens) and tokens[k] not in ('{', ';'):
                    k += 1
                if k < len(tokens) and tokens[k] == '{':
                    pending = ('class', [name])
            i += 1
            continue
        if t == '{':
            if pending:
                scopes.append((pending[0], pending[1], set()))
                pending = None
            else:
                scopes.append(('other', [], set()))
            i += 1
            continue
        if t == '}':
            if scopes:
                kind, names, marks = scopes.pop()
                path = [n for s in scopes if s[0] in ('namespace', 'class') for n in s[1]]
                if kind == 'class' and marks:
                    classes.append((path, names[0], 'Q_OBJECT' if 'Q_OBJECT' in marks else 'Q_GADGET'))
                if kind == 'namespace' and 'Q_NAMESPACE' in marks:
                    namespaces.append(path + names)
            i += 1
            continue
        if t == ';':
            pending = None
        if t in ('Q_OBJECT', 'Q_GADGET', 'Q_GADGET_EXPORT', 'Q_NAMESPACE', 'Q_NAMESPACE_EXPORT') and scopes:
            mark = {'Q_GADGET_EXPORT': 'Q_GADGET', 'Q_NAMESPACE_EXPORT': 'Q_NAMESPACE'}.get(t, t)
            scopes[-1][2].add(mark)
        if t in ('Q_DECLARE_METATYPE', 'Q_DECLARE_INTERFACE') and i + 1 < len(tokens) and tokens[i + 1] == '(':
            end = balanced(tokens, i + 1)
            path = [n for s in scopes if s[0] == 'namespace' for n in s[1]]
            declarations.append((path, ' '.join(tokens[i:end])))
            i = end
            continue
        i += 1

    out = ['// Made at configure time by cmake/moc_knowledge.py from the Qt headers.\n']

    def wrap(path, body):
        return ''.join(f'namespace {n} {{ ' for n in path) + body + ' }' * len(path) + '\n'

    for path, name, macro in classes:
        # Nested classes are written inside their outer class's name as a namespace: moc keys
        # what it knows by the qualified name.
        base = ' : public QObject' if macro == 'Q_OBJECT' and (path or name != 'QObject') else ''
        out.append(wrap(path, f'class {name}{base} {{ {macro} }};'))
    for path in namespaces:
        out.append(wrap(path[:-1], f'namespace {path[-1]} {{ Q_NAMESPACE }}'))
    for path, text in declarations:
        out.append(wrap(path, text))
    open(target, 'w', encoding='utf-8').write(''.join(out))


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
