// What the tests of the Windows edition share: the programs of build-win/
// under wine (the prefix in build-win/wineprefix, made by tests/windows/run)
// in a tmux pane of 80x25, and its screen read back cell by cell from
// `tmux capture-pane -e`.
'use strict';
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '../..');
const build = process.env.LEERBAU_BUILD_WIN || path.join(root, 'build-win');
const prefix = process.env.WINEPREFIX || path.join(build, 'wineprefix');
const exe = {
    scanner: path.join(build, 'bin/SCANNER.EXE'),
    setup: path.join(build, 'bin/SETUP.EXE'),
    modes: path.join(build, 'tests/MODES.EXE'),
    crash: path.join(build, 'tests/CRASH.EXE'),
};
const delivered = fs.readFileSync(path.join(root, 'data/leerbau.1'));
// The exit code of a program ended by Ctrl-C (0xC000013A), as a shell sees it.
const INTERRUPTED = 0x3a;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let panes = 0;

// A tmux pane (80x25 unless told) with a shell in a directory of its own,
// which holds the delivered count file.
class Pane {
    constructor(cols = 80, rows = 25) {
        this.socket = `leerbau-win-${process.pid}-${++panes}`;
        this.dir = fs.mkdtempSync(path.join(os.tmpdir(), 'leerbau-win-'));
        fs.writeFileSync(path.join(this.dir, 'leerbau.1'), delivered);
        this.tmux('new-session', '-d', '-s', 'w', '-x', String(cols), '-y', String(rows), '-c', this.dir, 'env',
                  `WINEPREFIX=${prefix}`, 'WINEDEBUG=-all', 'PS1=$ ', 'HISTFILE=/dev/null',
                  'bash', '--norc', '--noprofile');
        this.runs = 0;
    }

    tmux(...args) {
        return execFileSync('tmux', ['-L', this.socket, ...args], { encoding: 'utf8' });
    }

    close() {
        try { this.tmux('kill-server'); } catch { /* gone already */ }
        fs.rmSync(this.dir, { recursive: true, force: true });
    }

    keys(...keys) { this.tmux('send-keys', '-t', 'w', ...keys); }

    // Starts `line` on a cleared screen (wine's console starts at the top
    // left of the terminal, whatever stands there) and has the shell say
    // the exit code afterwards as "rc=N".
    start(line) {
        this.tag = `rc${++this.runs}=`;
        this.keys('-l', `clear; ${line}; echo ${this.tag}$?`);
        this.keys('Enter');
    }

    // Waits for the exit code of the last `start`.
    async exitCode(timeout = 20000) {
        const tag = this.tag;
        // Mostly at the start of a row; after output without a line end
        // (the scanner's name, standard output being a file) within it.
        const found = () => this.rows().find((r) => /\d/.test(r.split(tag)[1] || ''));
        await this.waitFor(() => found() !== undefined, timeout, `the end of the program (${tag})`);
        return parseInt(found().split(tag)[1], 10);
    }

    // The 25 rows as text, each 80 characters.
    rows() {
        return this.tmux('capture-pane', '-p', '-t', 'w').split('\n').slice(0, 25)
            .map((r) => Array.from(r).concat(Array(80).fill(' ')).slice(0, 80).join(''));
    }

    cursor() {
        const [flag, x, y] = this.tmux('display', '-p', '-t', 'w',
                                       '#{cursor_flag} #{cursor_x} #{cursor_y}').trim().split(' ');
        return { visible: flag === '1', x: Number(x), y: Number(y) };
    }

    // The cells as tmux holds them: {ch, fg, bg}, fg and bg as the PC's
    // colour numbers. Cells after the last one tmux reports on a row (blanks
    // that were only erased) have bg null: their colour is not known.
    // tmux ends each row with a return to the default colours but starts
    // the next one as if they were still those of the row's last cell, so
    // the codes at the very end of a row are not applied.
    cells() {
        const text = this.tmux('capture-pane', '-p', '-e', '-t', 'w');
        const ansiToPc = [0, 4, 2, 6, 1, 5, 3, 7];
        let fg = 7;
        let bg = 0;
        const out = [];
        for (const line of text.split('\n').slice(0, 25)) {
            const row = [];
            for (let i = 0; i < line.length;) {
                if (line[i] === '\x1b' && line[i + 1] === '[') {
                    const end = line.indexOf('m', i);
                    if (/^(\x1b\[[0-9;]*m)*$/.test(line.slice(i))) break;
                    const codes = line.slice(i + 2, end).split(';').map((c) => Number(c || 0));
                    for (let k = 0; k < codes.length; ++k) {
                        const c = codes[k];
                        if (c === 0) { fg = 7; bg = 0; }
                        else if (c >= 30 && c <= 37) fg = ansiToPc[c - 30];
                        else if (c === 39) fg = 7;
                        else if (c >= 40 && c <= 47) bg = ansiToPc[c - 40];
                        else if (c === 49) bg = 0;
                        else if (c >= 90 && c <= 97) fg = ansiToPc[c - 90] + 8;
                        else if (c >= 100 && c <= 107) bg = ansiToPc[c - 100] + 8;
                        else if ((c === 38 || c === 48) && codes[k + 1] === 5) {
                            const n = codes[k + 2];
                            const pc = n < 8 ? ansiToPc[n] : n < 16 ? ansiToPc[n - 8] + 8 : 7;
                            if (c === 38) fg = pc; else bg = pc;
                            k += 2;
                        }
                    }
                    i = end + 1;
                    continue;
                }
                const cp = line.codePointAt(i);
                const ch = String.fromCodePoint(cp);
                row.push({ ch, fg, bg });
                i += ch.length;
            }
            while (row.length < 80) row.push({ ch: ' ', fg: null, bg: null });
            out.push(row.slice(0, 80));
        }
        while (out.length < 25) out.push(Array.from({ length: 80 }, () => ({ ch: ' ', fg: null, bg: null })));
        return out;
    }

    async waitFor(fn, timeout, what) {
        const deadline = Date.now() + timeout;
        for (;;) {
            if (fn()) return;
            if (Date.now() > deadline) {
                assert.fail(`waited ${timeout} ms for ${what}; the screen:\n${this.rows().join('\n')}`);
            }
            await sleep(50);
        }
    }

    async showing(text, timeout = 15000) {
        await this.waitFor(() => this.rows().some((r) => r.includes(text)), timeout, `"${text}"`);
    }

    file(name) { return fs.readFileSync(path.join(this.dir, name), 'utf8'); }
}

// The reference screens of the C++ screen tests (tests/web/screens_json),
// with the Windows edition's release line in the panel.
function referenceScreens() {
    const bin = process.env.LEERBAU_SCREENS_JSON || path.join(root, 'build/bin/screens_json');
    const ref = JSON.parse(execFileSync(bin, { encoding: 'utf8' }));
    const release = ' Windows-Ausgabe  ';
    for (const screen of [...ref.menu, ref.help]) {
        const text = Array.from(screen[3].text);
        text.splice(60, release.length, ...release);
        screen[3].text = text.join('');
    }
    return ref;
}

// The cells of `pane` that differ from `ref`: characters and colours as the
// console shows them, blinking text steady (LIESMICH); a blank shows only its
// background, and only where tmux knows it; `varying` cells are left out.
// Wine draws light grey text with the terminal's default background (it
// resets all colours to reach light grey), so that text's background is not
// compared.
function differences(cells, ref, varying, rows = 25) {
    const skip = new Set();
    for (const [col, row, n] of varying) for (let i = 0; i < n; ++i) skip.add(`${col + i},${row}`);
    const out = [];
    for (let r = 0; r < rows; ++r) {
        const text = Array.from(ref[r].text);
        for (let c = 0; c < 80; ++c) {
            if (skip.has(`${c + 1},${r + 1}`)) continue;
            const got = cells[r][c];
            const attr = ref[r].attrs[c];
            const want = { ch: text[c], fg: attr & 15, bg: (attr >> 4) & 7 };
            const same = got.ch === want.ch &&
                (got.bg === null || got.bg === want.bg || (got.ch !== ' ' && want.fg === 7)) &&
                (got.ch === ' ' || got.fg === want.fg);
            if (!same) out.push(`(${c + 1},${r + 1}): got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
        }
    }
    return out.slice(0, 12).join('\n');
}

// Waits until the pane shows `screen` and fails with the differences if it
// does not.
async function expectScreen(pane, screen, varying, what, rows = 25) {
    const deadline = Date.now() + 5000;
    let diff = differences(pane.cells(), screen, varying, rows);
    while (diff !== '' && Date.now() < deadline) {
        await sleep(50);
        diff = differences(pane.cells(), screen, varying, rows);
    }
    assert.equal(diff, '', what);
}

module.exports = {
    assert, exe, prefix, delivered, INTERRUPTED, Pane, referenceScreens, differences, expectScreen, sleep,
};
