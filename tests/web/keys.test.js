// The browser's own keys and the program's: which keys the page keeps
// from the browser at the prompt and in a program, Tab out of the page,
// AltGr characters and pasted text at the prompt, and the prompt's
// commands in any case.
'use strict';
const { test } = require('node:test');
const h = require('./harness');
const { assert } = h;

const b = h.browserForFile();

// Sends one key as the browser's input would, and says whether the page
// kept it from the browser (its default prevented).
async function kept(page, cdp, key) {
    await page.evaluate(() => {
        window.__kept = null;
        window.addEventListener('keydown', (e) => {
            window.__kept = e.defaultPrevented;
        }, { once: true });
    });
    const modifiers = (key.ctrl ? 2 : 0) | (key.alt ? 1 : 0) | (key.shift ? 8 : 0);
    const common = { key: key.key, code: key.code, windowsVirtualKeyCode: key.vk, modifiers };
    await cdp.send('Input.dispatchKeyEvent', { type: key.text ? 'keyDown' : 'rawKeyDown', text: key.text, ...common });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...common });
    return page.evaluate(() => window.__kept);
}

const F = (n) => ({ key: `F${n}`, code: `F${n}`, vk: 111 + n });
const CTRL_R = { key: 'r', code: 'KeyR', vk: 82, ctrl: true };
const TAB = { key: 'Tab', code: 'Tab', vk: 9 };
const LEFT = { key: 'ArrowLeft', code: 'ArrowLeft', vk: 37 };
const ENTER = { key: 'Enter', code: 'Enter', vk: 13, text: '\r' };
const X = { key: 'x', code: 'KeyX', vk: 88, text: 'x' };
// AltGr characters of a German keyboard under Windows: Ctrl and Alt held.
const ALTGR = [
    { key: '@', code: 'KeyQ', vk: 81, ctrl: true, alt: true, text: '@' },
    { key: '\\', code: 'Minus', vk: 219, ctrl: true, alt: true, text: '\\' },
    { key: '|', code: 'IntlBackslash', vk: 226, ctrl: true, alt: true, text: '|' },
    { key: '~', code: 'BracketRight', vk: 221, ctrl: true, alt: true, text: '~' },
];

test('the browser\'s keys at the prompt, the program\'s keys in a program', async () => {
    // A browser of its own: this test runs setup.
    await h.withBrowser({}, async (own) => {
        const page = await h.open(own);
        const cdp = await page.createCDPSession();
        await h.command(page, 'setup', 10000);
        const atPrompt = [
            [F(5), false], [F(1), false], [F(3), false], [F(6), false], [F(7), false], [F(10), false],
            [F(11), false], [CTRL_R, false], [LEFT, false], ...ALTGR.map((k) => [k, true]), [X, true],
            [ENTER, true],
        ];
        for (const [key, want] of atPrompt) {
            await page.focus('#pc');
            assert.equal(await kept(page, cdp, key), want, `at the prompt: ${key.key}`);
        }
        await h.showing(page, 'Befehl oder Dateiname nicht gefunden');
        await h.atPrompt(page);
        await page.focus('#pc');
        await page.keyboard.type('scanner -h');
        await page.keyboard.press('Enter');
        await h.showing(page, 'Starten');
        const inScanner = [[F(5), false], [F(1), false], [CTRL_R, false], [TAB, true], [LEFT, true], [X, true]];
        for (const [key, want] of inScanner) {
            assert.equal(await kept(page, cdp, key), want, `in the scanner: ${key.key}`);
        }
        assert.equal(await page.evaluate(() => window.leerbau.state()), 'scanner');
        await cdp.detach();
        assert.deepEqual(page.errors, []);
    });
});

test('Tab leaves the screen from the prompt', async () => {
    const page = await h.open(b);
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => ({
        inside: document.getElementById('pc').contains(document.activeElement),
        tag: document.activeElement.tagName,
    }));
    assert.equal(focused.inside, false, JSON.stringify(focused));
    assert.ok(['A', 'BUTTON'].includes(focused.tag), focused.tag);
    await page.close();
});

test('AltGr characters and pasted text reach the prompt; a pasted line end runs nothing', async () => {
    const page = await h.open(b);
    const cdp = await page.createCDPSession();
    for (const key of ALTGR) await kept(page, cdp, key);
    await cdp.detach();
    await page.evaluate(() => {
        const data = new DataTransfer();
        data.setData('text/plain', ' SETUP\tweg\nscanner');
        document.getElementById('pc').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    });
    await h.showing(page, `${h.PROMPT}@\\|~ SETUPweg`);
    assert.equal(await page.evaluate(() => window.leerbau.state()), 'prompt');
    await page.keyboard.press('Enter');
    await h.showing(page, 'Befehl oder Dateiname nicht gefunden');
    assert.equal(await h.storedCountFile(page), '99\n');
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('commands and their --help and --version in any case; neither runs the program', async () => {
    const page = await h.open(b);
    const cases = [
        ['setup.EXE --VERSION', /^setup \(Leerbau-Scanner\) \d/],
        ['SETUP --Version', /^setup \(Leerbau-Scanner\) \d/],
        ['Setup --HELP', /^Aufruf: setup\n[^]*Danach SCANNER eingeben/],
        ['SCANNER.exe --Help', /^Aufruf: scanner \[-h\]\n[^]*Die Anzahl bewahrt dieser Browser auf/],
        ['scanner --VERSION', /^scanner \(Leerbau-Scanner\) \d/],
        ['sCaNnEr', /Sie müssen erst SETUP starten/],
    ];
    for (const [line, want] of cases) {
        await h.command(page, line);
        const got = await h.output(page);
        assert.match(got, want, line);
        // The page's texts: no Linux command, no environment variable.
        assert.doesNotMatch(got, /leerbau-scanner |NO_COLOR/, line);
    }
    assert.equal(await h.storedCountFile(page), '99\n', 'setup never ran');
    await h.command(page, 'SeTuP.ExE', 10000);
    assert.equal(await h.output(page), 'SETUP erfolgreich beendet');
    assert.deepEqual(page.errors, []);
    await page.close();
});

test('a click on the help page is its key, unless it only brings the focus back', async () => {
    await h.withBrowser({}, async (own) => {
        const page = await h.open(own);
        await h.command(page, 'setup', 10000);
        await page.keyboard.type('scanner -h');
        await page.keyboard.press('Enter');
        await h.showing(page, 'Starten');
        await page.keyboard.press('h');
        await page.keyboard.press('Enter');
        await h.showing(page, 'Hilfetext zu Leerbau-Scanner !');
        // The focus elsewhere: the click that brings it back leaves the page.
        await page.focus('#about a');
        await page.click('#pc');
        await new Promise((r) => setTimeout(r, 300));
        assert.ok((await h.rows(page)).some((s) => s.includes('Hilfetext zu Leerbau-Scanner !')));
        assert.equal(await page.evaluate(() => document.activeElement.id), 'type');
        await page.click('#pc');
        await h.showing(page, 'Starten');
        assert.deepEqual(page.errors, []);
    });
});

test('a desktop input method\'s text reaches the prompt; Esc, then Tab leaves the scanner', async () => {
    await h.withBrowser({}, async (own) => {
        const page = await h.open(own);
        await page.click('#pc');
        const cdp = await page.createCDPSession();
        // Composed as an input method does: marked text, then committed.
        await cdp.send('Input.imeSetComposition', { text: 'sé', selectionStart: 2, selectionEnd: 2 });
        await cdp.send('Input.imeSetComposition', { text: 'setu', selectionStart: 4, selectionEnd: 4 });
        await cdp.send('Input.insertText', { text: 'setup' });
        await h.showing(page, `${h.PROMPT}setup`);
        await page.keyboard.press('Enter');
        await h.waitFor(page, () => window.leerbau.state() === 'setup');
        await h.atPrompt(page, 10000);
        assert.equal(await h.output(page), 'SETUP erfolgreich beendet');

        await page.keyboard.type('scanner -h');
        await page.keyboard.press('Enter');
        await h.showing(page, 'Starten');
        const inside = () => page.evaluate(() => document.getElementById('pc').contains(document.activeElement));
        // Tab alone is the menu's: the next button, and the focus stays.
        await page.keyboard.press('Tab');
        await h.waitFor(page, () => window.leerbau.cells()[9][25].fg === 15);
        assert.equal(await inside(), true);
        // Esc and another key: still the program's.
        await page.keyboard.press('Escape');
        await page.keyboard.press('ArrowLeft');
        await page.keyboard.press('Tab');
        assert.equal(await inside(), true);
        // Esc, then Tab: out of the screen, as the page says.
        await page.keyboard.press('Escape');
        await page.keyboard.press('Tab');
        assert.equal(await inside(), false);
        assert.match(await page.$eval('#focus-note', (el) => el.textContent), /Esc, dann Tab/);
        assert.equal(await page.evaluate(() => window.leerbau.state()), 'scanner');
        await cdp.detach();
        assert.deepEqual(page.errors, []);
    });
});
