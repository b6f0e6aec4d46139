// The yardstick for the page's figures: a bare canvas page that draws 80x25
// cells of text once, in the 4:3 of a PC screen, and then does nothing.
'use strict';
(function () {
    const c = document.getElementById('c');
    const dpr = window.devicePixelRatio || 1;
    const w = Math.floor(Math.min(window.innerWidth - 24, ((window.innerHeight - 48) * 4) / 3));
    const h = Math.floor((w * 3) / 4);
    c.style.width = w + 'px';
    c.style.height = h + 'px';
    c.width = Math.round(w * dpr);
    c.height = Math.round(h * dpr);
    const ctx = c.getContext('2d', { alpha: false });
    const cw = c.width / 80;
    const ch = c.height / 25;
    ctx.font = Math.round(ch * 0.8) + 'px monospace';
    ctx.textBaseline = 'middle';
    const text = 'Leerbau-Scanner 80x25 Zellen ';
    for (let r = 0; r < 25; ++r) {
        for (let col = 0; col < 80; ++col) {
            ctx.fillStyle = (r + col) % 2 ? '#0000aa' : '#000000';
            ctx.fillRect(Math.round(col * cw), Math.round(r * ch), Math.ceil(cw), Math.ceil(ch));
            ctx.fillStyle = '#aaaaaa';
            ctx.fillText(text[(r * 80 + col) % text.length], col * cw, r * ch + ch / 2);
        }
    }
    window.__drawn = performance.now();
})();
