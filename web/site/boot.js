// The first of the page's scripts to run: at the end of the body, before
// the deferred ones. Asks for the wasm and compiles it while it streams in,
// and opens the browser's storage, so that both go on while the page's
// other files load and run. page.js takes them from window.leerbauBoot.
'use strict';

// A script of the page that did not load is said where the screen would
// be. Listening here, before the deferred scripts run, catches page.js
// itself too, which could not tell of its own absence.
window.addEventListener('error', (e) => {
    if (!(e.target instanceof HTMLScriptElement)) return;
    const status = document.getElementById('status');
    status.textContent = 'Die Seite ist unvollständig: ' + e.target.getAttribute('src') +
        ' fehlt auf dem Server. Bitte später neu laden.';
    status.className = 'fail';
    status.setAttribute('role', 'alert');
}, true);

window.leerbauBoot = (function () {
    // The screen's box, sized here before the page is first painted (the
    // page is hidden until then), so that nothing moves when the program
    // comes: the VGA text screen's 640x400 pixels, as large as the window
    // allows, a whole multiple of them, pixel for pixel, unless that would
    // lose more than a tenth of the size; never below half of them (cells
    // of 4x8 device pixels, the smallest font's), where the page scrolls
    // instead. Returns the scale (device pixels to a pixel of the screen),
    // the box in device pixels and the pixel density.
    const SCREEN_W = 640;
    const SCREEN_H = 400;
    const MIN_SCALE = 0.5;
    function below(el) {
        const cs = el && getComputedStyle(el);
        if (!cs || cs.display === 'none') return 0;
        return el.offsetHeight + parseFloat(cs.marginTop) + parseFloat(cs.marginBottom);
    }
    function fit() {
        const pc = document.getElementById('pc');
        const softkeys = document.getElementById('softkeys');
        const about = document.getElementById('about');
        const dpr = window.devicePixelRatio || 1;
        const vw = document.documentElement.clientWidth || window.innerWidth;
        const vh = window.innerHeight;
        // A window wider than high and low, with on-screen keys: the keys
        // go beside the screen, where they cost no height.
        const keysShown = getComputedStyle(softkeys).display !== 'none';
        const side = keysShown && vw > vh && vh < 560;
        document.body.classList.toggle('side', side);
        // The frame around the screen takes 2 px on each side.
        const room = { w: vw - 4, h: vh - 4 - below(about) };
        if (side) room.w -= softkeys.offsetWidth + 8;
        else room.h -= below(softkeys);
        const most = Math.min((room.w * dpr) / SCREEN_W, (room.h * dpr) / SCREEN_H);
        const whole = Math.floor(most);
        const scale = whole >= 1 && whole >= 0.9 * most ? whole : Math.max(most, MIN_SCALE);
        const dw = Math.round(SCREEN_W * scale);
        const dh = Math.round(SCREEN_H * scale);
        pc.style.width = dw / dpr + 'px';
        pc.style.height = dh / dpr + 'px';
        document.documentElement.classList.add('laid');
        return { scale, dw, dh, dpr };
    }
    fit();

    // The wasm, asked for at once (the preload link has begun to fetch it)
    // and compiled while it streams in; from plain bytes where the server
    // does not say application/wasm or the browser cannot stream.
    function compileWasm() {
        return fetch('leerbau.wasm', { credentials: 'same-origin' }).then((r) => {
            if (!r.ok) throw { status: r.status };
            const bytes = () => r.arrayBuffer().then((b) => WebAssembly.compile(b));
            if (!WebAssembly.compileStreaming) return bytes();
            return WebAssembly.compileStreaming(r.clone()).catch((e) => {
                if (e instanceof WebAssembly.CompileError) throw e;
                return bytes();
            });
        });
    }
    const wasm = typeof WebAssembly === 'object' ? compileWasm() : null;
    if (wasm) wasm.catch(() => {});  // said when the program asks for it

    // The count file's home: one record in the browser's IndexedDB, in the
    // database and the form emscripten's IDBFS used (database "/leerbau",
    // version 21, store FILE_DATA, the record {timestamp, mode, contents}
    // under the file's path), so that a count kept before stays. The page
    // holds no copy: every read asks the database, and every write is one
    // readwrite transaction that reads the record and writes the new one
    // only if it is still the one the program read. IndexedDB runs the
    // readwrite transactions of one store one after another, on every
    // origin, so of two tabs that read the same record and both write, the
    // second finds the first's record and writes nothing.
    const store = (function () {
        const NAME = '/leerbau';
        const STORE = 'FILE_DATA';
        const KEY = '/leerbau/leerbau.1';
        const TIMEOUT_MS = 4000;
        let db = null;      // the open database, or null
        let first = null;   // the first open's answer

        // Resolves to `p`'s value, or to `late` after TIMEOUT_MS.
        function bounded(p, late) {
            return Promise.race([p, new Promise((r) => setTimeout(() => r(late), TIMEOUT_MS))]);
        }

        // Opens the database, made as IDBFS makes it where it is new:
        // resolves to 0 and the database, or 1 there is no IndexedDB, 2 it
        // refused, 3 it did not answer in time.
        function open() {
            return bounded(new Promise((resolve) => {
                let idb = null;
                try {
                    idb = window.indexedDB;
                } catch (e) {
                    return resolve(2);
                }
                if (!idb) return resolve(1);
                try {
                    const req = idb.open(NAME, 21);
                    req.onupgradeneeded = () => {
                        const t = req.transaction;
                        const files = req.result.objectStoreNames.contains(STORE)
                            ? t.objectStore(STORE) : req.result.createObjectStore(STORE);
                        if (!files.indexNames.contains('timestamp')) {
                            files.createIndex('timestamp', 'timestamp', { unique: false });
                        }
                    };
                    req.onsuccess = () => {
                        const opened = req.result;
                        // Another page deleting the database (the site's
                        // data cleared) or the browser closing it: the next
                        // read opens it again, new if need be.
                        opened.onversionchange = () => {
                            opened.close();
                            if (db === opened) db = null;
                        };
                        opened.onclose = () => {
                            if (db === opened) db = null;
                        };
                        if (db) db.close();
                        db = opened;
                        resolve(0);
                    };
                    req.onerror = (e) => {
                        e.preventDefault();
                        resolve(2);
                    };
                    req.onblocked = () => {};
                } catch (e) {
                    resolve(2);
                }
            }), 3);
        }

        // The first open, begun at once: 0 the storage answered, else why
        // nothing is kept.
        function opened() {
            if (!first) first = open();
            return first;
        }

        // One transaction on the store: `body(files, finish)` makes its
        // requests and calls `finish(value)`; resolves to that value once
        // the transaction is done, or to {failed: 'quota' | 'error'}.
        async function transact(mode, body) {
            if (!db && (await open()) !== 0) return { failed: 'error' };
            return bounded(new Promise((resolve) => {
                let value;
                let t;
                try {
                    t = db.transaction(STORE, mode);
                    body(t.objectStore(STORE), (v) => {
                        value = v;
                    });
                } catch (e) {
                    db = null;
                    return resolve({ failed: 'error' });
                }
                t.oncomplete = () => resolve(value);
                const failed = () => {
                    const e = t.error;
                    resolve({ failed: e && e.name === 'QuotaExceededError' ? 'quota' : 'error' });
                };
                t.onabort = failed;
                t.onerror = (e) => e.preventDefault();
            }), { failed: 'error' });
        }

        const bytesOf = (record) => (record && record.contents ? new Uint8Array(record.contents) : null);
        const same = (a, b) => a === b || (a !== null && b !== null && a.length === b.length &&
            a.every((x, i) => x === b[i]));

        // The count file as stored now: {bytes} (null when there is none),
        // or {failed}.
        function read() {
            return transact('readonly', (files, finish) => {
                const get = files.get(KEY);
                get.onsuccess = () => finish({ bytes: bytesOf(get.result) });
            });
        }

        // Stores `bytes` as the count file if the stored one is still
        // `expected` (null: none): {written: true}, {written: false, bytes}
        // with what is stored instead, or {failed}.
        function write(expected, bytes) {
            return transact('readwrite', (files, finish) => {
                const get = files.get(KEY);
                get.onsuccess = () => {
                    const now = bytesOf(get.result);
                    if (!same(now, expected)) return finish({ written: false, bytes: now });
                    try {
                        const put = files.put({ timestamp: new Date(), mode: 0o100644, contents: bytes }, KEY);
                        put.onsuccess = () => finish({ written: true });
                    } catch (e) {
                        // A full storage may refuse the record at once.
                        finish({ failed: e && e.name === 'QuotaExceededError' ? 'quota' : 'error' });
                    }
                };
            });
        }

        return { opened, read, write };
    })();
    store.opened();

    return { wasm, store, fit };
})();
