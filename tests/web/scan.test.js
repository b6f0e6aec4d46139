// One whole scan in the page, in real time (about 80 seconds).
'use strict';
const { test } = require('node:test');
const h = require('./harness');
const { assert } = h;

const b = h.browserForFile();

test('a whole scan: the verdict with the stored count, then the farewell and the prompt', { timeout: 300000 }, async () => {
    const page = await h.open(b);
    await h.command(page, 'setup', 10000);
    const count = Number((await h.storedCountFile(page)).split('\n')[0]);
    await page.keyboard.type('scanner');
    await page.keyboard.press('Enter');
    await h.showing(page, 'Starten');
    const start = Date.now();
    await page.keyboard.press('Enter');
    await h.showing(page, 'Systemanalyse');

    // Keys typed while the scan runs wait in the queue; the first one ends
    // the verdict, the others choose Abbruch and run it.
    await h.showing(page, '1. Suche nach Leerbau-Chips:', 30000);
    await page.keyboard.press('x');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');

    const verdict = `Ihr Computer besitzt ${count} Leerbau-Chips !!`;
    const seen = await page.evaluate((text) => new Promise((resolve) => {
        // The verdict stands only until the program takes the first queued
        // key, within the same turn of the page: look at every draw.
        const draw = Module.leerbauDraw;
        Module.leerbauDraw = (...args) => {
            draw(...args);
            if (window.leerbau.cells()[21].map((c) => c.ch).join('').includes(text)) resolve(true);
            if (window.leerbau.state() === 'prompt') resolve(false);
        };
    }), verdict);
    assert.ok(seen, verdict);
    await h.atPrompt(page, 30000);
    const elapsed = Date.now() - start;
    // The pauses really wait: the scan's pauses add up to 79.5 s.
    assert.ok(elapsed >= 79000, `${elapsed} ms`);

    const r = (await h.rows(page)).map((s) => s.trimEnd());
    assert.match(r[1], /^Vielen Dank für die Benutzung von Timon Hallstrup's Leerbau-Scanner$/);
    assert.match(r[2], /^Die Arbeitszeit betrug  0:01:\d\d$/);
    assert.equal(r[7], h.PROMPT);
    assert.deepEqual(page.errors, []);
    await page.close();
});
