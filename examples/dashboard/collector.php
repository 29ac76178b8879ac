<?php
// SPDX-License-Identifier: MIT
// The dashboard's demonstration data: creates four databases with RRDCreator and feeds
// them two days of simulated samples, one a minute, with RRDUpdater. With --follow it goes
// on from what the databases hold (the counters from rrd_lastupdate), catching up to now
// and then adding one sample a minute until it is stopped.
//
//   DASHBOARD_DATA=/folder php -d extension=rrd.so collector.php [--follow]
//
// When RRDCACHED_ADDRESS names a running rrdcached, librrd sends the updates through it.
//
// The samples show what each kind of data source does with odd input: the inbound
// traffic counter is 32 bits wide and wraps (COUNTER adds the lost 2^32 back), the packet
// counter is reset to zero once (DERIVE with a minimum of 0 stores an unknown rate for
// that minute instead of a huge negative one), and the temperature sensor is silent for
// two hours (past the heartbeat, so those rows are unknown).

const DAYS = 2;
const STEP = 60;

// The databases: their data sources and archives (one minute for two days, half-hour
// averages and maxima for a week).
const DATABASES = [
    'cpu' => ['load:GAUGE:120:0:U'],
    'traffic' => ['in:COUNTER:120:0:1250000000', 'out:COUNTER:120:0:1250000000'],
    'packets' => ['packets:DERIVE:120:0:U'],
    'temperature' => ['cpu:GAUGE:120:-20:120', 'board:GAUGE:120:-20:120'],
];
const ARCHIVES = ['AVERAGE:0.5:1:2880', 'MAX:0.5:1:2880', 'AVERAGE:0.5:30:336', 'MAX:0.5:30:336'];

// The folder of the databases, from the environment of the process.
function data_dir(): string
{
    $dir = getenv('DASHBOARD_DATA');
    if ($dir === false || $dir === '') {
        throw new RuntimeException('DASHBOARD_DATA does not name the folder of the databases');
    }
    return rtrim($dir, '/');
}

function database_file(string $database): string
{
    return data_dir() . "/$database.rrd";
}

// Repeatable noise in [-0.5, 0.5): the same time gives the same sample in every run.
function noise(int $t, string $salt): float
{
    return crc32("$salt:$t") / 4294967296 - 0.5;
}

// How busy the simulated machine is at $t: quiet at night, busy in office hours (UTC).
function busy(int $t): float
{
    $hour = ($t % 86400) / 3600;
    return max(0.0, sin(($hour - 7) / 12 * M_PI));
}

final class Simulation
{
    // The counters start close to 2^32, so that the 32-bit one wraps soon.
    public function __construct(private int $outageFrom, private int $resetAt, private float $inBytes = 3.9e9,
        private float $outBytes = 7.3e10, private float $packets = 5.0e8)
    {
    }

    // Goes on from the counters the databases hold, as a collector that restarts would.
    public static function resume(): self
    {
        $counters = [];
        foreach (['traffic', 'packets'] as $database) {
            $last = rrd_lastupdate(database_file($database));
            if ($last === false) {
                throw new RuntimeException(rrd_error());
            }
            $counters += array_combine($last['ds_navm'], array_map('floatval', $last['data']));
        }
        return new self(0, 0, $counters['in'], $counters['out'], $counters['packets']);
    }

    // The samples of the minute $t, by database and data source; a missing database
    // stands for a sensor that did not answer.
    public function samples(int $t): array
    {
        $busy = busy($t);
        $inRate = 2.0e6 + 9.0e6 * $busy + 1.5e6 * noise($t, 'in');
        $outRate = 0.8e6 + 3.0e6 * $busy + 0.6e6 * noise($t, 'out');
        $this->inBytes = fmod($this->inBytes + $inRate * STEP, 4294967296.0);
        $this->outBytes += $outRate * STEP;
        $this->packets = $t === $this->resetAt ? 1234.0 : $this->packets + ($inRate + $outRate) / 900 * STEP;
        $samples = [
            'cpu' => ['load' => round(0.3 + 3.2 * $busy + 0.8 * noise($t, 'load') + (noise($t, 'spike') > 0.49 ? 4 : 0), 2)],
            // Counters are whole numbers: their texts must not carry a fraction or an exponent.
            'traffic' => ['in' => sprintf('%.0f', floor($this->inBytes)), 'out' => sprintf('%.0f', floor($this->outBytes))],
            'packets' => ['packets' => sprintf('%.0f', floor($this->packets))],
        ];
        if ($t < $this->outageFrom || $t >= $this->outageFrom + 7200) {
            $samples['temperature'] = ['cpu' => round(42 + 25 * $busy + 3 * noise($t, 'cpu'), 1),
                'board' => round(31 + 6 * $busy + noise($t, 'board'), 1)];
        }
        return $samples;
    }
}

function create_databases(int $start): void
{
    foreach (DATABASES as $database => $sources) {
        $creator = new RRDCreator(database_file($database), (string) $start, STEP);
        foreach ($sources as $source) {
            $creator->addDataSource($source);
        }
        foreach (ARCHIVES as $archive) {
            $creator->addArchive($archive);
        }
        $creator->save();
    }
}

function feed(Simulation $simulation, array $updaters, int $t): void
{
    foreach ($simulation->samples($t) as $database => $values) {
        $updaters[$database]->update($values, (string) $t);
    }
}

$follow = in_array('--follow', array_slice($argv, 1), true);
try {
    $dir = data_dir();
    $end = intdiv(time(), STEP) * STEP;
    if ($follow) {
        $simulation = Simulation::resume();
        $t = rrd_last(database_file('cpu'));
        if ($t === false) {
            throw new RuntimeException(rrd_error());
        }
    } else {
        if (!is_dir($dir) && !mkdir($dir, 0755, true)) {
            throw new RuntimeException("cannot create $dir");
        }
        $start = $end - DAYS * 86400;
        create_databases($start - STEP);
        $simulation = new Simulation($start + 31 * 3600, $start + 20 * 3600);
        $t = $start - STEP;
    }
    $updaters = [];
    foreach (array_keys(DATABASES) as $database) {
        $updaters[$database] = new RRDUpdater(database_file($database));
    }
    $began = microtime(true);
    $samples = 0;
    for ($t += STEP; $t <= $end; $t += STEP) {
        feed($simulation, $updaters, $t);
        $samples++;
    }
    printf("collector: %d databases in %s, %d minutes of samples in %.1f s%s\n", count(DATABASES), $dir,
        $samples, microtime(true) - $began, getenv('RRDCACHED_ADDRESS') ? ' through rrdcached' : '');
    // One sample a minute from now on, on the minute.
    for (; $follow; $t += STEP) {
        if ($t > microtime(true)) {
            time_sleep_until($t);
        }
        feed($simulation, $updaters, $t);
    }
} catch (Exception $e) {
    fwrite(STDERR, 'collector: ' . $e->getMessage() . "\n");
    exit(1);
}
