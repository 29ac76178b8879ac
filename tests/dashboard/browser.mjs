// SPDX-License-Identifier: MIT
// Drives headless Chromium over a running dashboard: every image on the page loads at the
// size it asked for, with its caching headers; the JSON series are saved for the
// comparison with the rrdtool program; bad requests and librrd failures answer with an
// HTTP error in plain text. Prints one line per failed check; exits 1 if any failed.
//
//   node browser.mjs BASE-URL DATA-FOLDER OUTPUT-FOLDER
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const [base, data, out] = process.argv.slice(2);
const failures = [];
const check = (ok, what) => {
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

// The images of the page as the browser decoded them.
const pageImages = (page) =>
    page.$$eval('img', (images) =>
        images.map((i) => ({
            src: i.currentSrc,
            complete: i.complete,
            width: Number(i.getAttribute('width')),
            height: Number(i.getAttribute('height')),
            naturalWidth: i.naturalWidth,
            naturalHeight: i.naturalHeight,
        })),
    );

function checkImage(image, headers, where) {
    const name = `${where} ${image.src.replace(base, '')}`;
    check(image.complete && image.naturalWidth > 0, `${name}: not loaded`);
    check(image.naturalWidth === image.width && image.naturalHeight === image.height,
        `${name}: ${image.naturalWidth}x${image.naturalHeight}, asked for ${image.width}x${image.height}`);
    if (!check(headers !== undefined, `${name}: no response seen`)) return;
    check(headers['content-type'] === 'image/png', `${name}: content type ${headers['content-type']}`);
    const maxAge = /^public, max-age=(\d+)$/.exec(headers['cache-control'] || '');
    check(maxAge && Number(maxAge[1]) <= 60, `${name}: cache-control ${headers['cache-control']}`);
    check(/^"[0-9a-f]{40}"$/.test(headers.etag || ''), `${name}: etag ${headers.etag}`);
    check(!Number.isNaN(Date.parse(headers['last-modified'] || '')), `${name}: last-modified ${headers['last-modified']}`);
}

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

    // The page at every range: its images, then the JSON of every graph. First of all,
    // one series while rrdcached still holds everything the collector sent.
    const ranges = ['1h', '6h', '1d', '2d', '1w'];
    fs.mkdirSync(path.join(out, 'json'), { recursive: true });
    const early = await page.request.get(`${base}/data/temperature.json?range=1h`);
    check(early.status() === 200, `first series: ${early.status()}`);
    fs.writeFileSync(path.join(out, 'json', 'first.json'), await early.body());
    let graphs = 0;
    for (const range of ranges) {
        const response = await page.goto(`${base}/?range=${range}`, { waitUntil: 'load' });
        check(response.status() === 200, `page ${range}: status ${response.status()}`);
        const images = await pageImages(page);
        check(images.length > 0, `page ${range}: no images`);
        for (const image of images) checkImage(image, responses.get(image.src), `page ${range}`);
        const links = await page.$$eval('a[href^="/data/"]', (as) => as.map((a) => a.href));
        check(links.length === images.length, `page ${range}: ${links.length} JSON links for ${images.length} graphs`);
        for (const link of links) {
            const answer = await page.evaluate(async (url) => {
                const r = await fetch(url);
                return { status: r.status, type: r.headers.get('content-type'), text: await r.text() };
            }, link);
            if (!check(answer.status === 200 && answer.type === 'application/json', `${link}: ${answer.status} ${answer.type}`)) continue;
            const series = JSON.parse(answer.text);
            fs.writeFileSync(path.join(out, 'json', `${series.graph}-${range}.json`), answer.text);
            graphs++;
        }
        if (range === '2d') await page.screenshot({ path: path.join(out, 'dashboard.png'), fullPage: true });
    }
    check(graphs > 0, 'no JSON series saved');

    // A click on a range link draws the page anew.
    await page.goto(`${base}/?range=1d`);
    await Promise.all([page.waitForURL(/range=6h/), page.click('nav a[href="/?range=6h"]')]);
    await page.waitForLoadState('load');
    check((await page.$$eval('img', (is) => is.every((i) => i.complete && i.src.includes('range=6h')))), 'click: images not of the new range');

    // Images at other sizes than the page's, asked for from inside the page.
    for (const [width, height] of [[300, 160], [1000, 420], [1600, 800]]) {
        const image = await page.evaluate(async ([src, width, height]) => {
            const i = new Image();
            i.src = src;
            await i.decode().catch(() => {});
            return { src: i.currentSrc, complete: i.complete, width, height, naturalWidth: i.naturalWidth, naturalHeight: i.naturalHeight };
        }, [`${base}/graph/traffic.png?range=1d&width=${width}&height=${height}`, width, height]);
        checkImage(image, responses.get(image.src), 'sized');
    }

    // Conditional requests for an unchanged graph: 304 and no body.
    const url = `${base}/graph/cpu.png?range=1d`;
    const first = await page.request.get(url);
    const etag = first.headers().etag;
    for (const [header, value] of [['if-none-match', etag], ['if-modified-since', first.headers()['last-modified']]]) {
        const again = await page.request.get(url, { headers: { [header]: value } });
        check(again.status() === 304 && (await again.body()).length === 0, `${header}: ${again.status()}`);
    }
    const head = await page.request.head(url);
    check(head.status() === 200 && head.headers()['content-type'] === 'image/png' && (await head.body()).length === 0,
        `HEAD: ${head.status()} ${head.headers()['content-type']}`);
    const stale = await page.request.get(url, { headers: { 'if-none-match': '"0000"' } });
    check(stale.status() === 200 && stale.headers().etag === etag, `other etag: ${stale.status()}`);

    // The current values, as the page shows them.
    const current = await page.goto(`${base}/current`);
    check(current.status() === 200, `current: status ${current.status()}`);
    const shown = await page.$$eval('table[data-database]', (tables) =>
        Object.fromEntries(tables.map((t) => [t.dataset.database, {
            last_update: Number(t.dataset.lastUpdate),
            values: Object.fromEntries([...t.querySelectorAll('tr[data-source]')].map((r) => [r.dataset.source, r.querySelector('.value').textContent])),
        }])));
    fs.writeFileSync(path.join(out, 'current.json'), JSON.stringify(shown));

    // Errors: the status, a plain-text message, nothing cached, never an image or JSON.
    async function checkError(method, target, status, text, where) {
        const r = await page.request.fetch(`${base}${target}`, { method, maxRedirects: 0 });
        const body = (await r.body()).toString('latin1');
        const name = `${where} ${method} ${target}`;
        check(r.status() === status, `${name}: status ${r.status()}, expected ${status}`);
        check(r.headers()['content-type'] === 'text/plain; charset=utf-8', `${name}: content type ${r.headers()['content-type']}`);
        check(r.headers()['cache-control'] === 'no-store' && !r.headers().etag, `${name}: cacheable`);
        check(body.includes(text), `${name}: body ${JSON.stringify(body)} lacks ${JSON.stringify(text)}`);
        check(!body.startsWith('\x89PNG') && !body.includes('rrd_xport failed') && !body.includes(data), `${name}: body ${JSON.stringify(body.slice(0, 80))}`);
    }
    const badRequests = [
        ['GET', '/graph/nosuch.png', 404, 'no graph named nosuch'],
        ['GET', '/graph/..%2F..%2Fetc%2Fpasswd.png', 404, 'not found'],
        ['GET', '/graph/cpu.png/../../cpu.rrd', 404, 'not found'],
        ['GET', '/nowhere', 404, 'not found'],
        ['GET', '/graph/cpu.png?range=1y', 400, 'range must be one of 1h, 6h, 1d, 2d, 1w'],
        ['GET', '/data/cpu.json?range=1d%0ADEF:x=/etc/passwd:a:AVERAGE', 400, 'range must be one of'],
        ['GET', '/graph/cpu.png?width=299', 400, 'width must be a whole number of pixels from 300 to 1600'],
        ['GET', '/graph/cpu.png?height=801', 400, 'height must be a whole number of pixels from 160 to 800'],
        ['GET', '/graph/cpu.png?width=6e2', 400, 'width must be'],
        ['GET', '/graph/cpu.png?width=%20640', 400, 'width must be'],
        ['GET', '/graph/cpu.png?range[]=1d', 400, 'parameter range must be given once'],
        ['GET', '/graph/cpu.png?--font=DEFAULT:8:/etc/passwd', 400, 'unknown parameter: --font'],
        ['GET', '/data/cpu.json?width=640', 400, 'unknown parameter: width'],
        ['GET', '/current?range=1d', 400, 'unknown parameter: range'],
        ['POST', '/', 405, 'method POST not allowed'],
        ['DELETE', '/graph/cpu.png', 405, 'method DELETE not allowed'],
    ];
    for (const [method, target, status, text] of badRequests) await checkError(method, target, status, text, 'bad request');

    // librrd failures: the temperature database replaced by one of another layout (the
    // file reads, the graph's data sources are missing), then gone altogether.
    const file = path.join(data, 'temperature.rrd');
    fs.renameSync(file, `${file}.kept`);
    try {
        execFileSync('rrdtool', ['create', file, '--step', '60', 'DS:other:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:10']);
        const missing = "No DS called 'cpu' in 'temperature.rrd'";
        await checkError('GET', '/graph/temperature.png', 500, missing, 'other layout');
        await checkError('GET', '/data/temperature.json?range=1h', 500, missing, 'other layout');
        fs.unlinkSync(file);
        const gone = "opening 'temperature.rrd': No such file or directory";
        for (const target of ['/graph/temperature.png', '/data/temperature.json', '/current']) {
            await checkError('GET', target, 500, gone, 'no file');
        }
        // The other graphs are not affected.
        check((await page.request.get(`${base}/graph/cpu.png`)).status() === 200, 'cpu graph during the failure');
    } finally {
        fs.renameSync(`${file}.kept`, file);
    }
    check((await page.request.get(`${base}/graph/temperature.png`)).status() === 200, 'temperature graph after the failure');
} finally {
    await browser.close();
}

for (const failure of failures) console.log(`browser: ${failure}`);
console.log(`browser: ${failures.length} failed checks`);
process.exit(failures.length ? 1 : 0);
