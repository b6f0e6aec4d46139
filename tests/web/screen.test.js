// The screen for everyone: its text and buttons in the accessibility tree,
// what is new said in a live region and the clock's ticks not, no style
// work between blinks, nothing blinking under reduced motion, and a screen
// that fits any window and follows its pixel density.
'use strict';
const { test } = require('node:test');
const h = require('./harness');
const { assert } = h;

const b = h.browserForFile();

// Every accessible name of the tree, with its role, in order.
function flatten(node, out = []) {
    if (!node) return out;
    out.push({ role: node.role, name: node.name || '' });
    for (const c of node.children || []) flatten(c, out);
    return out;
}

async function said(page) {
    return page.$eval('#said', (el) => el.textContent);
}

test('a screen reader gets the rows as text, the menu\'s buttons, and what is new', async () => {
    const page = await h.open(b);
    let tree = flatten(await page.accessibility.snapshot());
    const texts = tree.filter((n) => n.role === 'StaticText').map((n) => n.name);
    const first = texts.findIndex((t) => t.startsWith('Leerbau-Scanner '));
    assert.ok(first >= 0, JSON.stringify(texts));
    assert.equal(texts[first + 1], 'Befehle: SETUP, SCANNER, SCANNER -H', 'rows in order');
    assert.ok(texts.includes(h.PROMPT), 'the prompt');
    assert.equal(await page.$eval('#said', (el) => el.getAttribute('aria-live')), 'polite');

    // The prompt's output is said.
    await h.command(page, 'dir');
    await h.waitFor(page, () => document.getElementById('said').textContent.includes('nicht gefunden'));

    await h.command(page, 'setup', 10000);
    await page.keyboard.type('scanner -h');
    await page.keyboard.press('Enter');
    await h.showing(page, 'Starten');
    await h.waitFor(page, () => !document.getElementById('menu').hidden);
    tree = flatten(await page.accessibility.snapshot());
    const buttons = tree.filter((n) => n.role === 'button').map((n) => n.name);
    for (const name of ['Starten', 'Abbruch', 'Hilfe']) assert.ok(buttons.includes(name), JSON.stringify(buttons));

    // The idle menu: the clock ticks, and nothing is said.
    await new Promise((r) => setTimeout(r, 500));
    const changes = await page.evaluate(() => new Promise((resolve) => {
        let n = 0;
        const o = new MutationObserver(() => ++n);
        o.observe(document.getElementById('said'), { childList: true, characterData: true, subtree: true });
        setTimeout(() => resolve(n), 2500);
    }));
    assert.equal(changes, 0, 'the clock ticks unsaid');
    const rowsText = await page.$eval('#screen-text', (el) => el.children[17].textContent);
    assert.match(rowsText, /\d:\d\d:\d\d/, 'the rows hold the clock, as the screen does');

    // The help page is said.
    await page.keyboard.press('h');
    await page.keyboard.press('Enter');
    await h.waitFor(page, () => document.getElementById('said').textContent.includes('Hilfetext zu Leerbau-Scanner'));
    assert.equal(await page.$eval('#menu', (el) => el.hidden), true, 'no buttons without the menu');
    assert.deepEqual(page.errors, []);
    await page.close();
});

// Style recalculations in the page over `ms` milliseconds.
async function recalcs(page, ms) {
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const count = async () => (await cdp.send('Performance.getMetrics')).metrics
        .find((m) => m.name === 'RecalcStyleCount').value;
    const before = await count();
    await new Promise((r) => setTimeout(r, ms));
    const n = (await count()) - before;
    await cdp.detach();
    return n;
}

test('the idle prompt blinks with no style work; reduced motion blinks nothing', async () => {
    const page = await h.open(b);
    assert.equal((await page.evaluate(() => window.leerbau.blink())).timer, true, 'the cursor blinks');
    // A 60 Hz animation would do 180 in 3 s; a timer toggle of the canvas none.
    const n = await recalcs(page, 3000);
    assert.ok(n <= 6, `${n} style recalculations in 3 s at the prompt`);
    const phases = new Set();
    for (let i = 0; i < 12; ++i) {
        phases.add((await page.evaluate(() => window.leerbau.blink())).shown);
        await new Promise((r) => setTimeout(r, 150));
    }
    assert.deepEqual([...phases].sort(), [false, true], 'the cursor goes off and on');

    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    await h.waitFor(page, () => !window.leerbau.blink().timer, undefined, 2000).catch(() => {});
    for (let i = 0; i < 8; ++i) {
        assert.deepEqual(await page.evaluate(() => window.leerbau.blink()), { shown: true, timer: false });
        await new Promise((r) => setTimeout(r, 150));
    }
    // And back: motion welcome again, the blink comes back.
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'no-preference' }]);
    await h.waitFor(page, () => window.leerbau.blink().timer, undefined, 2000).catch(() => {});
    assert.equal((await page.evaluate(() => window.leerbau.blink())).timer, true);
    await page.close();
});

test('the screen fits any window, whole and centred, down to its smallest size', async () => {
    const page = await h.open(b);
    const sizes = [[400, 420], [640, 480], [1024, 800], [1920, 1080], [390, 844], [844, 390], [568, 320]];
    for (const [width, height] of sizes) {
        await page.setViewport({ width, height });
        await new Promise((r) => setTimeout(r, 100));
        const r = await page.$eval('#pc', (el) => {
            const b = el.getBoundingClientRect();
            const o = parseFloat(getComputedStyle(el).outlineWidth) || 0;
            // With the keys beside it, the two are centred together.
            const k = document.body.classList.contains('side')
                ? document.getElementById('softkeys').getBoundingClientRect() : b;
            return { x: b.x, y: b.y, w: b.width, h: b.height, o, right: Math.max(b.right, k.right) };
        });
        const what = `${width}x${height}: ${JSON.stringify(r)}`;
        // Whole, its frame included.
        assert.ok(r.x - r.o >= 0 && r.y - r.o >= 0, what);
        assert.ok(r.x + r.w + r.o <= width && r.y + r.h + r.o <= height && r.right <= width, what);
        // Centred across, and not lost in the window.
        assert.ok(Math.abs(r.x - (width - r.right)) <= 4, what);
        assert.ok(r.w >= width * 0.5 || r.h >= height * 0.5, what);
        // Everything below the screen is in the window too.
        const lowest = await page.evaluate(() => Math.max(...['#softkeys', '#about'].map(
            (s) => document.querySelector(s).getBoundingClientRect().bottom)));
        assert.ok(lowest <= height, `${what}: below it to ${lowest}`);
    }
    // Smaller windows: the screen keeps its smallest size (cells of 4x8
    // device pixels), and the page scrolls to every part of it.
    for (const [width, height] of [[240, 180], [320, 240]]) {
        await page.setViewport({ width, height });
        await new Promise((r) => setTimeout(r, 100));
        const r = await page.evaluate(() => {
            const b = document.getElementById('pc').getBoundingClientRect();
            const d = document.documentElement;
            return { x: b.x + scrollX, y: b.y + scrollY, w: b.width, h: b.height,
                     scrollW: d.scrollWidth, scrollH: d.scrollHeight };
        });
        const what = `${width}x${height}: ${JSON.stringify(r)}`;
        assert.deepEqual([r.w, r.h], [320, 200], what);
        assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.w <= r.scrollW && r.y + r.h <= r.scrollH, what);
    }
    await page.close();
});

test('a move to a screen of another pixel density redraws at that density', async () => {
    // Headless chromium changes devicePixelRatio under emulation but tells
    // no media query; the browser's own "change" is sent here as a real
    // display change would send it, to the queries the page asked.
    const page = await h.open(b, () => {
        const ask = window.matchMedia.bind(window);
        window.__resolutionQueries = [];
        window.matchMedia = (q) => {
            const m = ask(q);
            if (q.includes('resolution')) window.__resolutionQueries.push(m);
            return m;
        };
    });
    const cdp = await page.createCDPSession();
    for (const dpr of [2, 1.5, 3, 1]) {
        await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 800, deviceScaleFactor: dpr, mobile: false });
        const asked = await page.evaluate((d) => {
            const live = window.__resolutionQueries.filter((m) => !m.matches);
            for (const m of live) m.dispatchEvent(new Event('change'));
            return window.__resolutionQueries[window.__resolutionQueries.length - 1].media;
        }, dpr);
        assert.ok(asked, `${dpr}: a query on the resolution`);
        const c = await page.$eval('#cells', (el) => ({ w: el.width, css: parseFloat(el.style.width) }));
        assert.ok(Math.abs(c.w - Math.round(c.css * dpr)) <= 1, `${dpr}: ${JSON.stringify(c)}`);
        // The page asks again for the density it is now at.
        assert.equal(await page.evaluate(() => window.__resolutionQueries.at(-1).matches), true, `${dpr}`);
    }
    await cdp.detach();
    assert.deepEqual(page.errors, []);
    await page.close();
});
