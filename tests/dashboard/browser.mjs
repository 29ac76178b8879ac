// SPDX-License-Identifier: MIT
// Drives headless Chromium over the dashboard on its demonstration data: every graph on
// the page loads at the size it asked for, with its caching headers; the JSON series are
// saved for the comparison with the rrdtool program; bad requests and librrd failures
// answer with an HTTP error in plain text, and the page shows a failure in the graph's
// place. Prints one line per failed check; exits 1 if any failed.
//
//   node browser.mjs BASE-URL DATA-FOLDER OUTPUT-FOLDER [TIME-ZONE]
// TIME-ZONE: the zone the server was given (TZ), which the page must name.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { browse, check, checkError, checkImage, finish, openPage, pageGraphs } from './common.mjs';

const [base, data, out, zone] = process.argv.slice(2);
const graphUrl = (file, query = '') => `${base}/graph?graph=${encodeURIComponent(`file:${file}`)}${query}`;
const dataUrl = (file, query = '') => `${base}/data?graph=${encodeURIComponent(`file:${file}`)}${query}`;

await browse(async (page, responses) => {
    // The page at every span it offers: its graphs, then the JSON of every graph. First of
    // all, one series while rrdcached still holds everything the collector sent.
    fs.mkdirSync(path.join(out, 'json'), { recursive: true });
    const early = await page.request.get(dataUrl('temperature.rrd', '&span=1h'));
    check(early.status() === 200, `first series: ${early.status()}`);
    fs.writeFileSync(path.join(out, 'json', 'first.json'), await early.body());
    await page.goto(`${base}/`);
    // A link out of the folder is named, not followed.
    const refused = await page.$$eval('.refused li', (items) => items.map((i) => i.textContent));
    check(JSON.stringify(refused) === JSON.stringify(['elsewhere.rrd: a link that leads out of the folder or nowhere: not followed']),
        `link out: files left out ${JSON.stringify(refused)}`);
    const offered = await page.$$eval('nav.spans a[href*="span="]', (as) => as.map((a) => a.textContent));
    // Two days of one-minute samples and a week of half-hour ones: nothing past the week.
    check(JSON.stringify(offered) === JSON.stringify(['1h', '6h', '1d', '2d', '1w']), `spans offered: ${offered}`);
    if (zone) {
        const named = await page.getAttribute('.zone', 'data-zone');
        check(named === zone, `time zone: the page names ${named}, the server was given ${zone}`);
    }
    let saved = 0;
    for (const span of offered) {
        const response = await openPage(page, `${base}/?span=${span}`);
        check(response.status() === 200, `page ${span}: status ${response.status()}`);
        const graphs = await pageGraphs(page);
        check(graphs.length === 4, `page ${span}: ${graphs.length} graphs`);
        for (const graph of graphs) checkImage(graph, responses.get(graph.src), `page ${span}`, base);
        const links = await page.$$eval('figcaption a[href^="/data"]', (as) => as.map((a) => a.href));
        check(links.length === graphs.length, `page ${span}: ${links.length} JSON links for ${graphs.length} graphs`);
        for (const link of links) {
            const answer = await page.evaluate(async (url) => {
                const r = await fetch(url);
                return { status: r.status, type: r.headers.get('content-type'), text: await r.text() };
            }, link);
            if (!check(answer.status === 200 && answer.type === 'application/json', `${link}: ${answer.status} ${answer.type}`)) continue;
            const series = JSON.parse(answer.text);
            check(series.span.name === span, `${link}: span ${JSON.stringify(series.span)}`);
            fs.writeFileSync(path.join(out, 'json', `${series.graph.replace(/^file:|\.rrd$/g, '')}-${span}.json`), answer.text);
            saved++;
        }
        if (span === '2d') await page.screenshot({ path: path.join(out, 'dashboard.png'), fullPage: true });
        // Gauges of files whose type the page does not know read plainly: a load of 0.43,
        // not 430m (rates keep their prefixes).
        for (const graph of graphs.filter((g) => /cpu|temperature/.test(g.graph))) {
            const shown = graph.legend.join(' | ');
            check(graph.legend.length > 0 && !/\d[a-zA-Z]\b/.test(shown), `page ${span}: ${graph.graph}'s legend ${shown}`);
        }
    }
    check(saved > 0, 'no JSON series saved');

    // A click on a span link draws the page anew.
    await openPage(page, `${base}/?span=1d`);
    await Promise.all([page.waitForURL(/span=6h/), page.click('nav.spans a[href$="span=6h"]')]);
    await openPage(page, page.url());
    check((await pageGraphs(page)).every((g) => g.loaded && g.src.includes('span=6h')), 'click: graphs not of the new span');

    // Images at other sizes than the page's, asked for from inside the page.
    for (const [width, height] of [[300, 160], [1000, 420], [1600, 800]]) {
        const src = graphUrl('traffic.rrd', `&span=1d&width=${width}&height=${height}`);
        const image = await page.evaluate(async ([src, width, height]) => {
            const i = new Image();
            i.src = src;
            await i.decode().catch(() => {});
            return { src, complete: i.complete, width, height, naturalWidth: i.naturalWidth, naturalHeight: i.naturalHeight };
        }, [src, width, height]);
        checkImage(image, responses.get(src), 'sized', base);
    }

    // Conditional requests for an unchanged graph: 304 and no body.
    const url = graphUrl('cpu.rrd', '&span=1d');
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

    // Without a span, the page starts from the preset the data fill: two days of samples
    // fill the default day.
    await openPage(page, `${base}/`);
    const started = await page.$eval('nav.spans a.current', (a) => a.textContent).catch(() => null);
    check(started === '1d' && (await pageGraphs(page)).every((g) => g.src.includes('span=1d')), `default span: ${started}`);

    // The current values, as the page shows them: one table of the host's files, a row per
    // data source (compare.php checks each against the rrdtool program).
    const current = await page.goto(`${base}/current`);
    check(current.status() === 200, `current: status ${current.status()}`);
    check(await page.$$eval('table', (t) => t.length) === 1, 'current: not one table');
    const shown = await page.$$eval('tr[data-file]', (rows) => {
        const files = {};
        for (const r of rows) {
            files[r.dataset.file] ??= { last_update: Number(r.dataset.lastUpdate), values: {}, types: {} };
            files[r.dataset.file].values[r.dataset.source] = r.querySelector('.value').textContent;
            files[r.dataset.file].types[r.dataset.source] = r.dataset.type;
        }
        return files;
    });
    check(Object.keys(shown).length === 4, `current: ${Object.keys(shown)}`);
    await page.screenshot({ path: path.join(out, 'current.png'), fullPage: true });
    // Rates where the type is one: the traffic counter's bytes per second, not its total.
    // (about 10^10 bytes sent so far, a few megabytes a second).
    const sent = Number(shown['traffic.rrd']?.values.out);
    check(shown['traffic.rrd']?.types.out === 'COUNTER' && sent > 0 && sent < 1e8, `current: traffic out ${JSON.stringify(shown['traffic.rrd'])}`);
    fs.writeFileSync(path.join(out, 'current.json'), JSON.stringify(shown));

    const cpu = encodeURIComponent('file:cpu.rrd');
    const badRequests = [
        ['GET', '/graph?graph=file%3Anosuch.rrd', 404, 'no graph named file:nosuch.rrd'],
        ['GET', '/graph?graph=cpu', 404, 'no graph named cpu'],
        ['GET', '/graph?graph=file%3Aelsewhere.rrd', 404, 'no graph named file:elsewhere.rrd'],
        ['GET', '/graph', 400, 'graph must name a graph'],
        ['GET', '/graph/cpu.png/../../cpu.rrd', 404, 'not found'],
        ['GET', '/nowhere', 404, 'not found'],
        ['GET', `/graph?graph=${cpu}&span=2y`, 400, 'span must be one of 1h, 6h, 1d, 2d, 1w, 1m, 1y'],
        ['GET', `/data?graph=${cpu}&span=1d%0ADEF:x=/etc/passwd:a:AVERAGE`, 400, 'span must be one of'],
        ['GET', `/graph?graph=${cpu}&width=299`, 400, 'width must be a whole number of pixels from 300 to 1600'],
        ['GET', `/graph?graph=${cpu}&height=801`, 400, 'height must be a whole number of pixels from 160 to 800'],
        ['GET', `/graph?graph=${cpu}&width=6e2`, 400, 'width must be'],
        ['GET', `/graph?graph=${cpu}&width=%20640`, 400, 'width must be'],
        ['GET', `/graph?graph=${cpu}&span[]=1d`, 400, 'parameter span must be given once'],
        ['GET', `/graph?graph[]=${cpu}`, 400, 'parameter graph must be given once'],
        ['GET', `/graph?graph=${cpu}&--font=DEFAULT:8:/etc/passwd`, 400, 'unknown parameter: --font'],
        ['GET', `/data?graph=${cpu}&width=640`, 400, 'unknown parameter: width'],
        ['GET', '/current?span=1d', 400, 'unknown parameter: span'],
        ['POST', '/', 405, 'method POST not allowed'],
        ['DELETE', `/graph?graph=${cpu}`, 405, 'method DELETE not allowed'],
    ];
    for (const request of badRequests) await checkError(page, base, request, 'bad request', [data]);

    // librrd failures: the temperature database replaced by a file librrd cannot read, then
    // gone altogether. The page goes on with the other graphs.
    const file = path.join(data, 'temperature.rrd');
    fs.renameSync(file, `${file}.kept`);
    try {
        fs.writeFileSync(file, Buffer.alloc(4096, 0x41));
        const unreadable = "'temperature.rrd' is not an RRD file";
        await checkError(page, base, ['GET', `/graph?graph=${encodeURIComponent('file:temperature.rrd')}`, 500, unreadable], 'unreadable', [data]);
        await checkError(page, base, ['GET', `/data?graph=${encodeURIComponent('file:temperature.rrd')}&span=1h`, 500, unreadable], 'unreadable', [data]);
        const response = await openPage(page, `${base}/`);
        check(response.status() === 200, `page with an unreadable file: status ${response.status()}`);
        const graphs = await pageGraphs(page);
        const failed = graphs.find((g) => g.graph === 'file:temperature.rrd');
        check(failed && failed.failure?.includes(unreadable), `unreadable: the graph's place shows ${failed?.failure}`);
        check(graphs.filter((g) => g.loaded).length === 3, 'unreadable: the other graphs did not load');
        const named = await page.$$eval('.refused li', (items) => items.map((i) => i.textContent));
        check(named.some((n) => n.startsWith('temperature.rrd: ') && n.includes(unreadable)), `unreadable: files left out ${JSON.stringify(named)}`);
        const current = await page.goto(`${base}/current`);
        check(current.status() === 200 && (await page.textContent('.refused li[data-file="temperature.rrd"]'))?.includes(unreadable),
            `unreadable: current values ${current.status()}`);
        fs.unlinkSync(file);
        await checkError(page, base, ['GET', `/graph?graph=${encodeURIComponent('file:temperature.rrd')}`, 404, 'no graph named file:temperature.rrd'], 'no file', [data]);
        await openPage(page, `${base}/`);
        check((await pageGraphs(page)).length === 3, 'no file: still on the page');
        check((await page.request.get(graphUrl('cpu.rrd'))).status() === 200, 'cpu graph during the failure');
    } finally {
        fs.renameSync(`${file}.kept`, file);
    }
    check((await page.request.get(graphUrl('temperature.rrd'))).status() === 200, 'temperature graph after the failure');
});
finish('browser');
