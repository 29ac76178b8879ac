// SPDX-License-Identifier: MIT
// Drives headless Chromium over the dashboard serving a folder that collectd writes (host
// "alpha" directly, "beta" through rrdcached), with a Munin-layout tree and odd files that
// browser.sh made: every plugin collectd wrote has a graph that loads; a drag across a
// graph zooms the page to the times under it (one shorter than 10 s to the 10 s about its
// middle); files librrd cannot read are named with librrd's message, in the graph's place
// too; nothing outside the folder is opened or named, and no request adds a librrd option.
// Saves JSON series for compare.php and the page's screenshot. Prints one line per failed
// check; exits 1 if any failed.
//
//   node folder.mjs BASE-URL FOLDER OUTPUT-FOLDER COLLECTD-STARTED (Unix seconds)
import { execFileSync, spawn } from 'node:child_process';
import { once } from 'node:events';
import fs from 'node:fs';
import path from 'node:path';
import { browse, check, checkError, checkImage, finish, graphsSettled, openPage, pageGraphs } from './common.mjs';

const [base, tree, out, began] = process.argv.slice(2);
// The test's folder: the tree, what lies outside it, rrdcached's socket.
const work = path.dirname(tree);
const outside = path.join(work, 'outside');
const enc = encodeURIComponent;
const graphQuery = (name, query = '') => `/graph?graph=${enc(name)}${query}`;
const dataQuery = (name, query = '') => `/data?graph=${enc(name)}${query}`;
// The plugin folders browser.sh added to collectd's host: not collectd's.
const added = ['broken'];
const garbage = Buffer.alloc(4096, 0x41);
fs.mkdirSync(path.join(out, 'json'), { recursive: true });

// The page names no path of the machine: the folder's nor what lies outside it.
async function checkNames(page, where) {
    check(!(await page.content()).includes(work), `${where}: the page names a path of the machine`);
}

async function saveSeries(page, name, query, file) {
    const r = await page.request.get(`${base}${dataQuery(name, query)}`);
    if (check(r.status() === 200, `${name} JSON: status ${r.status()} ${(await r.text()).slice(0, 200)}`)) {
        fs.writeFileSync(path.join(out, 'json', file), await r.body());
        return JSON.parse(await r.text());
    }
    return null;
}

const refusedOf = (page) =>
    page.$$eval('.refused li', (items) => Object.fromEntries(items.map((i) => [i.dataset.file, i.querySelector('.reason').textContent])));

// A folder of three hours' samples, a minute apart: its page starts from 6 hours.
{
    const now = Math.floor(Date.now() / 1000);
    const file = path.join(tree, 'recent', 'recent.rrd');
    fs.mkdirSync(path.dirname(file), { recursive: true });
    execFileSync('rrdtool', ['create', file, '--start', String(now - 10860), '--step', '60', 'DS:v:GAUGE:120:U:U',
        'RRA:AVERAGE:0.5:1:2000', 'RRA:AVERAGE:0.5:60:800']);
    const updates = [];
    for (let t = now - 10800; t <= now; t += 60) updates.push(`${t}:${Math.round(50 + 40 * Math.sin(t / 1800))}`);
    execFileSync('rrdtool', ['update', file, ...updates]);
}
// Figures with an SI prefix (129.03m): none where the figures are counts, times or shares.
const prefixed = (legend) => legend.filter((line) => /\d[a-zA-Z\u00b5]\b/.test(line));

await browse(async (page, responses) => {
    // The hosts found, with what was not followed.
    const overview = await page.goto(`${base}/`);
    check(overview.status() === 200, `overview: status ${overview.status()}`);
    const hosts = await page.$$eval('table a', (as) => as.map((a) => a.textContent));
    for (const host of ['alpha', 'beta', 'example.org/localhost', 'example.org/web-1.example.org', 'files', '-odd']) {
        check(hosts.includes(host), `overview: no host ${host} in ${JSON.stringify(hosts)}`);
    }
    const refused = await refusedOf(page);
    for (const [file, reason] of [
        ['files/100%.rrd', 'its name holds a "%", which librrd would read as a format directive: not opened'],
        ['files/outside.rrd', 'a link that leads out of the folder or nowhere: not followed'],
        ['outside-dir', 'a link that leads out of the folder or nowhere: not followed'],
    ]) {
        check(refused[file] === reason, `overview: ${file} refused as ${JSON.stringify(refused[file])}`);
    }
    check(refused.loop === 'a link to a folder it is in: not followed', `overview: loop refused as ${JSON.stringify(refused.loop)}`);
    await checkNames(page, 'overview');

    // Every plugin collectd wrote has a graph on its host's page, and each loads.
    for (const host of ['alpha', 'beta']) {
        const plugins = fs.readdirSync(path.join(tree, host), { withFileTypes: true })
            .filter((d) => d.isDirectory() && !added.includes(d.name)).map((d) => d.name);
        const response = await openPage(page, `${base}/?host=${host}&span=1h`);
        check(response.status() === 200, `${host}: status ${response.status()}`);
        // With several CPUs, the graph of them all leads, and each CPU's is fetched only
        // once its block is opened.
        const cpus = plugins.filter((p) => /^cpu-\d+$/.test(p));
        let graphs = await pageGraphs(page);
        await page.screenshot({ path: path.join(out, `${host}.png`), fullPage: true });
        if (cpus.length > 1) {
            const cpuGraphs = graphs.filter((g) => g.section === 'cpu' || cpus.includes(g.section));
            check(cpuGraphs[0]?.graph === `cpus:${host}/cpu` && !cpuGraphs[0].onDemand && cpuGraphs[0].loaded
                && cpuGraphs[0].caption.includes(`average of ${cpus.length} CPUs`), `${host}: the CPUs' graphs begin with ${JSON.stringify(cpuGraphs[0])}`);
            check(cpuGraphs.slice(1).every((g) => g.onDemand && !g.loaded && !g.failure) && cpuGraphs.length === cpus.length + 1,
                `${host}: each CPU's graph is not drawn on demand`);
            const links = await page.$$eval('nav.plugins a', (as) => as.map((a) => a.textContent));
            check(links.includes('cpu') && !links.some((l) => cpus.includes(l)), `${host}: plugin links ${links}`);
            await page.click('details.each summary');
            await graphsSettled(page);
            graphs = await pageGraphs(page);
            await page.screenshot({ path: path.join(out, `${host}-cpus.png`), fullPage: true });
            // The graph of all CPUs is their average, state by state.
            const span = `&start=${Number(began) - 60}&end=${Number(began) + 20}`;
            const series = async (name) => JSON.parse(await (await page.request.get(`${base}${dataQuery(name, span)}`)).text());
            const all = await series(`cpus:${host}/cpu`);
            const each = await Promise.all(cpus.map((c) => series(`collectd:${host}/${c}/cpu`)));
            let compared = 0;
            for (const column of all.columns) {
                for (const [i, [time, value]] of column.data.entries()) {
                    const values = each.map((e) => e.columns.find((c) => c.legend === column.legend)?.data[i]);
                    if (value === null || values.some((v) => v?.[0] !== time || v[1] === null)) continue;
                    const mean = values.reduce((sum, v) => sum + v[1], 0) / values.length;
                    check(Math.abs(value - mean) <= 1e-6 * Math.max(1, mean), `${host}: all CPUs' ${column.legend} at ${time}: ${value}, the mean ${mean}`);
                    compared++;
                }
            }
            check(compared > 0, `${host}: no value of all CPUs compared`);
        }
        // Shares of a CPU from 0 to 100 exactly; stacks from 0; counts and times plainly.
        for (const graph of graphs.filter((g) => g.loaded)) {
            if (graph.section === 'cpu' || /^cpu-\d+$/.test(graph.section)) {
                check(graph.values[0] === 0 && graph.values[1] === 100, `${host}: ${graph.graph} spans ${graph.values}`);
            }
            if (/\/(memory|ps_state|df_complex)$/.test(graph.graph) || graph.section === 'memory') {
                check(graph.values[0] === 0, `${host}: ${graph.graph} starts at ${graph.values[0]}`);
            }
            if (/\/(load|ps_state|disk_time|cpu|percent)$/.test(graph.graph)) {
                check(graph.legend.length > 0 && prefixed(graph.legend).length === 0, `${host}: ${graph.graph}'s legend ${JSON.stringify(graph.legend)}`);
            }
        }
        for (const plugin of plugins) {
            const own = graphs.filter((g) => g.section === plugin);
            check(own.length > 0, `${host}: no graph for the plugin ${plugin}`);
            for (const graph of own) {
                check(graph.loaded, `${host}: ${graph.graph} did not load: ${graph.failure}`);
                checkImage(graph, responses.get(graph.src), host, base);
            }
        }
        // The server's time for the page and its graphs, drawn by its workers in parallel.
        const timing = await page.evaluate(() => {
            const entries = performance.getEntriesByType('resource').filter((e) => e.name.includes('/graph?'));
            const nav = performance.getEntriesByType('navigation')[0];
            return { page: nav.responseEnd - nav.requestStart, count: entries.length,
                graphs: Math.max(...entries.map((e) => e.responseEnd)) - Math.min(...entries.map((e) => e.requestStart)) };
        });
        console.log(`folder: ${host}: ${plugins.length} plugins; the page in ${timing.page.toFixed(0)} ms, `
            + `its ${timing.count} graphs in ${timing.graphs.toFixed(0)} ms`);
        await checkNames(page, host);
    }

    // Without a span, a page starts from the preset its data fill: collectd's minutes an
    // hour, three hours' samples 6 hours, a day's the default day.
    for (const [host, span] of [['alpha', '1h'], ['recent', '6h'], ['example.org/web-1.example.org', '1d']]) {
        await openPage(page, `${base}/?host=${enc(host)}`);
        const started = await page.$eval('nav.spans a.current', (a) => a.textContent).catch(() => null);
        const srcs = (await pageGraphs(page)).filter((g) => g.src).map((g) => g.src);
        check(started === span && srcs.length > 0 && srcs.every((s) => s.includes(`span=${span}`)), `${host}: starts from ${started}, expected ${span}`);
    }

    // The current values: one table of the host's files; a rate (collectd's DERIVE
    // counters) per second, not the counter's total.
    await page.goto(`${base}/current?host=alpha`);
    check(await page.$$eval('table', (t) => t.length) === 1, 'alpha current: not one table');
    const rates = await page.$$eval('tr[data-type="DERIVE"]', (rows) => rows.map((r) => [r.dataset.file, r.dataset.source, r.querySelector('.value').textContent]));
    const idle = rates.find(([file]) => file === 'alpha/cpu-0/cpu-idle.rrd');
    check(idle && Number(idle[2]) >= 0 && Number(idle[2]) <= 200, `alpha current: cpu-0 idle ${JSON.stringify(idle)}`);
    check(rates.length > 10 && rates.every(([, , v]) => v === 'U' || Math.abs(Number(v)) < 1e10), `alpha current: rates ${JSON.stringify(rates.slice(0, 5))}`);
    await page.screenshot({ path: path.join(out, 'current.png'), fullPage: false });

    // A file librrd cannot read is named with librrd's message, in its graph's place when it
    // is the graph's only file; the graph of a readable file beside one goes on.
    await openPage(page, `${base}/?host=alpha&span=1h`);
    const files = await refusedOf(page);
    // rrdcached reads them for librrd: its message, the daemon named as "rrdcached" only.
    const broken = "rrdcached: RRD Error: 'alpha/broken/broken.rrd' is not an RRD file";
    const brokenToo = "rrdcached: RRD Error: 'alpha/broken/broken-too.rrd' is not an RRD file";
    const alphaGraphs = await pageGraphs(page);
    const brokenGraph = alphaGraphs.find((g) => g.graph === 'collectd:alpha/broken/broken');
    // Each file's message on a line of its own, within the box and the page.
    check(brokenGraph?.failure === `${brokenToo}\n${broken}` || brokenGraph?.failure === `${broken}\n${brokenToo}`,
        `broken files: their graph's place shows ${JSON.stringify(brokenGraph?.failure)}`);
    check(files['alpha/broken/broken.rrd'] === broken, `broken file: named as ${JSON.stringify(files['alpha/broken/broken.rrd'])}`);
    const fits = await page.evaluate(() => {
        const box = document.querySelector('figure[data-graph="collectd:alpha/broken/broken"] .failure');
        return { page: document.documentElement.scrollWidth <= window.innerWidth, box: box.scrollWidth <= box.clientWidth,
            nav: [...document.querySelectorAll('nav a')].every((a) => a.getBoundingClientRect().right <= window.innerWidth) };
    });
    check(fits.page && fits.box && fits.nav, `broken files: wider than the page or the box ${JSON.stringify(fits)}`);
    await page.screenshot({ path: path.join(out, 'broken.png'), clip: await page.locator('figure[data-graph="collectd:alpha/broken/broken"]').boundingBox() });
    // refused by the module's check of the file before librrd (or the daemon) reads it
    check(/^"alpha\/load\/load-truncated\.rrd": it is \d+ bytes long, shorter than the \d+ its header and archives declare$/.test(files['alpha/load/load-truncated.rrd'] || ''),
        `truncated file: named as ${JSON.stringify(files['alpha/load/load-truncated.rrd'])}`);
    const loadGraph = alphaGraphs.find((g) => g.graph === 'collectd:alpha/load/load');
    check(loadGraph?.loaded && loadGraph.caption.includes('1 file(s) not read'), `truncated file: the load graph ${JSON.stringify(loadGraph)}`);

    // Drag-zoom, over times that the data decide rather than the machine's speed: the series
    // compared below are read until every column of them has values from a time `first` to
    // 10 s or more after it (`last`). The page spans a minute before `first` to `last`; a
    // drag from 50 s before `first` to 3 s after it (53 s, in the past of every file, with a
    // value in every column) opens the page at the times under the pointer; the address
    // carries them and the graph changes.
    const loadGraphName = 'collectd:alpha/load/load';
    const compared = [[loadGraphName, 'alpha-load.json'], ['collectd:beta/load/load', 'beta-load.json'],
        ['collectd:alpha/interface-lo/if_octets', 'alpha-if_octets.json']];
    const valuesHeld = async () => {
        const span = `&start=${Number(began) - 60}&end=${Math.floor(Date.now() / 1000)}`;
        let [first, last] = [-Infinity, Infinity];
        for (const [name] of compared) {
            const r = await page.request.get(`${base}${dataQuery(name, span)}`);
            if (r.status() !== 200) return null;
            for (const column of JSON.parse(await r.text()).columns) {
                const times = column.data.filter(([, v]) => v !== null).map(([t]) => t);
                if (!times.length) return null;
                [first, last] = [Math.max(first, times[0]), Math.min(last, times.at(-1))];
            }
        }
        return { first, last };
    };
    let held = null;
    for (let i = 0; i < 60 && !(held && held.last >= held.first + 10); i++) {
        if (i > 0) await page.waitForTimeout(500);
        held = await valuesHeld();
    }
    check(held && held.last >= held.first + 10, `zoom: collectd's series hold no 10 s of values in 30 s: ${JSON.stringify(held)}`);
    const { first, last } = held ?? { first: Number(began), last: Number(began) + 10 };
    // Drags across a graph of the open page from one time to another (the graph's geometry
    // maps them to pixels); the address opened, its span, and the seconds a pixel stands for.
    const dragAcross = async (graph, times) => {
        const g = graph.geometry;
        const img = page.locator(`figure[data-graph="${graph.graph}"] .frame img`);
        await img.scrollIntoViewIfNeeded();
        const box = await img.boundingBox();
        const scale = box.width / graph.naturalWidth;
        const [from, to] = times.map((t) => box.x + (g.left + ((t - g.start) / (g.end - g.start)) * g.width) * scale);
        const y = box.y + (g.top + g.height / 2) * scale;
        const url = page.url();
        await page.mouse.move(from, y);
        await page.mouse.down();
        await page.mouse.move(to, y, { steps: 8 });
        await Promise.all([page.waitForURL((u) => u.href !== url), page.mouse.up()]);
        const address = new URL(page.url());
        return { address, span: ['start', 'end'].map((k) => Number(address.searchParams.get(k))), perPixel: (g.end - g.start) / g.width };
    };
    const shownLoad = async () => (await pageGraphs(page)).find((g) => g.graph === loadGraphName);
    await openPage(page, `${base}/?host=alpha&start=${first - 60}&end=${last}`);
    const before = await shownLoad();
    check(before.geometry.start === first - 60 && before.geometry.end === last, `zoom: the graph spans ${before.geometry.start} to ${before.geometry.end}`);
    const image = async (src) => Buffer.from(await (await page.request.get(src)).body());
    const beforeImage = await image(before.src);
    const dragged = [first - 50, first + 3];
    const zoom = await dragAcross(before, dragged);
    const [start, end] = zoom.span;
    check(dragged.every((t, i) => Math.abs(zoom.span[i] - t) <= zoom.perPixel + 1) && !zoom.address.searchParams.has('span'),
        `zoom: the address says ${start} to ${end}, the drag was across ${dragged}`);
    await openPage(page, page.url());
    const after = await shownLoad();
    check(after?.loaded && after.geometry.start === start && after.geometry.end === end,
        `zoom: the graph spans ${after?.geometry.start} to ${after?.geometry.end}`);
    check(after && !beforeImage.equals(await image(after.src)), 'zoom: the graph is the same image');
    await page.screenshot({ path: path.join(out, 'zoomed.png'), fullPage: false });

    // The series over the zoomed span (past, so that no sample changes it), for compare.php.
    const zoomed = `&start=${start}&end=${end}`;
    for (const [name, file] of compared) {
        await saveSeries(page, name, zoomed, file);
    }

    // A drag shorter than 10 s, the least span the server draws, opens 10 s about the
    // drag's middle (not from its start or to its end): 4 s of the zoomed graph.
    const narrow = [first - 2, first + 2];
    const widened = await dragAcross(after, narrow);
    check(widened.span[1] - widened.span[0] === 10 && Math.abs(widened.span[0] + 5 - first) <= widened.perPixel + 1,
        `zoom: a drag across ${narrow} opened ${widened.span[0]} to ${widened.span[1]}, expected the 10 s about ${first}`);
    await openPage(page, page.url());
    const widenedShown = await shownLoad();
    check(widenedShown?.loaded && widenedShown.geometry.start === widened.span[0] && widenedShown.geometry.end === widened.span[1],
        `zoom: after the short drag the graph spans ${widenedShown?.geometry.start} to ${widenedShown?.geometry.end}`);

    // Munin's layout: hosts by domain, a graph per plugin of its fields.
    for (const [host, plugins] of [['example.org/web-1.example.org', ['cpu', 'if_eth0', 'load']], ['example.org/localhost', ['load']]]) {
        const response = await openPage(page, `${base}/?host=${enc(host)}`);
        check(response.status() === 200, `${host}: status ${response.status()}`);
        const graphs = await pageGraphs(page);
        check(JSON.stringify(graphs.map((g) => g.section)) === JSON.stringify(plugins), `${host}: plugins ${graphs.map((g) => g.section)}`);
        for (const graph of graphs) {
            check(graph.loaded, `${host}: ${graph.graph} did not load: ${graph.failure}`);
            checkImage(graph, responses.get(graph.src), host, base, 300);
        }
    }
    // Munin's archives reach back two years.
    const offered = await page.$$eval('nav.spans a[href*="span="]', (as) => as.map((a) => a.textContent));
    check(offered.includes('1y'), `munin: spans offered ${offered}`);
    const cpu = await saveSeries(page, 'munin:example.org/web-1.example.org-cpu', '&span=1d', 'munin-cpu.json');
    check(cpu && JSON.stringify(cpu.columns.map((c) => c.legend).sort()) === '["system","user"]',
        `munin cpu: legends ${cpu && cpu.columns.map((c) => c.legend)}`);
    await saveSeries(page, 'munin:example.org/web-1.example.org-if_eth0', '&span=1d', 'munin-if_eth0.json');

    // Names librrd would misread: a folder and a file that begin with "-", ":" in a folder's
    // name (escaped in the DEF), legends with ":" and "=" (separators of graph elements) and
    // one that is a keyword of them.
    for (const name of ['file:files/-x.rrd', 'file:files/a:b.rrd', 'collectd:-odd/weird-a:b/gauge']) {
        const r = await page.request.get(`${base}${graphQuery(name, '&span=1d')}`);
        check(r.status() === 200 && r.headers()['content-type'] === 'image/png', `${name}: ${r.status()} ${(await r.text()).slice(0, 200)}`);
    }
    const odd = await saveSeries(page, 'collectd:-odd/weird-a:b/gauge', '&span=1d', 'odd.json');
    check(odd && JSON.stringify(odd.columns.map((c) => c.legend).sort()) === '["STACK_","x_y_z"]',
        `odd legends: ${odd && JSON.stringify(odd.columns.map((c) => c.legend))}`);

    // librrd gives up at once on a file whose lock a writer holds, as collectd's update does
    // for a moment: the dashboard tries again; past its tries, librrd's message.
    const locked = path.join(tree, 'files', 'a:b.rrd');
    for (const [seconds, status, text] of [[0.1, 200, ''], [3, 500, 'could not lock RRD']]) {
        const holder = spawn('python3', ['-c', 'import fcntl, sys, time\nf = open(sys.argv[1], "r+b")\n'
            + 'fcntl.lockf(f, fcntl.LOCK_EX)\nprint("locked", flush=True)\ntime.sleep(float(sys.argv[2]))', locked, String(seconds)]);
        await once(holder.stdout, 'data');
        const r = await page.request.get(`${base}${graphQuery('file:files/a:b.rrd')}`);
        const body = (await r.body()).toString('latin1');
        check(r.status() === status && body.includes(text), `locked for ${seconds} s: ${r.status()} ${body.slice(0, 200)}`);
        holder.kill();
    }

    // A graph librrd cannot draw when the page asks for it: librrd's message in its place.
    const victim = path.join(tree, 'files', 'victim.rrd');
    const victimGraph = graphQuery('file:files/victim.rrd');
    await page.route((u) => u.href.includes(victimGraph), async (route) => {
        fs.writeFileSync(victim, garbage);
        await route.continue();
    });
    await openPage(page, `${base}/?host=files`);
    await page.unrouteAll();
    const inFiles = await pageGraphs(page);
    const victimShown = inFiles.find((g) => g.graph === 'file:files/victim.rrd');
    check(victimShown?.failure === "rrdcached: RRD Error: 'files/victim.rrd' is not an RRD file" && !(await page.$('figure[data-graph="file:files/victim.rrd"] img')),
        `failed graph: its place shows ${JSON.stringify(victimShown?.failure)}`);
    for (const name of ['file:files/-x.rrd', 'file:files/a:b.rrd', 'file:files/alias.rrd']) {
        check(inFiles.find((g) => g.graph === name)?.loaded, `files: ${name} did not load`);
    }
    check(!inFiles.some((g) => /100%|outside/.test(g.graph)), `files: refused files shown ${inFiles.map((g) => g.graph)}`);
    await checkNames(page, 'files');

    // A file that appears while the dashboard runs shows up.
    execFileSync('rrdtool', ['create', path.join(tree, 'files', 'new.rrd'), '--step', '60', 'DS:v:GAUGE:120:U:U', 'RRA:AVERAGE:0.5:1:10']);
    await openPage(page, `${base}/?host=files`);
    check((await pageGraphs(page)).find((g) => g.graph === 'file:files/new.rrd')?.loaded, 'new file: not on the page');

    // Refresh: the graphs are fetched again and show the samples that came since.
    await openPage(page, `${base}/?host=beta&span=1h&refresh=5`);
    const refreshed = 'figure[data-graph="collectd:beta/load/load"]';
    const until = Number(await page.getAttribute(refreshed, 'data-until'));
    const again = await page.waitForFunction(([s, u]) => {
        const f = document.querySelector(s);
        return Number(f.dataset.loads) >= 2 && Number(f.dataset.until) > u;
    }, [refreshed, until], { timeout: 15000 }).then(() => true, () => false);
    check(again, 'refresh: the load graph was not fetched again with newer samples');

    // The time zone: shown, and the one that times typed into the form are read in.
    const zone = await page.textContent('.zone');
    check(zone === 'times in Asia/Kolkata (UTC+05:30)', `time zone: ${zone}`);
    await openPage(page, `${base}/?host=alpha&start=${enc('2026-01-01 00:00')}&end=${enc('2026-01-01 06:30:00')}`);
    const asked = await page.$eval('#dashboard', (d) => [Number(d.dataset.start), Number(d.dataset.end)]);
    check(asked[0] === Date.UTC(2025, 11, 31, 18, 30) / 1000 && asked[1] === Date.UTC(2026, 0, 1, 1, 0) / 1000,
        `time zone: 2026-01-01 00:00 to 06:30 read as ${asked}`);
    check(await page.inputValue('input[name=start]') === '2026-01-01 00:00:00', 'time zone: the form shows another start');

    // Bad requests: traversal, links out of the folder, names discovery did not give,
    // option text in any parameter, spans and sizes out of bounds.
    const load = enc('collectd:alpha/load/load');
    const badRequests = [
        ['GET', graphQuery('file:../outside/secret.rrd'), 404, 'no graph named file:../outside/secret.rrd'],
        ['GET', graphQuery('file:files/../../outside/secret.rrd'), 404, 'no graph named'],
        ['GET', graphQuery('file:outside-dir/secret.rrd'), 404, 'no graph named'],
        ['GET', graphQuery('file:files/outside.rrd'), 404, 'no graph named'],
        ['GET', graphQuery('file:loop/files/-x.rrd'), 404, 'no graph named'],
        ['GET', graphQuery('file:/etc/passwd'), 404, 'no graph named'],
        ['GET', graphQuery('collectd:alpha/../../outside/secret'), 404, 'no graph named'],
        ['GET', graphQuery('collectd:alpha/./load/load'), 404, 'no graph named'],
        ['GET', graphQuery('collectd:alpha/load/load.rrd'), 404, 'no graph named'],
        ['GET', graphQuery('file:files/100%.rrd'), 404, 'no graph named'],
        ['GET', graphQuery('collectd:alpha/load/load\nDEF:x=/etc/passwd:a:AVERAGE'), 404, 'no graph named'],
        ['GET', `/graph?graph=%2E%2E%2Foutside%2Fsecret.rrd`, 404, 'no graph named'],
        ['GET', `/?host=${enc('../outside')}`, 404, 'no host or folder named ../outside'],
        ['GET', `/?host=${enc('alpha/load')}`, 404, 'no host or folder named'],
        ['GET', `/current?host=${enc('outside-dir')}`, 404, 'no host or folder named'],
        ['GET', `/graph?graph=${load}&span=--title=x`, 400, 'span must be one of'],
        ['GET', `/graph?graph=${load}&start=-3600&end=now`, 400, 'start must be Unix seconds or YYYY-MM-DD HH:MM[:SS]'],
        ['GET', `/graph?graph=${load}&start=1e9&end=2e9`, 400, 'start must be Unix seconds'],
        ['GET', `/graph?graph=${load}&start=1700000000&end=1700000000%20--zoom%3D9`, 400, 'end must be Unix seconds'],
        ['GET', `/graph?graph=${load}&start=0&end=4102444800`, 400, 'end must come 10 seconds to ten years after start'],
        ['GET', `/graph?graph=${load}&start=1700000000&end=1700000005`, 400, 'end must come 10 seconds'],
        ['GET', `/graph?graph=${load}&start=9999999999&end=9999999999`, 400, 'start must lie between 1970-01-01 and 2100-01-01'],
        ['GET', `/graph?graph=${load}&start=${enc('2026-02-30 10:00')}&end=${enc('2026-03-01 10:00')}`, 400, 'start is not a valid date and time'],
        ['GET', `/graph?graph=${load}&span=1h&start=1700000000&end=1700003600`, 400, 'give either span, or start and end'],
        ['GET', `/graph?graph=${load}&start=1700000000`, 400, 'give either span, or start and end'],
        ['GET', `/graph?graph=${load}&width=1601`, 400, 'width must be a whole number of pixels from 300 to 1600'],
        ['GET', `/graph?graph=${load}&height=99999999`, 400, 'height must be a whole number of pixels'],
        ['GET', `/?host=alpha&refresh=1`, 400, 'refresh must be one of 5, 10, 30, 60, 300 (seconds)'],
        ['GET', `/?host=alpha&--imgformat=SVG`, 400, 'unknown parameter: --imgformat'],
        ['GET', `/graph?graph=${'a'.repeat(3000)}`, 414, 'request longer than 2048 bytes'],
    ];
    // The visitor's own text may come back in a message; the folder's path never does.
    for (const request of badRequests) await checkError(page, base, request, 'bad request', [work]);
    await checkError(page, base, ['GET', graphQuery(`file:${tree}/files/-x.rrd`), 404, 'no graph named'], 'bad request', [outside]);

    await openPage(page, `${base}/?host=alpha&span=1h`);
    await page.screenshot({ path: path.join(out, 'collectd.png'), fullPage: false });
});
finish('folder');
