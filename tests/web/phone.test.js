// The page on a phone, in chromium's phone emulation: touch only, no
// hardware keyboard. Text comes from the device's keyboard (an IME), the
// rest from taps on the screen, its buttons and the on-screen keys.
'use strict';
const { test } = require('node:test');
const h = require('./harness');
const { assert } = h;
const puppeteer = require('../../web/node_modules/puppeteer-core');

const b = h.browserForFile();

async function phone() {
    const page = await h.blank(b);
    await page.emulate(puppeteer.KnownDevices['Pixel 5']);
    await page.goto(b.url);
    await h.atPrompt(page);
    return page;
}

async function tap(page, selector) {
    const box = await (await page.$(selector)).boundingBox();
    assert.ok(box, selector);
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

// Text as a phone's keyboard gives it: an IME composition, then the
// committed text, with no key events of its own.
async function ime(page, text) {
    const cdp = await page.createCDPSession();
    await cdp.send('Input.imeSetComposition', { text: text.slice(0, 2), selectionStart: 2, selectionEnd: 2 });
    await cdp.send('Input.insertText', { text });
    await cdp.detach();
}

test('portrait: the screen uses the full width, the keys sit below it, nothing is cut off', async () => {
    const page = await phone();
    const vw = await page.evaluate(() => window.innerWidth);
    const vh = await page.evaluate(() => window.innerHeight);
    const pc = await (await page.$('#pc')).boundingBox();
    const keys = await (await page.$('#softkeys')).boundingBox();
    assert.ok(keys, 'the on-screen keys show');
    assert.ok(pc.width >= vw - 12, `screen ${pc.width} px of ${vw}`);
    assert.ok(pc.x >= 0 && pc.x + pc.width <= vw && pc.y >= 0, JSON.stringify(pc));
    assert.ok(keys.y >= pc.y + pc.height, 'keys below the screen');
    assert.ok(keys.y + keys.height <= vh && keys.x >= 0 && keys.x + keys.width <= vw, JSON.stringify(keys));
    // A cell is wide enough to read.
    assert.ok(pc.width / 80 >= 4.5, `${pc.width / 80} px a cell`);
    await page.close();
});

test('landscape: the keys beside the screen, and the screen as large as the room allows', async () => {
    for (const device of ['iPhone 15 Pro Max landscape', 'iPhone SE landscape', 'Pixel 5 landscape']) {
        const page = await h.blank(b);
        await page.emulate(puppeteer.KnownDevices[device]);
        await page.goto(b.url);
        await h.atPrompt(page);
        const r = await page.evaluate(() => {
            const box = (s) => document.querySelector(s).getBoundingClientRect();
            const about = box('#about');
            return { vw: window.innerWidth, vh: window.innerHeight, pc: box('#pc').toJSON(),
                     keys: box('#softkeys').toJSON(), about: about.bottom - about.top };
        });
        const what = `${device}: ${JSON.stringify(r)}`;
        assert.ok(r.keys.x >= r.pc.x + r.pc.width, `keys beside the screen, ${what}`);
        assert.ok(r.keys.x + r.keys.width <= r.vw && r.pc.y >= 0 && r.pc.y + r.pc.height <= r.vh, what);
        // Within a tenth of the room's height or of its width.
        const roomH = r.vh - r.about - 12;
        const roomW = r.vw - r.keys.width - 16;
        assert.ok(r.pc.height >= 0.9 * roomH || r.pc.width >= 0.9 * roomW, what);
        await page.close();
    }
});

test('by touch and IME text alone: setup, the menu, the help page and the farewell', async () => {
    const page = await phone();
    // A tap on the screen gives the focus to the text input, so that the
    // device's keyboard comes up.
    await tap(page, '#pc');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'type');
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'INPUT');

    await ime(page, 'setup');
    await h.showing(page, `${h.PROMPT}setup`);
    await tap(page, '#softkeys [data-keys="13"]');
    await h.waitFor(page, () => window.leerbau.state() === 'setup');
    await h.atPrompt(page, 10000);
    assert.equal(await h.output(page), 'SETUP erfolgreich beendet');

    await ime(page, 'Scanner -H');
    await tap(page, '#softkeys [data-keys="13"]');
    await h.waitFor(page, () => window.leerbau.state() === 'scanner');
    await h.showing(page, 'Starten');
    await h.waitFor(page, () => !document.getElementById('menu').hidden);

    // The menu's buttons: a tap selects and runs one, as Enter would.
    await tap(page, '#btn-h');
    await h.showing(page, 'Hilfetext zu Leerbau-Scanner !');
    await h.waitFor(page, () => document.getElementById('menu').hidden);
    // The help page waits for a key: a tap is one.
    await tap(page, '#pc');
    await h.showing(page, 'Starten');
    await h.waitFor(page, () => !document.getElementById('menu').hidden);
    await tap(page, '#btn-a');
    await h.atPrompt(page);
    await h.showing(page, 'Vielen Dank für die Benutzung');
    // The focus stayed with the input the whole way.
    assert.equal(await page.evaluate(() => document.activeElement.id), 'type');
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('on-screen keys: Tab and the arrows in the menu, Esc at the prompt, Ctrl-C in a program', async () => {
    const page = await phone();
    await tap(page, '#pc');
    await ime(page, 'setup');
    await tap(page, '#softkeys [data-keys="13"]');
    await h.waitFor(page, () => window.leerbau.state() === 'setup');
    await h.atPrompt(page, 10000);
    // Esc clears what was typed.
    await ime(page, 'falsch');
    await tap(page, '#softkeys [data-keys="27"]');
    await ime(page, 'scanner -h');
    await tap(page, '#softkeys [data-keys="13"]');
    await h.showing(page, 'Starten');
    // The selected button's hot letter is white (15); the others dark grey.
    const hot = () => page.evaluate(() => [12, 26, 41].map((c) => window.leerbau.cells()[9][c - 1].fg));
    await h.waitFor(page, () => window.leerbau.cells()[9][11].fg === 15);
    const steps = [['9', [8, 15, 8]], ['0,77', [8, 8, 15]], ['0,75', [8, 15, 8]], ['0,75', [15, 8, 8]]];
    for (const [key, want] of steps) {
        await tap(page, `#softkeys [data-keys="${key}"]`);
        await h.waitFor(page, (w) => [12, 26, 41].every(
            (c, i) => window.leerbau.cells()[9][c - 1].fg === w[i]), want).catch(() => {});
        assert.deepEqual(await hot(), want, key);
    }
    await tap(page, '#softkeys [data-keys="break"]');
    await h.atPrompt(page);
    assert.deepEqual(page.errors, []);
    await page.close();
});
