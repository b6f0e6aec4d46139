// A page that cannot load, storage that is missing, refused, silent or
// full, JavaScript off, and keys while the page loads: each is said on the
// page in German, and none leaves a black box or a dead prompt.
'use strict';
const { test } = require('node:test');
const h = require('./harness');
const { assert } = h;

const b = h.browserForFile();

// Answers the requests for `file` with `respond` (puppeteer's form).
async function intercept(page, file, respond) {
    await page.setRequestInterception(true);
    page.on('request', (r) => {
        if (new URL(r.url()).pathname === `/${file}`) r.respond(respond);
        else r.continue();
    });
}

async function statusText(page) {
    return page.$eval('#status', (el) => (getComputedStyle(el).display === 'none' ? '' : el.textContent));
}

test('a page that cannot start says why, in German, where the screen would be', async () => {
    const cases = [
        ['the wasm missing', { file: 'leerbau.wasm', respond: { status: 404, body: 'nicht da' } },
            /leerbau\.wasm fehlt auf dem Server \(404\)/],
        ['the wasm broken', {
            file: 'leerbau.wasm',
            respond: { status: 200, contentType: 'application/wasm', body: Buffer.from('kaputt') },
        }, /leerbau\.wasm ist beschädigt/],
        ['the program script missing', { file: 'leerbau.js', respond: { status: 404, body: '' } },
            /leerbau\.js fehlt auf dem Server/],
        ['the page script missing', { file: 'page.js', respond: { status: 404, body: '' } },
            /page\.js fehlt auf dem Server/],
        ['the boot script missing', { file: 'boot.js', respond: { status: 404, body: '' } },
            /boot\.js fehlt auf dem Server/],
        ['no WebAssembly', { before: () => delete window.WebAssembly }, /kann kein WebAssembly/],
    ];
    for (const [what, c, want] of cases) {
        const page = await h.blank(b, c.before);
        if (c.file) await intercept(page, c.file, c.respond);
        await page.goto(b.url);
        await h.waitFor(page, () => document.getElementById('status').className === 'fail', undefined, 10000)
            .catch(() => {});
        const text = await statusText(page);
        assert.match(text, want, what);
        assert.equal(await page.$eval('#status', (el) => el.getAttribute('role')), 'alert', what);
        // Without page.js there is no window.leerbau, and no prompt either.
        assert.notEqual(await page.evaluate(() => window.leerbau && window.leerbau.state()), 'prompt', what);
        await page.close();
    }
});

test('JavaScript off: the noscript line says so', async () => {
    const page = await h.blank(b);
    await page.setJavaScriptEnabled(false);
    await page.goto(b.url);
    const text = await page.$eval('body', (el) => el.innerText);
    assert.match(text, /braucht JavaScript/);
    await page.close();
});

// The rows of the greeting between the commands' line and the prompt.
async function greetingNotes(page) {
    const r = (await h.rows(page)).map((s) => s.trimEnd());
    return r.slice(2, r.indexOf(h.PROMPT)).filter((s) => s !== '');
}

test('storage missing, refused or silent: its own line, and setup works for the visit', async () => {
    const kept = 'Dieser Browser speichert nichts: die Anzahl gilt nur bis zum Neuladen.';
    const cases = [
        ['no IndexedDB', () => Object.defineProperty(window, 'indexedDB', { value: undefined }),
            'Dieser Browser hat keinen Speicher für Seiten (IndexedDB).'],
        ['refused', () => {
            IDBFactory.prototype.open = () => {
                throw new DOMException('refused', 'SecurityError');
            };
        }, 'Der Browser verweigert dieser Seite seinen Speicher (IndexedDB).'],
        ['an open that fails', () => {
            IDBFactory.prototype.open = function () {
                const req = {};
                setTimeout(() => req.onerror && req.onerror({ preventDefault() {} }), 10);
                return req;
            };
        }, 'Der Browser verweigert dieser Seite seinen Speicher (IndexedDB).'],
        // An open that never answers: the page waits a few seconds only.
        ['no answer', () => {
            IDBFactory.prototype.open = () => ({});
        }, 'Der Speicher des Browsers (IndexedDB) antwortet nicht.'],
    ];
    for (const [what, before, line] of cases) {
        const page = await h.blank(b, before);
        const start = Date.now();
        await page.goto(b.url);
        await h.atPrompt(page, 10000);
        // The prompt comes first; the line why follows once the storage
        // has answered, a few seconds at most.
        await h.showing(page, kept, 10000);
        assert.ok(Date.now() - start < 9000, `${what}: ${Date.now() - start} ms to the line`);
        assert.deepEqual(await greetingNotes(page), [line, kept], what);
        await h.command(page, 'setup', 10000);
        assert.equal(await h.output(page), 'SETUP erfolgreich beendet', what);
        await h.command(page, 'setup', 10000);
        assert.equal(await h.output(page), 'SETUP wurde auf diesen Rechner schon durchgeführt', what);
        assert.deepEqual(page.errors, [], what);
        await page.close();
    }
});

// Run in the page before its scripts: a storage that refuses after a
// second and a half.
function refuseLate() {
    IDBFactory.prototype.open = function () {
        const req = {};
        setTimeout(() => req.onerror && req.onerror({ preventDefault() {} }), 1500);
        return req;
    };
}

test('storage that answers late: the prompt takes keys meanwhile, and a command waits for it', async () => {
    const kept = 'Dieser Browser speichert nichts: die Anzahl gilt nur bis zum Neuladen.';
    const silent = 'Der Speicher des Browsers (IndexedDB) antwortet nicht.';
    const refused = 'Der Browser verweigert dieser Seite seinen Speicher (IndexedDB).';
    // A storage that never answers: what is typed before the line comes
    // stays on the prompt, drawn again below the line.
    let page = await h.blank(b, () => {
        IDBFactory.prototype.open = () => ({});
    });
    const start = Date.now();
    await page.goto(b.url);
    await h.atPrompt(page, 10000);
    // Long before the storage's 4 s bound.
    assert.ok(Date.now() - start < 3000, `${Date.now() - start} ms to the prompt`);
    await page.keyboard.type('setu');
    await h.showing(page, `${h.PROMPT}setu`);
    await h.showing(page, kept, 10000);
    let r = (await h.rows(page)).map((s) => s.trimEnd());
    assert.deepEqual(r.slice(0, 6).map((s) => s.replace(/^Leerbau-Scanner \S+ /, 'Leerbau-Scanner x ')), [
        'Leerbau-Scanner x im Browser', 'Befehle: SETUP, SCANNER, SCANNER -H', silent, kept, '',
        `${h.PROMPT}setu`,
    ]);
    await h.command(page, 'p', 10000);
    assert.equal(await h.output(page), 'SETUP erfolgreich beendet');
    assert.deepEqual(page.errors, []);
    await page.close();

    // A storage that refuses after a second and a half: a line entered
    // before stays where it is, the lines come below it and the prompt
    // again; setup, typed at once, runs once the storage has answered.
    page = await h.blank(b, refuseLate);
    await page.goto(b.url);
    await h.atPrompt(page, 10000);
    await page.keyboard.type('dir');
    await page.keyboard.press('Enter');
    await h.showing(page, 'Befehl oder Dateiname nicht gefunden');
    await page.keyboard.type('sca');
    await h.showing(page, refused, 10000);
    r = (await h.rows(page)).map((s) => s.trimEnd());
    assert.deepEqual(r.slice(3, 8), [
        `${h.PROMPT}dir`, 'Befehl oder Dateiname nicht gefunden', refused, kept, `${h.PROMPT}sca`,
    ]);
    await page.close();

    page = await h.blank(b, refuseLate);
    await page.goto(b.url);
    await h.atPrompt(page, 10000);
    await page.keyboard.type('setup');
    await page.keyboard.press('Enter');
    await h.showing(page, 'SETUP erfolgreich beendet', 10000);
    await h.atPrompt(page, 10000);
    assert.equal(await h.output(page), [refused, kept, 'SETUP erfolgreich beendet'].join('\n'));
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('a full storage: setup\'s count holds for the visit, with a line that it is not kept', async () => {
    const page = await h.open(b);
    assert.equal(await h.storedCountFile(page), '99\n');
    await page.evaluate(() => {
        IDBObjectStore.prototype.put = () => {
            throw new DOMException('voll', 'QuotaExceededError');
        };
    });
    await h.command(page, 'setup', 10000);
    assert.equal(await h.output(page), [
        'SETUP erfolgreich beendet',
        'Der Speicher des Browsers ist voll.',
        'Die Anzahl ist nicht gespeichert: sie gilt nur bis zum Neuladen.',
    ].join('\n'));
    // Not a failure on every try: the count stands for the visit.
    await h.command(page, 'setup', 10000);
    assert.equal(await h.output(page), 'SETUP wurde auf diesen Rechner schon durchgeführt');
    await page.keyboard.type('scanner -h');
    await page.keyboard.press('Enter');
    await h.showing(page, 'Starten');
    assert.equal(await h.storedCountFile(page), '99\n');
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('Ctrl-C and keys while the page loads: the prompt comes and takes the keys', async () => {
    const page = await h.blank(b);
    // The wasm held back a second, so that the keys come before the prompt.
    await page.setRequestInterception(true);
    page.on('request', (r) => {
        if (new URL(r.url()).pathname === '/leerbau.wasm') setTimeout(() => r.continue(), 1000);
        else r.continue();
    });
    await page.goto(b.url, { waitUntil: 'domcontentloaded' });
    assert.equal(await page.evaluate(() => window.leerbau.state()), 'loading');
    assert.match(await statusText(page), /lädt/);
    await page.focus('#pc');
    for (let i = 0; i < 3; ++i) {
        await page.keyboard.down('Control');
        await page.keyboard.press('c');
        await page.keyboard.up('Control');
    }
    await page.keyboard.type('dir');
    await h.atPrompt(page, 10000);
    assert.equal(await statusText(page), '');
    await page.keyboard.press('Enter');
    await h.showing(page, 'Befehl oder Dateiname nicht gefunden');
    const r = (await h.rows(page)).map((s) => s.trimEnd());
    assert.ok(r.includes(`${h.PROMPT}dir`), r.join('\n'));
    await h.command(page, 'scanner --version');
    assert.match(await h.output(page), /^scanner \(Leerbau-Scanner\)/);
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('site data blocked (the browser\'s setting): setup and the scanner run for the visit', async () => {
    // Chromium's "Don't allow sites to save data", as its profile keeps it.
    const prefs = { profile: { default_content_setting_values: { cookies: 2 } } };
    await h.withBrowser({ prefs }, async (own) => {
        const page = await h.open(own);
        // The setting holds: the browser's lock is refused, not missing.
        assert.equal(await page.evaluate(() => navigator.locks.request('x', () => {})
            .then(() => 'granted', (e) => e.name)), 'SecurityError');
        await h.showing(page, 'Dieser Browser speichert nichts', 10000);
        await h.command(page, 'setup', 10000);
        assert.equal(await h.output(page), 'SETUP erfolgreich beendet');
        await h.command(page, 'setup', 10000);
        assert.equal(await h.output(page), 'SETUP wurde auf diesen Rechner schon durchgeführt');
        await page.keyboard.type('scanner -h');
        await page.keyboard.press('Enter');
        await h.showing(page, 'Starten');
        // Ctrl-C still ends it, and the prompt takes keys again.
        await page.keyboard.down('Control');
        await page.keyboard.press('c');
        await page.keyboard.up('Control');
        await h.atPrompt(page);
        await h.command(page, 'scanner --version');
        assert.match(await h.output(page), /^scanner \(Leerbau-Scanner\)/);
        assert.deepEqual(page.errors, []);
    });
});
