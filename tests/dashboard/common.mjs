// SPDX-License-Identifier: MIT
// What the two browser runs share: the failed checks, headless Chromium, the state of the
// page's graphs and the checks of an image answer and an error answer.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';

export const failures = [];
export const check = (ok, what) => {
    if (!ok) failures.push(what);
    return ok;
};

// The browser on PATH (or CHROMIUM): users' browsers need not be Debian's.
function findChromium() {
    if (process.env.CHROMIUM) return process.env.CHROMIUM;
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const file = path.join(dir, name);
            if (fs.existsSync(file)) return file;
        }
    }
    throw new Error('no chromium on PATH (set CHROMIUM)');
}

// A page whose answers' headers are kept by address, and whose script errors fail the run.
export async function browse(run) {
    const browser = await chromium.launch({
        executablePath: findChromium(),
        // The machine's network is closed: no background connections, no lookups.
        args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
            '--disable-component-update', '--disable-sync'],
    });
    try {
        const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
        const page = await context.newPage();
        const responses = new Map();
        page.on('response', (response) => responses.set(response.url(), response.headers()));
        page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
        await run(page, responses);
    } finally {
        await browser.close();
    }
}

export function finish(name) {
    for (const failure of failures) console.log(`${name}: ${failure}`);
    console.log(`${name}: ${failures.length} failed checks`);
    process.exit(failures.length ? 1 : 0);
}

// Waits until the page's script has loaded every graph shown (not those of a closed block)
// or shown why not.
export const graphsSettled = (page) => page.waitForFunction(() => [...document.querySelectorAll('figure.graph')]
    .every((f) => f.classList.contains('loaded') || f.classList.contains('failed') || f.closest('details:not([open])')),
null, { timeout: 30000 });

// Opens a page and waits until its graphs have settled.
export async function openPage(page, url) {
    const response = await page.goto(url, { waitUntil: 'load' });
    await graphsSettled(page);
    return response;
}

// The graphs of the open page as the browser shows them.
export const pageGraphs = (page) =>
    page.$$eval('figure.graph', (figures) =>
        figures.map((f) => {
            const img = f.querySelector('.frame img');
            return {
                graph: f.dataset.graph,
                section: f.dataset.section,
                src: f.dataset.src ? new URL(f.dataset.src, location.href).href : null,
                loaded: f.classList.contains('loaded'),
                // In a block drawn on demand: each CPU's graph.
                onDemand: f.closest('details') !== null,
                failure: f.querySelector('.failure')?.textContent ?? null,
                complete: img ? img.complete : false,
                width: img ? Number(img.getAttribute('width')) : 0,
                height: img ? Number(img.getAttribute('height')) : 0,
                naturalWidth: img ? img.naturalWidth : 0,
                naturalHeight: img ? img.naturalHeight : 0,
                geometry: ['left', 'top', 'width', 'height', 'start', 'end', 'until'].reduce(
                    (g, k) => Object.assign(g, { [k]: Number(f.dataset[k]) }), {}),
                caption: f.querySelector('figcaption')?.textContent ?? '',
                // The axis's range and the legend's lines, as librrd drew them.
                values: [Number(f.dataset.valueMin), Number(f.dataset.valueMax)],
                legend: f.dataset.legend ? f.dataset.legend.split(' | ') : [],
            };
        }),
    );

// A graph on the page drawn at the size it asked for, answered as an image with its
// caching headers (kept until the next sample is due at most: the files' step).
export function checkImage(image, headers, where, base, step = 60) {
    const name = `${where} ${(image.src || '').replace(base, '')}`;
    check(image.complete && image.naturalWidth > 0, `${name}: not loaded`);
    check(image.naturalWidth === image.width && image.naturalHeight === image.height,
        `${name}: ${image.naturalWidth}x${image.naturalHeight}, asked for ${image.width}x${image.height}`);
    if (!check(headers !== undefined, `${name}: no response seen`)) return;
    check(headers['content-type'] === 'image/png', `${name}: content type ${headers['content-type']}`);
    const maxAge = /^public, max-age=(\d+)$/.exec(headers['cache-control'] || '');
    check(maxAge && Number(maxAge[1]) <= step, `${name}: cache-control ${headers['cache-control']}`);
    check(/^"[0-9a-f]{40}"$/.test(headers.etag || ''), `${name}: etag ${headers.etag}`);
    check(!Number.isNaN(Date.parse(headers['last-modified'] || '')), `${name}: last-modified ${headers['last-modified']}`);
    check(/^\d+ \d+ \d+ \d+$/.test(headers['x-graph-area'] || ''), `${name}: x-graph-area ${headers['x-graph-area']}`);
    check(/^\d+ \d+$/.test(headers['x-graph-span'] || ''), `${name}: x-graph-span ${headers['x-graph-span']}`);
}

// An error answer: the status, a plain-text message, nothing cached, never an image or
// JSON, and no path of the machine in it.
export async function checkError(page, base, [method, target, status, text], where, paths) {
    const r = await page.request.fetch(`${base}${target}`, { method, maxRedirects: 0 });
    const body = (await r.body()).toString('latin1');
    const name = `${where} ${method} ${target.length > 120 ? `${target.slice(0, 120)}…` : target}`;
    check(r.status() === status, `${name}: status ${r.status()}, expected ${status}`);
    check(r.headers()['content-type'] === 'text/plain; charset=utf-8', `${name}: content type ${r.headers()['content-type']}`);
    check(r.headers()['cache-control'] === 'no-store' && !r.headers().etag, `${name}: cacheable`);
    check(body.includes(text), `${name}: body ${JSON.stringify(body.slice(0, 200))} lacks ${JSON.stringify(text)}`);
    check(!body.startsWith('\x89PNG') && !body.includes('rrd_xport failed') && !paths.some((p) => body.includes(p)),
        `${name}: body ${JSON.stringify(body.slice(0, 80))}`);
}
