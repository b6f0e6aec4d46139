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

    // Opens the browser's storage once, bounded in time, to tell its
    // failures apart: 0 it answered, 1 there is none, 2 it refused, 3 it
    // did not answer within `timeoutMs`.
    let probe = null;
    function probeStorage(name, timeoutMs) {
        if (probe) return probe;
        probe = new Promise((resolve) => {
            let idb = null;
            try {
                idb = window.indexedDB;
            } catch (e) {
                return resolve(2);
            }
            if (!idb) return resolve(1);
            setTimeout(() => resolve(3), timeoutMs);
            try {
                // No version: a new database stays for emscripten to set up.
                const req = idb.open(name);
                req.onsuccess = () => {
                    req.result.close();
                    resolve(0);
                };
                req.onerror = (e) => {
                    e.preventDefault();
                    resolve(2);
                };
            } catch (e) {
                resolve(2);
            }
        });
        return probe;
    }
    probeStorage('/leerbau', 4000);

    return { wasm, probeStorage };
})();
