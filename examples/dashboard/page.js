// SPDX-License-Identifier: MIT
// The dashboard page's graphs: each is fetched rather than left to the image element, so
// that the page reads where librrd drew (X-Graph-Area: left top width height, in image
// pixels) and what times that spans (X-Graph-Span: start end), and shows librrd's message
// in the graph's place when it could not draw. A drag across a graph's drawing maps the
// pixels to times and opens the page at that span, which the address then carries. With
// refresh=N the graphs are fetched again every N seconds. Graphs in a closed block (each
// CPU's, after the graph of all of them) are fetched once it is opened.
'use strict';

const dashboard = document.getElementById('dashboard');
const zone = document.querySelector('.zone')?.dataset.zone;
const clock = zone ? new Intl.DateTimeFormat('sv-SE', { timeZone: zone, dateStyle: 'short', timeStyle: 'medium' }) : null;
const figures = [...document.querySelectorAll('figure.graph[data-src]')];

function fail(figure, message) {
    const frame = figure.querySelector('.frame');
    const failure = document.createElement('div');
    failure.className = 'failure';
    failure.style.width = `${frame.offsetWidth}px`;
    failure.style.height = `${frame.offsetHeight}px`;
    failure.textContent = message.trim();
    frame.replaceWith(failure);
    figure.classList.add('failed');
}

async function load(figure) {
    const img = figure.querySelector('.frame img');
    if (!img) return;
    let response;
    let image;
    try {
        response = await fetch(figure.dataset.src);
        if (!response.ok) {
            fail(figure, await response.text());
            return;
        }
        image = await response.blob();
    } catch (error) {
        fail(figure, `the graph did not load: ${error.message}`);
        return;
    }
    const [left, top, width, height] = (response.headers.get('X-Graph-Area') || '').split(' ').map(Number);
    const [start, end] = (response.headers.get('X-Graph-Span') || '').split(' ').map(Number);
    const until = Number(response.headers.get('X-Data-Until'));
    const [valueMin, valueMax] = (response.headers.get('X-Graph-Values') || '').split(' ').map(Number);
    const legend = response.headers.get('X-Graph-Legend') || '';
    Object.assign(figure.dataset, { left, top, width, height, start, end, until, valueMin, valueMax, legend });
    // The image's text: its title and the legend's figures.
    img.dataset.title ??= img.alt;
    img.alt = legend ? `${img.dataset.title}: ${legend}` : img.dataset.title;
    const previous = img.src;
    await new Promise((resolve) => {
        img.onload = img.onerror = resolve;
        img.src = URL.createObjectURL(image);
    });
    if (previous.startsWith('blob:')) URL.revokeObjectURL(previous);
    let note = figure.querySelector('.until');
    if (!note) {
        note = document.createElement('span');
        note.className = 'until';
        figure.querySelector('figcaption').append(note);
    }
    note.textContent = until > 0 && clock ? ` · data until ${clock.format(new Date(until * 1000))}` : '';
    figure.dataset.loads = String(Number(figure.dataset.loads || 0) + 1);
    figure.classList.add('loaded');
}

// The time at a pixel of the drawing, in whole seconds.
function timeAt(figure, x) {
    const { left, width, start, end } = figure.dataset;
    return Math.round(Number(start) + ((x - Number(left)) / Number(width)) * (Number(end) - Number(start)));
}

function zoomable(figure) {
    const frame = figure.querySelector('.frame');
    const img = frame?.querySelector('img');
    if (!img) return;
    const box = document.createElement('div');
    box.className = 'selection';
    let from = null;
    // Image pixels, whatever size the page shows the image at; within the drawing.
    const scale = () => img.naturalWidth / img.clientWidth || 1;
    const pixel = (event) => {
        const x = (event.clientX - img.getBoundingClientRect().left) * scale();
        const left = Number(figure.dataset.left);
        return Math.min(Math.max(x, left), left + Number(figure.dataset.width));
    };
    const show = (to) => {
        const s = 1 / scale();
        box.style.left = `${Math.min(from, to) * s}px`;
        box.style.width = `${Math.abs(to - from) * s}px`;
        box.style.top = `${Number(figure.dataset.top) * s}px`;
        box.style.height = `${Number(figure.dataset.height) * s}px`;
    };
    img.addEventListener('mousedown', (event) => {
        if (event.button !== 0 || !figure.dataset.width) return;
        const x = (event.clientX - img.getBoundingClientRect().left) * scale();
        const left = Number(figure.dataset.left);
        if (x < left || x > left + Number(figure.dataset.width)) return;
        event.preventDefault();
        from = x;
        show(x);
        frame.append(box);
    });
    window.addEventListener('mousemove', (event) => {
        if (from !== null) show(pixel(event));
    });
    window.addEventListener('mouseup', (event) => {
        if (from === null) return;
        const to = pixel(event);
        const [a, b] = [Math.min(from, to), Math.max(from, to)];
        from = null;
        box.remove();
        // A click, not a drag.
        if (b - a < 3) return;
        let [start, end] = [timeAt(figure, a), timeAt(figure, b)];
        if (end - start < 10) {
            start = Math.round((start + end) / 2) - 5;
            end = start + 10;
        }
        const address = new URL(window.location.href);
        address.searchParams.delete('span');
        address.searchParams.set('start', String(start));
        address.searchParams.set('end', String(end));
        window.location.assign(address);
    });
}

const hidden = (figure) => figure.closest('details:not([open])') !== null;
for (const figure of figures) {
    zoomable(figure);
    if (!hidden(figure)) load(figure);
}
for (const details of document.querySelectorAll('details.each')) {
    details.addEventListener('toggle', () => {
        if (!details.open) return;
        for (const figure of details.querySelectorAll('figure.graph[data-src]')) {
            if (!figure.dataset.loads && !figure.classList.contains('failed')) load(figure);
        }
    });
}
const refresh = Number(dashboard?.dataset.refresh || 0);
if (refresh > 0) {
    setInterval(() => {
        for (const figure of figures) if (!figure.classList.contains('failed') && !hidden(figure)) load(figure);
    }, refresh * 1000);
}
