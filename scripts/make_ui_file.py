#!/usr/bin/env python3
"""Writes data/UI, the menus and default accelerators of the main window, in the file's own form.

The file is Big5 (code page 950). Run again after editing the tables below:
    python3 scripts/make_ui_file.py [output]
"""
import struct
import sys
from pathlib import Path

SHOWN, POPUP, HIDDEN_ITEM = 0x01, 0x02, 0x04
VIRTKEY, NOINVERT = 0x01, 0x02
SHIFT, CTRL, ALT = 0x04, 0x08, 0x10

# Virtual-key codes used below.
VK = {
    'Tab': 0x09, 'Enter': 0x0D, 'PageUp': 0x21, 'PageDown': 0x22, 'End': 0x23,
    'Left': 0x25, 'Right': 0x27, 'Insert': 0x2D, 'F1': 0x70,
}
for c in '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ':
    VK[c] = ord(c)

# Key names as the program shows them (navigation keys in their non-keypad form).
NAMES = {0x09: 'Tab', 0x0D: 'Enter', 0x21: 'PageUp', 0x22: 'PageDown', 0x23: 'End', 0x25: 'Left',
         0x27: 'Right', 0x2D: 'Insert', 0x70: 'F1'}


def key(text):
    """'Ctrl+Shift+Tab' -> (modifier flags, virtual-key code)."""
    *mods, name = text.split('+')
    flags = 0
    for m in mods:
        flags |= {'Shift': SHIFT, 'Ctrl': CTRL, 'Alt': ALT}[m]
    return flags, VK[name]


def key_text(flags, code):
    out = ''
    if flags & CTRL:
        out += 'Ctrl+'
    if flags & ALT:
        out += 'Alt+'
    if flags & SHIFT:
        out += 'Shift+'
    if 0x30 <= code <= 0x39 or 0x41 <= code <= 0x5A:
        out += chr(code)
    else:
        out += NAMES[code]
    return out


# Default keys per command; the first one is shown in the menus.
KEYS = {
    18: ['F1'],
    32771: ['Alt+S'],
    32772: ['Alt+Q'],
    32773: ['Alt+X'],
    32774: ['Alt+W'],
    32776: ['Ctrl+Insert', 'Alt+C'],
    32777: ['Shift+Insert', 'Alt+P'],
    32778: ['Alt+A'],
    32780: ['Ctrl+Shift+Tab', 'Alt+Left'],
    32781: ['Ctrl+Tab', 'Alt+Right'],
    32784: ['Alt+Enter'],
    32785: ['Alt+O'],
    32786: ['Ctrl+Shift+D'],
    32792: ['Alt+R'],
    32794: ['Ctrl+Shift+C'],
    32815: ['Shift+PageUp'],
    32816: ['Shift+PageDown'],
    32837: ['Alt+M'],
    32855: ['Alt+D'],
    32862: ['Alt+End'],
    32892: ['Ctrl+Alt+L'],
    32923: ['Alt+B'],
    57636: ['Ctrl+Shift+F'],
}
for n in range(10):
    KEYS[8001 + n] = ['Alt+%d' % ((n + 1) % 10)]


def item(text, command, flags=SHOWN):
    return ('item', text, command, flags)


def hidden(text, command):
    return ('item', text, command, HIDDEN_ITEM)


def popup(text, children, flags=SHOWN | POPUP):
    return ('popup', text, children, flags)


SEP = ('sep',)

# Top-level positions other code relies on: 1 the view's context menu, 2 (child 7) the double-byte
# popup, 3 favourites (ending with its four fixed items), 4 connection history, 5 the ANSI editor.
MENUS = [
    popup('連線(&L)', [
        item('開啟站台列表 (&S)...', 32771),
        item('快速連線 (&Q)...', 32772),
        SEP,
        item('重新連線 (&R)', 32792),
        item('中斷連線 (&D)', 32773),
        item('關閉這個連線 (&C)', 32774),
        SEP,
        item('切換到上一個連線 (&P)', 32780),
        item('切換到下一個連線 (&N)', 32781),
        item('回到前一個瀏覽的分頁 (&B)', 32923),
        item('切換到最後一個分頁 (&L)', 32862),
        SEP,
        item('結束 (&X)', 32775),
    ]),
    popup('編輯(&E)', [
        item('複製 (&C)', 32776),
        item('複製 (包含ANSI彩色) (&A)', 32794),
        item('貼上 (&P)', 32777),
        item('複製並貼上 (&Y)', 32841),
        SEP,
        item('選取整個畫面 (&S)', 32778),
        item('選取整個緩衝區 (&B)', 32850),
        SEP,
        popup('以選取的文字開啟 (&O)', [
            item('直接開啟 (&O)', 32888),
            item('當作網址開啟 (http://) (&W)', 32889),
            item('當作BBS站台開啟 (&B)', 32890),
            item('當作FTP位址開啟 (ftp://) (&F)', 32891),
        ]),
        SEP,
        item('尋找 (&F)...', 57636),
        SEP,
        item('傳送文字檔 (&T)...', 32779),
        item('常用文字 (&M)...', 32837),
    ]),
    popup('檢視(&V)', [
        item('設定字型 (&F)...', 32782),
        item('BBS畫面色彩設定 (&C)...', 32795),
        item('設定BBS背景 (&B)...', 32812),
        item('平滑繪圖模式 (&M)', 32844),
        SEP,
        item('切換全螢幕瀏覽 (&U)', 32784),
        item('顯示垂直捲軸 (&S)', 32836),
        popup('自動偵測雙位元組中文字 (&D)', [
            item('滑鼠選取文字時 (&M)', 32871),
            item('方向鍵左右移動時 (&A)', 32870),
            item('按下 Backspace 時 (&B)', 32872),
            item('按下 Delete 時 (&D)', 32873),
        ]),
        SEP,
        popup('工具列 (&T)', [
            item('主工具列 (&M)', 32805),
            item('位址列 (&A)', 32808),
            item('ANSI彩色工具列 (&C)', 32801),
            item('關閉連線按鈕 (&X)', 32913),
            item('分頁標籤 (&T)', 32807),
            item('狀態列 (&S)', 32806),
            SEP,
            item('分頁標籤置於畫面下方 (&B)', 32817),
            SEP,
            item('自訂工具列 (&U)...', 32886),
        ]),
        SEP,
        item('修改目前連線的設定值 (&E)...', 32874),
        item('Velmo各項設定 (&O)...', 32785),
        item('自訂操作熱鍵 (&K)...', 32834),
        SEP,
        item('有訊息時自動切換到該分頁 (&J)', 32783),
        item('下次啟動時開啟這次的連線 (&R)', 32861),
    ]),
    popup('我的最愛(&F)', [
        item('將正在瀏覽的站台加到我的最愛 (&A)', 32786),
        item('開啟這裡全部的站台 (&O)', 32787),
        item('整理我的最愛 (&E)...', 32788),
        item('將正在瀏覽的站台加到首頁 (&H)', 32848),
    ]),
    popup('連線紀錄(&I)', [
        item('清除位址及連線紀錄 (&C)', 32833),
    ]),
    popup('ANSI編輯(&N)', [
        item('新增ANSI彩色編輯分頁 (&N)', 32796),
        item('開啟ANSI檔案 (&O)...', 32799),
        item('儲存 (&S)', 32798),
        item('另存新檔 (&A)...', 32845),
        SEP,
        item('清除全部內容 (&C)', 32800),
        item('插入模式 (&I)', 32803),
    ]),
    popup('工具(&T)', [
        item('標點符號輸入程式 (&P)', 32791),
        item('執行 Rovan (&R)', 32884),
        item('常用文字 (&M)...', 32837),
        SEP,
        item('Velmo 視窗上鎖 (離開座位時使用) (&L)', 32892),
        item('顯示本機IP位址 (&I)', 32885),
        SEP,
        item('設定Velmo為預設的telnet程式 (&T)', 32840),
        item('備份設定檔 (&B)...', 32887),
        item('匯入舊版設定 (&O)...', 32907),
        item('清除位址及連線紀錄 (&H)', 32833),
    ]),
    popup('說明(&H)', [
        item('使用說明 (&H)', 18),
        item('關於這個軟體 (&A)...', 32790),
    ]),
    # Commands that exist only as keys.
    popup('其他快速鍵', [hidden('切換到第 %d 個分頁' % (n + 1), 8001 + n) for n in range(10)] + [
        hidden('游標左移', 32809),
        hidden('游標右移', 32810),
        hidden('Backspace', 32811),
        hidden('向上捲動一頁', 32815),
        hidden('向下捲動一頁', 32816),
        hidden('移到位址列', 32855),
        hidden('顯示ANSI編輯選單', 32802),
    ], flags=POPUP),
]


def big5(text):
    return text.encode('cp950')


def record(flags, value, menu_flags, text):
    data = big5(text) + b'\0'
    return struct.pack('<BHHH', flags, value, menu_flags, len(data)) + data


def walk(nodes, out, accelerators):
    for node in nodes:
        if node[0] == 'sep':
            out.append(b'\0')
        elif node[0] == 'popup':
            _, text, children, flags = node
            out.append(record(flags, len(children), 0, text))
            walk(children, out, accelerators)
        else:
            _, text, command, flags = node
            keys = [key(k) for k in KEYS.get(command, [])]
            if keys:
                text += '\t' + key_text(*keys[0])
            out.append(record(flags, command, 0, text))
            for mods, code in keys:
                if not any(a[0] == (mods | VIRTKEY | NOINVERT) and a[1] == code for a in accelerators):
                    accelerators.append((mods | VIRTKEY | NOINVERT, code, command))


def build():
    menus, accelerators = [], []
    walk(MENUS, menus, accelerators)
    head = struct.pack('<H', len(accelerators))
    head += b''.join(struct.pack('<BBHH', f, 0, k, c) for f, k, c in accelerators)
    root = struct.pack('<BHHHB', SHOWN | POPUP, len(MENUS), 0, 1, 0)
    return head + root + b''.join(menus)


USAGE = 'usage: python3 scripts/make_ui_file.py [output]'


def main():
    args = sys.argv[1:]
    # An option taken for the output path once wrote the file to "--help".
    if len(args) > 1 or (args and args[0].startswith('-')):
        print(USAGE, file=sys.stderr)
        sys.exit(2)
    out = Path(args[0]) if args else Path(__file__).resolve().parent.parent / 'data' / 'UI'
    out.write_bytes(build())


if __name__ == '__main__':
    main()
