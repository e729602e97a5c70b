#!/usr/bin/env python3
"""Writes CODEMAP.md from the first comment of every source file.

    python3 scripts/make_codemap.py > CODEMAP.md
"""
import subprocess, re, os
files = subprocess.run(['git','ls-files'],capture_output=True,text=True).stdout.split()
groups = [('common/','Shared bottom layer (no Qt)'),('sites/','Sites: file formats (no Qt)'),('term/','Terminal engine (no Qt)'),('platform/','Platform services (Qt, POSIX, X11)'),('view/','Terminal view (Qt)'),('widgets/','Shared widgets (Qt)'),('dialogs/','Dialogs (Qt)'),('app/','Application shell (Qt)'),('tools/','Developer tools'),('bench/','Benchmarks'),('fuzz/','Fuzz targets'),('scripts/','Scripts')]
# Top first. A file may include its own folder and the folders below it; scripts/check_layers.sh reads
# this block back from CODEMAP.md.
layers = ['app','dialogs','widgets','view','platform','term','sites','common']
def desc(path):
    try: lines=open(path,encoding='utf-8',errors='replace').read().splitlines()
    except: return ''
    out=[]
    if path.endswith('.py'):
        text='\n'.join(lines)
        m=re.search(r'"""(.*?)(\n\n|""")',text,re.S)
        if m: return ' '.join(m.group(1).split())
    for l in lines[:6]:
        m=re.match(r'\s*(//|#)\s?(.*)',l)
        if m and not l.startswith('#!') and not l.startswith('#include') and not l.startswith('#pragma'):
            t=m.group(2).strip()
            if t.startswith('!'): continue
            out.append(t)
            if t.endswith('.') : break
        elif out: break
    return ' '.join(out)
print('# Code map\n\nOne line per source file: what it holds. Read this before the code; keep it current.\n')
print('## Layer order\n')
print('Folders from the top down. A source file includes headers of its own folder and of folders below it,')
print('never above; tools/, tests/, bench/ and fuzz/ stand on top of all of them. Folders from `term` down build')
print('without Qt. `bash scripts/check_layers.sh` enforces this (CI runs it).\n')
print('```layers')
for l in layers: print(l)
print('```\n')
done=set()
for prefix,title in groups:
    sel=[f for f in files if f.startswith(prefix) and f not in done and re.search(r'\.(h|cpp|py|sh)$',f)]
    if not sel: continue
    print(f'## {title}\n')
    for f in sorted(sel):
        done.add(f)
        d=desc(f)
        if not d and f.endswith('.cpp'):
            h=f[:-4]+'.h'
            d = ('Implements `%s`.' % h) if os.path.exists(h) else ''
        print(f'- `{f}`: {d}')
    print()
