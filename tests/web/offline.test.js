// The page without a network: after the first visit it loads and runs
// setup and the scanner with the server stopped, from the service worker's
// files of one build; a new build put on the server is taken at the visit
// after the one that found it.
'use strict';
const { test } = require('node:test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');
const { assert } = h;
const { serve } = require('../../web/serve.js');
const { writeServiceWorker } = require('../../web/finish.js');

// The service worker's caches, once it has settled on exactly one.
async function oneCache(page) {
    await h.waitFor(page, async () => {
        const names = await caches.keys();
        return names.length === 1 && names[0].startsWith('leerbau-');
    }, undefined, 15000);
    return page.evaluate(() => caches.keys());
}

async function visit(b) {
    const page = await h.blank(b, undefined, { serviceWorker: true });
    await page.goto(b.url);
    await h.atPrompt(page);
    return page;
}

const title = (page) => page.evaluate(() => document.title);

test('offline after the first visit, and a new build taken at the visit after it is served', async () => {
    // A copy of the site of its own, to put a new build into.
    const top = fs.mkdtempSync(path.join(os.tmpdir(), 'leerbau-offline-'));
    const site = path.join(top, 'site');
    fs.cpSync(h.site, site, { recursive: true });
    let again = null;
    try {
        await h.withBrowser({ site }, async (b) => {
            const port = b.server.address().port;
            let page = await visit(b);
            await page.evaluate(() => navigator.serviceWorker.ready);
            const [first] = await oneCache(page);
            const before = await title(page);
            await page.close();

            // The server stopped: the page comes all the same, and both
            // programs run.
            b.server.close();
            b.server.closeAllConnections();
            page = await visit(b);
            assert.equal(await page.evaluate(() => fetch('nichts.txt').then(() => 'served', () => 'no server')),
                         'no server');
            await h.command(page, 'setup', 10000);
            assert.equal(await h.output(page), 'SETUP erfolgreich beendet');
            await page.keyboard.type('scanner -h');
            await page.keyboard.press('Enter');
            await h.showing(page, 'Starten');
            assert.deepEqual(page.errors.filter((e) => !/nichts\.txt|Failed to load/.test(e)), []);
            await page.close();

            // A new build on the server: the visit that finds it still runs
            // the old one, whole; the next runs the new one, and only its
            // files are kept.
            const html = path.join(site, 'index.html');
            fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('<title>', '<title>Neu: '));
            writeServiceWorker(site);
            again = await serve(site, port);
            page = await visit(b);
            assert.equal(await title(page), before, 'the visit that finds the new build');
            await h.waitFor(page, async (old) => {
                const names = await caches.keys();
                return names.length === 1 && names[0] !== old;
            }, first, 15000);
            await page.close();
            page = await visit(b);
            assert.equal(await title(page), `Neu: ${before}`, 'the visit after it');
            assert.notDeepEqual(await oneCache(page), [first]);
            assert.deepEqual(page.errors, []);
            await page.close();
        });
    } finally {
        if (again) {
            again.close();
            again.closeAllConnections();
        }
        fs.rmSync(top, { recursive: true, force: true });
    }
});
