#!/usr/bin/env python3
"""The sieved road beside OpenSSL, timed as whole processes.

    bench/sieve-bench.py [--runs-scale F] [--only safe512,safe1024,safe2048,dsa]

Safe primes P = 2Y + 1 (`fgprime --bits B`: Y of at most B - 1 bits, so P of at most B bits) on
one thread and on every core, beside `openssl prime -generate -safe -bits B` (one thread), at 2048
bits also as Diffie-Hellman parameters beside `openssl dhparam 2048`; and
DSA-style parameters, P of 2048 bits with a 256-bit prime Y dividing P - 1 (`--bits 257`, R an
even number of 1792 bits), beside `openssl genpkey -genparam -algorithm DHX` with a 2048-bit p
and a 256-bit q, both on one thread.

Every search draws anew, so the time per prime varies widely (about exponentially): each table
row is the median of many runs, the commands of a group take turns run by run (so that a change
in the machine's load meets all of them alike), and the ratio is that of the medians.

The DSA-style R is 2^1792 - 2*3^1000, so P = R*Y + 1 has 2048 bits exactly when Y has 256; fgprime
runs with seeds whose Y has 256 bits (found by a quick run on every core first, untimed; the
size of Y does not bear on how long its search takes), so every P timed has 2048 bits.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FGPRIME = os.path.join(ROOT, "build", "release", "cli", "fgprime")
CORES = os.cpu_count() or 1
DSA_R = 2**1792 - 2 * 3**1000


def timed(command):
    """Seconds from spawning the command (found on PATH) to its end, output discarded."""
    actions = [(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawnp(command[0], command, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{' '.join(command)} failed")
    return seconds


def shown(seconds):
    return f"{seconds * 1e3:.1f} ms" if seconds < 1 else f"{seconds:.2f} s"


def run_group(title, commands, runs, reference=-1):
    """commands: list of (label, function of the run number giving argv); the ratios are to the
    median of commands[reference]. Prints a table."""
    times = {label: [] for label, _ in commands}
    for run in range(runs):
        for label, argv in commands:
            times[label].append(timed(argv(run)))
    print(f"### {title}\n")
    print("| command | runs | median | mean | min | max | median / openssl's |")
    print("|---|---|---|---|---|---|---|")
    reference = statistics.median(times[commands[reference][0]])
    for label, _ in commands:
        t = times[label]
        m = statistics.median(t)
        print(f"| `{label}` | {len(t)} | {shown(m)} | {shown(statistics.mean(t))} | "
              f"{shown(min(t))} | {shown(max(t))} | {m / reference:.2f} |")
    print(flush=True)


def safe_group(bits, runs, pem=False):
    """With pem, also the Diffie-Hellman parameters of such a prime, beside `openssl dhparam`."""
    fg = [FGPRIME, "--bits", str(bits), "--quiet"]
    commands = [
        (f"fgprime --bits {bits} --jobs 1", lambda _: fg + ["--jobs", "1"]),
        (f"fgprime --bits {bits} --jobs {CORES}", lambda _: fg + ["--jobs", str(CORES)]),
        (f"openssl prime -generate -safe -bits {bits}",
         lambda _: ["openssl", "prime", "-generate", "-safe", "-bits", str(bits)]),
    ]
    if pem:
        commands += [
            (f"fgprime --bits {bits} --format pem --jobs 1",
             lambda _: fg + ["--format", "pem", "--jobs", "1"]),
            (f"fgprime --bits {bits} --format pem --jobs {CORES}",
             lambda _: fg + ["--format", "pem", "--jobs", str(CORES)]),
            (f"openssl dhparam {bits}", lambda _: ["openssl", "dhparam", "-out", os.devnull, str(bits)]),
        ]
    run_group(f"Safe primes of at most {bits} bits", commands, runs, reference=2)


def dsa_seeds(count):
    seeds = []
    seed = 0
    while len(seeds) < count:
        seed += 1
        out = subprocess.run([FGPRIME, "--bits", "257", "--r", str(DSA_R), "--seed", str(seed),
                              "--format", "json", "--quiet"],
                             capture_output=True, text=True, check=True).stdout
        record = json.loads(out)
        if int(record["P"]).bit_length() == 2048 and int(record["Y"]).bit_length() == 256:
            seeds.append(seed)
    return seeds


def dsa_group(runs):
    seeds = dsa_seeds(runs)
    fg = [FGPRIME, "--bits", "257", "--r", str(DSA_R), "--quiet"]
    run_group("DSA-style: P of 2048 bits, Y of 256 bits, R of 1792 bits", [
        ("fgprime --bits 257 --r R --jobs 1 --seed X", lambda run: fg + ["--jobs", "1", "--seed", str(seeds[run])]),
        (f"fgprime --bits 257 --r R --jobs {CORES} --seed X",
         lambda run: fg + ["--jobs", str(CORES), "--seed", str(seeds[run])]),
        ("openssl genpkey -genparam -algorithm DHX (2048, 256)",
         lambda _: ["openssl", "genpkey", "-genparam", "-algorithm", "DHX", "-pkeyopt",
                    "dh_paramgen_prime_len:2048", "-pkeyopt", "dh_paramgen_subprime_len:256"]),
    ], runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs-scale", type=float, default=1.0,
                        help="multiply every group's number of runs")
    parser.add_argument("--only", default="safe512,safe1024,safe2048,dsa")
    options = parser.parse_args()
    subprocess.run([os.path.join(ROOT, "scripts", "install-deps.sh"), "openssl"], check=True)
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "--target", "fgprime"], cwd=ROOT,
                   check=True, stdout=subprocess.DEVNULL)
    scale = lambda runs: max(3, round(runs * options.runs_scale))
    with open("/proc/loadavg") as load:
        print(f"Machine: {CORES} cores, load {' '.join(load.read().split()[:3])} at the start\n")
    groups = {"safe512": lambda: safe_group(512, scale(61)),
              "safe1024": lambda: safe_group(1024, scale(41)),
              "safe2048": lambda: safe_group(2048, scale(15), pem=True),
              "dsa": lambda: dsa_group(scale(41))}
    for name in options.only.split(","):
        groups[name]()


if __name__ == "__main__":
    sys.exit(main())
