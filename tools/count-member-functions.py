#!/usr/bin/env python3
"""Counts the member functions a class declares in a header: declarations and
inline bodies, slots and signals included; data members, nested types,
using-declarations and friends left out.

Usage: tools/count-member-functions.py <header> <class> [-v]"""
import re, sys

def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', ' ', text, flags=re.S)
    return re.sub(r'//[^\n]*', ' ', text)

def class_body(text, name):
    m = re.search(r'\bclass\s+' + re.escape(name) + r'\b[^;{]*\{', text)
    if not m:
        sys.exit(f'class {name} not found')
    i, depth = m.end(), 1
    start = i
    while depth:
        depth += {'{': 1, '}': -1}.get(text[i], 0)
        i += 1
    return text[start:i - 1]

def statements(body):
    """Top-level statements of the class body; a braced body ends one."""
    out, cur, depth, i = [], '', 0, 0
    while i < len(body):
        c = body[i]
        if c == '{':
            if depth == 0:
                out.append(cur + '{}')
                cur = ''
            depth += 1
        elif c == '}':
            depth -= 1
        elif depth == 0:
            if c == ';':
                out.append(cur)
                cur = ''
            else:
                cur += c
        i += 1
    out.append(cur)
    return out

def no_templates(s):
    prev = None
    while prev != s:
        prev = s
        s = re.sub(r'<[^<>]*>', '', s)
    return s

def is_function(stmt):
    s = re.sub(r'\b(public|protected|private|signals|Q_SIGNALS|slots|Q_SLOTS)\s*(slots\s*)?:', ' ', stmt)
    s = ' '.join(s.split())
    if not s or s.startswith(('using ', 'friend ', 'typedef ', 'struct ', 'class ', 'enum ')) or s == 'Q_OBJECT':
        return False
    s = no_templates(s)
    paren = s.find('(')
    if paren < 0:
        return False
    eq = s.find('=')
    return eq < 0 or paren < eq or re.search(r'\)\s*(const\s*)?(override\s*)?=\s*(0|default|delete)', s)

if __name__ == '__main__':
    path, name = sys.argv[1], sys.argv[2]
    body = class_body(strip_comments(open(path).read()), name)
    funcs = [' '.join(s.split()) for s in statements(body) if is_function(s)]
    if '-v' in sys.argv:
        print('\n'.join(funcs))
    print(len(funcs))
