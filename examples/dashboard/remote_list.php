<?php
// SPDX-License-Identifier: MIT
// The dashboard over a store on another host: with DASHBOARD_DAEMON=ADDRESS:PORT the tree
// is the one rrdcached's LIST command shows of its base folder (-b), and every read goes
// through that daemon (RRDCACHED_ADDRESS is set to it when the environment has none). No
// file of this host is read: the root is ".", and librrd is given each name relative to the
// daemon's folder (a remote daemon takes no absolute path; librrd_file()).
//
//   DASHBOARD_DAEMON=10.213.0.2:42217 php -d extension=rrd.so -S 127.0.0.1:8080 router.php
//
// rrdcached answers "LIST RECURSIVE /" with "N RRDs" and N lines, each an RRD file's path
// relative to its folder (folders without an RRD file are not listed). A daemon that
// cannot be reached, or that refuses, leaves the tree empty with the reason shown as a
// refusal of ".".

// The name librrd is given for a file of the tree: under the daemon's folder ("." as the
// root) the path relative to it, without "./": rrdcached keeps a file's pending values under
// the name a writer gave it (collectd's "DIR/host/..."), and reads of "./host/..." would not
// see them.
function librrd_file(string $root, string $rel): string
{
    return $root === '.' ? $rel : "$root/$rel";
}

// The daemon's address, or null when the dashboard reads local files.
function remote_daemon(): ?string
{
    $address = getenv('DASHBOARD_DAEMON');
    if ($address === false || $address === '') {
        return null;
    }
    $librrd = getenv('RRDCACHED_ADDRESS');
    if ($librrd === false || $librrd === '') {
        putenv("RRDCACHED_ADDRESS=$address");
    }
    return $address;
}

// Seconds a listing may take: the daemon answers at once or not at all.
const REMOTE_LIST_TIMEOUT = 5;

// Every RRD file under the daemon's folder, by path relative to it: [paths, failure or null].
// Listed once per request.
function remote_list(string $address): array
{
    static $listed = [];
    if (isset($listed[$address])) {
        return $listed[$address];
    }
    // "HOST:PORT", "[IPV6]:PORT", or "unix:PATH" / "/PATH" as librrd takes them.
    $target = str_starts_with($address, 'unix:') ? 'unix://' . substr($address, 5)
        : ($address[0] === '/' ? "unix://$address" : 'tcp://' . (str_contains($address, ':') ? $address : "$address:42217"));
    $socket = @stream_socket_client($target, $code, $message, REMOTE_LIST_TIMEOUT);
    if ($socket === false) {
        return $listed[$address] = [[], "rrdcached cannot be reached: $message"];
    }
    stream_set_timeout($socket, REMOTE_LIST_TIMEOUT);
    fwrite($socket, "LIST RECURSIVE /\n");
    $head = fgets($socket);
    if ($head === false || !preg_match('/^(\d+) /', $head, $m)) {
        fclose($socket);
        return $listed[$address] = [[], 'rrdcached refused to list its files: ' . trim((string) $head)];
    }
    $paths = [];
    for ($i = 0; $i < (int) $m[1] && ($line = fgets($socket)) !== false; $i++) {
        $paths[] = rtrim($line, "\n");
    }
    fclose($socket);
    return $listed[$address] = [count($paths) === (int) $m[1] ? $paths : [], count($paths) === (int) $m[1] ? null
        : 'rrdcached ended its listing early'];
}

// One folder of the daemon's tree, in the shape list_folder() gives: its RRD files, its
// folders (each with a name that stands for its real path), what was refused.
function remote_list_folder(string $address, string $rel): array
{
    $listing = ['files' => [], 'folders' => [], 'refused' => []];
    [$paths, $failure] = remote_list($address);
    if ($failure !== null) {
        $listing['refused'][$rel === '' ? '.' : $rel] = $failure;
        return $listing;
    }
    $prefix = $rel === '' ? '' : "$rel/";
    foreach ($paths as $path) {
        if ($prefix !== '' && !str_starts_with($path, $prefix)) {
            continue;
        }
        $rest = substr($path, strlen($prefix));
        $name = explode('/', $rest, 2)[0];
        if ($name === '' || $name[0] === '.') {
            continue;
        }
        $named = $prefix . $name;
        if (($why = name_refusal($name)) !== null) {
            $listing['refused'][$named] = $why;
        } elseif (str_contains($rest, '/')) {
            $listing['folders'][$name] = "./$named";
        } elseif (str_ends_with($name, '.rrd')) {
            $listing['files'][] = $name;
        }
    }
    $listing['files'] = array_values(array_unique($listing['files']));
    return $listing;
}
