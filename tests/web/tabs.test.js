// Two tabs of one browser share one count: a tab opened before another
// ran setup learns the new count before its next start, and two setups
// started at the same moment draw once.
'use strict';
const { test } = require('node:test');
const h = require('./harness');
const { assert } = h;

const DONE = 'SETUP erfolgreich beendet';
const REFUSED = 'SETUP wurde auf diesen Rechner schon durchgeführt';

// Starts the scanner and says whether it came to its menu (a count that
// is set up) or refused (the count as delivered); Ctrl-C ends it.
async function scannerSees(page) {
    await page.keyboard.type('scanner -h');
    await page.keyboard.press('Enter');
    await h.waitFor(page, () => {
        const t = window.leerbau.cells().map((r) => r.map((c) => c.ch).join('')).join('\n');
        return t.includes('Starten') || (window.leerbau.state() === 'prompt' && t.includes('SETUP starten'));
    });
    if (await page.evaluate(() => window.leerbau.state()) === 'prompt') return 'refused';
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
    await h.atPrompt(page);
    return 'menu';
}

test('tabs opened before setup: the next start in each sees the count of the tab that drew', async () => {
    const b = await h.launch();
    try {
        // C and D open first and hold the delivered count; A draws.
        const c = await h.open(b);
        const d = await h.open(b);
        const a = await h.open(b);
        await h.command(a, 'setup', 10000);
        assert.equal(await h.output(a), DONE);
        const stored = await h.storedCountFile(a);
        assert.notEqual(stored, '99\n');

        assert.equal(await scannerSees(d), 'menu', 'D, opened before A drew');
        await h.command(c, 'setup', 10000);
        assert.equal(await h.output(c), REFUSED, 'C, opened before A drew');
        assert.equal(await h.storedCountFile(c), stored, 'C kept A\'s count');
        for (const p of [a, c, d]) assert.deepEqual(p.errors, []);
    } finally {
        await b.close();
    }
});

test('two setups at the same moment: exactly one draws, the other refuses', async () => {
    for (let round = 0; round < 2; ++round) {
        const b = await h.launch();
        try {
            const tabs = [await h.open(b), await h.open(b)];
            for (const p of tabs) await p.keyboard.type('setup');
            // Both Enter keys go out before either tab's setup has ended.
            await Promise.all(tabs.map((p) => p.keyboard.press('Enter')));
            const outputs = [];
            for (const p of tabs) {
                await h.waitFor(p, () => window.leerbau.state() === 'setup', undefined, 2000).catch(() => {});
                await h.atPrompt(p, 15000);
                outputs.push(await h.output(p));
            }
            assert.deepEqual(outputs.slice().sort(), [DONE, REFUSED].sort(), `round ${round}`);
            const stored = await h.storedCountFile(tabs[0]);
            assert.notEqual(stored, '99\n');
            // Every later start in either tab goes by the one count.
            for (const p of tabs) {
                assert.equal(await scannerSees(p), 'menu');
                await h.command(p, 'setup', 10000);
                assert.equal(await h.output(p), REFUSED);
                assert.equal(await h.storedCountFile(p), stored);
                assert.deepEqual(p.errors, []);
            }
        } finally {
            await b.close();
        }
    }
});
