// SCANNER.EXE and SETUP.EXE in a console under wine, in a tmux pane: the
// messages in German on the console, the menu, the help page and the
// farewell cell by cell against the reference screens of the C++ screen
// tests, the keys, Ctrl-C, and a console that is none.
'use strict';
const { test, before } = require('node:test');
const h = require('./harness');
const { assert } = h;

let ref;
before(() => {
    ref = h.referenceScreens();
});

test('setup draws once and refuses the second time, in German on the console', async () => {
    const pane = new h.Pane();
    try {
        pane.start(`wine ${h.exe.setup}`);
        assert.equal(await pane.exitCode(), 0);
        assert.ok(pane.rows().some((r) => r.startsWith('SETUP erfolgreich beendet')));
        const drawn = pane.file('leerbau.1');
        const lines = drawn.split('\n');
        assert.equal(lines.length, 401);
        assert.ok(lines.slice(0, 400).every((l) => /^(1?\d)$/.test(l)), 'values from 0 to 19');

        pane.start(`wine ${h.exe.setup}`);
        assert.equal(await pane.exitCode(), 0);
        assert.ok(pane.rows().some((r) => r.startsWith('SETUP wurde auf diesen Rechner schon durchgeführt')),
                  pane.rows().join('\n'));
        assert.equal(pane.file('leerbau.1'), drawn);
    } finally {
        pane.close();
    }
});

test('the menu cell by cell, its keys, the help page, the farewell with the prompt below', async () => {
    const pane = new h.Pane();
    try {
        pane.start(`wine ${h.exe.setup} > /dev/null`);
        assert.equal(await pane.exitCode(), 0);
        pane.start(`wine ${h.exe.modes} ${h.exe.scanner} -h`);
        await h.expectScreen(pane, ref.menu[0], ref.varying, 'the menu as drawn');
        assert.equal(pane.cursor().visible, false, 'the cursor hidden');
        const r = pane.rows();
        assert.match(r[15].slice(63, 73), /^\d{1,2}\.\d{1,2}\.\d{4} *$/);
        assert.match(r[17].slice(63, 71), /^[ \d]\d:\d\d:\d\d$/);
        assert.match(r[19].slice(63, 71), /^ 0:00:0\d$/);

        const keys = [
            ['Tab', 1], ['Tab', 2], ['Tab', 0], ['Right', 1], ['Right', 2], ['Right', 0],
            ['Left', 2], ['Left', 1], ['s', 0], ['h', 2], ['a', 1], ['x', 1], ['BTab', 1],
        ];
        for (const [key, selected] of keys) {
            pane.keys(key);
            await h.expectScreen(pane, ref.menu[selected], ref.varying, `after ${key}`);
        }

        pane.keys('h', 'Enter');
        await h.expectScreen(pane, ref.help, ref.varying, 'the help page');
        pane.keys('q');
        await h.expectScreen(pane, ref.menu[0], ref.varying, 'the menu again, on Starten');

        pane.keys('Right', 'Enter');
        assert.equal(await pane.exitCode(), 0);
        const rows = pane.rows();
        const end = rows.findIndex((row) => row.startsWith(pane.tag));
        // The farewell stands; below it the console came back as it was
        // found, and then the shell's prompt.
        assert.equal(rows[end - 1].trimEnd(), 'modes kept');
        await h.expectScreen(pane, ref.farewell, ref.varying, 'the farewell', end - 1);
        assert.match(rows[2], /^Die Arbeitszeit betrug  0:00:\d\d/);
        assert.ok(end - 1 >= 5 && end - 1 <= 8, `the prompt right below the farewell (row ${end})`);
        assert.equal(pane.cursor().visible, true);
    } finally {
        pane.close();
    }
});

async function interrupted(pane, what) {
    assert.equal(await pane.exitCode(), h.INTERRUPTED, what);
    const rows = pane.rows();
    const end = rows.findIndex((row) => row.startsWith(pane.tag));
    assert.equal(rows[end - 1].trimEnd(), 'modes kept', what);
    // The screen stays, the prompt comes on a line of its own below it.
    assert.match(rows[end - 2], /^╚═+╩═+╝/, what);
    assert.equal(pane.cursor().visible, true, what);
}

test('Ctrl-C at the menu and in the scan ends the scanner, the console given back', async () => {
    const pane = new h.Pane();
    try {
        pane.start(`wine ${h.exe.setup} > /dev/null`);
        assert.equal(await pane.exitCode(), 0);

        pane.start(`wine ${h.exe.modes} ${h.exe.scanner} -h`);
        await h.expectScreen(pane, ref.menu[0], ref.varying, 'the menu');
        pane.keys('C-c');
        await interrupted(pane, 'at the menu');

        pane.start(`wine ${h.exe.modes} ${h.exe.scanner} -h`);
        await h.expectScreen(pane, ref.menu[0], ref.varying, 'the menu');
        pane.keys('Enter');
        await pane.showing('Systemanalyse [...');
        pane.keys('C-c');
        await interrupted(pane, 'in the scan');
    } finally {
        pane.close();
    }
});

test('with standard output in a file the farewell goes there, UTF-8 with CRLF', async () => {
    const pane = new h.Pane();
    try {
        pane.start(`wine ${h.exe.setup} > /dev/null`);
        assert.equal(await pane.exitCode(), 0);
        pane.start(`wine ${h.exe.scanner} -h > farewell.txt`);
        await h.expectScreen(pane, ref.menu[0], ref.varying, 'the menu');
        pane.keys('Right', 'Enter');
        assert.equal(await pane.exitCode(), 0);
        // Only the blinking name reaches the screen; the prompt follows it.
        assert.equal(pane.rows()[0].trimEnd(), `Leerbau-Scanner${pane.tag}0`);
        assert.match(pane.file('farewell.txt'),
                     /^\r\nVielen Dank für die Benutzung von Timon Hallstrup's \r\nDie Arbeitszeit betrug  0:00:\d\d\r\n\r\nKontakte über Email \(Internet\): leerbau-scanner@example\.org\r\n  \r\n\r\n$/);
    } finally {
        pane.close();
    }
});

test('NO_COLOR: grey shades only, the selection still seen', async () => {
    const pane = new h.Pane();
    try {
        pane.start(`wine ${h.exe.setup} > /dev/null`);
        assert.equal(await pane.exitCode(), 0);
        pane.start(`NO_COLOR=1 wine ${h.exe.scanner} -h`);
        await pane.showing('Starten');
        await h.sleep(300);
        const cells = pane.cells();
        const colours = new Set();
        for (const row of cells) for (const c of row) if (c.bg !== null) colours.add(`${c.ch === ' ' ? '-' : c.fg}/${c.bg}`);
        for (const c of colours) assert.match(c, /^(-|0|7|8)\/(0|7)$/, `a colour: ${c}`);
        // The selected button's letter in reverse, the others' dim.
        const bar = cells[9];
        const at = (text) => pane.rows()[9].indexOf(text);
        assert.deepEqual([bar[at('Starten')].fg, bar[at('Starten')].bg], [0, 7]);
        assert.equal(bar[at('Abbruch')].fg, 8);
        pane.keys('C-c');
        assert.equal(await pane.exitCode(), h.INTERRUPTED);
    } finally {
        pane.close();
    }
});

test('a crash gives the console back too', async () => {
    const pane = new h.Pane();
    try {
        // An access violation (0xC0000005) and abort() (exit code 3); wine's
        // debugger prints its report of the first one meanwhile.
        for (const [how, code] of [['segv', 0x05], ['abort', 3]]) {
            pane.start(`wine ${h.exe.modes} ${h.exe.crash} ${how}`);
            assert.equal(await pane.exitCode(30000), code, how);
            const rows = pane.rows();
            const end = rows.findIndex((row) => row.startsWith(pane.tag));
            assert.equal(rows[end - 1].trimEnd(), 'modes kept', `${how}:\n${rows.join('\n')}`);
            assert.equal(pane.cursor().visible, true, how);
        }
    } finally {
        pane.close();
    }
});

test('a window too small shows the size needed; Ctrl-C leaves the prompt below it', async () => {
    // Wine's console takes the terminal's size when a program starts (it
    // reports no later change), so the window is small from the start.
    const pane = new h.Pane(60, 20);
    try {
        pane.start(`wine ${h.exe.setup} > /dev/null`);
        assert.equal(await pane.exitCode(), 0);
        pane.start(`wine ${h.exe.modes} ${h.exe.scanner} -h`);
        await pane.showing('Fenster zu klein: mindestens 80x24 nötig, jetzt 60x20');
        pane.keys('C-c');
        assert.equal(await pane.exitCode(), h.INTERRUPTED);
        const rows = pane.rows();
        assert.equal(rows[1].trimEnd(), 'modes kept', rows.join('\n'));
        assert.ok(rows[2].startsWith(pane.tag));
    } finally {
        pane.close();
    }
});

test('a console that is none: one German line and exit code 1, no hang', async () => {
    const pane = new h.Pane();
    try {
        pane.start(`wine ${h.exe.setup} > /dev/null`);
        assert.equal(await pane.exitCode(), 0);
        for (const how of [`wine ${h.exe.scanner} -h < /dev/null`, `true | wine ${h.exe.scanner} -h`]) {
            pane.start(how);
            assert.equal(await pane.exitCode(10000), 1, how);
            const line = 'SCANNER: keine Windows-Konsole: die Eingabe ist umgeleitet';
            assert.ok(pane.rows().some((r) => r.trimEnd() === line), `${how}:\n${pane.rows().join('\n')}`);
        }
    } finally {
        pane.close();
    }
});

test('the start-up messages come without a screen', async () => {
    const pane = new h.Pane();
    try {
        pane.start(`wine ${h.exe.scanner}`);
        assert.equal(await pane.exitCode(), 0);
        assert.ok(pane.rows().some((r) => r.trimEnd() === 'Sie müssen erst SETUP starten'));
        pane.start(`rm leerbau.1; wine ${h.exe.scanner}`);
        assert.equal(await pane.exitCode(), 0);
        assert.ok(pane.rows().some((r) => r.trimEnd() === 'Kann Datei LEERBAU.1 nicht finden'));
    } finally {
        pane.close();
    }
});

// Standard output that cannot be written (a full disk) ends each program
// with the exit code it has on Linux, the same shared end deciding on both:
// the scanner 1 (its messages are its result), setup 0 (its result is the
// count file, written all the same). The Linux programs of build/ run
// beside for comparison where they are built.
test('standard output on a full disk: the exit codes of the Linux edition', () => {
    const { spawnSync } = require('node:child_process');
    const fs = require('node:fs');
    const os = require('node:os');
    const path = require('node:path');
    const linuxBin = path.resolve(__dirname, '../../build/bin');
    const cases = [
        { what: 'the start-up message', program: 'scanner', args: [], want: 1 },
        { what: '--version', program: 'scanner', args: ['--version'], want: 1 },
        { what: "setup's message", program: 'setup', args: [], want: 0 },
    ];
    const editions = [{ name: 'Windows', cmd: (p) => ['wine', h.exe[p]] }];
    if (fs.existsSync(path.join(linuxBin, 'scanner'))) {
        editions.push({ name: 'Linux', cmd: (p) => [path.join(linuxBin, p)] });
    }
    for (const c of cases) {
        for (const e of editions) {
            const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'leerbau-win-full-'));
            try {
                fs.writeFileSync(path.join(dir, 'leerbau.1'), h.delivered);
                const r = spawnSync('bash', ['-c', 'exec "$@" > /dev/full', 'full', ...e.cmd(c.program), ...c.args],
                                    { cwd: dir, encoding: 'utf8', timeout: 30000, stdio: ['ignore', 'ignore', 'pipe'],
                                      env: { ...process.env, WINEPREFIX: h.prefix, WINEDEBUG: '-all' } });
                assert.equal(r.status, c.want, `${e.name}, ${c.what}: ${r.stderr}`);
                assert.match(r.stderr, /Fehler beim Schreiben/, `${e.name}, ${c.what}`);
                if (c.program === 'setup') {
                    const lines = fs.readFileSync(path.join(dir, 'leerbau.1'), 'utf8').split('\n').length - 1;
                    assert.equal(lines, 400, `${e.name}: the count is written all the same`);
                }
            } finally {
                fs.rmSync(dir, { recursive: true, force: true });
            }
        }
    }
});
