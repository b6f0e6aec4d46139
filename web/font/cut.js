// Cuts the page's font out of Terminus Font's 8x16 PCF (Debian's
// xfonts-terminus, SIL Open Font License 1.1): the glyphs of the
// characters the page can show, its code page 437 repertoire, as 16 bytes
// each (one a row, the leftmost pixel in the top bit), written as a script
// the page loads.
//   node web/font/cut.js /usr/share/fonts/X11/misc/ter-u16n_unicode.pcf.gz > web/site/font.js
//   node web/font/cut.js --small /usr/share/fonts/X11/misc/{4x6,5x8,6x12}.pcf.gz > web/site/font_small.js
'use strict';
const fs = require('node:fs');
const zlib = require('node:zlib');

// What the page shows: printable ASCII and the upper half of code page
// 437, by their Unicode characters (the screen's glyph table).
const HIGH = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■';
const chars = [];
for (let c = 0x21; c < 0x7f; ++c) chars.push(String.fromCharCode(c));
chars.push(...HIGH);

const PCF_METRICS = 1 << 2;
const PCF_BITMAPS = 1 << 3;
const PCF_BDF_ENCODINGS = 1 << 5;
const PCF_COMPRESSED_METRICS = 0x100;

function readPcf(buf) {
    if (buf.readUInt32LE(0) !== 0x70636601) throw new Error('not a PCF font');
    const tables = {};
    const n = buf.readInt32LE(4);
    for (let i = 0; i < n; ++i) {
        const at = 8 + 16 * i;
        tables[buf.readInt32LE(at)] = { format: buf.readInt32LE(at + 4), offset: buf.readInt32LE(at + 12) };
    }
    // Each table in the byte order its format names.
    const table = (type) => {
        const t = tables[type];
        if (!t) throw new Error(`no table ${type}`);
        const format = buf.readInt32LE(t.offset);
        const big = (format & 4) !== 0;
        let p = t.offset + 4;
        const i16 = () => {
            const v = big ? buf.readInt16BE(p) : buf.readInt16LE(p);
            p += 2;
            return v;
        };
        const i32 = () => {
            const v = big ? buf.readInt32BE(p) : buf.readInt32LE(p);
            p += 4;
            return v;
        };
        return { format, i16, i32, u8: () => buf[p++], at: () => p };
    };

    const m = table(PCF_METRICS);
    if (!(m.format & PCF_COMPRESSED_METRICS)) throw new Error('metrics not compressed');
    const count = m.i16();
    const metrics = [];
    for (let i = 0; i < count; ++i) {
        const [left, right, width, ascent, descent] = [m.u8(), m.u8(), m.u8(), m.u8(), m.u8()].map((v) => v - 0x80);
        metrics.push({ left, right, width, ascent, descent });
    }

    const b = table(PCF_BITMAPS);
    const pad = 1 << (b.format & 3);
    if (((b.format >> 4) & 3) !== 0) throw new Error('scan units wider than a byte');
    const msbBit = (b.format & 8) !== 0;
    const glyphs = b.i32();
    const offsets = [];
    for (let i = 0; i < glyphs; ++i) offsets.push(b.i32());
    for (let i = 0; i < 4; ++i) b.i32();
    const data = b.at();

    const e = table(PCF_BDF_ENCODINGS);
    const [min2, max2, min1, max1] = [e.i16(), e.i16(), e.i16(), e.i16()];
    e.i16();  // the default character
    const index = new Map();
    for (let b1 = min1; b1 <= max1; ++b1) {
        for (let b2 = min2; b2 <= max2; ++b2) {
            const g = e.i16() & 0xffff;
            if (g !== 0xffff) index.set(b1 * 256 + b2, g);
        }
    }

    const reverse = (v) => {
        let r = 0;
        for (let i = 0; i < 8; ++i) r |= ((v >> i) & 1) << (7 - i);
        return r;
    };
    // A glyph drawn into a cell of `w` by `h` pixels whose baseline lies
    // `ascent` rows below its top: one number a row, the leftmost pixel in
    // the top bit of `w`; null where the font has no glyph or it leaves the
    // cell.
    const placed = (cp, w, h, ascent) => {
        const g = index.get(cp);
        if (g === undefined) return null;
        const mt = metrics[g];
        const rowBytes = Math.ceil(Math.max(mt.right - mt.left, 1) / 8 / pad) * pad;
        const rows = new Array(h).fill(0);
        for (let r = 0; r < mt.ascent + mt.descent; ++r) {
            const y = ascent - mt.ascent + r;
            for (let x = 0; x < mt.right - mt.left; ++x) {
                let v = buf[data + offsets[g] + r * rowBytes + (x >> 3)];
                if (!msbBit) v = reverse(v);
                if (!((v >> (7 - (x & 7))) & 1)) continue;
                const cx = mt.left + x;
                if (y < 0 || y >= h || cx < 0 || cx >= w) return null;
                rows[y] |= 1 << (w - 1 - cx);
            }
        }
        return rows;
    };
    const ascent = Math.max(...metrics.map((mt) => mt.ascent));
    const descent = Math.max(...metrics.map((mt) => mt.descent));
    const glyph = (cp) => {
        const g = index.get(cp);
        if (g === undefined) return null;
        const mt = metrics[g];
        if (mt.width !== 8 || mt.left !== 0 || mt.right > 8 || mt.ascent + mt.descent !== 16) {
            throw new Error(`U+${cp.toString(16)}: not an 8x16 cell`);
        }
        const rowBytes = Math.ceil(mt.right / 8 / pad) * pad || pad;
        const rows = [];
        for (let r = 0; r < 16; ++r) {
            const v = buf[data + offsets[g] + r * rowBytes];
            rows.push(msbBit ? v : reverse(v));
        }
        return rows;
    };
    glyph.placed = placed;
    glyph.ascent = ascent;
    glyph.height = ascent + descent;
    return glyph;
}

function load(file) {
    let buf = fs.readFileSync(file);
    if (file.endsWith('.gz')) buf = zlib.gunzipSync(buf);
    return readPcf(buf);
}

// The small fonts, for screens whose cells are smaller than 8x16 device
// pixels: each file named WxH (misc-fixed, public domain, Debian's
// xfonts-base), its glyphs of the same characters in cells of W by H, a
// glyph the font lacks or that leaves the cell marked as missing.
if (process.argv[2] === '--small') {
    const fonts = [];
    for (const file of process.argv.slice(3)) {
        const [, w, h] = /(\d+)x(\d+)[^/]*$/.exec(file).map(Number);
        const glyph = load(file);
        const ascent = glyph.ascent - Math.max(0, glyph.height - h);
        const bits = [];
        const missing = [];
        for (const ch of chars) {
            const rows = glyph.placed(ch.codePointAt(0), w, h, ascent);
            if (!rows) missing.push(ch);
            bits.push(...(rows || new Array(h).fill(0)));
        }
        fonts.push({ w, h, missing: missing.join(''), bits: Buffer.from(bits).toString('base64') });
    }
    process.stdout.write(`// The page's small fonts, for cells smaller than 8x16 device pixels,
// cut by web/font/cut.js --small from the misc-fixed fonts of X11
// (public domain; Debian's xfonts-base): the characters of the page's font,
// in its order, one byte a row, the leftmost pixel in the top bit of the
// cell's width; "missing" lists those the font lacks.
'use strict';
window.leerbauSmallFonts = ${JSON.stringify(fonts, null, 4)};
`);
    process.exit(0);
}

const file = process.argv[2];
const glyph = load(file);
const bytes = [];
for (const ch of chars) {
    const rows = glyph(ch.codePointAt(0));
    if (!rows) throw new Error(`no glyph for ${ch} (U+${ch.codePointAt(0).toString(16)})`);
    bytes.push(...rows);
}
process.stdout.write(`// The page's font: 8x16 glyphs of the characters it shows, cut by
// web/font/cut.js from Terminus Font 4.48 (ter-u16n, Debian's xfonts-terminus).
// Copyright (c) 2010-2014 Dimitar Toshkov Zhekov. Licensed under the SIL Open
// Font License 1.1 (font-OFL.txt beside this file); "Terminus Font" is its
// Reserved Font Name, which this cut does not bear: it is the page's font.
'use strict';
window.leerbauFont = {
    chars: ${JSON.stringify(chars.join(''))},
    // 16 bytes a character, in the order of chars: one a row from the top,
    // the leftmost pixel in the top bit.
    bits: '${Buffer.from(bytes).toString('base64')}',
};
`);
