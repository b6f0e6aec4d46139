// Finishes the site the build has made: the home-screen icons, drawn from
// the page's own font, and the web app manifest; the list of what the
// site offers to take home (the source archive and the other editions that
// lie in it), written into index.html with each file's size; and last the
// service worker, which keeps the files of exactly this build for use
// without a network.
//   node web/finish.js SITE
'use strict';
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const zlib = require('node:zlib');

// The screen's colours (VGA): blue, white, yellow.
const BLUE = [0x00, 0x00, 0xaa];
const WHITE = [0xff, 0xff, 0xff];
const YELLOW = [0xff, 0xff, 0x55];

// --- The icons -------------------------------------------------------------

// The page's 8x16 glyphs by character.
function font() {
    const window = {};
    vm.runInNewContext(fs.readFileSync(path.join(__dirname, 'site/font.js'), 'utf8'), { window });
    const bits = Buffer.from(window.leerbauFont.bits, 'base64');
    const glyphs = new Map();
    [...window.leerbauFont.chars].forEach((ch, g) => glyphs.set(ch, bits.subarray(g * 16, g * 16 + 16)));
    return glyphs;
}

// Six cells by three, 48x48 pixels, as the scanner's screen draws them: a
// white double frame on blue, and "LB" in yellow inside it.
const ICON = [
    ['╔════╗', WHITE],
    ['║ LB ║', YELLOW],
    ['╚════╝', WHITE],
];

// The icon at `size` pixels: the 48x48 cells scaled by a whole number,
// centred on blue. RGB rows.
function iconPixels(size) {
    const glyphs = font();
    const k = Math.floor(size / 48);
    const off = Math.floor((size - 48 * k) / 2);
    const px = Buffer.alloc(size * size * 3);
    for (let i = 0; i < size * size; ++i) px.set(BLUE, i * 3);
    ICON.forEach(([text, colour], row) => {
        [...text].forEach((ch, col) => {
            const g = glyphs.get(ch);
            for (let y = 0; g && y < 16; ++y) {
                for (let x = 0; x < 8; ++x) {
                    // Letters in yellow, the frame's walls in white.
                    const c = /[A-Z]/.test(ch) ? colour : WHITE;
                    if (!((g[y] >> (7 - x)) & 1)) continue;
                    for (let dy = 0; dy < k; ++dy) {
                        for (let dx = 0; dx < k; ++dx) {
                            const X = off + (col * 8 + x) * k + dx;
                            const Y = off + (row * 16 + y) * k + dy;
                            px.set(c, (Y * size + X) * 3);
                        }
                    }
                }
            }
        });
    });
    return px;
}

// A PNG of RGB pixels, written by hand (zlib is all it needs).
function png(size, px) {
    const crcTable = [];
    for (let n = 0; n < 256; ++n) {
        let c = n;
        for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable.push(c >>> 0);
    }
    const crc = (buf) => {
        let c = 0xffffffff;
        for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
        return (c ^ 0xffffffff) >>> 0;
    };
    const chunk = (type, data) => {
        const len = Buffer.alloc(4);
        len.writeUInt32BE(data.length);
        const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
        const sum = Buffer.alloc(4);
        sum.writeUInt32BE(crc(body));
        return Buffer.concat([len, body, sum]);
    };
    const head = Buffer.alloc(13);
    head.writeUInt32BE(size, 0);
    head.writeUInt32BE(size, 4);
    head[8] = 8;  // bits a channel
    head[9] = 2;  // RGB
    const raw = Buffer.alloc(size * (size * 3 + 1));
    for (let y = 0; y < size; ++y) px.copy(raw, y * (size * 3 + 1) + 1, y * size * 3, (y + 1) * size * 3);
    return Buffer.concat([
        Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
        chunk('IHDR', head), chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0)),
    ]);
}

const ICONS = [192, 512];

function writeIcons(site) {
    for (const size of ICONS) fs.writeFileSync(path.join(site, `icon-${size}.png`), png(size, iconPixels(size)));
    const manifest = {
        name: 'Leerbau-Scanner',
        short_name: 'Leerbau',
        description: 'Ein Scherz im Stil eines alten DOS-Programms: er sucht Leerbau-Chips, die nichts tun.',
        lang: 'de',
        dir: 'ltr',
        start_url: './',
        scope: './',
        display: 'standalone',
        background_color: '#0000aa',
        theme_color: '#0000aa',
        icons: ICONS.map((s) => ({ src: `icon-${s}.png`, sizes: `${s}x${s}`, type: 'image/png', purpose: 'any' })),
    };
    fs.writeFileSync(path.join(site, 'manifest.webmanifest'), `${JSON.stringify(manifest, null, 2)}\n`);
}

// --- What the site offers to take home ----------------------------------------

// The files a site may carry besides the page, each with its title and a
// line on how to start it. Found by their names in the site's folder.
const TAKE_HOME = [
    {
        match: /^leerbau-scanner-[0-9.]+-quelltext\.tar\.gz$/,
        title: 'Quelltext',
        how: 'genau dieser Seite und aller Ausgaben (MIT): entpacken, dann <code>bash scripts/play</code> ' +
            'oder <code>bash scripts/web serve</code>.',
    },
    {
        match: /^leerbau-windows\.zip$/,
        title: 'Windows-Ausgabe',
        how: 'entpacken, im entpackten Ordner die Eingabeaufforderung öffnen, <code>SETUP</code>, dann ' +
            '<code>SCANNER</code> eingeben (Windows 10 oder neuer).',
    },
    {
        match: /^leerbau_[0-9.]+_[a-z0-9]+\.deb$/,
        title: 'Debian-Paket',
        how: '<code>sudo apt install ./NAME</code>, dann in einem eigenen Ordner ' +
            '<code>cp /usr/share/leerbau/leerbau.1 .</code>, <code>leerbau-setup</code> und ' +
            '<code>leerbau-scanner</code>.',
    },
    {
        match: /^leerbau-dos\.zip$/,
        title: 'DOS-Ausgabe',
        how: 'entpacken, in DOS oder DOSBox in den Ordner wechseln, <code>SETUP</code>, dann ' +
            '<code>SCANNER</code> eingeben.',
    },
];

// A size as a visitor reads it, in German.
function size(bytes) {
    if (bytes < 1024) return `${bytes} Byte`;
    const kb = bytes / 1024;
    if (kb < 1024) return `${kb.toFixed(kb < 10 ? 1 : 0).replace('.', ',')} KB`;
    return `${(kb / 1024).toFixed(1).replace('.', ',')} MB`;
}

function escape(text) {
    return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

// The files of `site` to take home, in the order of TAKE_HOME.
function takeHome(site) {
    const names = fs.readdirSync(site);
    const out = [];
    for (const kind of TAKE_HOME) {
        for (const name of names.filter((n) => kind.match.test(n)).sort()) {
            out.push({ ...kind, name, bytes: fs.statSync(path.join(site, name)).size });
        }
    }
    return out;
}

// index.html with the list in place of its marker, and the source link
// pointing at the archive where there is one.
function writeTakeHome(site) {
    const file = path.join(site, 'index.html');
    let html = fs.readFileSync(file, 'utf8');
    const files = takeHome(site);
    const items = files.map((f) => `<li><a href="${escape(f.name)}" download>${f.title}</a> ` +
        `(${escape(f.name)}, ${size(f.bytes)}): ${f.how.replace('NAME', escape(f.name))}</li>`);
    const list = items.length
        ? `<section id="take-home" aria-labelledby="take-home-h">\n<h2 id="take-home-h">Zum Mitnehmen</h2>\n` +
          `<ul>\n${items.join('\n')}\n</ul>\n</section>`
        : '';
    html = html.replace(/<!-- take-home -->[^]*?<!-- \/take-home -->/, `<!-- take-home -->${list}<!-- /take-home -->`);
    const source = files.find((f) => f.title === 'Quelltext');
    if (source) html = html.replace(/(<a id="source" href=")[^"]*(")/, `$1${escape(source.name)}$2`);
    fs.writeFileSync(file, html);
    return files;
}

// --- The service worker ------------------------------------------------------------

// What the page needs to run, all of it kept for use without a network.
// The files to take home are left to the network.
const PAGE_FILES = ['index.html', 'boot.js', 'page.js', 'page.css', 'leerbau.js', 'leerbau.wasm',
                    'font-OFL.txt', 'manifest.webmanifest', ...ICONS.map((s) => `icon-${s}.png`)];

// sw.js for the files of `site` as they are now: its build is the hash of
// their names and bytes, so that any change to them is a new build.
function writeServiceWorker(site) {
    const hash = crypto.createHash('sha256');
    for (const name of PAGE_FILES) {
        hash.update(`${name}\0`);
        hash.update(fs.readFileSync(path.join(site, name)));
    }
    const build = hash.digest('hex').slice(0, 16);
    const template = fs.readFileSync(path.join(__dirname, 'site/sw.js.in'), 'utf8');
    fs.writeFileSync(path.join(site, 'sw.js'), template.replace('@BUILD@', build)
        .replace('@FILES@', JSON.stringify(PAGE_FILES)));
    return build;
}

module.exports = { writeIcons, writeTakeHome, writeServiceWorker, takeHome, PAGE_FILES };

if (require.main === module) {
    const site = process.argv[2];
    if (!site) {
        console.error('finish.js: SITE fehlt (node web/finish.js SITE)');
        process.exit(1);
    }
    writeIcons(site);
    writeTakeHome(site);
    writeServiceWorker(site);
}
