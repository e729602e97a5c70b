#!/usr/bin/env python3
"""Writes the sample BBS streams in data/samples/ (Big5, as a host would send them).

    python3 scripts/make_samples.py
"""
import os

ESC = "\x1b"
out_dir = os.path.join(os.path.dirname(__file__), "..", "data", "samples")


def big5(text):
    return text.encode("cp950")


def menu():
    s = ESC + "[2J" + ESC + "[H"
    s += ESC + "[1;37;44m" + "【 主功能表 】".ljust(30) + ESC + "[33m" + "   維莫示範站   " + ESC + "[m\r\n"
    s += ESC + "[3;20H" + ESC + "[1;36m" + "歡迎光臨！請選擇您要前往的地方：" + ESC + "[m"
    items = [("A", "公佈欄", "站務公告與新聞"), ("B", "看板列表", "所有討論看板"),
             ("C", "信件", "收信與寄信"), ("T", "聊天室", "與線上使用者聊天"),
             ("U", "個人設定", "修改個人資料"), ("G", "離開", "再見，歡迎再來")]
    for i, (key, name, note) in enumerate(items):
        s += ESC + "[%d;22H" % (6 + 2 * i)
        s += ESC + "[1;33m(" + ESC + "[31m" + key + ESC + "[33m)" + ESC + "[0;37m " + name.ljust(8)
        s += ESC + "[32m" + note + ESC + "[m"
    s += ESC + "[20;1H" + ESC + "[47;30m" + " 線上 128 人  時間 12:34 ".ljust(78) + ESC + "[m"
    s += ESC + "[24;1H" + ESC + "[1;33;41m 說明 " + ESC + "[m 按方向鍵移動，Enter 進入"
    s += ESC + "[8;20H"
    return big5(s)


def article():
    s = ESC + "[2J" + ESC + "[H"
    s += ESC + "[34;47m 作者 " + ESC + "[44;37m guest (訪客)                      " + ESC + "[m\r\n"
    s += ESC + "[34;47m 標題 " + ESC + "[44;37m 台灣的秋天                        " + ESC + "[m\r\n"
    s += "\r\n"
    paragraph = ("秋天的台北，早晚涼爽，午後偶有陣雨。走在街上，行道樹的葉子慢慢轉黃，"
                 "騎樓下賣烤番薯的攤子又出現了。這是一年之中最適合散步的季節。")
    line_bytes = 76
    for n in range(60):
        text = "%02d " % n + paragraph
        raw = big5(text)
        # Break between characters, never inside a two-byte character.
        pieces, cur = [], b""
        i = 0
        while i < len(raw):
            step = 2 if raw[i] >= 0x80 else 1
            if len(cur) + step > line_bytes:
                pieces.append(cur)
                cur = b""
            cur += raw[i:i + step]
            i += step
        pieces.append(cur)
        for p in pieces:
            s_bytes = p + b"\r\n"
            s += s_bytes.decode("cp950")
    s += ESC + "[1;32m--" + ESC + "[m\r\n※ 發信站: 維莫示範站\r\n"
    return big5(s)


def art():
    s = ESC + "[2J" + ESC + "[H"
    colours = [31, 33, 32, 36, 34, 35]
    for row in range(10):
        s += ESC + "[%d;%dH" % (row + 3, 10 + row)
        for k in range(12):
            c = colours[(row + k) % len(colours)]
            s += ESC + "[1;%d;40m█" % c
        s += ESC + "[m"
    # Blinking title.
    s += ESC + "[15;10H" + ESC + "[5;1;33;41m★ 閃爍的標題 ★" + ESC + "[m"
    # A two-byte character whose halves carry different colours: lead byte in one colour, trail in another.
    b = big5("龍")
    s_bytes = big5(s + ESC + "[17;10H" + ESC + "[1;31;44m")
    s_bytes += bytes([b[0]]) + big5(ESC + "[1;33;42m") + bytes([b[1]])
    s_bytes += big5(ESC + "[m 雙色字" + ESC + "[18;10H")
    return s_bytes


os.makedirs(out_dir, exist_ok=True)
for name, data in (("menu.ans", menu()), ("article.ans", article()), ("art.ans", art())):
    with open(os.path.join(out_dir, name), "wb") as f:
        f.write(data)
