// The site as scripts/web builds it: the source archive of exactly what it
// serves, linked from the page; the editions to take home listed with
// their sizes, only those that are there; the manifest and its icons.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness');
const { writeTakeHome } = require('../../web/finish.js');

const root = path.resolve(__dirname, '../..');

function tmp(name) {
    return fs.mkdtempSync(path.join(os.tmpdir(), `leerbau-${name}-`));
}

test('the source archive holds exactly what the site serves, and the page links it', () => {
    const archive = fs.readdirSync(h.site).find((n) => /^leerbau-scanner-[0-9.]+-quelltext\.tar\.gz$/.test(n));
    assert.ok(archive, 'an archive in the site');
    const html = fs.readFileSync(path.join(h.site, 'index.html'), 'utf8');
    assert.match(html, new RegExp(`<a id="source" href="${archive.replace(/\./g, '\\.')}"`));
    const dir = tmp('source');
    try {
        execFileSync('tar', ['-C', dir, '-xzf', path.join(h.site, archive)]);
        const [top] = fs.readdirSync(dir);
        const src = path.join(dir, top);
        const read = (...p) => fs.readFileSync(path.join(src, ...p));
        const served = (name) => fs.readFileSync(path.join(h.site, name));
        // The page's own files, as built from the archive's sources.
        for (const name of ['boot.js', 'page.css', 'font-OFL.txt']) {
            assert.deepEqual(served(name), read('web/site', name), name);
        }
        assert.equal(served('page.js').toString(), [read('web/site/font.js'), read('web/site/font_small.js'),
            read('web/site/page.js')].join('\n'));
        // Every file the tree tracks, with its bytes in the tree, and
        // nothing else.
        if (fs.existsSync(path.join(root, '.git'))) {
            const tracked = execFileSync('git', ['ls-files', '-z'], { cwd: root, encoding: 'utf8' })
                .split('\0').filter((f) => f && fs.existsSync(path.join(root, f)));
            const inArchive = execFileSync('find', ['.', '-type', 'f', '-o', '-type', 'l'], { cwd: src, encoding: 'utf8' })
                .split('\n').filter(Boolean).map((f) => f.slice(2));
            assert.deepEqual(inArchive.sort(), tracked.slice().sort());
            for (const f of ['web/site/page.js', 'web/serve.js', 'README.md', 'data/leerbau.1']) {
                assert.deepEqual(read(f), fs.readFileSync(path.join(root, f)), f);
            }
        }
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
});

test('the editions to take home: listed with size and start, only those that are there', () => {
    const site = tmp('take-home');
    try {
        fs.cpSync(h.site, site, { recursive: true });
        const cases = [
            [[], ['Quelltext']],
            [['leerbau-windows.zip'], ['Quelltext', 'Windows-Ausgabe']],
            [['leerbau_1.0_amd64.deb', 'leerbau-dos.zip'], ['Quelltext', 'Debian-Paket', 'DOS-Ausgabe']],
            [['leerbau-windows.zip', 'leerbau_1.0_amd64.deb', 'leerbau-dos.zip'],
                ['Quelltext', 'Windows-Ausgabe', 'Debian-Paket', 'DOS-Ausgabe']],
        ];
        const all = ['leerbau-windows.zip', 'leerbau_1.0_amd64.deb', 'leerbau-dos.zip'];
        for (const [files, want] of cases) {
            for (const f of all) fs.rmSync(path.join(site, f), { force: true });
            for (const f of files) fs.writeFileSync(path.join(site, f), Buffer.alloc(3000, 1));
            writeTakeHome(site);
            const html = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
            const items = [...html.matchAll(/<li><a href="([^"]+)" download>([^<]+)<\/a> \(([^)]*)\): (.+)<\/li>/g)];
            assert.deepEqual(items.map((m) => m[2]), want, files.join(' '));
            for (const [, href, , sizeText, how] of items) {
                assert.ok(fs.existsSync(path.join(site, href)), href);
                assert.match(sizeText, /, [0-9,]+ (KB|MB|Byte)$/, href);
                assert.match(how, /<code>/, href);
            }
            if (files.includes('leerbau-windows.zip')) assert.match(html, /\(leerbau-windows\.zip, 2,9 KB\)/);
        }
    } finally {
        fs.rmSync(site, { recursive: true, force: true });
    }
});

test('the manifest: German, the screen\'s blue, icons drawn at their sizes', () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(h.site, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.lang, 'de');
    assert.equal(manifest.theme_color, '#0000aa');
    assert.equal(manifest.display, 'standalone');
    assert.deepEqual(manifest.icons.map((i) => i.sizes), ['192x192', '512x512']);
    for (const icon of manifest.icons) {
        const png = fs.readFileSync(path.join(h.site, icon.src));
        assert.equal(png.subarray(1, 4).toString(), 'PNG', icon.src);
        const [w, hgt] = [png.readUInt32BE(16), png.readUInt32BE(20)];
        assert.equal(`${w}x${hgt}`, icon.sizes, icon.src);
    }
    const html = fs.readFileSync(path.join(h.site, 'index.html'), 'utf8');
    assert.match(html, /<link rel="manifest" href="manifest\.webmanifest">/);
});
