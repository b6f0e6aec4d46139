// What the browser tests share: the page served from build-web/site on a
// free port of 127.0.0.1, headless chromium from PATH driven by
// puppeteer-core, and small helpers that read the page's screen through
// window.leerbau.
'use strict';
const assert = require('node:assert/strict');
const { before, after, beforeEach, afterEach } = require('node:test');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '../..');
const puppeteer = require(path.join(root, 'web/node_modules/puppeteer-core'));
const { serve } = require(path.join(root, 'web/serve.js'));

const site = process.env.LEERBAU_SITE || path.join(root, 'build-web/site');

function chromiumPath() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const p = path.join(dir, name);
            if (fs.existsSync(p)) return p;
        }
    }
    throw new Error('no chromium on PATH (or in CHROMIUM)');
}

// What tests/web/run must know to bound the run: the test running now in
// this file, and the browsers it has open (each its own process group), in
// the run's folder. Empty when a test file is run by hand.
const runDir = process.env.LEERBAU_WEB_RUN || '';
let current = '';  // the file's test running now
function mark(name, text) {
    if (!runDir) return;
    const file = path.join(runDir, `${name}-${process.pid}`);
    if (text === null) fs.rmSync(file, { force: true });
    else fs.writeFileSync(file, text);
}
beforeEach((t) => {
    current = `${path.basename(require.main ? require.main.filename : '?')}: ${t.name}`;
    mark('running', `${current}\n`);
});
afterEach(() => {
    current = '';
    mark('running', null);
});

// Every browser launched and not yet closed: closed after the file's last
// test whatever became of the tests, and killed when the process ends
// before that (a test that throws, a timeout), so that no browser outlives
// its test file.
const launched = new Set();
after(async () => {
    for (const b of [...launched]) await b.close().catch(() => {});
});
process.on('exit', () => {
    for (const b of launched) b.kill();
});
// A file ended from outside (the runner's bound on it, or the run's) says
// which test was running, and takes its browsers with it.
for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    process.on(signal, () => {
        process.stderr.write(`abgebrochen während: ${current || '(keinem Test)'}\n`);
        process.exit(1);
    });
}

// A browser with a profile of its own, so that every test starts with the
// site's storage empty; `close` removes the profile. `options.args` are
// further switches for chromium; `options.site` another folder to serve;
// `options.prefs` the profile's preferences before the start.
async function launch(options = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'leerbau-chromium-'));
    if (options.prefs) {
        fs.mkdirSync(path.join(profile, 'Default'));
        fs.writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify(options.prefs));
    }
    const args = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        `--user-data-dir=${profile}`, ...(options.args || []),
    ];
    // Chromium refuses to start as root with its sandbox on.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    let browser;
    try {
        browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args });
    } catch (e) {
        fs.rmSync(profile, { recursive: true, force: true });
        throw e;
    }
    const pid = browser.process() && browser.process().pid;
    if (pid) mark('browser', String(pid));
    let server = null;
    const b = {
        browser,
        url: '',
        server: null,
        async close() {
            if (!launched.delete(b)) return;
            try {
                await Promise.race([browser.close(), new Promise((r) => setTimeout(r, 5000))]);
            } finally {
                b.kill();
                if (server) server.close();
                fs.rmSync(profile, { recursive: true, force: true });
            }
        },
        // The browser's processes at once, for a process about to end.
        kill() {
            try {
                if (pid) process.kill(-pid, 'SIGKILL');
            } catch {
                // gone already
            }
            if (pid) mark('browser', null);
        },
    };
    launched.add(b);
    try {
        server = await serve(options.site || site, 0);
    } catch (e) {
        await b.close();
        throw e;
    }
    b.server = server;
    b.url = `http://127.0.0.1:${server.address().port}/`;
    return b;
}

// Runs `fn` with a browser of its own, closed on every way out.
async function withBrowser(options, fn) {
    const b = await launch(options);
    try {
        return await fn(b);
    } finally {
        await b.close();
    }
}

// One browser for the whole test file that calls this at its top: launched
// before the file's first test and closed after its last. The object is
// filled in (browser, url, close) once the browser is up.
function browserForFile() {
    const b = {};
    before(async () => {
        Object.assign(b, await launch());
    }, { timeout: 60000 });
    after(async () => {
        if (b.close) await b.close();
    });
    return b;
}

// A page of `b`, not yet at the site, with every console error and page
// error kept in page.errors; `before` runs in the page before its own
// scripts. Its requests go to the server, past the page's service worker
// (which would answer them from its files of an earlier visit), unless
// `options.serviceWorker`.
async function blank(b, before, options = {}) {
    const page = await b.browser.newPage();
    if (!options.serviceWorker) await page.setBypassServiceWorker(true);
    page.errors = [];
    page.on('console', (m) => m.type() === 'error' && page.errors.push(m.text()));
    page.on('pageerror', (e) => page.errors.push(e.message));
    await page.setViewport({ width: 1024, height: 800 });
    if (before) await page.evaluateOnNewDocument(before);
    return page;
}

// A page of `b` at the site, at the prompt, with the count file stored
// (the page stores the delivered one on a first visit just after the
// prompt is up) where the storage keeps one.
async function open(b, before) {
    const page = await blank(b, before);
    await page.goto(b.url);
    await atPrompt(page);
    for (let i = 0; i < 20 && (await storedCountFile(page)) === null; ++i) {
        await new Promise((r) => setTimeout(r, 25));
    }
    return page;
}

async function waitFor(page, fn, arg, timeout = 15000) {
    await page.waitForFunction(fn, { timeout, polling: 50 }, arg);
}

// A new page of `b` at the prompt on `device` (a function that sets the
// page's viewport or emulation), with the layout shifts counted from the
// start: layoutShift(page) reads their sum.
async function loadCountingShifts(b, device) {
    const page = await blank(b, () => {
        window.__shift = 0;
        new PerformanceObserver((list) => {
            for (const e of list.getEntries()) if (!e.hadRecentInput) window.__shift += e.value;
        }).observe({ type: 'layout-shift', buffered: true });
    });
    await device(page);
    await page.goto(b.url);
    await atPrompt(page);
    return page;
}

function layoutShift(page) {
    return page.evaluate(() => window.__shift);
}

async function atPrompt(page, timeout) {
    await waitFor(page, () => window.leerbau && window.leerbau.state() === 'prompt', undefined,
                  timeout);
}

// The screen's rows as text.
async function rows(page) {
    return page.evaluate(() => window.leerbau.cells().map((r) => r.map((c) => c.ch).join('')));
}

// Waits until some row of the screen contains `text`.
async function showing(page, text, timeout) {
    await waitFor(page, (t) => window.leerbau.cells().some(
        (r) => r.map((c) => c.ch).join('').includes(t)), text, timeout);
}

// Types a command line at the prompt and waits for the prompt to come back.
async function command(page, line, timeout) {
    await page.keyboard.type(line);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.leerbau.state() !== 'prompt', { timeout: 200, polling: 10 })
        .catch(() => {});
    await atPrompt(page, timeout);
}

const PROMPT = 'C:\\LEERBAU>';

// What the last command printed: the rows between the last two prompts,
// without blank ones.
async function output(page) {
    const r = (await rows(page)).map((s) => s.trimEnd());
    const prompts = r.map((s, i) => (s.startsWith(PROMPT) ? i : -1)).filter((i) => i >= 0);
    const from = prompts.length >= 2 ? prompts[prompts.length - 2] + 1 : 0;
    return r.slice(from, prompts[prompts.length - 1]).filter((s) => s !== '').join('\n');
}

// The count file as the browser's IndexedDB holds it, or null.
async function storedCountFile(page) {
    // Null too for a storage that throws, errs or does not answer within
    // a second (a test may have taken it away); the database is closed
    // again, so that it holds up no deletion.
    return page.evaluate(() => new Promise((resolve) => {
        setTimeout(() => resolve(null), 1000);
        let req;
        try {
            req = indexedDB.open('/leerbau');
        } catch (e) {
            return resolve(null);
        }
        req.onerror = () => resolve(null);
        req.onsuccess = () => {
            const db = req.result;
            if (!db.objectStoreNames.contains('FILE_DATA')) {
                db.close();
                return resolve(null);
            }
            const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/leerbau/leerbau.1');
            get.onsuccess = () => resolve(get.result ? new TextDecoder().decode(get.result.contents) : null);
            get.onerror = () => resolve(null);
            db.close();
        };
    }));
}

// The reference screens of the C++ screen tests (tests/web/screens_json).
function referenceScreens() {
    const bin = process.env.LEERBAU_SCREENS_JSON || path.join(root, 'build/bin/screens_json');
    return JSON.parse(execFileSync(bin, { encoding: 'utf8' }));
}

// The cells of the page that differ from `ref`, as the C++ tests compare
// them: a blank shows only its background; the cells in `varying` are left
// out.
async function differences(page, ref, varying) {
    const cells = await page.evaluate(() => window.leerbau.cells());
    const skip = new Set();
    for (const [col, row, n] of varying) for (let i = 0; i < n; ++i) skip.add(`${col + i},${row}`);
    const out = [];
    for (let r = 0; r < 25; ++r) {
        const text = Array.from(ref[r].text);
        for (let c = 0; c < 80; ++c) {
            if (skip.has(`${c + 1},${r + 1}`)) continue;
            const got = cells[r][c];
            const attr = ref[r].attrs[c];
            const want = { ch: text[c], fg: attr & 15, bg: (attr >> 4) & 7, blink: (attr & 128) !== 0 };
            const same = got.ch === want.ch && got.bg === want.bg &&
                (got.ch === ' ' || (got.fg === want.fg && got.blink === want.blink));
            if (!same) out.push(`(${c + 1},${r + 1}): got ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
        }
    }
    return out.slice(0, 12).join('\n');
}

module.exports = {
    PROMPT, site, chromiumPath, assert, launch, withBrowser, browserForFile, blank, open, waitFor, atPrompt, loadCountingShifts, layoutShift, rows, showing, command, output, storedCountFile,
    referenceScreens, differences,
};
