// The page's side of the console: draws the program's 80x25 cells on a
// canvas, queues the keyboard's keys for it, and offers the read-only
// inspection hook window.leerbau. The program itself (leerbau.js and
// leerbau.wasm) calls in through Module.
'use strict';

(function () {
    const COLS = 80;
    const ROWS = 25;
    const MAX_KEYS = 64;
    // The VGA palette: brown is brown (AA5500), not dark yellow.
    const PALETTE = [
        '#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
        '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff',
    ];
    const FONT = '"DejaVu Sans Mono", "Liberation Mono", "Courier New", monospace';

    // Box characters as their four arms (up, right, down, left): 0 none,
    // 1 single, 2 double. Drawn as rectangles on whole device pixels, so
    // neighbouring cells join with no gap at any size.
    const BOX = {
        0x2500: [0, 1, 0, 1], 0x2502: [1, 0, 1, 0], 0x250c: [0, 1, 1, 0], 0x2510: [0, 0, 1, 1],
        0x2514: [1, 1, 0, 0], 0x2518: [1, 0, 0, 1], 0x251c: [1, 1, 1, 0], 0x2524: [1, 0, 1, 1],
        0x252c: [0, 1, 1, 1], 0x2534: [1, 1, 0, 1], 0x253c: [1, 1, 1, 1], 0x2550: [0, 2, 0, 2],
        0x2551: [2, 0, 2, 0], 0x2552: [0, 2, 1, 0], 0x2553: [0, 1, 2, 0], 0x2554: [0, 2, 2, 0],
        0x2555: [0, 0, 1, 2], 0x2556: [0, 0, 2, 1], 0x2557: [0, 0, 2, 2], 0x2558: [1, 2, 0, 0],
        0x2559: [2, 1, 0, 0], 0x255a: [2, 2, 0, 0], 0x255b: [1, 0, 0, 2], 0x255c: [2, 0, 0, 1],
        0x255d: [2, 0, 0, 2], 0x255e: [1, 2, 1, 0], 0x255f: [2, 1, 2, 0], 0x2560: [2, 2, 2, 0],
        0x2561: [1, 0, 1, 2], 0x2562: [2, 0, 2, 1], 0x2563: [2, 0, 2, 2], 0x2564: [0, 2, 1, 2],
        0x2565: [0, 1, 2, 1], 0x2566: [0, 2, 2, 2], 0x2567: [1, 2, 0, 2], 0x2568: [2, 1, 0, 1],
        0x2569: [2, 2, 0, 2], 0x256a: [1, 2, 1, 2], 0x256b: [2, 1, 2, 1], 0x256c: [2, 2, 2, 2],
    };
    // Block characters as the part of the cell they fill: [x, y, w, h] in
    // halves of the cell, or a shade as the share of the foreground.
    const BLOCK = {
        0x2588: [0, 0, 2, 2], 0x2580: [0, 0, 2, 1], 0x2584: [0, 1, 2, 1], 0x258c: [0, 0, 1, 2],
        0x2590: [1, 0, 1, 2],
    };
    const SHADE = { 0x2591: 0.25, 0x2592: 0.5, 0x2593: 0.75 };
    // The PC's text screen: 80x25 cells of 8x16 pixels.
    const GLYPH_W = 8;
    const GLYPH_H = 16;
    const SCREEN_W = COLS * GLYPH_W;
    const SCREEN_H = ROWS * GLYPH_H;

    // The page's bitmap fonts (font.js and font_small.js, which the build
    // puts at the head of this script): each character's place in a strip
    // of glyphs, and a strip for each font and colour asked for, into which
    // a glyph is put the first time it is drawn in that colour. A screen
    // uses a few dozen of the glyphs, so most are never decoded at all.
    // The 8x16 font is the screen's; where a cell has fewer device pixels
    // than that, a glyph is never scaled down (rows and columns would drop
    // out and letters change): the largest font whose cell fits is drawn
    // pixel for pixel instead. The 8x16 glyphs of letters leave their last
    // column blank, so they are whole in a cell 7 pixels wide too.
    const font = window.leerbauFont || null;
    const fontIndex = new Map();
    if (font) [...font.chars].forEach((ch, i) => fontIndex.set(ch.codePointAt(0), i));
    function makeFont(w, h, bits, missing) {
        return {
            w, h, b64: bits, bits: null, strips: [],
            missing: new Set([...(missing || '')].map((c) => c.codePointAt(0))),
        };
    }
    const bigFont = font ? makeFont(GLYPH_W, GLYPH_H, font.bits) : null;
    // Largest first.
    const smallFonts = (window.leerbauSmallFonts || []).map((f) => makeFont(f.w, f.h, f.bits, f.missing))
        .sort((x, y) => y.w * y.h - x.w * x.h);
    let cellFont = bigFont;  // the font of the cells as large as they are now

    // The font for cells of `w` by `h` device pixels at `scale`.
    function fontFor(w, h, at) {
        if (at >= 1 || !bigFont) return bigFont;
        if (w >= GLYPH_W - 1 && h >= GLYPH_H) return bigFont;
        return smallFonts.find((f) => f.w <= w && f.h <= h) || smallFonts[smallFonts.length - 1] || bigFont;
    }

    // Puts glyph `g` of font `f` into the pixels of its strip of colour
    // `colour` (a palette index); they reach its canvas at the next
    // stripCanvas.
    function putGlyph(f, colour, g) {
        let strip = f.strips[colour];
        if (!strip) {
            const canvas = document.createElement('canvas');
            canvas.width = fontIndex.size * f.w;
            canvas.height = f.h;
            const image = new ImageData(canvas.width, f.h);
            const [r, gr, b] = [1, 3, 5].map((i) => parseInt(PALETTE[colour].substr(i, 2), 16));
            strip = {
                canvas, ctx: canvas.getContext('2d'), image, px: new Uint32Array(image.data.buffer),
                // ImageData is RGBA in memory: little-endian words hold ABGR.
                word: ((255 << 24) | (b << 16) | (gr << 8) | r) >>> 0,
                has: new Uint8Array(fontIndex.size),
                dirty: [Infinity, -Infinity],  // the glyphs put since, [first, last]
            };
            f.strips[colour] = strip;
        }
        if (strip.has[g]) return;
        if (!f.bits) {
            // One byte a glyph's row, the leftmost pixel in the bit w - 1.
            const text = atob(f.b64);
            f.bits = new Uint8Array(text.length);
            for (let i = 0; i < text.length; ++i) f.bits[i] = text.charCodeAt(i);
        }
        const width = strip.canvas.width;
        for (let y = 0; y < f.h; ++y) {
            const row = f.bits[g * f.h + y];
            for (let x = 0; row && x < f.w; ++x) {
                if ((row >> (f.w - 1 - x)) & 1) strip.px[y * width + g * f.w + x] = strip.word;
            }
        }
        strip.has[g] = 1;
        strip.dirty = [Math.min(strip.dirty[0], g), Math.max(strip.dirty[1], g)];
    }

    // The canvas of font `f`'s strip of colour `colour`, with every glyph
    // put. The glyphs put since the last call go in at once: drawing from a
    // strip between changes to it would copy it every time.
    function stripCanvas(f, colour) {
        const strip = f.strips[colour];
        const [first, last] = strip.dirty;
        if (first <= last) {
            strip.ctx.putImageData(strip.image, 0, 0, first * f.w, 0, (last - first + 1) * f.w, f.h);
            strip.dirty = [Infinity, -Infinity];
        }
        return strip.canvas;
    }

    const pc = document.getElementById('pc');
    const base = document.getElementById('cells');
    const over = document.getElementById('blink');
    const typed = document.getElementById('type');
    const menu = document.getElementById('menu');
    const softkeys = document.getElementById('softkeys');
    const status = document.getElementById('status');
    const about = document.getElementById('about');
    const screenText = document.getElementById('screen-text');
    const said = document.getElementById('said');
    const baseCtx = base.getContext('2d', { alpha: false });
    const overCtx = over.getContext('2d');
    // Blinking text is drawn here, off the page; a timer copies it to the
    // visible canvas above the screen or clears that, and draws the cursor
    // on the screen or draws its cell again, which is paint work only, no
    // style work. Neither the layer nor the canvas above is touched until
    // there is blinking text: the prompt, with only its cursor, has none.
    const layer = document.createElement('canvas');
    const layerCtx = layer.getContext('2d');
    const BLINK_MS = 533;  // half the PC's blink period
    const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

    let heap = null;      // returns the program's memory (a Uint8Array)
    let cellsAt = 0;      // address of the screen's cells
    let glyphs = null;    // code page 437 byte -> Unicode character
    let shown = null;     // the cells as drawn, or null to draw all
    let cursor = null;    // {col, row, x, y, w, h, colour} of the cursor, or null
    let cursorDrawn = false;  // its bar is on the screen now
    let xs = [];          // device pixel edges of the columns
    let ys = [];          // and of the rows
    let blinking = 0;     // cells drawn on the blinking layer
    let layerUsed = false;  // something was drawn on it since it was cleared
    let scale = 1;        // device pixels to a pixel of the 640x400 screen
    let blinkTimer = 0;
    let blinkOn = true;
    let loaded = false;   // the program has drawn its first screen
    let cleared = false;  // the canvases are as cleared, nothing drawn yet

    const keys = [];

    function screenBytes() {
        return heap().subarray(cellsAt, cellsAt + COLS * ROWS * 2);
    }

    // Says on the page why it cannot run, in place of the loading line.
    function fail(text) {
        status.textContent = text;
        status.className = 'fail';
        status.setAttribute('role', 'alert');
    }

    function layout() {
        // The box is sized by boot.js, before the page is first painted;
        // without it, at the least size.
        const box = boot ? boot.fit() : { scale: 0.5, dw: SCREEN_W / 2, dh: SCREEN_H / 2, dpr: 1 };
        const { dw, dh, dpr } = box;
        scale = box.scale;
        for (const c of [base, over, layer]) {
            c.style.width = dw / dpr + 'px';
            c.style.height = dh / dpr + 'px';
            c.width = dw;
            c.height = dh;
        }
        for (const ctx of [baseCtx, overCtx, layerCtx]) ctx.imageSmoothingEnabled = false;
        xs = [];
        ys = [];
        for (let i = 0; i <= COLS; ++i) xs.push(Math.round((i * base.width) / COLS));
        for (let i = 0; i <= ROWS; ++i) ys.push(Math.round((i * base.height) / ROWS));
        cellFont = fontFor(Math.floor(base.width / COLS), Math.floor(base.height / ROWS), scale);
        shown = null;
        cursor = null;
        overShown = null;
        // A canvas given a size is cleared: the screen black, the layer
        // transparent.
        cleared = true;
        layerUsed = false;
        cursorDrawn = false;
        if (cellsAt) draw(lastCursor.col, lastCursor.row, lastCursor.visible);
    }

    // Follows the window to a screen of another pixel density: a media
    // query on the density of now, asked again after every change.
    function watchDensity() {
        const q = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
        q.addEventListener('change', () => {
            layout();
            watchDensity();
        }, { once: true });
    }

    function drawBox(ctx, x0, y0, w, h, arms) {
        const [up, right, down, left] = arms;
        const th = Math.max(1, Math.round(h / 16));
        const tv = Math.max(1, Math.round(w / 9));
        const cx = x0 + Math.floor((w - tv) / 2);
        const cy = y0 + Math.floor((h - th) / 2);
        const x1 = x0 + w;
        const y1 = y0 + h;
        const hline = (xa, xb, y) => xb > xa && ctx.fillRect(xa, y, xb - xa, th);
        const vline = (ya, yb, x) => yb > ya && ctx.fillRect(x, ya, tv, yb - ya);
        const vDouble = up === 2 || down === 2;
        const hDouble = left === 2 || right === 2;
        // Double lines lie one line width either side of the centre line.
        if (right === 1) hline(vDouble ? cx + tv : cx, x1, cy);
        if (left === 1) hline(x0, vDouble ? cx : cx + tv, cy);
        if (up === 1) vline(y0, hDouble ? cy : cy + th, cx);
        if (down === 1) vline(hDouble ? cy + th : cy, y1, cx);
        if (right === 2) {
            hline(up === 2 ? cx + tv : down === 2 ? cx - tv : cx, x1, cy - th);
            hline(down === 2 ? cx + tv : up === 2 ? cx - tv : cx, x1, cy + th);
        }
        if (left === 2) {
            hline(x0, up === 2 ? cx : down === 2 ? cx + 2 * tv : cx + tv, cy - th);
            hline(x0, down === 2 ? cx : up === 2 ? cx + 2 * tv : cx + tv, cy + th);
        }
        if (up === 2) {
            vline(y0, left === 2 ? cy : right === 2 ? cy + 2 * th : cy + th, cx - tv);
            vline(y0, right === 2 ? cy : left === 2 ? cy + 2 * th : cy + th, cx + tv);
        }
        if (down === 2) {
            vline(left === 2 ? cy + th : right === 2 ? cy - th : cy, y1, cx - tv);
            vline(right === 2 ? cy + th : left === 2 ? cy - th : cy, y1, cx + tv);
        }
    }

    // The place of character `cp` in the bitmap fonts when it is drawn from
    // there, else undefined: box and block characters at a scale that is
    // not whole are drawn as rectangles instead.
    function bitmapGlyph(cp) {
        const g = fontIndex.get(cp);
        if (g === undefined || cellFont.missing.has(cp)) return undefined;
        return Number.isInteger(scale) || !(BOX[cp] || BLOCK[cp]) ? g : undefined;
    }

    // Draws the character `cp` into the cell in colour `fg` (a palette
    // index): from the bitmap font, pixel for pixel at a whole scale, scaled
    // up at another scale above 1, and below 1 from the font that fits,
    // pixel for pixel; box and block characters at any scale that is not
    // whole as rectangles on whole device pixels, so that neighbouring
    // cells still join.
    function drawGlyph(ctx, x0, y0, w, h, cp, colour) {
        const g = bitmapGlyph(cp);
        if (g !== undefined) {
            const f = cellFont;
            putGlyph(f, colour, g);
            if (f === bigFont && scale >= 1) {
                ctx.drawImage(stripCanvas(f, colour), g * f.w, 0, f.w, f.h, x0, y0, w, h);
            } else {
                // Centred in the cell; the 8x16 font's blank last column
                // may be left out.
                const dw = Math.min(f.w, w);
                const dh = Math.min(f.h, h);
                const dx = Math.max(0, Math.floor((w - f.w) / 2));
                const dy = Math.max(0, Math.floor((h - f.h) / 2));
                ctx.drawImage(stripCanvas(f, colour), g * f.w, 0, dw, dh, x0 + dx, y0 + dy, dw, dh);
            }
            return;
        }
        const fg = PALETTE[colour];
        ctx.fillStyle = fg;
        const arms = BOX[cp];
        if (arms) return drawBox(ctx, x0, y0, w, h, arms);
        const block = BLOCK[cp];
        if (block) {
            const xa = x0 + Math.round((block[0] * w) / 2);
            const ya = y0 + Math.round((block[1] * h) / 2);
            const xb = x0 + Math.round(((block[0] + block[2]) * w) / 2);
            const yb = y0 + Math.round(((block[1] + block[3]) * h) / 2);
            return ctx.fillRect(xa, ya, xb - xa, yb - ya);
        }
        if (SHADE[cp]) {
            ctx.globalAlpha = SHADE[cp];
            ctx.fillRect(x0, y0, w, h);
            ctx.globalAlpha = 1;
            return;
        }
        const ch = String.fromCodePoint(cp);
        if (cp === 0 || ch.trim() === '') return;
        ctx.save();
        ctx.beginPath();
        ctx.rect(x0, y0, w, h);
        ctx.clip();
        ctx.font = Math.round(h * 0.8) + 'px ' + FONT;
        ctx.textAlign = 'center';
        ctx.textBaseline = 'middle';
        const advance = ctx.measureText('M').width || w;
        ctx.translate(x0 + w / 2, y0 + h * 0.54);
        ctx.scale(Math.min(1.2, w / advance), 1);
        ctx.fillText(ch, 0, 0);
        ctx.restore();
    }

    // Draws one cell; `fresh` when its background and the blinking layer
    // under it are drawn already (a whole screen, row by row).
    function drawCell(col, row, ch, attr, fresh) {
        const x0 = xs[col];
        const y0 = ys[row];
        const w = xs[col + 1] - x0;
        const h = ys[row + 1] - y0;
        const cp = glyphs[ch].codePointAt(0);
        const fg = attr & 0x0f;
        if (!fresh) {
            baseCtx.fillStyle = PALETTE[(attr >> 4) & 0x07];
            baseCtx.fillRect(x0, y0, w, h);
            if (layerUsed) layerCtx.clearRect(x0, y0, w, h);
        }
        // Blinking text goes on the layer that blinks.
        if (attr & 0x80) layerUsed = true;
        drawGlyph(attr & 0x80 ? layerCtx : baseCtx, x0, y0, w, h, cp, fg);
    }

    // The PC's underline cursor in cell (col, row), counted from 0, in
    // colour `colour`: where present draws it, blinking with the layer.
    // It is drawn on the screen itself and taken off by drawing its cell
    // again.
    function cursorAt(col, row, colour) {
        const x = xs[col];
        const y0 = ys[row];
        const h = ys[row + 1] - y0;
        const t = Math.max(2, Math.round(h / 8));
        return { col: col + 1, row: row + 1, x, y: y0 + h - t - Math.round(h / 16), w: xs[col + 1] - x, h: t, colour };
    }

    const lastCursor = { col: 1, row: 1, visible: false };

    // Draws the cells that changed since the last call, and the cursor.
    function draw(col, row, visible) {
        Object.assign(lastCursor, { col, row, visible });
        if (!loaded) {
            loaded = true;
            status.textContent = '';
            // After the first visit the page runs without a network
            // (sw.js), which a browser allows only on https and the
            // loopback. Asked for a while after the prompt is up, so that
            // the worker's start and its downloads do not hold the prompt.
            if ('serviceWorker' in navigator && window.isSecureContext) {
                setTimeout(() => navigator.serviceWorker.register('sw.js').catch(() => {}), 2000);
            }
        }
        const cells = screenBytes();
        let blinks = 0;
        blinkRows = [ROWS, 0];
        const all = shown === null;
        // The cell under a cursor drawn is drawn again, which takes it off.
        const under = !all && cursor && cursorDrawn ? (cursor.row - 1) * COLS + cursor.col - 1 : -1;
        cursorDrawn = false;
        // The glyphs about to be drawn go into their strips first.
        for (let i = 0; i < COLS * ROWS; ++i) {
            const ch = cells[2 * i];
            const attr = cells[2 * i + 1];
            if (all ? ch === 0x20 || ch === 0 : ch === shown[2 * i] && attr === shown[2 * i + 1] && i !== under) continue;
            const g = bitmapGlyph(glyphs[ch].codePointAt(0));
            if (g !== undefined) putGlyph(cellFont, attr & 0x0f, g);
        }
        if (all) {
            // A whole screen: the backgrounds as runs of one colour a row,
            // then only the cells that hold a character.
            // Black on canvases just cleared is there already.
            shown = new Uint8Array(COLS * ROWS * 2);
            if (layerUsed) layerCtx.clearRect(0, 0, layer.width, layer.height);
            layerUsed = false;
            for (let r = 0; r < ROWS; ++r) {
                for (let c = 0; c < COLS;) {
                    const bg = (cells[2 * (r * COLS + c) + 1] >> 4) & 0x07;
                    let end = c + 1;
                    while (end < COLS && ((cells[2 * (r * COLS + end) + 1] >> 4) & 0x07) === bg) ++end;
                    if (bg !== 0 || !cleared) {
                        baseCtx.fillStyle = PALETTE[bg];
                        baseCtx.fillRect(xs[c], ys[r], xs[end] - xs[c], ys[r + 1] - ys[r]);
                    }
                    c = end;
                }
            }
            cleared = false;
        }
        for (let i = 0; i < COLS * ROWS; ++i) {
            const ch = cells[2 * i];
            const attr = cells[2 * i + 1];
            const blinkCell = attr & 0x80 && ch !== 0x20 && ch !== 0;
            if (all) {
                if (ch !== 0x20 && ch !== 0) drawCell(i % COLS, Math.floor(i / COLS), ch, attr, true);
                shown[2 * i] = ch;
                shown[2 * i + 1] = attr;
            } else if (ch !== shown[2 * i] || attr !== shown[2 * i + 1] || i === under) {
                drawCell(i % COLS, Math.floor(i / COLS), ch, attr, false);
                shown[2 * i] = ch;
                shown[2 * i + 1] = attr;
            }
            if (blinkCell) {
                ++blinks;
                const r = Math.floor(i / COLS);
                blinkRows[0] = Math.min(blinkRows[0], r);
                blinkRows[1] = Math.max(blinkRows[1], r + 1);
            }
        }
        cursor = null;
        if (visible && col >= 1 && col <= COLS && row >= 1 && row <= ROWS) {
            const i = (row - 1) * COLS + col - 1;
            cursor = cursorAt(col - 1, row - 1, cells[2 * i + 1] & 0x0f);
        }
        blinking = blinks + (cursor ? 1 : 0);
        // What the program drew shows at once, whatever the phase.
        blinkOn = true;
        present();
        blinkTimerFits();
        mirror();
    }

    // Shows the blinking layer and the cursor in their present phase.
    // The rows that hold blinking text, [first, last + 1), and the device
    // pixel rows of the canvas above the screen that show the layer now.
    let blinkRows = [ROWS, 0];
    let overShown = null;
    function present() {
        const on = blinkOn || reducedMotion.matches;
        if (overShown) overCtx.clearRect(0, overShown[0], over.width, overShown[1] - overShown[0]);
        overShown = null;
        // Only the rows with blinking text.
        if (on && blinkRows[0] < blinkRows[1]) {
            const y0 = ys[blinkRows[0]];
            const y1 = ys[blinkRows[1]];
            overCtx.drawImage(layer, 0, y0, layer.width, y1 - y0, 0, y0, layer.width, y1 - y0);
            overShown = [y0, y1];
        }
        if (!cursor || on === cursorDrawn) return;
        if (on) {
            baseCtx.fillStyle = PALETTE[cursor.colour];
            baseCtx.fillRect(cursor.x, cursor.y, cursor.w, cursor.h);
        } else {
            const i = (cursor.row - 1) * COLS + cursor.col - 1;
            drawCell(cursor.col - 1, cursor.row - 1, shown[2 * i], shown[2 * i + 1], false);
        }
        cursorDrawn = on;
    }

    // One timer while something blinks and motion is welcome; none else.
    function blinkTimerFits() {
        const want = blinking > 0 && !reducedMotion.matches;
        if (want && !blinkTimer) {
            blinkTimer = setInterval(() => {
                // The preference is read again here: a page the browser
                // does not render (a tab in the background) may get its
                // change event late, and the blink must stop all the same.
                if (reducedMotion.matches) {
                    motionChanged();
                    return;
                }
                blinkOn = !blinkOn;
                present();
            }, BLINK_MS);
        } else if (!want && blinkTimer) {
            clearInterval(blinkTimer);
            blinkTimer = 0;
        }
    }
    function motionChanged() {
        blinkOn = true;
        present();
        blinkTimerFits();
    }
    reducedMotion.addEventListener('change', motionChanged);

    // --- The screen as text, for screen readers -----------------------------
    // Every row is in the DOM as text, in order. What is new on the screen
    // is said in a live region: rows that were not on it before, except the
    // row being typed on, and a change of digits alone (the clock, the
    // scan's counters) is nothing new.
    // The rows' elements are made after the screen's first layout (at the
    // end of this script), so that it measures the page as the browser has
    // already laid it out.
    const rowEls = [];
    function makeRows() {
        const rows = document.createDocumentFragment();
        for (let r = 0; r < ROWS; ++r) rowEls.push(rows.appendChild(document.createElement('div')));
        screenText.appendChild(rows);
    }
    let known = new Set();   // rows as last said, digits masked
    let pending = [];
    let sayTimer = 0;
    const menuOn = { value: false };

    function rowText(cells, r) {
        let t = '';
        for (let c = 0; c < COLS; ++c) t += glyphs[cells[2 * (r * COLS + c)]];
        return t.replace(/\u0000/g, ' ').trimEnd();
    }

    function mirror() {
        const cells = screenBytes();
        const now = new Set();
        const typing = lastCursor.visible ? lastCursor.row - 1 : -1;
        for (let r = 0; r < ROWS; ++r) {
            const t = rowText(cells, r);
            if (rowEls[r].textContent !== t) rowEls[r].textContent = t;
            const masked = t.replace(/[0-9]/g, '#');
            if (r === typing) continue;
            now.add(masked);
            if (masked.trim() !== '' && !known.has(masked)) pending.push(t.trim());
        }
        known = now;
        if (pending.length && !sayTimer) {
            // Draws that come close together are said as one.
            sayTimer = setTimeout(() => {
                said.textContent = pending.join('\n');
                pending = [];
                sayTimer = 0;
            }, 150);
        }
        const row10 = rowEls[9].textContent;
        const isMenu = Module.leerbauState === 'scanner' && row10.slice(11, 18) === 'Starten' &&
            row10.slice(25, 32) === 'Abbruch' && row10.slice(40, 45) === 'Hilfe';
        if (isMenu !== menuOn.value) {
            menuOn.value = isMenu;
            menu.hidden = !isMenu;
        }
    }

    // The keys of the PC's extended set, as scan codes. The function keys
    // are left to the browser: no program here uses them.
    const EXTENDED = {
        ArrowLeft: 75, ArrowRight: 77, ArrowUp: 72, ArrowDown: 80, Home: 71, End: 79,
        PageUp: 73, PageDown: 81, Insert: 82, Delete: 83,
    };
    const PLAIN = { Enter: 13, Tab: 9, Backspace: 8, Escape: 27 };
    // What the prompt takes besides characters; all else is the browser's.
    const AT_PROMPT = new Set(['Enter', 'Backspace', 'Escape']);

    function running() {
        return Module.leerbauState === 'scanner' || Module.leerbauState === 'setup';
    }

    // A character typed with AltGr: Windows reports it as Ctrl and Alt.
    function altGr(e) {
        return e.getModifierState('AltGraph') || (e.ctrlKey && e.altKey && !e.metaKey);
    }

    // One character as it goes to the program: ASCII as itself, anything
    // else as minus its Unicode value (the program maps it); control
    // characters and the empty string as nothing.
    function charCodes(ch) {
        const cp = ch.codePointAt(0);
        if (cp === undefined || cp < 32 || cp === 127) return null;
        return [cp < 128 ? cp : -cp];
    }

    // A key as the PC's keyboard gives it: a code page 437 byte, or 0 and
    // the scan code for the keys of the extended set; null for a key that
    // stays the browser's.
    function pcKey(e) {
        const single = e.key.length === String.fromCodePoint(e.key.codePointAt(0) || 0).length;
        if (single && altGr(e)) return charCodes(e.key);
        if (e.ctrlKey || e.altKey || e.metaKey) return null;  // the browser's own
        if (!running() && !AT_PROMPT.has(e.key) && !single) return null;
        if (e.key === 'Tab' && e.shiftKey) return [0, 15];
        if (e.key in PLAIN) return [PLAIN[e.key]];
        if (e.key in EXTENDED) return [0, EXTENDED[e.key]];
        if (!single) return null;  // "Shift", "F5", "Unidentified"
        return charCodes(e.key);
    }

    function wake() {
        if (Module.leerbauWake && Module.leerbauWakeOnKey) Module.leerbauWake();
    }

    // Queues the codes of whole keys; a full buffer drops whole keys, as the
    // PC's did.
    function push(...codes) {
        if (keys.length + codes.length <= MAX_KEYS) keys.push(...codes);
        wake();
    }

    // Text from a phone's keyboard, an IME or the clipboard: its characters
    // as keys, up to the first line break, which it does not press.
    function pushText(text) {
        for (const ch of text.split(/[\r\n]/)[0]) {
            const codes = charCodes(ch);
            if (codes) push(...codes);
        }
    }

    // Ctrl-C ends the running program at its next pause or key wait; at the
    // prompt, and while the page loads, it is the browser's (copying).
    function pressBreak() {
        if (!running()) return false;
        Module.leerbauBreak = true;
        if (Module.leerbauWake) Module.leerbauWake();
        return true;
    }

    // Tab belongs to a running program (the scanner's menu); Esc, then Tab
    // leaves the screen all the same, as the page says below it.
    let escaped = false;
    pc.addEventListener('keydown', (e) => {
        if (e.isComposing || e.keyCode === 229) return;  // an IME's; its text comes as input
        const leave = escaped && e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey;
        escaped = e.key === 'Escape';
        if (leave) return;  // the browser's: the focus moves on
        if (e.ctrlKey && !e.altKey && !e.metaKey && (e.key === 'c' || e.key === 'C')) {
            if (pressBreak()) e.preventDefault();
            return;
        }
        const codes = pcKey(e);
        if (!codes) return;
        e.preventDefault();
        push(...codes);
    });

    // The hidden input: whatever text reaches it goes to the program, and
    // it is emptied again at once.
    typed.addEventListener('input', (e) => {
        if (e.isComposing) return;
        if (e.inputType === 'deleteContentBackward') push(8);
        else if (e.inputType === 'insertLineBreak') push(13);
        else pushText(typed.value);
        typed.value = '';
    });
    typed.addEventListener('compositionend', (e) => {
        pushText(e.data || typed.value);
        typed.value = '';
    });
    document.addEventListener('paste', (e) => {
        if (!pc.contains(document.activeElement)) return;
        e.preventDefault();
        pushText(e.clipboardData ? e.clipboardData.getData('text/plain') : '');
        typed.value = '';
    });

    // Keys go to the hidden input, whatever brings the focus to the screen:
    // a finger or a pen brings up the device's keyboard there, and a
    // desktop's input method composes its text there (the screen itself is
    // no place to compose in).
    function refocus() {
        typed.focus({ preventScroll: true });
    }
    pc.addEventListener('focus', refocus);

    // A tap or click that only brings the focus to the screen is no key.
    let hadFocus = false;
    pc.addEventListener('pointerdown', (e) => {
        hadFocus = pc.contains(document.activeElement) && document.hasFocus();
        e.preventDefault();  // the focus goes where refocus puts it, and stays on a button
        if (!e.target.closest('button')) refocus();
    });
    pc.addEventListener('click', (e) => {
        const button = e.target.closest('#menu button');
        if (button) {
            // A menu button: selected and run, as its letter and Enter.
            push(button.dataset.key.charCodeAt(0), 13);
        } else if (hadFocus && Module.leerbauState === 'scanner' && menu.hidden) {
            // The help page and the verdict wait for any key.
            push(13);
        }
        refocus();
    });
    softkeys.addEventListener('pointerdown', (e) => {
        if (e.target.closest('button')) e.preventDefault();
    });
    softkeys.addEventListener('click', (e) => {
        const button = e.target.closest('button');
        if (!button) return;
        if (button.dataset.keys === 'break') pressBreak();
        else push(...button.dataset.keys.split(',').map(Number));
        refocus();
    });
    window.addEventListener('resize', layout);
    watchDensity();

    // Why the wasm did not come, in words.
    function loadFailure(e) {
        if (e && e.status) {
            return `Die Seite ist unvollständig: leerbau.wasm fehlt auf dem Server (${e.status}). ` +
                'Bitte später neu laden.';
        }
        if (e instanceof WebAssembly.CompileError || e instanceof WebAssembly.LinkError) {
            return 'leerbau.wasm ist beschädigt und lässt sich nicht starten. Bitte neu laden.';
        }
        return 'leerbau.wasm ließ sich nicht laden (keine Verbindung?). Bitte neu laden.';
    }

    // The wasm's compile and the storage's first open, begun by boot.js,
    // which has run before this script.
    const boot = window.leerbauBoot || null;

    window.Module = {
        leerbauKeys: keys,
        leerbauWake: null,
        leerbauWakeOnKey: false,
        leerbauBreak: false,
        leerbauState: 'loading',
        leerbauAttach(address, table, memory) {
            cellsAt = address;
            glyphs = table;
            heap = memory;
        },
        leerbauDraw: draw,
        leerbauStore: boot && boot.store,
        // The module compiled as it came in, now given its imports.
        instantiateWasm(imports, done) {
            boot.wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => done(instance, module)))
                .catch((e) => fail(loadFailure(e)));
            return {};
        },
        onAbort() {
            if (status.className !== 'fail') {
                fail('Der Leerbau-Scanner ist abgebrochen. Bitte die Seite neu laden.');
            }
        },
        print: (s) => console.log(s),
        printErr: (s) => console.warn(s),
    };

    // The inspection hook: the program's screen and which program runs.
    window.leerbau = Object.freeze({
        cells() {
            if (!cellsAt) return [];
            const cells = screenBytes();
            const rows = [];
            for (let r = 0; r < ROWS; ++r) {
                const row = [];
                for (let c = 0; c < COLS; ++c) {
                    const i = 2 * (r * COLS + c);
                    const attr = cells[i + 1];
                    row.push({ ch: glyphs[cells[i]], fg: attr & 0x0f, bg: (attr >> 4) & 0x07,
                               blink: (attr & 0x80) !== 0 });
                }
                rows.push(row);
            }
            return rows;
        },
        state() {
            return Module.leerbauState;
        },
        // The blinking text and cursor: whether they show now, and whether a
        // timer blinks them.
        blink() {
            return { shown: blinkOn || reducedMotion.matches, timer: blinkTimer !== 0 };
        },
    });

    if (!boot) {
        document.documentElement.classList.add('laid');
        fail('Die Seite ist unvollständig: boot.js fehlt auf dem Server. Bitte später neu laden.');
        window.Module.instantiateWasm = () => ({});
    } else if (typeof WebAssembly !== 'object') {
        fail('Dieser Browser kann kein WebAssembly: der Leerbau-Scanner läuft hier nicht. ' +
             'Ein neuerer Browser kann es.');
        window.Module.instantiateWasm = () => ({});
    }

    layout();
    makeRows();
    refocus();

})();
