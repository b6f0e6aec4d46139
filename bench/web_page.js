// Figures of the web edition in headless chromium: the bytes the page
// loads, the time from navigation to the prompt and from "scanner" to the
// whole menu, and the timer and animation callbacks per second while the
// menu sits idle. Prints figures; asserts nothing.
//   node bench/web_page.js [idle seconds]
'use strict';
const path = require('node:path');
const h = require(path.join(__dirname, '../tests/web/harness'));

const idleSeconds = Number(process.argv[2] || 10);
const runs = 5;

// Runs in the page before its scripts: notes the moments the program
// reaches the prompt and draws a whole menu, and counts every timer and
// animation frame callback.
function instrument() {
    const marks = { prompt: -1, menu: -1, enter: -1, callbacks: 0 };
    window.__bench = marks;
    for (const name of ['setTimeout', 'setInterval']) {
        const original = window[name];
        window[name] = (fn, ...rest) => original((...a) => {
            ++marks.callbacks;
            return fn(...a);
        }, ...rest);
    }
    const raf = window.requestAnimationFrame;
    window.requestAnimationFrame = (fn) => raf((t) => {
        ++marks.callbacks;
        fn(t);
    });
    window.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') marks.enter = e.timeStamp;
    }, true);
    const menuDrawn = () => {
        const rows = window.leerbau.cells().map((r) => r.map((c) => c.ch).join(''));
        return rows[9].includes('Starten') && rows[9].includes('Hilfe') && /\d:\d\d:\d\d/.test(rows[19]);
    };
    let module;
    Object.defineProperty(window, 'Module', {
        configurable: true,
        get: () => module,
        set(m) {
            module = m;
            let state = m.leerbauState;
            Object.defineProperty(m, 'leerbauState', {
                get: () => state,
                set(s) {
                    state = s;
                    if (s === 'prompt' && marks.prompt < 0) marks.prompt = performance.now();
                },
            });
            const draw = m.leerbauDraw;
            m.leerbauDraw = (...args) => {
                draw(...args);
                if (state === 'scanner' && marks.menu < 0 && menuDrawn()) marks.menu = performance.now();
            };
        },
    });
}

function median(values) {
    const s = values.slice().sort((a, b) => a - b);
    return s[Math.floor(s.length / 2)];
}

(async () => {
    const b = await h.launch();
    const loads = [];
    const menus = [];
    let bytes = 0;
    const files = {};
    for (let run = 0; run < runs; ++run) {
        const page = await b.browser.newPage();
        if (run === 0) {
            // The first visit, with nothing cached: every byte the page loads.
            const cdp = await page.createCDPSession();
            await cdp.send('Network.enable');
            await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
            page.on('response', async (r) => {
                const body = await r.buffer().catch(() => Buffer.alloc(0));
                files[new URL(r.url()).pathname] = body.length;
            });
        }
        await page.evaluateOnNewDocument(instrument);
        await page.goto(b.url);
        await h.atPrompt(page);
        loads.push(await page.evaluate(() => window.__bench.prompt));
        if (run === 0) {
            await h.command(page, 'setup', 10000);
            bytes = Object.values(files).reduce((a, n) => a + n, 0);
        }
        await page.keyboard.type('scanner');
        await page.keyboard.press('Enter');
        await h.waitFor(page, () => window.__bench.menu >= 0);
        menus.push(await page.evaluate(() => window.__bench.menu - window.__bench.enter));
        if (run === runs - 1) {
            await new Promise((r) => setTimeout(r, 1500));
            const before = await page.evaluate(() => window.__bench.callbacks);
            await new Promise((r) => setTimeout(r, idleSeconds * 1000));
            const after = await page.evaluate(() => window.__bench.callbacks);
            const animations = await page.evaluate(() => document.getAnimations().length);
            console.log(`idle menu: ${((after - before) / idleSeconds).toFixed(2)} timer/animation callbacks per second ` +
                        `over ${idleSeconds} s (target at most 2); CSS animations running: ${animations}`);
        }
        await page.close();
    }
    for (const [name, n] of Object.entries(files).sort()) console.log(`  ${name}: ${n} bytes`);
    console.log(`page weight: ${bytes} bytes = ${(bytes / 1024).toFixed(1)} KiB uncompressed (target at most 400 KiB)`);
    const ms = (v) => `${v.toFixed(1)} ms`;
    console.log(`navigation to prompt: first visit ${ms(loads[0])}, median of ${runs} ${ms(median(loads))} (target at most 300 ms)`);
    console.log(`"scanner" Enter to whole menu: first ${ms(menus[0])}, median of ${runs} ${ms(median(menus))} (target at most 300 ms)`);
    await b.close();
})().catch((e) => {
    console.error(e);
    process.exit(1);
});
