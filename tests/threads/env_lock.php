<?php
// SPDX-License-Identifier: MIT
// A request of the thread host while its main thread holds the engine's environment lock
// (RRD_HOLD_ENV_LOCK_MS): reading the daemon's address, every command waits for it, so a
// putenv() in another thread cannot change the environment under the read.
function thread_request(int $thread, int $number, string $dir): string
{
    $released = "$dir/released";
    if (file_exists($released)) {
        return 'the lock was released before the request came to its call';
    }
    rrd_update("$dir/none-$thread-$number.rrd", ['N:1']);
    return file_exists($released) ? 'ok' : 'rrd_update ran while the environment lock was held';
}
