// The scanner's menu, help page and farewell in the page, cell by cell
// against the reference screens of the C++ screen tests.
'use strict';
const { test, before } = require('node:test');
const h = require('./harness');
const { assert } = h;

let ref;
before(() => {
    ref = h.referenceScreens();
});
const b = h.browserForFile();

// Waits until the page shows `screen` (the cells in `ref.varying` aside)
// and fails with the differences if it does not.
async function expectScreen(page, screen, what) {
    const deadline = Date.now() + 5000;
    let diff = await h.differences(page, screen, ref.varying);
    while (diff !== '' && Date.now() < deadline) {
        await new Promise((r) => setTimeout(r, 50));
        diff = await h.differences(page, screen, ref.varying);
    }
    assert.equal(diff, '', what);
}

test('menu keys, the help page and the farewell with the prompt below it', async () => {
    const page = await h.open(b);
    await h.command(page, 'setup', 10000);
    await page.keyboard.type('scanner -h');
    await page.keyboard.press('Enter');
    await h.waitFor(page, () => window.leerbau.state() === 'scanner');
    await expectScreen(page, ref.menu[0], 'the menu as drawn');

    const r = await h.rows(page);
    assert.match(r[15].slice(63, 73), /^\d{1,2}\.\d{1,2}\.\d{4} *$/);
    assert.match(r[17].slice(63, 71), /^[ \d]\d:\d\d:\d\d$/);
    assert.match(r[19].slice(63, 71), /^ 0:00:0\d$/);

    const keys = [
        ['Tab', 1], ['Tab', 2], ['Tab', 0], ['ArrowRight', 1], ['ArrowRight', 2], ['ArrowRight', 0],
        ['ArrowLeft', 2], ['ArrowLeft', 1], ['s', 0], ['h', 2], ['a', 1], ['x', 1],
    ];
    for (const [key, selected] of keys) {
        await page.keyboard.press(key);
        await expectScreen(page, ref.menu[selected], `after ${key}`);
    }

    await page.keyboard.press('h');
    await page.keyboard.press('Enter');
    await expectScreen(page, ref.help, 'the help page');
    await page.keyboard.press('q');
    await expectScreen(page, ref.menu[0], 'the menu again, on Starten');

    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    await h.atPrompt(page);
    // The farewell stands; the prompt comes on the row below it.
    const screen = ref.farewell.slice();
    const prompt = (await h.rows(page)).findIndex((s) => s.startsWith(h.PROMPT));
    assert.ok(prompt > 4, `prompt on row ${prompt + 1}`);
    screen[prompt] = promptRow();
    await expectScreen(page, screen, 'the farewell with the prompt');
    assert.match((await h.rows(page))[2], /^Die Arbeitszeit betrug  0:00:\d\d/);
    assert.deepEqual(page.errors, []);
    await page.close();
});

// The prompt's row: light grey on black.
function promptRow() {
    return { text: h.PROMPT.padEnd(80), attrs: new Array(80).fill(0x07) };
}

async function ctrlC(page) {
    await page.keyboard.down('Control');
    await page.keyboard.press('c');
    await page.keyboard.up('Control');
}

test('Ctrl-C ends the scanner in the menu and in a pause of the scan; the prompt on a new last row', async () => {
    const page = await h.open(b);
    await h.command(page, 'setup', 10000);
    for (const during of ['menu', 'scan']) {
        await page.keyboard.type('scanner -h');
        await page.keyboard.press('Enter');
        await h.showing(page, 'Starten');
        if (during === 'scan') {
            await page.keyboard.press('Enter');
            await h.showing(page, 'Systemanalyse [.');
        }
        await ctrlC(page);
        await h.atPrompt(page, 5000);
        const r = (await h.rows(page)).map((s) => s.trimEnd());
        assert.equal(r[24], h.PROMPT, during);
        assert.match(r[23], /^╚═+╩═+╝$/, `${during}: the screen moved up by one row`);
    }
    // At the prompt Ctrl-C is the browser's own and changes nothing.
    const before = await h.rows(page);
    await ctrlC(page);
    await new Promise((r) => setTimeout(r, 200));
    assert.deepEqual(await h.rows(page), before);
    assert.equal(await page.evaluate(() => window.leerbau.state()), 'prompt');
    assert.deepEqual(page.errors, []);
    await page.close();
});
