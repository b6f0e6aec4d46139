// One whole scan of SCANNER.EXE under wine, in real time (about 85 s with
// the two walks of wine's C: drive): the hardware lines from Windows, the
// dotted line, both bars red, the verdict with the count setup drew, and
// the menu again after a key.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { test, before } = require('node:test');
const h = require('./harness');
const { assert } = h;

let ref;
before(() => {
    ref = h.referenceScreens();
});

test('a whole scan in real time', { timeout: 240000 }, async () => {
    const pane = new h.Pane();
    try {
        // The count of the reference screen.
        const count = 7;
        fs.writeFileSync(path.join(pane.dir, 'leerbau.1'), `${count}\n`);

        pane.start(`wine ${h.exe.modes} ${h.exe.scanner}`);
        await pane.showing('Starten');
        const panel = pane.rows().map((r) => r.slice(61, 78).trimEnd());
        assert.equal(panel[7], 'PC-Typ  = AT');
        assert.equal(panel[8], 'Floppy  = A:');
        assert.equal(panel[9], 'RAM size= 640 K');
        assert.match(panel[10], /^Segment = [0-9a-f]{1,4}h$/);
        assert.match(panel[11], /^Max\. Nr\.= \d{1,5}$/);
        assert.equal(panel[12], 'BIOS ext= c000h');

        const started = Date.now();
        pane.keys('Enter');
        await pane.showing('Systemanalyse [...............] ok', 60000);
        const verdict = `Ihr Computer besitzt ${count} Leerbau-Chips !!`;
        await pane.showing(verdict, 150000);
        const took = (Date.now() - started) / 1000;
        // 79.5 s of pauses and two walks of at most 3 s each, with room
        // for a loaded machine.
        assert.ok(took > 79 && took < 120, `the scan took ${took} s`);
        const cells = pane.cells();
        for (const row of [7, 12]) {
            const bar = cells[row].slice(8, 43);
            assert.ok(bar.every((c) => c.ch === ' ' && c.bg === 4), `bar on row ${row + 1} red`);
        }
        assert.equal(pane.rows()[19].slice(3, 11), 'Analyse:');
        // Every cell as the scanner drew it, backgrounds included, but the
        // hardware values, which are Windows' here.
        const hardware = [8, 9, 10, 11, 12, 13].map((row) => [72, row, 7]);
        await h.expectScreen(pane, ref.scan, [...ref.varying, ...hardware], 'the last screen of the scan');

        pane.keys('x');
        await pane.showing('Starten');
        pane.keys('a', 'Enter');
        assert.equal(await pane.exitCode(), 0);
        assert.ok(pane.rows().some((r) => r.trimEnd() === 'modes kept'));
    } finally {
        pane.close();
    }
});
