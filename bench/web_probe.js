// Written into the copies of the page and of the bare page
// that bench/web_visits.js loads with no DevTools attached. Notes when the
// page has drawn (the prompt, or the bare page's cells) and when the frame
// after that is done, says both on the console, and goes on to the next
// address in its fragment: the same page from the next server, so that
// every visit is a first one, with no cache and no storage of its own.
'use strict';
(function () {
    const marks = { page: location.pathname };
    let said = false;
    function say() {
        if (said) return;
        said = true;
        console.log('BENCH ' + JSON.stringify(marks));
        const rest = location.hash.slice(1).split(',').filter(Boolean);
        // The visits replace one another, so that the tab may close itself
        // at the end, which ends the browser.
        if (rest.length === 0) {
            console.log('BENCH-END');
            window.close();
            return;
        }
        // A moment for the page's own work after the prompt (the storage).
        setTimeout(() => location.replace(rest[0] + '#' + rest.slice(1).join(',')), 100);
    }
    // The end of the main thread's work on the frame that shows what was
    // just drawn: its animation frame callback, then a task queued there.
    function drawn() {
        marks.drawn = performance.now();
        requestAnimationFrame(() => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => {
                marks.shown = performance.now();
                say();
            };
            channel.port2.postMessage(0);
        });
    }
    // The bare page notes its cells drawn in window.__drawn.
    let cells;
    Object.defineProperty(window, '__drawn', {
        configurable: true,
        get: () => cells,
        set(t) {
            cells = t;
            drawn();
        },
    });
    // The page: its first draw of the prompt.
    let module;
    Object.defineProperty(window, 'Module', {
        configurable: true,
        get: () => module,
        set(m) {
            module = m;
            const draw = m.leerbauDraw;
            m.leerbauDraw = (...args) => {
                draw(...args);
                if (m.leerbauState === 'prompt' && marks.drawn === undefined) drawn();
            };
        },
    });
})();
