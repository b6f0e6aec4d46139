// First visits of the page and of the bare page in a headless chromium
// that no DevTools session is attached to, as in a visitor's browser: with
// DevTools' Runtime domain on, every new Error collects a stack, which
// costs the page's runtime a millisecond or two that a visitor never pays.
// The two pages take turns; each visit comes from a server of its own
// (another port, so another origin), so that nothing is cached and no
// storage is left from before. With `fresh`, each server has an address
// of its own too (127.0.1.1, 127.0.1.2, ...: another site), so that each
// visit gets a renderer process of its own, as a link opened in a new tab
// does; else the visits share one, as pages of one site do. The page
// reports through the console, which chromium writes to its standard
// error.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const PROBE = path.join(__dirname, 'web_probe.js');
const { serve } = require(path.join(__dirname, '../web/serve.js'));

// A copy of `dir` with web_probe.js written into `page` as its first
// script, right after <meta charset>: a script of the page itself, so that
// it costs no request and waits for nothing, and before the page's
// Content-Security-Policy, which would not let it run.
function probed(dir, page) {
    const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'leerbau-visit-'));
    fs.cpSync(dir, copy, { recursive: true });
    const probe = fs.readFileSync(PROBE, 'utf8');
    const file = path.join(copy, page);
    const html = fs.readFileSync(file, 'utf8');
    const charset = '<meta charset="utf-8">';
    const at = html.indexOf(charset);
    if (at < 0) throw new Error(`${page}: no ${charset} to put the probe after`);
    const end = at + charset.length;
    fs.writeFileSync(file, `${html.slice(0, end)}\n<script>${probe}</script>${html.slice(end)}`);
    return copy;
}

// Resolves to { page: [{drawn, shown}], bare: [...] }, `visits` of each
// after one of each to warm the browser up.
async function visitsWithoutDevTools({ site, bareDir, chromium, visits, fresh = false }) {
    const pageDir = probed(site, 'index.html');
    const bare = probed(bareDir, 'web_bare.html');
    const servers = [];
    const urls = [];
    for (let i = 0; i <= visits; ++i) {
        for (const [dir, file] of [[bare, 'web_bare.html'], [pageDir, 'index.html']]) {
            const n = urls.length;
            const host = fresh ? `127.0.${1 + Math.floor(n / 250)}.${1 + (n % 250)}` : '127.0.0.1';
            const server = await serve(dir, 0, host);
            servers.push(server);
            urls.push(`http://${host}:${server.address().port}/${file}`);
        }
    }
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'leerbau-chromium-'));
    const args = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--enable-logging=stderr', '--v=0', '--window-size=1024,800', `--user-data-dir=${profile}`,
    ];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    args.push(urls[0] + '#' + urls.slice(1).join(','));
    const results = { page: [], bare: [] };
    try {
        await new Promise((resolve, reject) => {
            // A group of its own: chromium may be a script that starts the
            // browser, and the browser starts processes of its own.
            const child = spawn(chromium, args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
            const end = () => {
                try {
                    process.kill(-child.pid, 'SIGTERM');
                } catch {
                    // gone already
                }
            };
            const timer = setTimeout(() => {
                end();
                reject(new Error('chromium did not finish the visits within 120 s'));
            }, 120000);
            let buffered = '';
            child.stderr.on('data', (d) => {
                buffered += d;
                let nl;
                while ((nl = buffered.indexOf('\n')) >= 0) {
                    const line = buffered.slice(0, nl);
                    buffered = buffered.slice(nl + 1);
                    const m = /"BENCH (\{.*\})"/.exec(line);
                    if (m) {
                        const r = JSON.parse(m[1]);
                        results[r.page.endsWith('web_bare.html') ? 'bare' : 'page'].push(r);
                    }
                    // The last page closes its tab, which ends the browser;
                    // what is left of it goes with the group.
                    if (line.includes('"BENCH-END"')) setTimeout(end, 2000);
                }
            });
            child.on('exit', () => {
                clearTimeout(timer);
                resolve();
            });
            child.on('error', reject);
        });
    } finally {
        for (const s of servers) s.close();
        // A browser just ended may still be writing its profile.
        for (const d of [pageDir, bare, profile]) fs.rmSync(d, { recursive: true, force: true, maxRetries: 5 });
    }
    // The first visit of each warms the browser up.
    results.page = results.page.slice(1);
    results.bare = results.bare.slice(1);
    return results;
}

module.exports = { visitsWithoutDevTools };
