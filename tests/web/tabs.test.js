// Two tabs of one browser share one count: a tab opened before another
// ran setup learns the new count before its next start, and two setups
// started at the same moment draw once, also on a plain-HTTP site, which
// has no Web Locks. The site's data cleared while a tab is open is seen.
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
    await h.withBrowser({}, async (b) => {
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
    });
});

// The origins a race is run on: the loopback, a secure context with Web
// Locks, and a plain-HTTP name (mapped to the loopback by chromium's host
// resolver), which has no Web Locks, so that IndexedDB alone keeps the
// setups apart.
const ORIGINS = [
    ['the loopback', {}, (b) => b.url, true],
    ['a plain-HTTP host', { args: ['--host-resolver-rules=MAP leerbau.test 127.0.0.1'] },
        (b) => `http://leerbau.test:${b.server.address().port}/`, false],
];

async function openAt(b, url) {
    const page = await h.blank(b);
    await page.goto(url);
    await h.atPrompt(page);
    return page;
}

for (const [where, options, urlOf, locks] of ORIGINS) {
    test(`two setups at the same moment on ${where}: exactly one draws, the other refuses`, async () => {
        for (let round = 0; round < 3; ++round) {
            await h.withBrowser(options, async (b) => {
                const url = urlOf(b);
                const tabs = [await openAt(b, url), await openAt(b, url)];
                assert.equal(await tabs[0].evaluate(() => Boolean(navigator.locks)), locks, where);
                for (const p of tabs) await p.keyboard.type('setup');
                // Both Enter keys go out before either tab's setup has ended.
                await Promise.all(tabs.map((p) => p.keyboard.press('Enter')));
                const outputs = [];
                for (const p of tabs) {
                    await h.waitFor(p, () => window.leerbau.state() === 'setup', undefined, 2000).catch(() => {});
                    await h.atPrompt(p, 15000);
                    outputs.push(await h.output(p));
                }
                assert.deepEqual(outputs.slice().sort(), [DONE, REFUSED].sort(), `${where}, round ${round}`);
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
            });
        }
    });
}

const VANISHED = 'Die gespeicherte LEERBAU.1 ist fort: die Daten dieser Seite wurden gelöscht.';

test('the site\'s data cleared while the page is open: both programs see it and say so', async () => {
    await h.withBrowser({}, async (b) => {
        const page = await h.open(b);
        const cdp = await page.createCDPSession();
        const clear = () => cdp.send('Storage.clearDataForOrigin', {
            origin: new URL(b.url).origin, storageTypes: 'all',
        });
        await h.command(page, 'setup', 10000);
        assert.equal(await h.output(page), DONE);
        assert.equal(await scannerSees(page), 'menu');
        // Cleared: the scanner finds the delivered file again, and says why.
        await clear();
        await h.command(page, 'scanner -h');
        assert.equal(await h.output(page), `${VANISHED}\nSie müssen erst SETUP starten`);
        assert.equal(await h.storedCountFile(page), '99\n', 'the delivered file stored again');
        // Set up again, then cleared again: setup draws anew.
        await h.command(page, 'setup', 10000);
        assert.equal(await h.output(page), DONE);
        assert.notEqual(await h.storedCountFile(page), '99\n');
        await clear();
        await h.command(page, 'setup', 10000);
        assert.equal(await h.output(page), `${VANISHED}\n${DONE}`);
        const second = await h.storedCountFile(page);
        assert.ok(second && second !== '99\n' && second.split('\n').length === 401, second);
        await h.command(page, 'setup', 10000);
        assert.equal(await h.output(page), REFUSED);
        assert.equal(await h.storedCountFile(page), second);
        await cdp.detach();
        assert.deepEqual(page.errors, []);
    });
});

test('Ctrl-C ends a setup that waits for another tab\'s lock, with nothing written', async () => {
    await h.withBrowser({}, async (b) => {
        const [a, c] = [await h.open(b), await h.open(b)];
        // A holds the lock through its pause; C's setup waits for it.
        await a.keyboard.type('setup');
        await a.keyboard.press('Enter');
        await h.waitFor(a, () => window.leerbau.state() === 'setup');
        await c.keyboard.type('setup');
        await c.keyboard.press('Enter');
        await h.waitFor(c, () => window.leerbau.state() === 'setup');
        await c.keyboard.down('Control');
        await c.keyboard.press('c');
        await c.keyboard.up('Control');
        await h.atPrompt(c, 1000);
        assert.equal(await h.output(c), '', 'C said nothing and drew nothing');
        await h.atPrompt(a, 10000);
        assert.equal(await h.output(a), DONE);
        const stored = await h.storedCountFile(a);
        // C, asked again, finds A's count.
        await h.command(c, 'setup', 10000);
        assert.equal(await h.output(c), REFUSED);
        assert.equal(await h.storedCountFile(c), stored);
        for (const p of [a, c]) assert.deepEqual(p.errors, []);
    });
});
