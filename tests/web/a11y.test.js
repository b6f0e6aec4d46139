// The page as axe-core (pinned in web/package-lock.json) judges it, on a
// desktop and on a phone, at the prompt and in the menu; touch targets of
// 44 px; and nothing that moves while the page loads (layout shifts, as
// the browser's PerformanceObserver reports them).
'use strict';
const { test } = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const h = require('./harness');
const { assert } = h;
const puppeteer = require('../../web/node_modules/puppeteer-core');

const b = h.browserForFile();
const axeSource = fs.readFileSync(path.join(__dirname, '../../web/node_modules/axe-core/axe.min.js'), 'utf8');

const DEVICES = [
    ['a desktop', (page) => page.setViewport({ width: 1280, height: 800 })],
    ['an iPhone SE', (page) => page.emulate(puppeteer.KnownDevices['iPhone SE'])],
    ['a Pixel 5', (page) => page.emulate(puppeteer.KnownDevices['Pixel 5'])],
];

// What axe finds: its violations, and the checks it leaves for review.
async function axe(page) {
    await page.evaluate(axeSource);
    return page.evaluate(async () => {
        const r = await window.axe.run(document, { resultTypes: ['violations', 'incomplete'] });
        const brief = (list) => list.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
        return { violations: brief(r.violations), incomplete: brief(r.incomplete) };
    });
}

test('axe-core finds nothing to mend nor to review, at the prompt and in the menu', async () => {
    for (const [what, device] of DEVICES) {
        const page = await h.loadCountingShifts(b, device);
        assert.deepEqual(await axe(page), { violations: [], incomplete: [] }, `${what}, the prompt`);
        await h.command(page, 'setup', 10000);
        await page.keyboard.type('scanner -h');
        await page.keyboard.press('Enter');
        await h.showing(page, 'Starten');
        await h.waitFor(page, () => !document.getElementById('menu').hidden);
        assert.deepEqual(await axe(page), { violations: [], incomplete: [] }, `${what}, the menu`);
        assert.deepEqual(page.errors, [], what);
        await page.close();
        // A fresh count for the next device.
        const clean = await h.blank(b);
        await clean.goto(b.url);
        const cdp = await clean.createCDPSession();
        await cdp.send('Storage.clearDataForOrigin', { origin: new URL(b.url).origin, storageTypes: 'all' });
        await cdp.detach();
        await clean.close();
    }
});

test('nothing moves while the page loads; every target 44 px square, every key legible', async () => {
    for (const [what, device] of DEVICES) {
        const page = await h.loadCountingShifts(b, device);
        await new Promise((r) => setTimeout(r, 500));
        const shift = await h.layoutShift(page);
        assert.ok(shift <= 0.001, `${what}: layout shift ${shift}`);
        const small = await page.evaluate(() => [...document.querySelectorAll('#softkeys button, #menu button')]
            .map((el) => {
                el.closest('#menu') && (el.closest('#menu').hidden = false);
                const r = el.getBoundingClientRect();
                return { key: el.getAttribute('aria-label') || el.textContent, w: r.width, h: r.height };
            })
            .filter((r) => r.w > 0 && (r.w < 44 || r.h < 44)));
        assert.deepEqual(small, [], what);
        // The contrast of every on-screen key, its text or the arrow its
        // style draws (which axe does not see), against its background.
        const contrasts = await page.evaluate(() => {
            const rgb = (c) => c.match(/[0-9.]+/g).slice(0, 3).map(Number);
            const lum = (c) => {
                const [r, g, b] = rgb(c).map((v) => {
                    const x = v / 255;
                    return x <= 0.03928 ? x / 12.92 : ((x + 0.055) / 1.055) ** 2.4;
                });
                return 0.2126 * r + 0.7152 * g + 0.0722 * b;
            };
            return [...document.querySelectorAll('#softkeys button')].map((el) => {
                const text = el.textContent ? getComputedStyle(el) : getComputedStyle(el, '::before');
                const [a, b] = [lum(text.color), lum(getComputedStyle(el).backgroundColor)];
                return { key: el.getAttribute('aria-label') || el.textContent,
                         ratio: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) };
            });
        });
        assert.equal(contrasts.length, 8, what);
        for (const c of contrasts) assert.ok(c.ratio >= 4.5, `${what}: ${JSON.stringify(c)}`);
        await page.close();
    }
});
