// The prompt of the page: loading, the commands it knows, setup and the
// count kept in the browser across a reload, and a browser that keeps
// nothing.
'use strict';
const { test } = require('node:test');
const h = require('./harness');
const { assert } = h;

const b = h.browserForFile();

test('the page loads without errors and opens at the prompt with the commands above it', async () => {
    const page = await h.open(b);
    const r = (await h.rows(page)).map((s) => s.trimEnd());
    assert.match(r[0], /^Leerbau-Scanner \d+\.\d+ im Browser$/);
    assert.equal(r[1], 'Befehle: SETUP, SCANNER, SCANNER -H');
    assert.equal(r[3], h.PROMPT);
    assert.equal(r.filter((s) => s.includes('speichert nichts')).length, 0);
    // The keys go to the screen's input from the start.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'type');
    const csp = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
    assert.match(csp, /default-src 'none'/);
    assert.match(csp, /script-src 'self' 'wasm-unsafe-eval'(;|$)/);
    // Neither falls back to default-src: each must be named.
    assert.match(csp, /base-uri 'none'/);
    assert.match(csp, /form-action 'none'/);

    // The page and --version name the same release.
    await h.command(page, 'scanner --version');
    const version = (await h.output(page)).split('\n')[0].match(/^scanner \(Leerbau-Scanner\) (\S+)$/);
    assert.ok(version, await h.output(page));
    assert.equal(await page.title(), `Leerbau-Scanner ${version[1]}`);
    assert.ok(r[0].includes(` ${version[1]} `));
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('command lines before setup', async () => {
    const page = await h.open(b);
    const cases = [
        ['dir', 'Befehl oder Dateiname nicht gefunden'],
        ['scanne', 'Befehl oder Dateiname nicht gefunden'],
        ['<b>setup</b>', 'Befehl oder Dateiname nicht gefunden'],
        ['', ''],
        ['scanner', 'Sie müssen erst SETUP starten'],
        ['SCANNER -H', 'Sie müssen erst SETUP starten'],
        ['Scanner.exe -hx weiter', 'Sie müssen erst SETUP starten'],
        ['  scanner   -h  ', 'Sie müssen erst SETUP starten'],
        ['SETUP --version', /^setup \(Leerbau-Scanner\) \d/],
        // Longer than the screen's free rows: the prompt scrolls as on the PC.
        ['scanner --help', /^Aufruf: scanner \[-h\]\n[^]*Enter führt ihn aus\./],
    ];
    for (const [line, want] of cases) {
        await h.command(page, line);
        const got = await h.output(page);
        if (want instanceof RegExp) assert.match(got, want, line);
        else assert.equal(got, want, line);
    }
    const r = (await h.rows(page)).map((s) => s.trimEnd());
    assert.equal(r[24], h.PROMPT, 'the prompt on the last row after scrolling');
    assert.equal(await page.evaluate(() => document.querySelectorAll('body b').length), 0);
    assert.deepEqual(page.errors, []);
    await page.close();
});

function lines(file) {
    return file.split('\n').filter((s) => s !== '');
}

test('setup draws and keeps the count; a reload keeps it; a second setup is refused', async () => {
    const page = await h.open(b);
    assert.equal(await h.storedCountFile(page), '99\n', 'the delivered file on the first visit');

    // Keys typed during setup's pause wait for the prompt.
    await page.keyboard.type('setup');
    await page.keyboard.press('Enter');
    await h.waitFor(page, () => window.leerbau.state() === 'setup');
    await page.keyboard.type('scanner -h');
    await page.keyboard.press('Enter');
    await h.waitFor(page, () => window.leerbau.state() === 'scanner', undefined, 10000);
    await h.showing(page, 'Starten');
    const stored = await h.storedCountFile(page);
    const values = lines(stored).map(Number);
    assert.equal(values.length, 400);
    assert.ok(values.every((v) => Number.isInteger(v) && v >= 0 && v <= 19), stored.slice(0, 40));

    await page.reload();
    await h.atPrompt(page);
    assert.equal(await h.storedCountFile(page), stored);
    await h.command(page, 'setup', 10000);
    assert.equal(await h.output(page), 'SETUP wurde auf diesen Rechner schon durchgeführt');
    assert.equal(await h.storedCountFile(page), stored);
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('a browser that keeps nothing: said once at the prompt, the programs still work', async () => {
    const page = await h.open(b, () => {
        IDBFactory.prototype.open = () => {
            throw new DOMException('refused', 'SecurityError');
        };
    });
    const notice = async () => (await h.rows(page)).filter((s) => s.includes('speichert nichts')).length;
    assert.equal(await notice(), 1);
    await h.command(page, 'setup', 10000);
    assert.equal(await h.output(page), 'SETUP erfolgreich beendet');
    await h.command(page, 'setup', 10000);
    assert.equal(await h.output(page), 'SETUP wurde auf diesen Rechner schon durchgeführt');
    assert.equal(await notice(), 1);
    assert.deepEqual(page.errors, []);
    await page.close();
});
