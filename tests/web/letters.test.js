// The letters at every window size, read back from the canvas: each cell
// of text shows its glyph exactly as one of the page's bitmap fonts draws
// it, no row or column of pixels dropped or doubled, and all cells of a
// screen the same font, down to the smallest size the page promises. Below
// that the screen keeps that size and the page scrolls to it.
'use strict';
const { test } = require('node:test');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const h = require('./harness');
const { assert } = h;

const b = h.browserForFile();

// The fonts as the page has them (font.js and font_small.js), each glyph
// as its inked pixels cropped to their bounds, keyed by character.
function fonts() {
    const window = {};
    for (const f of ['font.js', 'font_small.js']) {
        vm.runInNewContext(fs.readFileSync(path.join(__dirname, '../../web/site', f), 'utf8'), { window });
    }
    const chars = [...window.leerbauFont.chars];
    const all = [{ w: 8, h: 16, bits: window.leerbauFont.bits }, ...window.leerbauSmallFonts];
    return all.map((f) => {
        const bits = Buffer.from(f.bits, 'base64');
        const glyphs = new Map();
        chars.forEach((ch, g) => {
            const rows = [];
            for (let y = 0; y < f.h; ++y) {
                let row = '';
                for (let x = 0; x < f.w; ++x) row += (bits[g * f.h + y] >> (f.w - 1 - x)) & 1 ? '#' : '.';
                rows.push(row);
            }
            glyphs.set(ch, crop(rows));
        });
        return { name: `${f.w}x${f.h}`, glyphs };
    });
}

// Rows of '#' and '.' cut to the rows and columns that hold a '#'.
function crop(rows) {
    const ys = rows.map((r, i) => (r.includes('#') ? i : -1)).filter((i) => i >= 0);
    if (!ys.length) return '';
    const left = Math.min(...rows.map((r) => (r.indexOf('#') < 0 ? Infinity : r.indexOf('#'))));
    const right = Math.max(...rows.map((r) => r.lastIndexOf('#')));
    return rows.slice(ys[0], ys[ys.length - 1] + 1).map((r) => r.slice(left, right + 1)).join('\n');
}

// Each cell of text on the screen (not box, block or shade characters,
// not the cursor's row) as its pixels in its foreground colour.
async function inked(page) {
    return page.evaluate(() => {
        const PALETTE = [
            '000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa',
            '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff',
        ];
        const canvas = document.getElementById('cells');
        const { width, height } = canvas;
        const px = canvas.getContext('2d').getImageData(0, 0, width, height).data;
        const xs = [];
        const ys = [];
        for (let i = 0; i <= 80; ++i) xs.push(Math.round((i * width) / 80));
        for (let i = 0; i <= 25; ++i) ys.push(Math.round((i * height) / 25));
        const cells = window.leerbau.cells();
        const out = [];
        cells.forEach((row, r) => {
            const text = row.map((c) => c.ch).join('');
            if (text.startsWith('C:\\LEERBAU>') && r === cells.length - 1) return;
            row.forEach((cell, c) => {
                const cp = cell.ch.codePointAt(0);
                if (cell.ch.trim() === '' || (cp >= 0x2500 && cp < 0x25a0)) return;
                const want = PALETTE[cell.fg];
                const rows = [];
                for (let y = ys[r]; y < ys[r + 1]; ++y) {
                    let line = '';
                    for (let x = xs[c]; x < xs[c + 1]; ++x) {
                        const i = 4 * (y * width + x);
                        const hex = [px[i], px[i + 1], px[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('');
                        line += hex === want ? '#' : '.';
                    }
                    rows.push(line);
                }
                out.push({ ch: cell.ch, at: `(${c + 1},${r + 1})`, rows });
            });
        });
        return out;
    });
}

// Window sizes in CSS pixels and their pixel density, from an old phone to
// a small desktop window and the smallest size the screen is whole at: all
// those where the screen has fewer device pixels than 640x400, and one with
// exactly that. (Above, the glyphs are scaled up: every row and column is
// there, some of them doubled.)
const SIZES = [
    ['iPhone SE, portrait', 320, 568, 2, true],
    ['a 640x480 window', 640, 480, 1, false],
    ['a 480x320 window', 480, 320, 1, false],
    ['a 400x300 window', 400, 300, 1, false],
    ['the smallest: 330x260', 330, 260, 1, false],
    ['smaller still: 240x180', 240, 180, 1, false],
    ['scale 1: 700x600', 700, 600, 1, false],
];

test('the letters at every window size: each glyph whole, as one font draws it', async () => {
    const known = fonts();
    for (const [what, width, height, dpr, touch] of SIZES) {
        const page = await h.blank(b);
        await page.setViewport({ width, height, deviceScaleFactor: dpr, isMobile: touch, hasTouch: touch });
        await page.goto(b.url);
        await h.atPrompt(page);
        // Text with capitals, small letters, digits and umlauts.
        await h.command(page, 'scanner --help');
        const cells = await inked(page);
        assert.ok(cells.length > 300, `${what}: ${cells.length} cells of text`);
        // The fonts every cell so far matches; one must be left at the end.
        let fits = new Set(known.map((f) => f.name));
        const wrong = [];
        for (const cell of cells) {
            const got = crop(cell.rows);
            const match = known.filter((f) => f.glyphs.get(cell.ch) === got).map((f) => f.name);
            if (!match.length) wrong.push(`${cell.at} ${cell.ch}:\n${got}`);
            fits = new Set([...fits].filter((n) => match.includes(n)));
        }
        assert.deepEqual(wrong.slice(0, 3), [], what);
        assert.ok(fits.size > 0, `${what}: the cells are of more than one font`);
        // The whole screen can be seen, scrolled to where it must be.
        const box = await page.evaluate(() => {
            const r = document.getElementById('pc').getBoundingClientRect();
            return { w: r.width, h: r.height, scrollW: document.documentElement.scrollWidth,
                     scrollH: document.documentElement.scrollHeight };
        });
        assert.ok(box.scrollW >= box.w && box.scrollH >= box.h, `${what}: ${JSON.stringify(box)}`);
        assert.deepEqual(page.errors, [], what);
        await page.close();
    }
});
