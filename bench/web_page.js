// Figures of the web edition in headless chromium, beside a bare canvas
// page of 80x25 cells (bench/web_bare.html) in the same browser and run:
// the bytes the page loads, plain and with gzip; the time from navigation
// to the prompt (the bare page: to its cells drawn), in a browser with no
// DevTools attached (web_visits.js, also to the frame that shows it) and
// in one driven through DevTools, on this machine and on a slow link; the
// time from "scanner" to the whole menu; and, at the idle
// prompt, the idle menu and the idle bare page, the renderer's CPU, style
// recalculations and timer callbacks per second. Prints figures; asserts
// nothing.
//   node bench/web_page.js [idle seconds]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const h = require(path.join(__dirname, '../tests/web/harness'));
const { serve } = require(path.join(__dirname, '../web/serve.js'));
const { visitsWithoutDevTools } = require(path.join(__dirname, 'web_visits.js'));

const idleSeconds = Number(process.argv[2] || 10);
const runs = 5;
// A slow mobile link: 1.6 Mbit/s down, 150 ms round trip.
const SLOW = { offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 93750 };

// Runs in the page before its scripts: notes the moments the program
// has drawn its prompt and a whole menu, and counts every timer and
// animation frame callback.
function instrument() {
    const marks = { prompt: -1, menu: -1, enter: -1, callbacks: 0, compiled: -1, stored: -1, started: -1 };
    window.__bench = marks;
    // Where the load's time goes: the wasm compiled, the storage's first
    // answer, the program instantiated.
    const compile = WebAssembly.compileStreaming;
    WebAssembly.compileStreaming = (...a) => compile(...a).then((m) => {
        if (marks.compiled < 0) marks.compiled = performance.now();
        return m;
    });
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = (...a) => instantiate(...a).then((i) => {
        if (marks.started < 0) marks.started = performance.now();
        return i;
    });
    const open = IDBFactory.prototype.open;
    IDBFactory.prototype.open = function (...a) {
        const req = open.apply(this, a);
        req.addEventListener('success', () => {
            if (marks.stored < 0) marks.stored = performance.now();
        });
        return req;
    };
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
                },
            });
            const draw = m.leerbauDraw;
            m.leerbauDraw = (...args) => {
                draw(...args);
                // The prompt counts once it is on the screen.
                if (state === 'prompt' && marks.prompt < 0) marks.prompt = performance.now();
                if (state === 'scanner' && marks.menu < 0 && menuDrawn()) marks.menu = performance.now();
            };
        },
    });
}

function median(values) {
    const s = values.slice().sort((a, b) => a - b);
    return s[Math.floor(s.length / 2)];
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The renderer's main-thread CPU (share of a core), style recalculations
// and timer callbacks per second over `seconds` of doing nothing.
async function idle(page, seconds) {
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const metrics = async () => {
        const m = {};
        for (const { name, value } of (await cdp.send('Performance.getMetrics')).metrics) m[name] = value;
        m.callbacks = await page.evaluate(() => (window.__bench ? window.__bench.callbacks : 0));
        return m;
    };
    await sleep(1500);
    const a = await metrics();
    await sleep(seconds * 1000);
    const b = await metrics();
    await cdp.detach();
    const t = b.Timestamp - a.Timestamp;
    return {
        cpu: (100 * (b.TaskDuration - a.TaskDuration)) / t,
        recalcs: (b.RecalcStyleCount - a.RecalcStyleCount) / t,
        callbacks: (b.callbacks - a.callbacks) / t,
    };
}

// One first visit with nothing cached; `slow` throttles the link. Resolves
// to the page and the time from navigation to its mark.
async function visit(browser, url, mark, { slow = false, files = null } = {}) {
    const page = await browser.newPage();
    // Past the service worker, which would answer from an earlier visit.
    await page.setBypassServiceWorker(true);
    await page.setViewport({ width: 1024, height: 800 });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    if (slow) await cdp.send('Network.emulateNetworkConditions', SLOW);
    if (files) {
        page.on('response', async (r) => {
            const body = await r.buffer().catch(() => Buffer.alloc(0));
            files[new URL(r.url()).pathname] = body;
        });
    }
    await page.evaluateOnNewDocument(instrument);
    await page.goto(url);
    await h.waitFor(page, mark, undefined, 60000);
    const ms = await page.evaluate(mark);
    const steps = await page.evaluate(() => window.__bench);
    await cdp.detach();
    return { page, ms, steps };
}

const atPrompt = () => window.__bench.prompt >= 0 && window.__bench.prompt;
const bareDrawn = () => window.__drawn;

(async () => {
    const b = await h.launch();
    // The bare page, served the same way from a folder of its own.
    const bareDir = fs.mkdtempSync(path.join(os.tmpdir(), 'leerbau-bare-'));
    for (const f of ['web_bare.html', 'web_bare.js']) fs.copyFileSync(path.join(__dirname, f), path.join(bareDir, f));
    const bareServer = await serve(bareDir, 0);
    const bareUrl = `http://127.0.0.1:${bareServer.address().port}/web_bare.html`;

    // Bytes of a first visit, and the prompt after setup.
    const files = {};
    const first = await visit(b.browser, b.url, atPrompt, { files });
    await h.command(first.page, 'setup', 10000);
    await first.page.close();
    let prompt;

    const loads = [first.ms];
    const steps = [];
    const bares = [];
    const menus = [];
    for (let run = 0; run < runs; ++run) {
        const bare = await visit(b.browser, bareUrl, bareDrawn);
        bares.push(bare.ms);
        if (run === runs - 1) var bareIdle = await idle(bare.page, idleSeconds);
        await bare.page.close();
        const v = run === 0 ? null : await visit(b.browser, b.url, atPrompt);
        if (v) {
            loads.push(v.ms);
            steps.push(v.steps);
        }
        const page = v ? v.page : await visit(b.browser, b.url, atPrompt).then((x) => x.page);
        // A prompt that has run nothing yet, as a visitor finds it.
        if (run === 0) prompt = await idle(page, idleSeconds);
        await page.keyboard.type('scanner');
        await page.keyboard.press('Enter');
        await h.waitFor(page, () => window.__bench.menu >= 0);
        menus.push(await page.evaluate(() => window.__bench.menu - window.__bench.enter));
        if (run === runs - 1) var menu = await idle(page, idleSeconds);
        await page.close();
    }
    const slowPage = await visit(b.browser, b.url, atPrompt, { slow: true });
    await slowPage.page.close();
    const slowBare = await visit(b.browser, bareUrl, bareDrawn, { slow: true });
    await slowBare.page.close();

    // The same first visits in a browser with no DevTools attached, with
    // the site's renderer process there already and with one new to each.
    const plain = {};
    for (const fresh of [false, true]) {
        plain[fresh] = await visitsWithoutDevTools({ site: h.site, bareDir, chromium: h.chromiumPath(), visits: 30, fresh });
    }

    let bytes = 0;
    let gz = 0;
    for (const [name, body] of Object.entries(files).sort()) {
        const z = zlib.gzipSync(body).length;
        bytes += body.length;
        gz += z;
        console.log(`  ${name}: ${body.length} bytes, ${z} with gzip`);
    }
    console.log(`page weight: ${bytes} bytes = ${(bytes / 1024).toFixed(1)} KiB uncompressed, ` +
                `${gz} bytes = ${(gz / 1024).toFixed(1)} KiB with gzip (target at most 400 KiB)`);
    const ms = (v) => `${v.toFixed(1)} ms`;
    const ratio = (a, c) => `${(a / c).toFixed(2)} times the bare page`;
    const plainAt = (k, list) => median(list.map((x) => x[k]));
    for (const [fresh, what] of [[false, 'the renderer process there already'], [true, 'a new renderer process each']]) {
        const v = plain[fresh];
        console.log(`navigation to prompt, ${v.page.length} first visits each, no DevTools attached, ${what} (medians):`);
        for (const [k, name] of [['drawn', 'drawn'], ['shown', 'on the screen (the frame after the draw done)']]) {
            console.log(`  ${name}: prompt ${ms(plainAt(k, v.page))}, bare canvas page ${ms(plainAt(k, v.bare))}: ` +
                        `${ratio(plainAt(k, v.page), plainAt(k, v.bare))} (goal at most 1.5)`);
        }
    }
    console.log(`navigation to prompt with DevTools attached: first visit ${ms(loads[0])}, median of ${loads.length} ` +
                `${ms(median(loads))}; bare canvas page ${ms(median(bares))}: ${ratio(median(loads), median(bares))}`);
    const step = (k) => ms(median(steps.map((x) => x[k])));
    console.log(`  of which (medians): wasm compiled at ${step('compiled')}, storage first answered at ${step('stored')}, ` +
                `program instantiated at ${step('started')}`);
    console.log(`on a slow link (1.6 Mbit/s, 150 ms): prompt ${ms(slowPage.ms)}, bare page ${ms(slowBare.ms)}: ` +
                `${ratio(slowPage.ms, slowBare.ms)}`);
    console.log(`"scanner" Enter to whole menu: first ${ms(menus[0])}, median of ${runs} ${ms(median(menus))} (target at most 300 ms)`);
    const line = (what, f) => console.log(`idle ${what}: ${f.cpu.toFixed(2)} % of a core, ${f.recalcs.toFixed(2)} style ` +
                                          `recalculations/s, ${f.callbacks.toFixed(2)} timer callbacks/s (${idleSeconds} s)`);
    line('prompt', prompt);
    line('menu', menu);
    line('bare canvas page', bareIdle);
    bareServer.close();
    fs.rmSync(bareDir, { recursive: true, force: true });
    await b.close();
})().catch((e) => {
    console.error(e);
    process.exit(1);
});
