// The page as Lighthouse (12.2.3, pinned in web/package-lock.json) scores
// it on a desktop and on a phone (its own emulations: a simulated fast
// link on the desktop, a slow 4G link and a mid-range phone's CPU on the
// phone), against the loopback with no other network; the layout shift
// the browser reports while the page loads (PerformanceObserver) on both;
// and two setups started at the same moment in two tabs of one browser on
// a plain-HTTP host (no Web Locks there), round after round: how many
// rounds drew exactly once. Prints figures; asserts nothing.
//   node bench/web_audit.js [race rounds]
'use strict';
const path = require('node:path');
const h = require(path.join(__dirname, '../tests/web/harness'));
const puppeteer = require(path.join(__dirname, '../web/node_modules/puppeteer-core'));

const { pathToFileURL } = require('node:url');

const rounds = Number(process.argv[2] || 10);
const lh = (file) => pathToFileURL(path.join(__dirname, '../web/node_modules/lighthouse', file)).href;

async function lighthouse(b, formFactor) {
    const { default: run } = await import(lh('core/index.js'));
    const config = formFactor === 'desktop' ? (await import(lh('core/config/desktop-config.js'))).default : undefined;
    const port = Number(new URL(b.browser.wsEndpoint()).port);
    const r = await run(b.url, {
        port, output: 'json', logLevel: 'error',
        onlyCategories: ['performance', 'accessibility', 'best-practices', 'seo'],
    }, config);
    const c = r.lhr.categories;
    const score = (k) => Math.round(c[k].score * 100);
    const failed = Object.values(r.lhr.audits)
        .filter((a) => a.score !== null && a.score < 1 && a.scoreDisplayMode !== 'informative' &&
            a.scoreDisplayMode !== 'manual' && a.scoreDisplayMode !== 'notApplicable')
        .map((a) => a.id);
    const m = (id) => r.lhr.audits[id].displayValue;
    console.log(`Lighthouse, ${formFactor}: performance ${score('performance')}, accessibility ` +
        `${score('accessibility')}, best practices ${score('best-practices')}, SEO ${score('seo')}; ` +
        `FCP ${m('first-contentful-paint')}, LCP ${m('largest-contentful-paint')}, TBT ` +
        `${m('total-blocking-time')}, CLS ${m('cumulative-layout-shift')}`);
    if (failed.length) console.log(`  audits below full marks: ${failed.join(', ')}`);
}

async function shift(b, what, device) {
    const page = await h.loadCountingShifts(b, device);
    await new Promise((r) => setTimeout(r, 1000));
    console.log(`layout shift while loading, ${what}: ${(await h.layoutShift(page)).toFixed(4)}`);
    await page.close();
}

// One round of two setups at once on a plain-HTTP host: the draws made.
async function race() {
    return h.withBrowser({ args: ['--host-resolver-rules=MAP leerbau.test 127.0.0.1'] }, async (b) => {
        const url = `http://leerbau.test:${b.server.address().port}/`;
        const tabs = [];
        for (let i = 0; i < 2; ++i) {
            const p = await h.blank(b);
            await p.goto(url);
            await h.atPrompt(p);
            await p.keyboard.type('setup');
            tabs.push(p);
        }
        await Promise.all(tabs.map((p) => p.keyboard.press('Enter')));
        let draws = 0;
        for (const p of tabs) {
            await h.waitFor(p, () => window.leerbau.state() === 'setup', undefined, 2000).catch(() => {});
            await h.atPrompt(p, 15000);
            if ((await h.output(p)).includes('SETUP erfolgreich beendet')) ++draws;
        }
        return draws;
    });
}

(async () => {
    await h.withBrowser({ args: ['--remote-debugging-port=0'] }, async (b) => {
        await lighthouse(b, 'desktop');
        await lighthouse(b, 'mobile');
        await shift(b, 'desktop 1350x940', (p) => p.setViewport({ width: 1350, height: 940 }));
        await shift(b, 'Moto G Power (Lighthouse\'s phone)', (p) => p.emulate(puppeteer.KnownDevices['Moto G4']));
        await shift(b, 'iPhone SE', (p) => p.emulate(puppeteer.KnownDevices['iPhone SE']));
    });
    const counts = [];
    for (let i = 0; i < rounds; ++i) counts.push(await race());
    const once = counts.filter((n) => n === 1).length;
    console.log(`two setups at once on a plain-HTTP host: ${once} of ${rounds} rounds drew exactly once ` +
        `(draws per round: ${counts.join(' ')})`);
})().catch((e) => {
    console.error(e);
    process.exit(1);
});
