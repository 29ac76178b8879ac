# SPDX-License-Identifier: MIT
# Hosts on a private network inside this machine, for the cluster command, its test leg and
# its bench: Linux network namespaces, each with one link to a bridge that sits in a
# namespace of its own, so that nothing is added to the machine's own network (no link,
# address or route there). Every name carries the prefix and the run's id, so two runs at
# once never meet. Sourced after common.sh, not run.
#
#   net_up                  the bridge's namespace
#   net_host NAME OCTET     a host NAME at 10.213.0.OCTET, its link "eth0" on the bridge
#   net_run NAME COMMAND... COMMAND in host NAME
#   net_spawn NAME LOG COMMAND...  COMMAND in host NAME in the background, its output in LOG
#                           and its pid in net_pid (ip netns exec becomes COMMAND)
#   net_cut NAME / net_mend NAME   the host's link to the bridge down / up again
#   net_down                ends every process in the run's namespaces and deletes them

net_prefix=rrdc-${net_id:-$$}
net_subnet=10.213.0
net_hosts=()

net_ns() { echo "$net_prefix-$1"; }

net_up() {
    ip netns add "$(net_ns hub)" &&
        ip -n "$(net_ns hub)" link set lo up &&
        ip -n "$(net_ns hub)" link add br0 type bridge &&
        ip -n "$(net_ns hub)" link set br0 up
}

net_host() {
    local name=$1 octet=$2 ns
    ns=$(net_ns "$name")
    ip netns add "$ns" || return 1
    net_hosts+=("$name")
    # Made inside the two namespaces at once: neither end is ever a link of this machine's.
    ip link add eth0 netns "$ns" type veth peer name "$name" netns "$(net_ns hub)" &&
        ip -n "$(net_ns hub)" link set "$name" master br0 &&
        ip -n "$(net_ns hub)" link set "$name" up &&
        ip -n "$ns" link set lo up &&
        ip -n "$ns" addr add "$net_subnet.$octet/24" dev eth0 &&
        ip -n "$ns" link set eth0 up
}

net_run() {
    local name=$1
    shift
    ip netns exec "$(net_ns "$name")" "$@"
}

net_spawn() {
    local ns log=$2
    ns=$(net_ns "$1")
    shift 2
    ip netns exec "$ns" "$@" </dev/null >>"$log" 2>&1 &
    net_pid=$!
}

net_cut() { ip -n "$(net_ns hub)" link set "$1" down; }
net_mend() { ip -n "$(net_ns hub)" link set "$1" up; }

# The run's namespaces, also those a run that was killed left (same id).
net_namespaces() { net_namespaces_of "$net_prefix-"; }
net_namespaces_of() { ip netns list 2>/dev/null | awk -v p="$1" 'index($1, p) == 1 { print $1 }'; }

net_down() {
    local ns pids tries
    for ns in $(net_namespaces); do
        pids=$(ip netns pids "$ns" 2>/dev/null)
        [ -z "$pids" ] || kill -TERM $pids 2>/dev/null
    done
    # Two seconds to end, then killed.
    for tries in $(seq 20); do
        pids=
        for ns in $(net_namespaces); do
            pids+=$(ip netns pids "$ns" 2>/dev/null)
        done
        [ -n "$pids" ] || break
        sleep 0.1
    done
    for ns in $(net_namespaces); do
        pids=$(ip netns pids "$ns" 2>/dev/null)
        [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
        ip netns delete "$ns" 2>/dev/null
    done
    net_hosts=()
}

# net_wait_port NAME ADDRESS PORT: five seconds at most for a daemon to accept connections
# at ADDRESS:PORT, as seen from host NAME.
net_wait_port() {
    local i
    for i in $(seq 100); do
        net_run "$1" php -n -r 'exit(@stream_socket_client("tcp://" . $argv[1], $n, $m, 1) === false ? 1 : 0);' "$2:$3" && return 0
        sleep 0.05
    done
    return 1
}
